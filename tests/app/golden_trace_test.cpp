// Whole sessions traced on the simulated board under the virtual clock, so
// that every line byte and every wait is compared: each menu entry on the
// 16F84 and the 16CE625, each region verified alone, the slow timing
// margin, and Write All, Verify and Erase of one device of each newer
// family. A digest that changes means the port traffic changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "app/actions.h"
#include "device/device.h"
#include "image/image.h"
#include "ops/console_report.h"
#include "ops/sequence.h"
#include "platform/keys.h"
#include "port/trace_port.h"
#include "sim/memory.h"
#include "sim/sim.h"
#include "support/platform_fixture.h"
#include "support/scratch_dir.h"
#include "support/trace_cut.h"

namespace lptpic {
namespace {

using namespace lptpic::keys;
using testing::fnv1a;
using testing::lineCount;

// What the session is: a menu entry (its bar position and item), or a
// region verified alone, which only the command line offers.
enum class Kind { Menu, VerifyAlone };

struct GoldenCase {
    const char* name;
    int device;
    Kind kind;
    int pos;      // Menu: the bar position; VerifyAlone: the Region
    int choice;   // Menu: the item
    bool chipHoldsImage;  // else the chip is blank
    unsigned slow;
    std::uint64_t digest;
    std::size_t lines;
};
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class GoldenTraceTest : public testing::PlatformTest, public ::testing::WithParamInterface<GoldenCase> {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
        demo = 0;
    }
    void TearDown() override {
        setTimingMargin(1, 0);
        setPrinterPort(nullptr);
        PlatformTest::TearDown();
    }

    // An image with words in every memory the device has; the protection
    // bits left unprotected, so that no question is asked.
    static void sampleImage() {
        if (isKeyed(tippic)) {
            keyedSampleImage();
            return;
        }
        if (device().family == Family::Baseline) {
            baselineSampleImage();
            return;
        }
        for (unsigned a = 0; a < device().progWords; ++a) {
            progbuf[a] = static_cast<std::uint16_t>((a * 0x0123U + 0x0456U) & 0x3FFFU);
        }
        for (unsigned a = kIdFirst; a <= kIdLast; ++a) {
            progbuf[a] = static_cast<std::uint16_t>((a * 7U) & 0x3FFFU);
        }
        progbuf[kConfigAddr] = static_cast<std::uint16_t>(0x3FF7 | device().protect[0]);
        if (device().configWords > 1) {
            progbuf[kConfig2Addr] = 0x3FFF;
        }
        for (unsigned a = kDataFirst; a < dataEnd(); ++a) {
            progbuf[a] = static_cast<std::uint16_t>((a * 5U) & 0xFFU);
        }
    }

    // The chip's own calibration (a word a blank chip does not read as
    // erased) stays, so that an erase goes through without a question.
    static void chipFromImage(SimPort& chip) {
        if (isKeyed(tippic)) {
            keyedChipFromImage(chip);
            return;
        }
        for (unsigned a = 0; a < device().progWords; ++a) {
            if (chip.word(a) == kErased) {
                chip.setWord(a, progbuf[a]);
            }
        }
        for (unsigned a = kIdFirst; a <= kIdLast; ++a) {
            chip.setWord(a, progbuf[a]);
        }
        chip.setWord(kConfigAddr, progbuf[kConfigAddr]);
        if (device().configWords > 1) {
            chip.setWord(kConfig2Addr, progbuf[kConfig2Addr]);
        }
        for (unsigned a = kDataFirst; a < dataEnd(); ++a) {
            chip.setWord(a, progbuf[a]);
        }
    }

    // The enhanced mid-range's image through its map: words in program
    // memory, the IDs and data memory, every configuration word erased (no
    // protection, LVP on: no question is asked).
    static void keyedSampleImage() {
        eraseImage();
        const MemoryMap& map = memoryMap();
        for (const MemRegion& r : map.regions()) {
            for (std::uint32_t k = 0; k < r.cells; ++k) {
                std::uint16_t& cell = progbuf[r.image + k];
                switch (r.memory) {
                    case RegionKind::Program: cell = static_cast<std::uint16_t>((k * 0x0123U + 0x0456U) & 0x3FFFU); break;
                    case RegionKind::UserId: cell = static_cast<std::uint16_t>((k * 7U + 1U) & 0x3FFFU); break;
                    case RegionKind::Data: cell = static_cast<std::uint16_t>((k * 5U) & 0xFFU); break;
                    default: break;
                }
            }
        }
    }
    // The baseline's 12-bit words; its OSCCAL (the last program word) left
    // erased in the image, so that the chip's own is kept without a word.
    static void baselineSampleImage() {
        for (unsigned a = 0; a < device().progWords; ++a) {
            progbuf[a] = static_cast<std::uint16_t>((a * 0x0123U + 0x0456U) & 0x0FFFU);
        }
        if (familyOf(device()).calibration != Calibration::None) {
            progbuf[device().progWords - 1U] = kErased;
        }
        for (unsigned a = kIdFirst; a <= kIdLast; ++a) {
            progbuf[a] = static_cast<std::uint16_t>((a * 7U) & 0x0FFFU);
        }
        progbuf[kConfigAddr] = 0x0FFF;
    }
    static void keyedChipFromImage(SimPort& chip) {
        const MemoryMap& map = memoryMap();
        for (const MemRegion& r : map.regions()) {
            const bool kept = r.memory == RegionKind::Program || r.memory == RegionKind::UserId ||
                              r.memory == RegionKind::Config || r.memory == RegionKind::Data;
            for (std::uint32_t k = 0; kept && k < r.cells; ++k) {
                const unsigned at = r.memory == RegionKind::Data ? sim::kKeyedDataBase + k : r.chip + k;
                chip.setWord(at, progbuf[r.image + k]);
            }
        }
    }

    std::string run(const GoldenCase& c) {
        tippic = static_cast<std::uint8_t>(c.device);
        sampleImage();
        const testing::ScratchDir dir("golden_trace");
        const std::string path = dir.file("session.trace");
        SimOptions opts;
        opts.device = c.device;
        auto inner = std::make_unique<SimPort>(opts, vclock);
        inner->fillBlank();
        if (c.chipHoldsImage) {
            chipFromImage(*inner);
        }
        std::string error;
        auto trace = TracePort::open(path, std::move(inner), vclock, error);
        EXPECT_TRUE(trace) << error;
        if (!trace) {
            return {};
        }
        setPrinterPort(trace.get());
        setTimingMargin(c.slow, 0);
        // Every question or key the session may wait for.
        for (int k = 0; k < 4; ++k) {
            term.push(kEnter);
        }
        if (c.kind == Kind::Menu) {
            MenuTables tables;
            Menu_action(c.pos, c.choice, tables);
        } else {
            ConsoleReport rep;
            (void)checkRegion(rep, Op::Verify, static_cast<Region>(c.pos));
        }
        setPrinterPort(nullptr);
        trace.reset();
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_P(GoldenTraceTest, SessionKeepsItsTrace) {
    const GoldenCase c = GetParam();
    const std::string text = run(c);
    EXPECT_EQ(lineCount(text), c.lines) << c.name;
    EXPECT_EQ(fnv1a(text), c.digest) << c.name << ": " << fnv1a(text) << "ULL, " << lineCount(text);
}

constexpr int kF84 = 3;
constexpr int kCE625 = 6;
const int kF1827 = static_cast<int>(*deviceByName("16F1827"));
const int kF18325 = static_cast<int>(*deviceByName("16F18325"));
const int k10F200 = static_cast<int>(*deviceByName("10F200"));
const int k16F57 = static_cast<int>(*deviceByName("16F57"));
constexpr int kProgram = static_cast<int>(Region::Program);
constexpr int kId = static_cast<int>(Region::Id);
constexpr int kData = static_cast<int>(Region::Data);

// Menu bar positions: 1 Read, 2 Verify (0 verify, 1 blank), 3 Write (0-3
// all/program/ID/data, 4 erase), 5 Run (0 go, 1 reset).
// clang-format off
const GoldenCase kCases[] = {
    //  name  device  kind  pos  choice  chip holds the image  slow  digest  lines
    {"F84ReadAll", kF84, Kind::Menu,        1, 0, true,  1, 17069803003768607086ULL, 79867},
    {"F84ReadProgram", kF84, Kind::Menu,        1, 1, true,  1, 6971502492736390766ULL, 74756},
    {"F84ReadId", kF84, Kind::Menu,        1, 2, true,  1, 11940360074149252843ULL, 440},
    {"F84ReadData", kF84, Kind::Menu,        1, 3, true,  1, 14059416363993195710ULL, 4676},
    {"F84VerifyAll", kF84, Kind::Menu,        2, 0, true,  1, 17069803003768607086ULL, 79867},
    {"F84VerifyProgram", kF84, Kind::VerifyAlone, kProgram, 0, true, 1, 6971502492736390766ULL, 74756},
    {"F84VerifyId", kF84, Kind::VerifyAlone, kId, 0, true, 1, 11940360074149252843ULL, 440},
    {"F84VerifyData", kF84, Kind::VerifyAlone, kData, 0, true, 1, 14059416363993195710ULL, 4676},
    {"F84Blank", kF84, Kind::Menu,        2, 1, false, 1, 5309927718328216325ULL, 79867},
    {"F84WriteAll", kF84, Kind::Menu,        3, 0, false, 1, 12535122627627417949ULL, 368551},
    {"F84WriteProgram", kF84, Kind::Menu,        3, 1, false, 1, 17834390728413185536ULL, 270529},
    {"F84WriteId", kF84, Kind::Menu,        3, 2, false, 1, 179586740254285079ULL, 1556},
    {"F84WriteData", kF84, Kind::Menu,        3, 3, false, 1, 7236969019094800440ULL, 16971},
    {"F84Erase", kF84, Kind::Menu,        3, 4, true,  1, 710452083808670621ULL, 80257},
    {"F84Go", kF84, Kind::Menu,        5, 0, true,  1, 2560305389565842271ULL, 2},
    {"F84Reset", kF84, Kind::Menu,        5, 1, true,  1, 14819057436087393476ULL, 1},
    {"F84WriteAllSlow2", kF84, Kind::Menu,        3, 0, false, 2, 2449520844290881614ULL, 368551},
    {"F84VerifyAllSlow2", kF84, Kind::Menu,        2, 0, true,  2, 16534686103986440172ULL, 79867},
    {"CE625ReadAll", kCE625, Kind::Menu,        1, 0, true,  1, 18090455122780676606ULL, 149944},
    {"CE625ReadProgram", kCE625, Kind::Menu,        1, 1, true,  1, 332418663784816563ULL, 149508},
    {"CE625ReadId", kCE625, Kind::Menu,        1, 2, true,  1, 11940360074149252843ULL, 440},
    {"CE625ReadData", kCE625, Kind::Menu,        1, 3, true,  1, 1535294301994558653ULL, 4},
    {"CE625VerifyAll", kCE625, Kind::Menu,        2, 0, true,  1, 18090455122780676606ULL, 149944},
    {"CE625VerifyProgram", kCE625, Kind::VerifyAlone, kProgram, 0, true, 1, 332418663784816563ULL, 149508},
    {"CE625VerifyId", kCE625, Kind::VerifyAlone, kId, 0, true, 1, 11940360074149252843ULL, 440},
    {"CE625VerifyData", kCE625, Kind::VerifyAlone, kData, 0, true, 1, 1535294301994558653ULL, 4},
    {"CE625Blank", kCE625, Kind::Menu,        2, 1, false, 1, 18393784605489363322ULL, 149944},
    {"CE625WriteAll", kCE625, Kind::Menu,        3, 0, false, 1, 15347361549913114877ULL, 1161553},
    {"CE625WriteProgram", kCE625, Kind::Menu,        3, 1, false, 1, 14782310366058915361ULL, 1003713},
    {"CE625WriteId", kCE625, Kind::Menu,        3, 2, false, 1, 3779191025122332427ULL, 8082},
    {"CE625WriteData", kCE625, Kind::Menu,        3, 3, false, 1, 628768793309122970ULL, 193},
    {"CE625Erase", kCE625, Kind::Menu,        3, 4, true,  1, 1192702404909459252ULL, 150334},
    {"CE625Go", kCE625, Kind::Menu,        5, 0, true,  1, 2560305389565842271ULL, 2},
    {"CE625Reset", kCE625, Kind::Menu,        5, 1, true,  1, 14819057436087393476ULL, 1},
    {"CE625WriteAllSlow2", kCE625, Kind::Menu,        3, 0, false, 2, 874614125232678736ULL, 1161553},
    {"CE625VerifyAllSlow2", kCE625, Kind::Menu,        2, 0, true,  2, 1296180944130626551ULL, 149944},
    {"F84AWriteAll", 7, Kind::Menu,        3, 0, false, 1, 14235359330922119271ULL, 368755},
    {"F84AVerifyAll", 7, Kind::Menu,        2, 0, true,  1, 6529777315456807680ULL, 80053},
    {"F84AErase", 7, Kind::Menu,        3, 4, true,  1, 7709360770069544396ULL, 80257},
    {"F628AWriteAll", 9, Kind::Menu,        3, 0, false, 1, 14598484882903495546ULL, 735281},
    {"F628AVerifyAll", 9, Kind::Menu,        2, 0, true,  1, 1009652293623207317ULL, 159477},
    {"F628AErase", 9, Kind::Menu,        3, 4, true,  1, 5825076389063415754ULL, 159551},
    {"F88WriteAll", 12, Kind::Menu,        3, 0, false, 1, 4859926288961189076ULL, 953404},
    {"F88VerifyAll", 12, Kind::Menu,        2, 0, true,  1, 5566901313931102361ULL, 318398},
    {"F88Erase", 12, Kind::Menu,        3, 4, true,  1, 13406017350796575120ULL, 318459},
    {"F877AWriteAll", 16, Kind::Menu,        3, 0, false, 1, 12972096354357354351ULL, 1772189},
    {"F877AVerifyAll", 16, Kind::Menu,        2, 0, true,  1, 9614108027129466803ULL, 617333},
    {"F877AErase", 16, Kind::Menu,        3, 4, true,  1, 10343671408519760714ULL, 617394},
    {"F675WriteAll", 18, Kind::Menu,        3, 0, false, 1, 15947878648973086492ULL, 417453},
    {"F675VerifyAll", 18, Kind::Menu,        2, 0, true,  1, 12324483459157844967ULL, 84725},
    {"F675Erase", 18, Kind::Menu,        3, 4, true,  1, 9443741437546459099ULL, 111850},
    {"F887WriteAll", 25, Kind::Menu,        3, 0, false, 1, 1227136616541195606ULL, 1772880},
    {"F887VerifyAll", 25, Kind::Menu,        2, 0, true,  1, 17265782533410751702ULL, 617406},
    {"F887Erase", 25, Kind::Menu,        3, 4, true,  1, 8156493037273656659ULL, 617493},
    {"F1827WriteAll", kF1827, Kind::Menu,    3, 0, false, 1, 6447929958929245534ULL, 912283},
    {"F1827VerifyAll", kF1827, Kind::Menu,   2, 0, true,  1, 7864679166048003353ULL, 318497},
    {"F1827ReadAll", kF1827, Kind::Menu,     1, 0, true,  1, 7708791906941399110ULL, 318703},
    {"F1827Erase", kF1827, Kind::Menu,       3, 4, true,  1, 11474643547312398381ULL, 318637},
    {"F1827WriteProgram", kF1827, Kind::Menu, 3, 1, false, 1, 11164840923756140781ULL, 600126},
    {"F18325WriteAll", kF18325, Kind::Menu,  3, 0, false, 1, 11707500062321467948ULL, 1677269},
    {"F18325VerifyAll", kF18325, Kind::Menu, 2, 0, true,  1, 8692050667496838856ULL, 598950},
    {"F10F200WriteAll", k10F200, Kind::Menu, 3, 0, false, 1, 10177416394124741256ULL, 115368},
    {"F10F200VerifyAll", k10F200, Kind::Menu, 2, 0, true, 1, 13448040823432625074ULL, 22388},
    {"F10F200ReadAll", k10F200, Kind::Menu,  1, 0, true,  1, 4829752271110526660ULL, 22461},
    {"F10F200Erase", k10F200, Kind::Menu,    3, 4, true,  1, 15679914149919454597ULL, 36691},
    {"F16F57WriteAll", k16F57, Kind::Menu,   3, 0, false, 1, 2377429502946031373ULL, 566070},
    {"F16F57VerifyAll", k16F57, Kind::Menu,  2, 0, true,  1, 2404554404472723552ULL, 176500},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Sessions, GoldenTraceTest,
                         ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lptpic

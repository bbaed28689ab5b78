// The enhanced mid-range (16F1xxx/12F1xxx) on the simulated board: the
// command flows written from the programming documents and checked frame by
// frame, the voltage rule (no line byte with the programming voltage on, in
// any session), gpasm-built images round-tripped per family, protection,
// another chip in the socket, the calibration words and the LVP lock-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/device.h"
#include "hexfile/hexfile.h"
#include "image/image.h"
#include "link/link.h"
#include "ops/engine.h"
#include "ops/identify.h"
#include "ops/sequence.h"
#include "sim/sim.h"
#include "support/assembler.h"
#include "support/op_result_print.h"
#include "support/platform_fixture.h"
#include "support/recording_report.h"
#include "support/scratch_dir.h"

namespace lptpic::testing {
namespace {

// Every line byte written, with the clock's time.
class LineLog final : public PrinterPort {
public:
    LineLog(PrinterPort& inner, Clock& clock) : inner_(inner), clock_(clock) {}
    int biosprint(int cmd, int byte) override {
        if (cmd == kPrinterWrite) {
            bytes.push_back({byte & 0xFF, clock_.nowUs()});
        }
        return inner_.biosprint(cmd, byte);
    }
    struct Byte {
        int value;
        std::uint64_t atUs;
    };
    std::vector<Byte> bytes;

private:
    PrinterPort& inner_;
    Clock& clock_;
};

// A key session decoded from the line bytes: the lines it was held on, the
// key clocked in, then the frames (6 command bits LSb first, 16 payload
// clocks for loads and reads, 24 for Load PC Address).
struct Frame {
    int code;
    std::uint32_t data;
    std::uint64_t atUs;
};
struct Session {
    std::uint32_t key = 0;
    int keyClocks = 0;
    std::uint64_t keyAtUs = 0;
    std::vector<Frame> frames;
};

std::vector<Session> sessions(const std::vector<LineLog::Byte>& bytes) {
    std::vector<Session> out;
    bool in = false;
    int last = 0x34;
    int clocks = 0;
    int command = 0;
    int payload = 0;
    std::uint32_t data = 0;
    std::uint64_t started = 0;
    for (const auto& [b, at] : bytes) {
        const bool rise = (b & lineClock) != 0 && (last & lineClock) == 0;
        last = b;
        if (b == linesOff) {
            in = false;
            continue;
        }
        if (!in && b == linesMclrLow) {
            in = true;
            out.push_back({});
            out.back().keyAtUs = at;
            clocks = 0;
            continue;
        }
        if (!in || !rise) {
            continue;
        }
        Session& s = out.back();
        const int bit = b & lineData;
        if (s.keyClocks < 33) {
            if (s.keyClocks < 32) {
                s.key |= static_cast<std::uint32_t>(bit) << s.keyClocks;
            }
            ++s.keyClocks;
            continue;
        }
        if (payload == 0) {
            if (clocks == 0) {
                command = 0;
                started = at;
            }
            command |= bit << clocks;
            if (++clocks == 6) {
                clocks = 0;
                const bool frame = command <= 5;
                payload = command == 0x1D ? 24 : frame ? 16 : 0;
                data = 0;
                if (payload == 0) {
                    s.frames.push_back({command, 0, started});
                }
            }
            continue;
        }
        if (clocks >= 1 && clocks <= 16 && (b & lineRelease) == 0) {
            data |= static_cast<std::uint32_t>(bit) << (clocks - 1);
        }
        if (++clocks == payload) {
            s.frames.push_back({command, data, started});
            clocks = 0;
            payload = 0;
        }
    }
    return out;
}

// A family's image: the gpasm source, a protecting configuration.
struct KeyedImage {
    const char* device;
    const char* processor;
    const char* source;
    const char* protect;
};
void PrintTo(const KeyedImage& f, std::ostream* os) { *os << f.device; }

// One of each programming document's parts: the first and last program
// words, a run that ends inside a latch group, the IDs, the EEPROM.
const KeyedImage kImages[] = {
    {"16F1827", "16f1827",
     "    __config _CONFIG1, _FOSC_INTOSC & _WDTE_OFF & _CP_OFF & _CPD_OFF & _MCLRE_ON\n"
     "    __config _CONFIG2, _LVP_ON & _WRT_OFF\n    __idlocs 0x1234\n"
     "    org 0\n    movlw 1\n    movlw 2\n    movlw 3\n    movlw 4\n    movlw 5\n    movlw 6\n"
     "    movlw 7\n    movlw 8\n    movlw 9\n    goto 0\n    org 0xFFF\n    retlw 0x42\n"
     "    org 0xF000\n    de 1, 2, 3, 0x55\n",
     "    __config _CONFIG1, _FOSC_INTOSC & _WDTE_OFF & _CP_ON & _CPD_ON\n    __config _CONFIG2, _LVP_ON\n"},
    {"12F1840", "12f1840",
     "    __config _CONFIG1, _FOSC_INTOSC & _WDTE_OFF & _CP_OFF\n    __config _CONFIG2, _LVP_ON\n"
     "    __idlocs 0x4321\n    org 0\n    movlw 1\n    movlw 2\n    movlw 3\n    org 0x0FFF\n    retlw 0x42\n"
     "    org 0xF000\n    de 0x77, 0x88\n",
     "    __config _CONFIG1, _FOSC_INTOSC & _CP_ON & _CPD_ON\n    __config _CONFIG2, _LVP_ON\n"},
    {"16F1939", "16f1939",
     "    __config _CONFIG1, _FOSC_INTOSC & _WDTE_OFF & _CP_OFF\n    __config _CONFIG2, _LVP_ON & _VCAPEN_OFF\n"
     "    __idlocs 0x1234\n    org 0\n    movlw 1\n    movlw 2\n    movlw 3\n    org 0x3FFF\n    retlw 0x42\n"
     "    org 0xF000\n    de 9, 8, 7\n",
     "    __config _CONFIG1, _FOSC_INTOSC & _CP_ON & _CPD_ON\n    __config _CONFIG2, _LVP_ON\n"},
    {"16F1455", "16f1455",
     "    __config _CONFIG1, _FOSC_INTOSC & _WDTE_OFF & _CP_OFF\n    __config _CONFIG2, _LVP_ON\n"
     "    __idlocs 0x1234\n    org 0\n    movlw 1\n    movlw 2\n    org 0x1FFF\n    retlw 0x42\n",
     "    __config _CONFIG1, _FOSC_INTOSC & _CP_ON\n    __config _CONFIG2, _LVP_ON\n"},
    {"16F1509", "16f1509",
     "    __config _CONFIG1, _FOSC_INTOSC & _WDTE_OFF & _CP_OFF\n    __config _CONFIG2, _LVP_ON\n"
     "    __idlocs 0x1234\n    org 0\n    movlw 1\n    movlw 2\n    org 0x1FFF\n    retlw 0x42\n",
     "    __config _CONFIG1, _FOSC_INTOSC & _CP_ON\n    __config _CONFIG2, _LVP_ON\n"},
};

class KeyedTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        PlatformTest::TearDown();
    }
    void select(const char* name) {
        const auto index = deviceByName(name);
        ASSERT_TRUE(index.has_value()) << name;
        dev = static_cast<std::uint8_t>(*index);
        tippic = dev;
        eraseImage();
        socket(dev);
    }
    // A chip of `chip` as from the factory in the socket; the device selected stays.
    void socket(std::uint8_t chip) {
        setPrinterPort(nullptr);
        SimOptions opts;
        opts.device = chip;
        sim = std::make_unique<SimPort>(opts, vclock);
        log = std::make_unique<LineLog>(*sim, vclock);
        setPrinterPort(log.get());
    }
    void load(const char* processor, const std::string& source) {
        std::string error;
        const auto hex = assemble(processor, source, scratch.path(), error);
        ASSERT_TRUE(hex.has_value()) << error;
        eraseImage();
        filename = *hex;
        ASSERT_EQ(readihex(), 0);
    }
    std::uint16_t& cell(RegionKind kind, std::uint32_t k) { return *regionCell(kind, k); }
    [[nodiscard]] bool anyVpp() const {
        for (const auto& b : log->bytes) {
            if ((b.value & linesProg) != 0) {
                return true;
            }
        }
        return false;
    }

    ScratchDir scratch{"keyed"};
    std::uint8_t dev = 0;
    std::unique_ptr<SimPort> sim;
    std::unique_ptr<LineLog> log;
    RecordingReport rep;
};

// ---- the command flows, from the 16F1826/27 programming document ----

// Entry: the supply with MCLR low (0x00), the key "MCHP" LSb first with a
// 33rd clock, then the frames; Bulk Erase from Load Configuration (9, 5 ms,
// 11, 5 ms); program memory in aligned groups of the latches (loads with
// increments between, Begin Programming 8 with the counter still in the
// group, 2.5 ms, an increment); IDs one word each; configuration words one
// each with 5 ms; and every frame with MCLR held low.
TEST_F(KeyedTest, WriteAllFollowsTheProgrammingDocument) {
    select("16F1827");
    for (std::uint16_t a = 0; a < 9; ++a) {
        cell(RegionKind::Program, a) = static_cast<std::uint16_t>(0x3000 + a);
    }
    cell(RegionKind::Config, 0) = 0x3FE4;
    ASSERT_TRUE(writeRegion(rep, Region::All).done()) << ::testing::PrintToString(rep.events);
    const auto all = sessions(log->bytes);
    ASSERT_GE(all.size(), 4U);
    for (const Session& s : all) {
        EXPECT_EQ(s.key, 0x4D434850U);
        EXPECT_EQ(s.keyClocks, 33);
    }
    // The first session: the device ID read, then the erase.
    const std::vector<Frame>& f = all[0].frames;
    ASSERT_GE(f.size(), 11U);
    EXPECT_EQ(f[0].code, 0x00);
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(f[k].code, 0x06);
    }
    EXPECT_EQ(f[7].code, 0x04);
    EXPECT_EQ(f[8].code, 0x16) << "Reset Address";
    EXPECT_EQ(f[9].code, 0x00) << "Load Configuration before the bulk erase";
    EXPECT_EQ(f[10].code, 0x09);
    ASSERT_EQ(f[11].code, 0x0B);
    EXPECT_GE(f[11].atUs - f[10].atUs, 5000U);
    // The second: program memory from 0 by groups of eight.
    const std::vector<Frame>& p = all[1].frames;
    std::vector<int> first;
    for (std::size_t i = 0; i < 18 && i < p.size(); ++i) {
        first.push_back(p[i].code);
    }
    const std::vector<int> group = {0x16, 2, 6, 2, 6, 2, 6, 2, 6, 2, 6, 2, 6, 2, 6, 2, 8, 6};
    EXPECT_EQ(first, group);
    EXPECT_EQ(p[1].data, 0x3000U);
    EXPECT_EQ(p[15].data, 0x3007U);
    ASSERT_GE(p.size(), 20U);
    EXPECT_GE(p[17].atUs - p[16].atUs, 2500U) << "TPINT";
    EXPECT_EQ(p[18].code, 2) << "the next group, the ninth word";
    // The configuration words, one each with their 5 ms.
    const std::vector<Frame>& c = all[all.size() - 2].frames;
    bool sawConfig = false;
    for (std::size_t i = 0; i + 2 < c.size(); ++i) {
        if (c[i].code == 2 && c[i].data == 0x3FE4) {
            EXPECT_EQ(c[i + 1].code, 8);
            EXPECT_GE(c[i + 2].atUs - c[i + 1].atUs, 5000U);
            sawConfig = true;
        }
    }
    EXPECT_TRUE(sawConfig);
}

// The 16F183xx reach their calibration at 0xE000 by Load PC Address with
// its 24 clocks; a read there follows.
TEST_F(KeyedTest, The183xxReadTheirCalibrationThroughLoadPcAddress) {
    select("16F18325");
    ASSERT_TRUE(readRegion(rep, Region::Id).done()) << ::testing::PrintToString(rep.events);
    const auto all = sessions(log->bytes);
    ASSERT_EQ(all.size(), 1U);
    bool found = false;
    for (std::size_t i = 0; i + 1 < all[0].frames.size(); ++i) {
        if (all[0].frames[i].code == 0x1D) {
            EXPECT_EQ(all[0].frames[i].data, 0xE000U);
            EXPECT_EQ(all[0].frames[i + 1].code, 4);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(cell(RegionKind::Calibration, 0), sim->word(0xE000));
    EXPECT_EQ(cell(RegionKind::Config, 3), 0x3FFF);
}

// ---- the voltage rule ----

// The device ID as --detect first asks it: by the key, then switched off.
std::uint16_t keyedDeviceId() {
    enterProgramming(Entry::Key);
    const std::uint16_t word = readDeviceId(sessionLines(entrySequence(Entry::Key)));
    ser_pic16(cmdPowerOff, 0);
    return word;
}

// No session of any of these parts puts a byte with the programming voltage
// on the lines, and every byte of a session holds MCLR low (D5 clear).
TEST_F(KeyedTest, NoSessionEverSwitchesTheProgrammingVoltageOn) {
    for (const char* name : {"16F1827", "12F1822", "16F1939", "16F1455", "16F1503", "16F18313"}) {
        SCOPED_TRACE(name);
        select(name);
        cell(RegionKind::Program, 0) = 0x3001;
        rep.protectAnswer = true;
        EXPECT_TRUE(writeRegion(rep, Region::All).done()) << ::testing::PrintToString(rep.events);
        EXPECT_TRUE(writeRegion(rep, Region::Program).done());
        (void)writeRegion(rep, Region::Data);
        (void)writeRegion(rep, Region::Id);
        (void)readRegion(rep, Region::All);
        (void)checkRegion(rep, Op::Verify, Region::All);
        (void)eraseChip(rep);
        (void)keyedDeviceId();
        EXPECT_FALSE(anyVpp());
        for (const auto& b : log->bytes) {
            if (b.value != linesOff) {
                EXPECT_EQ(b.value & linesRun & ~linesOff, 0) << "MCLR to the supply in a session";
            }
        }
        EXPECT_FALSE(sim->ruined());
        EXPECT_FALSE(sim->powered());
    }
}

// A board declared to give 8-9 V (--vpp=9) enters the family by its
// programming voltage first, and never by the key; one declared at the
// board's usual voltage keeps the key. A chip that does not take the
// declared voltage is refused before a byte reaches the port.
TEST_F(KeyedTest, TheDeclaredBoardVoltageChoosesTheEntry) {
    struct Declared {
        ~Declared() { declareBoardVpp(0); }
    } restore;
    declareBoardVpp(90);
    select("16F1827");
    cell(RegionKind::Program, 0) = 0x3001;
    cell(RegionKind::Config, 1) = 0x1FFF;  // LVP off is no lock-out at 9 V
    EXPECT_TRUE(writeRegion(rep, Region::All).done()) << ::testing::PrintToString(rep.events);
    EXPECT_TRUE(anyVpp());
    const auto first = std::find_if(log->bytes.begin(), log->bytes.end(), [](const auto& b) { return b.value != linesOff; });
    ASSERT_NE(first, log->bytes.end());
    EXPECT_EQ(first->value, linesVppFirst) << "the programming voltage before the supply";
    EXPECT_FALSE(sim->ruined());
    EXPECT_EQ(sim->word(0x0000), 0x3001);
    EXPECT_EQ(sim->word(0x8008), 0x1FFF);

    declareBoardVpp(130);
    select("16F1827");
    EXPECT_TRUE(checkRegion(rep, Op::Blank, Region::All).done()) << ::testing::PrintToString(rep.events);
    EXPECT_FALSE(anyVpp()) << "13 V declared: the key, as without a declaration";

    for (const auto& [name, tenths] : {std::pair{"16F882", 130}, std::pair{"16F84", 90}}) {
        SCOPED_TRACE(name);
        declareBoardVpp(tenths);
        select(name);
        rep.events.clear();
        EXPECT_TRUE(writeRegion(rep, Region::All).stopped());
        EXPECT_TRUE(readRegion(rep, Region::All).stopped());
        EXPECT_TRUE(log->bytes.empty());
        EXPECT_EQ(rep.events.front(), "vpp outside");
    }
}

// The simulated chip models what the rule protects it from: a chip of the
// family given the board's programming voltage never answers again.
TEST_F(KeyedTest, TheProgrammingVoltageRuinsTheSimulatedChip) {
    select("16F1827");
    enterProgramming(Entry::SupplyFirst);
    ser_pic16(cmdPowerOff, 0);
    EXPECT_TRUE(sim->ruined());
    EXPECT_EQ(identify(keyedDeviceId()).what, Identified::What::NoChip);
}

// ---- the families end to end, from gpasm's images ----

class KeyedRoundTrip : public KeyedTest, public ::testing::WithParamInterface<KeyedImage> {
protected:
    void SetUp() override {
        KeyedTest::SetUp();
        if (!haveTool("gpasm")) {
            GTEST_SKIP() << "gpasm missing (gputils)";
        }
        select(GetParam().device);
    }
    // The cells a save writes, as (chip address, image value).
    void expectChipHoldsImage() {
        const MemoryMap& map = memoryMap();
        for (const MemRegion& r : map.regions()) {
            if (!r.saved) {
                continue;
            }
            for (std::uint32_t k = 0; k < r.cells; ++k) {
                const unsigned addr = r.memory == RegionKind::Data ? 0xF000 + k : r.chip + k;
                const unsigned mask = r.memory == RegionKind::Data ? 0xFF : 0x3FFF;
                ASSERT_EQ(sim->word(addr), progbuf[r.image + k] & mask) << std::hex << addr;
            }
        }
    }
};

TEST_P(KeyedRoundTrip, WritesVerifiesReadsBackAndKeepsTheCalibration) {
    load(GetParam().processor, GetParam().source);
    const std::uint16_t cal0 = sim->word(0x8009);
    const std::uint16_t cal1 = sim->word(0x800A);
    const OpResult written = writeRegion(rep, Region::All);
    ASSERT_TRUE(written.done()) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(written.count, 0) << ::testing::PrintToString(rep.events);
    expectChipHoldsImage();
    EXPECT_FALSE(sim->powered());
    const Image image = progbuf;
    eraseImage();
    ASSERT_TRUE(readRegion(rep, Region::All).done());
    const MemoryMap& map = memoryMap();
    for (const MemRegion& r : map.regions()) {
        for (std::uint32_t k = 0; r.saved && k < r.cells; ++k) {
            const unsigned mask = r.memory == RegionKind::Data ? 0xFF : 0x3FFF;
            EXPECT_EQ(progbuf[r.image + k], image[r.image + k] & mask) << std::hex << r.chip + k;
        }
    }
    EXPECT_EQ(cell(RegionKind::Calibration, 0), cal0);
    EXPECT_EQ(cell(RegionKind::DeviceId, 0), sim->word(0x8006));
    EXPECT_EQ(checkRegion(rep, Op::Verify, Region::All, Protection::None).count, 0);
    EXPECT_EQ(eraseChip(rep).count, 0) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(sim->word(0x8009), cal0);
    EXPECT_EQ(sim->word(0x800A), cal1);
    EXPECT_FALSE(anyVpp());
}

TEST_P(KeyedRoundTrip, AProtectedChipIsErasedAndWrittenAgain) {
    load(GetParam().processor, GetParam().protect);
    rep.protectAnswer = true;
    ASSERT_TRUE(writeRegion(rep, Region::All).done()) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(sim->word(0x8007) & 0x0080, 0) << "protected";
    load(GetParam().processor, GetParam().source);
    EXPECT_NE(checkRegion(rep, Op::Verify, Region::Program, Protection::None).count, 0) << "reads as 0";
    const OpResult erased = eraseChip(rep);
    EXPECT_EQ(erased.count, 0) << ::testing::PrintToString(rep.events);
    const OpResult written = writeRegion(rep, Region::All);
    ASSERT_TRUE(written.done()) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(written.count, 0);
    expectChipHoldsImage();
}

TEST_P(KeyedRoundTrip, AnotherChipInTheSocketIsRefusedBeforeAnythingChanges) {
    const auto other = static_cast<std::uint8_t>(dev + 1U < kDevices.size() && isKeyed(dev + 1U) ? dev + 1 : dev - 1);
    socket(other);
    load(GetParam().processor, GetParam().source);
    const std::uint16_t first = sim->word(0);
    EXPECT_TRUE(writeRegion(rep, Region::All).stopped());
    EXPECT_TRUE(eraseChip(rep).stopped());
    for (const Session& s : sessions(log->bytes)) {
        for (const Frame& f : s.frames) {
            EXPECT_NE(f.code, 8);
            EXPECT_NE(f.code, 9);
            EXPECT_NE(f.code, 0x11);
        }
    }
    EXPECT_EQ(sim->word(0), first);
    EXPECT_EQ(rep.events.front().rfind("wrong chip", 0), 0U) << rep.events.front();
}

std::string label(const ::testing::TestParamInfo<KeyedImage>& info) { return info.param.device; }
INSTANTIATE_TEST_SUITE_P(Families, KeyedRoundTrip, ::testing::ValuesIn(kImages), label);

// The 16F183xx have no assembler header here: a hand-made image of their
// four configuration words, written and read back, protection included.
TEST_F(KeyedTest, The183xxWriteTheirFourConfigurationWords) {
    select("16F18345");
    cell(RegionKind::Program, 0) = 0x3001;
    cell(RegionKind::Program, 0x1FFF) = 0x3442;
    cell(RegionKind::UserId, 3) = 0x0004;
    cell(RegionKind::Config, 0) = 0x3F8C;
    cell(RegionKind::Config, 3) = 0x3FFE;  // CP on
    rep.protectAnswer = false;
    const OpResult written = writeRegion(rep, Region::All);
    ASSERT_TRUE(written.done()) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(sim->word(0x8007), 0x3F8C);
    EXPECT_EQ(sim->word(0x800A), 0x3FFF) << "the protection left out";
    EXPECT_EQ(sim->word(0x1FFF), 0x3442);
    EXPECT_EQ(sim->word(0x8003), 0x0004);
}

}  // namespace
}  // namespace lptpic::testing

// The baseline parts (10F2xx, 12F5xx, 16F5x) on their simulated chips. The
// command flows are written down here from Microchip's baseline programming
// notes: supply first, then the programming voltage, the counter on the
// configuration word; a word by Load (2), Begin (8), at least 2 ms, End
// (14), a read (4), on the 16F57/59 program memory by aligned groups of
// four loads with increments between and one Begin; bulk erase 9 from the
// configuration word (program memory and that word) or from the first ID
// (everything), 10 ms; no other command.
// Images that gpasm builds are written, verified, read back and erased
// under protection; OSCCAL and its backup survive; another chip in the
// socket is told by what it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/device.h"
#include "hexfile/hexfile.h"
#include "image/image.h"
#include "link/link.h"
#include "ops/sequence.h"
#include "sim/sim.h"
#include "support/assembler.h"
#include "support/command_log.h"
#include "support/op_result_print.h"
#include "support/platform_fixture.h"
#include "support/recording_report.h"
#include "support/scratch_dir.h"

namespace lptpic::testing {
namespace {

constexpr std::uint16_t kFactoryMovlw = 0x0C54;  // what the simulated factory puts at OSCCAL and its backup
constexpr unsigned kBackup = 0x2004;            // the backup OSCCAL in the simulator's memories
constexpr int kBulkErase = 9;
constexpr int kEnd = 14;

struct BaselineImage {
    const char* device;
    const char* processor;
    const char* source;
    const char* protectedConfig;
};
void PrintTo(const BaselineImage& b, std::ostream* os) { *os << b.device; }

// The first words, the ID nibbles, a word just below OSCCAL (or the last word).
const BaselineImage kImages[] = {
    {"10F200", "10f200",
     "    __config _CP_OFF & _WDT_OFF & _MCLRE_ON\n    __idlocs 0x1234\n"
     "    org 0\n    movlw 0x12\n    tris GPIO\n    goto 0\n    org 0xFE\n    retlw 0x42\n",
     "    __config _CP_ON & _WDT_OFF & _MCLRE_ON\n"},
    {"10F222", "10f222",
     "    __config _CP_OFF & _WDT_OFF & _MCLRE_ON & _MCPU_OFF & _IOSCFS_8MHZ\n    __idlocs 0x1234\n"
     "    org 0\n    movlw 0x12\n    goto 0\n    org 0x1FE\n    retlw 0x42\n",
     "    __config _CP_ON & _WDT_OFF & _MCLRE_ON & _MCPU_OFF & _IOSCFS_8MHZ\n"},
    {"12F508", "12f508",
     "    __config _CP_OFF & _WDT_OFF & _MCLRE_ON & _IntRC_OSC\n    __idlocs 0x4321\n"
     "    org 0\n    movlw 0x55\n    movwf GPIO\n    goto 0\n    org 0x1FE\n    retlw 0x42\n",
     "    __config _CP_ON & _WDT_OFF & _MCLRE_ON & _IntRC_OSC\n"},
    {"12F510", "12f510",
     "    __config _CP_OFF & _WDT_OFF & _MCLRE_ON & _IntRC_OSC & _IOSCFS_OFF\n    __idlocs 0x1234\n"
     "    org 0\n    movlw 0x55\n    goto 0\n    org 0x3FE\n    retlw 0x42\n",
     "    __config _CP_ON & _WDT_OFF & _MCLRE_ON & _IntRC_OSC & _IOSCFS_OFF\n"},
    {"16F505", "16f505",
     "    __config _CP_OFF & _WDT_OFF & _MCLRE_ON & _IntRC_OSC_RB4EN\n    __idlocs 0x1234\n"
     "    org 0\n    movlw 0x55\n    goto 0\n    org 0x3FE\n    retlw 0x42\n",
     "    __config _CP_ON & _WDT_OFF & _MCLRE_ON & _IntRC_OSC_RB4EN\n"},
    {"16F54", "16f54",
     "    __config _CP_OFF & _WDT_OFF & _XT_OSC\n    __idlocs 0x1234\n"
     "    org 0\n    movlw 0x55\n    goto 0\n    org 0x1FF\n    goto 0\n",
     "    __config _CP_ON & _WDT_OFF & _XT_OSC\n"},
    {"16F57", "16f57",
     "    __config _CP_OFF & _WDT_OFF & _HS_OSC\n    __idlocs 0x1234\n"
     "    org 0\n    movlw 0x55\n    goto 0\n    org 0x7FF\n    goto 0\n",
     "    __config _CP_ON & _WDT_OFF & _HS_OSC\n"},
};

class BaselineTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
        if (!haveTool("gpasm")) {
            GTEST_SKIP() << "gpasm missing (gputils)";
        }
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        PlatformTest::TearDown();
    }

    // A chip of `inSocket` as from the factory, `selected` chosen.
    void socket(const char* inSocket, const char* selected) {
        setPrinterPort(nullptr);
        SimOptions opts;
        opts.device = static_cast<int>(*deviceByName(inSocket));
        sim = std::make_unique<SimPort>(opts, vclock);
        log = std::make_unique<CommandLog>(*sim, vclock);
        setPrinterPort(log.get());
        tippic = static_cast<std::uint8_t>(*deviceByName(selected));
    }

    void load(const char* processor, const std::string& source) {
        std::string error;
        const auto hex = assemble(processor, source, scratch.path(), error);
        ASSERT_TRUE(hex.has_value()) << error;
        eraseImage();
        filename = *hex;
        ASSERT_EQ(readihex(), 0);
    }

    [[nodiscard]] std::uint16_t progWords() const { return device().progWords; }
    [[nodiscard]] bool oscCal() const { return familyOf(device()).calibration == Calibration::MovlwBackup; }

    // The indices of the commands sent with `code`.
    [[nodiscard]] std::vector<std::size_t> indicesOf(int code) const {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < log->sent.size(); ++i) {
            if (log->sent[i].code == code) {
                out.push_back(i);
            }
        }
        return out;
    }
    // The microseconds from command i to the one after it.
    [[nodiscard]] std::uint64_t gapAfter(std::size_t i) const {
        return log->sent.at(i + 1).atUs - log->sent.at(i).atUs;
    }
    // Increments sent in a row right before command i.
    [[nodiscard]] unsigned incrementsBefore(std::size_t i) const {
        unsigned n = 0;
        while (i > n && log->sent.at(i - n - 1).code == cmdIncAddress) {
            ++n;
        }
        return n;
    }

    ScratchDir scratch{"baseline"};
    std::unique_ptr<SimPort> sim;
    std::unique_ptr<CommandLog> log;
    RecordingReport rep;
};

// Every command is one the baseline sheets give; every write is loaded,
// begun, ended after at least 2 ms and read back (or, on a part that writes
// four words, followed by the increment to the next group); the entries
// are all supply first.
void expectBaselineTraffic(const CommandLog& log) {
    const std::set<int> allowed = {cmdLoadProgData, cmdReadProgData, cmdIncAddress, cmdBeginProg,
                                   kBulkErase,      kEnd,            cmdPowerOff,   kProgModeSupplyFirst};
    for (std::size_t i = 0; i < log.sent.size(); ++i) {
        const SentCommand& c = log.sent[i];
        ASSERT_TRUE(allowed.count(c.code) != 0) << "command " << c.code << " at " << i;
        if (c.code == cmdBeginProg) {
            ASSERT_GE(i, 1U);
            ASSERT_LT(i + 2, log.sent.size());
            EXPECT_EQ(log.sent[i - 1].code, cmdLoadProgData) << i;
            EXPECT_EQ(log.sent[i + 1].code, kEnd) << i;
            EXPECT_GE(log.sent[i + 1].atUs - c.atUs, 2000U) << "TPROG at " << i;
            const int after = log.sent[i + 2].code;
            EXPECT_TRUE(after == cmdReadProgData || (device().wordsPerWrite == 4 && after == cmdIncAddress)) << i;
            EXPECT_GE(log.sent[i + 2].atUs - log.sent[i + 1].atUs, 100U) << "TDIS at " << i;
        }
        if (c.code == kBulkErase) {
            ASSERT_LT(i + 1, log.sent.size());
            EXPECT_GE(log.sent[i + 1].atUs - c.atUs, 10000U) << "TERA at " << i;
        }
    }
}

// Erase of a 10F200: OSCCAL and its backup read first; then from the first
// ID (1 + 256 increments) bulk erase, 10 ms; both written back, OSCCAL at
// 0xFF (256 increments from the configuration word), the backup five words on.
TEST_F(BaselineTest, EraseFollowsTheSheetAndKeepsOscCalAndItsBackup) {
    socket("10F200", "10F200");
    sim->setWord(0x10, 0x0123);
    sim->setWord(0x2000, 0x0005);
    const OpResult r = eraseChip(rep);
    EXPECT_EQ(r.count, 0) << ::testing::PrintToString(rep.events);
    expectBaselineTraffic(*log);
    const std::vector<std::size_t> erases = indicesOf(kBulkErase);
    ASSERT_EQ(erases.size(), 1U);
    EXPECT_EQ(incrementsBefore(erases[0]), 257U);
    EXPECT_EQ(log->sent.at(erases[0] - 258).code, kProgModeSupplyFirst);
    const std::vector<std::size_t> loads = indicesOf(cmdLoadProgData);
    ASSERT_EQ(loads.size(), 2U);
    EXPECT_EQ(log->sent[loads[0]].data, kFactoryMovlw);
    EXPECT_EQ(incrementsBefore(loads[0] - 1), 256U) << "OSCCAL at 0xFF";
    EXPECT_EQ(log->sent[loads[1]].data, kFactoryMovlw);
    EXPECT_EQ(incrementsBefore(loads[1] - 1), 5U) << "the backup at 0x104";
    EXPECT_EQ(sim->word(0xFF), kFactoryMovlw);
    EXPECT_EQ(sim->word(kBackup), kFactoryMovlw);
    EXPECT_EQ(sim->word(0x10), 0x0FFF);
    EXPECT_EQ(sim->word(0x2000), 0x0FFF);
    EXPECT_EQ(log->count(cmdLoadConfig), 0) << "no Load Configuration: the entry puts the counter on the word";
}

// Write All: the erase of everything, OSCCAL and its backup back, every
// word that is not blank written one at a time (16F54 too), the IDs, then
// the configuration word from a fresh entry with the counter still on it.
TEST_F(BaselineTest, WriteAllWritesOneWordAtATimeAndTheConfigurationWordAtEntry) {
    for (const char* name : {"10F200", "16F54"}) {
        SCOPED_TRACE(name);
        const BaselineImage& img = name[1] == '0' ? kImages[0] : kImages[5];
        socket(name, name);
        load(img.processor, img.source);
        const OpResult r = writeRegion(rep, Region::All);
        ASSERT_TRUE(r.done()) << ::testing::PrintToString(rep.events);
        EXPECT_EQ(r.count, 0);
        expectBaselineTraffic(*log);
        unsigned words = 0;
        for (unsigned a = 0; a < progWords(); ++a) {
            words += progbuf[a] != 0x0FFF && !(oscCal() && a + 1U == progWords()) ? 1 : 0;
        }
        for (unsigned a = kIdFirst; a <= kIdLast; ++a) {
            words += progbuf[a] != 0x0FFF ? 1 : 0;
        }
        const unsigned calibration = oscCal() ? 2 : 0;
        EXPECT_EQ(static_cast<unsigned>(log->count(cmdBeginProg)), words + calibration + 1);
        const std::vector<std::size_t> begins = indicesOf(cmdBeginProg);
        const std::size_t config = begins.back() - 1;  // its load
        EXPECT_EQ(log->sent[config].data, progbuf[kConfigAddr]);
        EXPECT_EQ(log->sent.at(config - 2).code, kProgModeSupplyFirst) << "entry, the pre-read, the load";
        EXPECT_EQ(log->sent.at(config - 1).code, cmdReadProgData);
    }
}

// Write All on a 16F57: program memory by aligned groups of four, each
// group's words loaded with increments between, one Begin with the counter
// still on the group's last word, at least 2 ms, End, the increment to the
// next group; a blank group is passed by increments. The IDs and the
// configuration word go one word each, each read back.
TEST_F(BaselineTest, The16F57WritesAlignedGroupsOfFour) {
    socket("16F57", "16F57");
    load("16f57",
         "    __config _CP_OFF & _WDT_OFF & _HS_OSC\n    __idlocs 0x1234\n"
         "    org 0\n    movlw 0x55\n    goto 0\n"
         "    org 0x105\n    movlw 1\n    movlw 2\n    movlw 3\n    movlw 4\n"
         "    org 0x7FF\n    goto 0\n");
    const OpResult r = writeRegion(rep, Region::All);
    ASSERT_TRUE(r.done()) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(r.count, 0) << ::testing::PrintToString(rep.events);
    expectBaselineTraffic(*log);
    // The counter as the chip keeps it: on the configuration word from each
    // entry, 0 after the first increment.
    std::vector<unsigned> at(log->sent.size());
    std::vector<bool> onConfig(log->sent.size());
    unsigned counter = 0;
    bool config = false;
    for (std::size_t i = 0; i < log->sent.size(); ++i) {
        const int code = log->sent[i].code;
        if (code == kProgModeSupplyFirst) {
            config = true;
            counter = 0;
        } else if (code == cmdIncAddress) {
            counter = config ? 0 : counter + 1;
            config = false;
        }
        at[i] = counter;
        onConfig[i] = config;
    }
    std::vector<unsigned> groups;
    unsigned single = 0;
    for (const std::size_t b : indicesOf(cmdBeginProg)) {
        SCOPED_TRACE(b);
        ASSERT_LT(b + 2, log->sent.size());
        EXPECT_EQ(log->sent[b + 1].code, kEnd);
        EXPECT_GE(log->sent[b + 1].atUs - log->sent[b].atUs, 2000U);
        if (onConfig[b] || at[b] >= progWords()) {
            ++single;  // an ID or the configuration word: its own load, then the read
            EXPECT_EQ(log->sent[b + 2].code, cmdReadProgData);
            continue;
        }
        ASSERT_GE(b, 7U);
        EXPECT_EQ(at[b] % 4, 3U) << "Begin on the group's last word";
        const unsigned base = at[b] - 3;
        for (unsigned k = 0; k < 4; ++k) {
            const std::size_t i = b - 7 + 2 * std::size_t{k};  // the word's load
            EXPECT_EQ(log->sent[i].code, cmdLoadProgData) << k;
            EXPECT_EQ(log->sent[i].data & 0x0FFF, progbuf[base + k]) << k;
            EXPECT_EQ(at[i], base + k);
            if (k != 3) {
                EXPECT_EQ(log->sent[i + 1].code, cmdIncAddress) << k;
            }
        }
        EXPECT_EQ(log->sent[b + 2].code, cmdIncAddress) << "to the next group";
        groups.push_back(base);
    }
    EXPECT_EQ(groups, (std::vector<unsigned>{0x000, 0x104, 0x108, 0x7FC}));
    EXPECT_EQ(single, 4U + 1U) << "four IDs and the configuration word";
    for (const unsigned a : {0x000U, 0x001U, 0x105U, 0x108U, 0x7FFU, unsigned{kIdFirst}, unsigned{kConfigAddr}}) {
        EXPECT_EQ(sim->word(a), progbuf[a]) << std::hex << a;
    }
}

class BaselineRoundTrip : public BaselineTest, public ::testing::WithParamInterface<BaselineImage> {
protected:
    void SetUp() override {
        BaselineTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        socket(GetParam().device, GetParam().device);
    }
    // Program memory, the IDs and the configuration word, as the image holds them.
    [[nodiscard]] std::vector<unsigned> addresses() const {
        std::vector<unsigned> out;
        for (unsigned a = 0; a < progWords(); ++a) {
            out.push_back(a);
        }
        for (unsigned a = kIdFirst; a <= kIdLast; ++a) {
            out.push_back(a);
        }
        out.push_back(kConfigAddr);
        return out;
    }
    [[nodiscard]] std::uint16_t held(unsigned a) const {
        return a == kConfigAddr ? device().implemented[0] : 0x0FFF;
    }
};

TEST_P(BaselineRoundTrip, WritesVerifiesAndReadsBackTheImageKeepingOscCal) {
    load(GetParam().processor, GetParam().source);
    EXPECT_NE(progbuf[kConfigAddr], 0x0FFF) << "the file's word at HEX 0x1FFE is the configuration word";
    const auto image = progbuf;
    const OpResult written = writeRegion(rep, Region::All);
    ASSERT_TRUE(written.done()) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(written.count, 0) << ::testing::PrintToString(rep.events);
    EXPECT_FALSE(sim->powered());
    for (const unsigned a : addresses()) {
        if (oscCal() && a + 1U == progWords()) {
            EXPECT_EQ(sim->word(a), kFactoryMovlw) << "OSCCAL";
            continue;
        }
        EXPECT_EQ(sim->word(a) & held(a), image[a] & held(a)) << std::hex << a;
    }
    if (oscCal()) {
        EXPECT_EQ(sim->word(kBackup), kFactoryMovlw) << "the backup OSCCAL";
    }
    eraseImage();
    ASSERT_TRUE(readRegion(rep, Region::All).done());
    for (const unsigned a : addresses()) {
        EXPECT_EQ(progbuf[a], sim->word(a)) << std::hex << a;
    }
    if (oscCal()) {
        EXPECT_EQ(progbuf[kBackup], kFactoryMovlw);
    }
    EXPECT_EQ(checkRegion(rep, Op::Verify, Region::All).count, 0) << ::testing::PrintToString(rep.events);
    // Written program memory alone: the configuration word stays the chip's.
    const std::uint16_t config = sim->word(kConfigAddr);
    progbuf[1] = 0x0A00;  // goto 0
    ASSERT_TRUE(writeRegion(rep, Region::Program).done()) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(sim->word(1), 0x0A00);
    EXPECT_EQ(sim->word(kConfigAddr), config);
    EXPECT_EQ(sim->word(kIdFirst), image[kIdFirst]) << "the IDs are kept";
}

TEST_P(BaselineRoundTrip, AProtectedChipIsErasedWithItsCalibrationAndWrittenAgain) {
    load(GetParam().processor, GetParam().protectedConfig);
    rep.protectAnswer = true;
    ASSERT_TRUE(writeRegion(rep, Region::All).done()) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(sim->word(kConfigAddr) & device().protect[0], 0) << "protected";
    load(GetParam().processor, GetParam().source);
    ASSERT_TRUE(readRegion(rep, Region::Program).done());
    EXPECT_EQ(progbuf[0x40], 0) << "hidden under protection";
    load(GetParam().processor, GetParam().source);
    const OpResult erased = eraseChip(rep);
    EXPECT_EQ(erased.count, 0) << ::testing::PrintToString(rep.events);
    EXPECT_FALSE(erased.stopped());
    if (oscCal()) {
        EXPECT_EQ(sim->word(progWords() - 1U), kFactoryMovlw);
        EXPECT_EQ(sim->word(kBackup), kFactoryMovlw);
    }
    rep.protectAnswer = false;
    const OpResult written = writeRegion(rep, Region::All);
    ASSERT_TRUE(written.done()) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(written.count, 0) << ::testing::PrintToString(rep.events);
}

std::string deviceLabel(const ::testing::TestParamInfo<BaselineImage>& info) { return info.param.device; }
INSTANTIATE_TEST_SUITE_P(Baseline, BaselineRoundTrip, ::testing::ValuesIn(kImages), deviceLabel);

// A baseline part has no device ID. A 14-bit chip tells itself by a word
// with bits 13:12 set; a baseline part of another size by an OSCCAL place
// that holds no MOVLW, where the user decides. Nothing is erased or written
// unless the user insists.
TEST_F(BaselineTest, AnotherChipInTheSocketShowsInWhatItReads) {
    socket("16F84A", "10F200");
    EXPECT_TRUE(writeRegion(rep, Region::All).stopped());
    EXPECT_TRUE(eraseChip(rep).stopped());
    EXPECT_EQ(std::count(rep.events.begin(), rep.events.end(), "foreign write 2007 3FFF"), 1)
        << ::testing::PrintToString(rep.events);
    EXPECT_EQ(std::count(rep.events.begin(), rep.events.end(), "foreign blank 2007 3FFF"), 1);
    socket("12F509", "10F200");  // its 0xFF and 0x104 are blank program words
    rep.events.clear();
    EXPECT_TRUE(writeRegion(rep, Region::All).stopped());
    EXPECT_EQ(rep.events, std::vector<std::string>{"insist? write 00FF 0FFF"});
    for (const int code : {cmdBeginProg, kBulkErase}) {
        EXPECT_EQ(log->count(code), 0) << "command " << code;
    }
    EXPECT_EQ(sim->word(0x3FF), kFactoryMovlw);
}

// The IDs written alone go over what the chip holds, which only clears
// bits: an ID or a configuration word that would need a bit set is refused
// before anything is programmed.
TEST_F(BaselineTest, IdsAloneOnlyClearBits) {
    struct Case {
        const char* name;
        std::uint16_t chipId, imageId, chipConfig, imageConfig;
        bool refused;
    };
    const Case cases[] = {
        {"erased chip", 0x0FFF, 0x0005, 0x0FFF, 0x0FFF, false},
        {"bits cleared only", 0x000F, 0x0005, 0x0FFF, 0x0FFB, false},
        {"an ID bit to set", 0x0005, 0x000A, 0x0FFF, 0x0FFF, true},
        {"a configuration bit to set", 0x0FFF, 0x0005, 0x0FFB, 0x0FFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        socket("10F200", "10F200");
        eraseImage();
        sim->setWord(kIdFirst, c.chipId);
        sim->setWord(kConfigAddr, c.chipConfig);
        progbuf[kIdFirst] = c.imageId;
        progbuf[kConfigAddr] = c.imageConfig;
        rep.events.clear();
        const OpResult r = writeRegion(rep, Region::Id);
        const bool told = std::any_of(rep.events.begin(), rep.events.end(),
                                      [](const std::string& e) { return e.rfind("needs erase", 0) == 0; });
        EXPECT_EQ(r.stopped(), c.refused) << ::testing::PrintToString(rep.events);
        EXPECT_EQ(told, c.refused) << ::testing::PrintToString(rep.events);
        EXPECT_EQ(log->count(cmdBeginProg) == 0, c.refused);
        EXPECT_EQ(log->count(kBulkErase), 0);
        EXPECT_EQ(sim->word(kIdFirst), c.refused ? c.chipId : c.imageId);
        EXPECT_EQ(sim->word(kConfigAddr), c.refused ? c.chipConfig : c.imageConfig);
        EXPECT_FALSE(sim->powered());
    }
}

// What goes back after an erase when OSCCAL and its backup do not agree.
TEST_F(BaselineTest, OscCalAndItsBackupDecideWhatGoesBack) {
    struct Case {
        const char* name;
        std::uint16_t last, backup, image;
        bool insist;
        std::uint16_t wantLast, wantBackup;
    };
    const Case cases[] = {
        {"LastWordLostBackupKept", 0x0FFF, 0x0C60, 0x0FFF, false, 0x0C60, 0x0C60},
        {"BackupLost", 0x0C50, 0x0FFF, 0x0FFF, false, 0x0C50, 0x0C50},
        {"BothMovlwEachKept", 0x0C50, 0x0C60, 0x0FFF, false, 0x0C50, 0x0C60},
        {"NeitherTheImageSupplies", 0x0FFF, 0x0123, 0x0C33, true, 0x0C33, 0x0C33},
        {"NeitherNoneWritten", 0x0FFF, 0x0FFF, 0x0FFF, true, 0x0FFF, 0x0FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        socket("12F508", "12F508");
        sim->setWord(0x1FF, c.last);
        sim->setWord(kBackup, c.backup);
        eraseImage();
        progbuf[0x1FF] = c.image;
        rep.events.clear();
        rep.insistAnswer = true;
        const OpResult r = writeRegion(rep, Region::All);
        ASSERT_TRUE(r.done()) << ::testing::PrintToString(rep.events);
        EXPECT_EQ(std::count(rep.events.begin(), rep.events.end(), "insist? write 01FF 0FFF"), c.insist ? 1 : 0)
            << ::testing::PrintToString(rep.events);
        EXPECT_EQ(sim->word(0x1FF), c.wantLast);
        EXPECT_EQ(sim->word(kBackup), c.wantBackup);
    }
}

// A word that never takes its write is told by its place in the image (and
// the views): the IDs at 0x2000, the configuration word at 0x2007, though
// the chip keeps them behind program memory and at its top.
TEST_F(BaselineTest, AFailedWriteIsToldByTheWordsImagePlace) {
    const struct {
        unsigned failing;
        const char* told;
    } cases[] = {{0x0010, "failed 0010"}, {kIdFirst, "failed 2000"}, {kConfigAddr, "failed 2007"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        socket("10F200", "10F200");
        sim->failWord(c.failing);
        eraseImage();
        progbuf[0x0010] = 0x0A00;
        progbuf[kIdFirst] = 0x0005;
        progbuf[kConfigAddr] = 0x0FFB;
        rep.events.clear();
        EXPECT_TRUE(writeRegion(rep, Region::All).failed());
        EXPECT_EQ(std::count(rep.events.begin(), rep.events.end(), c.told), 1) << ::testing::PrintToString(rep.events);
        EXPECT_FALSE(sim->powered());
    }
}

}  // namespace
}  // namespace lptpic::testing

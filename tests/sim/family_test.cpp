// The families beyond the original seven, driven through the board's line
// bytes: a new chip as from the factory, timed writes, latches, erases,
// protection and the entry order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "device/device.h"
#include "platform/clock.h"
#include "sim/board.h"
#include "support/chip_lines.h"

namespace lptpic::sim {
namespace {

using lptpic::testing::ChipLines;

int indexOf(const char* name) { return static_cast<int>(*deviceByName(name)); }

class FamilyTest : public ::testing::Test {
protected:
    Board& make(const char* device) {
        SimOptions o;
        o.device = indexOf(device);
        o.deviceGiven = true;
        board = std::make_unique<Board>(o, clock);
        lines = std::make_unique<ChipLines>(*board, clock);
        return *board;
    }
    Chip& chip() { return board->chip(); }

    VirtualClock clock;
    std::unique_ptr<Board> board;
    std::unique_ptr<ChipLines> lines;
};

// A new chip: blank, its device ID with revision 1 read by the usual
// sequence, and the factory's calibration.
TEST_F(FamilyTest, NewChipIsAsFromTheFactory) {
    for (std::size_t d = kOriginalDevices; d < kDevices.size(); ++d) {
        const DeviceInfo& info = kDevices[d];
        if (isKeyed(d) || isPic18(d)) {
            continue;  // entered by the key: keyed_chip_test.cpp; the PIC18F: pic18_chip_test.cpp
        }
        if (info.family == Family::Baseline) {
            continue;  // no device ID, another counter: baseline_test.cpp
        }
        SCOPED_TRACE(std::string(info.name));
        make(std::string(info.short_).c_str());
        lines->enter(familyOf(info).entry);
        const std::uint16_t id = lines->deviceId();
        EXPECT_EQ(id, info.deviceId | 1);
        const Identified what = identify(id);
        EXPECT_EQ(what.what, Identified::What::Known);
        EXPECT_EQ(what.device, d);
        EXPECT_EQ(what.revision, 1);
        lines->off();
        lines->enter(familyOf(info).entry);
        EXPECT_EQ(lines->read(4),
                  0x3FFF);  // leaving programming mode put the counter back at 0
        // The configuration words read without the bits the device does not implement.
        lines->load(0, 0x3FFF);
        lines->increment(7);
        EXPECT_EQ(lines->read(4), chip().word(0x2007) & info.implemented[0]);
        if (info.configWords == 2) {
            lines->increment(1);
            EXPECT_EQ(lines->read(4), chip().word(0x2008) & info.implemented[1]);
        }
        const bool oscCal = familyOf(info).calibration == Calibration::OscCalBandGap;
        EXPECT_EQ(chip().word(info.progWords - 1), oscCal ? 0x3454 : 0x3FFF);
        EXPECT_EQ(chip().word(0x2007), oscCal ? 0x2FFF : 0x3FFF);
        EXPECT_EQ(chip().word(0x2009), familyOf(info).calibration == Calibration::Word2009 ? 0x2A5C : 0x3FFF);
        EXPECT_EQ(chip().word(0x2100 + info.dataBytes - 1U), 0xFF);
        EXPECT_TRUE(deviceHasAddress(static_cast<int>(d), 0x2100 + info.dataBytes - 1U));
        EXPECT_FALSE(deviceHasAddress(static_cast<int>(d), 0x2100 + info.dataBytes));
        EXPECT_EQ(deviceHasAddress(static_cast<int>(d), 0x2008), info.configWords == 2);
    }
}

// One write: the latches of a block loaded word by word, the program
// command at its last word, the wait, and End Programming where the cycle
// is externally timed.
struct WriteCase {
    const char* device;
    bool data;  // data memory (command 3) instead of program memory
    int begin;  // 8 or 24
    int end;    // End Programming, or -1: internally timed
    unsigned words;
    std::uint32_t waitUs;  // what the program waits
    bool erases;           // the old contents go first; otherwise bits only clear
};
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.device << (c.data ? " data" : " program") << " command " << c.begin;
}

class Writes : public FamilyTest, public ::testing::WithParamInterface<WriteCase> {
protected:
    static constexpr unsigned kBase = 0x40;  // aligned for every block
    static constexpr std::uint16_t kOld = 0x2AAA;
    static constexpr std::uint8_t kOldByte = 0xA5;
    static std::uint16_t value(unsigned i) { return static_cast<std::uint16_t>(0x1FFF - 0x111 * i); }

    enum class Way { Full, Short, ShortThenOff, NoEnd, EarlyBegin };

    // What the memory holds after the write was tried `way`.
    void write(Way way) {
        const WriteCase& c = GetParam();
        make(c.device);
        for (unsigned i = 0; i <= 8; ++i) {
            chip().setWord(kBase + i, kOld);
        }
        chip().setWord(0x2100 + 5, kOldByte);
        lines->enter(true);
        lines->increment(c.data ? 5 : kBase);
        const unsigned loads = way == Way::EarlyBegin ? c.words - 1 : c.words;
        for (unsigned i = 0; i < loads; ++i) {
            if (i != 0) {
                lines->increment(1);
            }
            lines->load(c.data ? 3 : 2, c.data ? 0x5A : value(i));
        }
        lines->command(c.begin);
        const bool cut = way == Way::Short || way == Way::ShortThenOff;
        lines->wait(cut ? c.waitUs * 4 / 5 : c.waitUs);
        if (c.end >= 0 && way != Way::NoEnd) {
            lines->command(c.end);
        }
        if (way != Way::ShortThenOff) {
            lines->command(6);  // anything next; an internal cycle cut short ends here
        }
        lines->off();
    }
    void expectWritten() {
        const WriteCase& c = GetParam();
        if (c.data) {
            EXPECT_EQ(chip().word(0x2105), c.erases ? 0x5A : (0x5A & kOldByte));
            return;
        }
        for (unsigned i = 0; i < c.words; ++i) {
            EXPECT_EQ(chip().word(kBase + i), c.erases ? value(i) : (value(i) & kOld)) << i;
        }
        EXPECT_EQ(chip().word(kBase + c.words),
                  kOld);  // the next block is untouched
    }
    void expectUnchanged() {
        EXPECT_EQ(chip().word(0x2105), kOldByte);
        for (unsigned i = 0; i < 8; ++i) {
            EXPECT_EQ(chip().word(kBase + i), kOld) << i;
        }
    }
};

TEST_P(Writes, CommitAfterTheirTime) {
    write(Way::Full);
    expectWritten();
}

TEST_P(Writes, CutShortOrNeverEndedDoNotCommit) {
    write(Way::Short);
    expectUnchanged();
    write(Way::ShortThenOff);
    expectUnchanged();
    if (GetParam().end >= 0) {
        write(Way::NoEnd);
        expectUnchanged();
    }
}

// The block families: the program command before the block's last word writes
// nothing.
class BlockWrites : public Writes {};

TEST_P(BlockWrites, WriteOnlyFromTheBlocksLastWord) {
    write(Way::EarlyBegin);
    expectUnchanged();
}

const std::vector<WriteCase> kWriteCases = {
    WriteCase{"16F84A", false, 8, -1, 1, 8000, true},    WriteCase{"16F84A", false, 24, -1, 1, 4000, false},
    WriteCase{"16F84A", true, 8, -1, 1, 8000, true},     WriteCase{"16F628A", false, 8, -1, 1, 4000, false},
    WriteCase{"16F648A", true, 8, -1, 1, 6000, true},    WriteCase{"16F88", false, 24, 23, 4, 2000, false},
    WriteCase{"16F87", true, 8, 23, 1, 2000, true},      WriteCase{"16F877A", false, 8, -1, 8, 10000, true},
    WriteCase{"16F873A", false, 24, 23, 8, 1000, false}, WriteCase{"16F876A", true, 8, -1, 1, 10000, true},
    WriteCase{"12F675", false, 8, -1, 1, 3000, false},   WriteCase{"16F630", false, 24, 10, 1, 1000, false},
    WriteCase{"12F629", true, 8, -1, 1, 6000, true},     WriteCase{"16F882", false, 8, -1, 4, 3000, false},
    WriteCase{"16F887", false, 8, -1, 8, 3000, false},   WriteCase{"16F886", false, 24, 10, 8, 1000, false},
    WriteCase{"16F884", true, 8, -1, 1, 6000, true}};

std::vector<WriteCase> blockCases() {
    std::vector<WriteCase> blocks;
    std::copy_if(kWriteCases.begin(), kWriteCases.end(), std::back_inserter(blocks),
                 [](const WriteCase& c) { return c.words > 1; });
    return blocks;
}

std::string writeName(const ::testing::TestParamInfo<WriteCase>& info) {
    return std::string("PIC") + info.param.device + (info.param.data ? "Data" : "Program") +
           std::to_string(info.param.begin);
}

INSTANTIATE_TEST_SUITE_P(Families, Writes, ::testing::ValuesIn(kWriteCases), writeName);
INSTANTIATE_TEST_SUITE_P(Families, BlockWrites, ::testing::ValuesIn(blockCases()), writeName);

// What an erase sequence leaves: program memory, the ID locations and
// configuration, data memory, the calibration values.
struct EraseCase {
    const char* name;
    const char* device;
    std::uint16_t config;    // before the erase
    std::vector<int> steps;  // commands; kLoad: Load Data 0x3FFF; kLoadCfg: Load
                             // Configuration; kWait: the erase's wait
    bool progErased;
    bool configErased;
    bool dataErased;
    bool calibrationKept;  // OSCCAL and band-gap bits, or the 0x2009 word
};
void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }

constexpr int kLoad = -1;
constexpr int kLoadCfg = -2;
constexpr int kWait = -3;
constexpr int kReenter = -4;
constexpr int kTo2007 = -5;  // six increments from 0x2001 on

class Erases : public FamilyTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(Erases, LeaveWhatTheFamilyKeeps) {
    const EraseCase& c = GetParam();
    const DeviceInfo& info = deviceInfo(static_cast<std::size_t>(indexOf(c.device)));
    make(c.device);
    const std::uint16_t oscCal = chip().word(info.progWords - 1);
    const std::uint16_t calWord = chip().word(0x2009);
    chip().setWord(0x10, 0x0123);
    chip().setWord(0x2000, 0x0ABC);
    chip().setWord(0x2007, static_cast<std::uint16_t>(c.config & (chip().word(0x2007) | 0x0FFF)));
    const std::uint16_t config = chip().word(0x2007);
    chip().setWord(0x2105, 0x42);
    const std::uint16_t id = chip().word(0x2006);
    lines->enter(familyOf(info).entry);
    const std::uint32_t waitUs = std::max(familyOf(info).waits.erase, familyOf(info).waits.chipErase);
    for (const int step : c.steps) {
        switch (step) {
            case kLoad:
                lines->load(2, 0x3FFF);
                break;
            case kLoadCfg:
                lines->load(0, 0x3FFF);
                break;
            case kWait:
                lines->wait(waitUs);
                break;
            case kReenter:
                lines->off();
                lines->enter(familyOf(info).entry);
                break;
            case kTo2007:
                lines->increment(7);
                break;
            default:
                lines->command(step);
                break;
        }
    }
    lines->off();
    EXPECT_EQ(chip().word(0x10), c.progErased ? 0x3FFF : 0x0123);
    EXPECT_EQ(chip().word(0x2000), c.configErased ? 0x3FFF : 0x0ABC);
    const std::uint16_t bandGap = familyOf(info).calibration == Calibration::OscCalBandGap ? config & 0x3000 : 0x3000;
    if (c.configErased) {
        EXPECT_EQ(chip().word(0x2007) & 0x0FFF, 0x0FFF);
    } else {
        EXPECT_EQ(chip().word(0x2007), config);
    }
    EXPECT_EQ(chip().word(0x2105), c.dataErased ? 0xFF : 0x42);
    EXPECT_EQ(chip().word(0x2006), id);  // the device ID is never erased
    if (familyOf(info).calibration == Calibration::OscCalBandGap) {
        EXPECT_EQ(chip().word(info.progWords - 1), c.calibrationKept ? oscCal : 0x3FFF);
        EXPECT_EQ(chip().word(0x2007) & 0x3000, c.calibrationKept || !c.configErased ? bandGap : 0x3000);
    }
    if (familyOf(info).calibration == Calibration::Word2009) {
        EXPECT_EQ(chip().word(0x2009), c.calibrationKept ? calWord : 0x3FFF);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Families, Erases,
    ::testing::Values(
        EraseCase{"F84A", "16F84A", 0x3FFF, {kLoad, 9, 8, kWait, kLoad, 11, 8, kWait}, true, false, true, true},
        EraseCase{
            "F84AProtectedRefuses", "16F84A", 0x000F, {kLoad, 9, 8, kWait, 11, 8, kWait}, false, false, false, true},
        EraseCase{"F84AProtected", "16F84A", 0x000F, {kLoadCfg, kTo2007, 1, 7, 8, kWait, 1, 7}, true, true, true, true},
        EraseCase{"F628A", "16F628A", 0x3FFF, {kLoad, 9, kWait, 11, kWait}, true, false, true, true},
        EraseCase{"F628AProtected", "16F628A", 0x1EFF, {kLoadCfg, 9, kWait}, true, true, true, true},
        EraseCase{"F628ACutShort", "16F628A", 0x3FFF, {kLoad, 9, 6, kWait}, false, false, false, true},
        EraseCase{"F88", "16F88", 0x3FFF, {9, 8, kWait, 23, 11, 8, kWait, 23}, true, false, true, true},
        EraseCase{"F88NoEnd", "16F88", 0x3FFF, {9, 8, kWait, 6}, false, false, false, true},
        EraseCase{
            "F88ProtectedRefuses", "16F88", 0x1FFF, {9, 8, kWait, 23, 11, 8, kWait, 23}, false, false, false, true},
        EraseCase{"F88ChipErase", "16F88", 0x1EFF, {kLoadCfg, 31, kWait}, true, true, true, true},
        EraseCase{"F88ChipEraseNeedsLoadConfig", "16F88", 0x3FFF, {31, kWait}, false, false, false, true},
        EraseCase{"F877A", "16F877A", 0x3FFF, {9, 8, kWait, 11, 8, kWait}, true, false, true, true},
        EraseCase{"F877AProtected", "16F877A", 0x1EFF, {kLoadCfg, 31, kWait}, true, true, true, true},
        EraseCase{"F675", "12F675", 0x3FFF, {9, kWait, 11, kWait}, true, false, true, false},
        EraseCase{
            "F675Protected", "12F675", 0x3E7F, {kLoadCfg, 9, kWait, 11, kWait, kReenter}, true, true, true, false},
        EraseCase{"F887", "16F887", 0x3FFF, {9, kWait, kLoadCfg, 9, kWait, 11, kWait}, true, true, true, true},
        EraseCase{"F887Protected", "16F887", 0x3F3F, {kLoadCfg, 9, kWait}, true, true, true, true},
        EraseCase{"F887AtTheCalibrationWord",
                  "16F887",
                  0x3FFF,
                  {kLoadCfg, kTo2007, 6, 6, 9, kWait},
                  true,
                  true,
                  false,
                  false}),
    [](const ::testing::TestParamInfo<EraseCase>& info) { return std::string(info.param.name); });

// The 12F675's calibration, read before the erase and written back after
// it as its family's sequence does, is the factory's again.
TEST_F(FamilyTest, CalibrationWrittenBackSurvivesTheErase) {
    make("12F675");
    const DeviceInfo& info = deviceInfo(static_cast<std::size_t>(indexOf("12F675")));
    lines->enter(true);
    lines->increment(0x3FF);
    const std::uint16_t oscCal = lines->read(4);
    lines->load(0, 0x3FFF);
    lines->increment(7);
    const auto bandGap = static_cast<std::uint16_t>(lines->read(4) & 0x3000);
    lines->command(9);
    lines->wait(familyOf(info).waits.erase);
    lines->off();
    EXPECT_EQ(chip().word(0x3FF), 0x3FFF);
    EXPECT_EQ(chip().word(0x2007), 0x3FFF);
    lines->enter(true);
    lines->increment(0x3FF);
    lines->load(2, oscCal);
    lines->command(8);
    lines->wait(familyOf(info).waits.program);
    lines->load(0, 0x3FFF);
    lines->increment(7);
    lines->load(2, static_cast<std::uint16_t>(0x0FFF | bandGap));
    lines->command(8);
    lines->wait(familyOf(info).waits.program);
    lines->off();
    EXPECT_EQ(chip().word(0x3FF), 0x3454);
    EXPECT_EQ(chip().word(0x2007), 0x2FFF);
}

TEST_F(FamilyTest, RowErases) {
    struct Case {
        const char* device;
        int cmd;
        int end;
        unsigned first, last;  // the row, around 0x45
    };
    for (const Case& c : {Case{"16F88", 8, 23, 0x40, 0x5F}, Case{"16F887", 17, -1, 0x40, 0x4F}}) {
        SCOPED_TRACE(c.device);
        const DeviceInfo& info = deviceInfo(static_cast<std::size_t>(indexOf(c.device)));
        make(c.device);
        for (unsigned a = 0x3F; a <= 0x60; ++a) {
            chip().setWord(a, 0x0000);
        }
        lines->enter(familyOf(info).entry);
        lines->increment(0x45);
        lines->command(c.cmd);
        lines->wait(familyOf(info).waits.rowErase);
        if (c.end >= 0) {
            lines->command(c.end);
        }
        lines->off();
        for (unsigned a = 0x3F; a <= 0x60; ++a) {
            EXPECT_EQ(chip().word(a), a >= c.first && a <= c.last ? 0x3FFF : 0) << std::hex << a;
        }
    }
}

// The erase of the configuration row, on the families that have one: the
// IDs and configuration words go, the device ID, the calibration word and
// program memory stay; a protected chip, or a wait cut short, keeps them.
TEST_F(FamilyTest, ConfigurationRowErase) {
    struct Case {
        const char* device;
        int cmd;
        int end;
    };
    for (const Case& c : {Case{"16F88", 8, 23}, Case{"16F887", 17, -1}}) {
        const DeviceInfo& info = deviceInfo(static_cast<std::size_t>(indexOf(c.device)));
        for (const std::uint16_t config : {std::uint16_t{0x3FD2}, static_cast<std::uint16_t>(0x3FD2 & ~info.protect[0])}) {
            for (const bool cut : {false, true}) {
                const bool erased = config == 0x3FD2 && !cut;
                SCOPED_TRACE(std::string(c.device) + " " + std::to_string(config) + (cut ? " cut short" : ""));
                make(c.device);
                const std::uint16_t calWord = chip().word(0x2009);
                chip().setWord(0x10, 0x0123);
                chip().setWord(0x2000, 0x0ABC);
                chip().setWord(0x2003, 0x0001);
                chip().setWord(0x2007, config);
                chip().setWord(0x2008, 0x3EFC);
                lines->enter(familyOf(info).entry);
                lines->load(0, 0x3FFF);
                lines->command(c.cmd);
                lines->wait(cut ? familyOf(info).waits.rowErase / 2 : familyOf(info).waits.rowErase);
                lines->command(c.end >= 0 ? c.end : 6);
                lines->off();
                EXPECT_EQ(chip().word(0x2000), erased ? 0x3FFF : 0x0ABC);
                EXPECT_EQ(chip().word(0x2003), erased ? 0x3FFF : 0x0001);
                EXPECT_EQ(chip().word(0x2007), erased ? 0x3FFF : config);
                EXPECT_EQ(chip().word(0x2008), erased ? 0x3FFF : 0x3EFC);
                EXPECT_EQ(chip().word(0x2006), info.deviceId | 1);
                EXPECT_EQ(chip().word(0x2009), calWord);
                EXPECT_EQ(chip().word(0x10), 0x0123);
            }
        }
    }
}

// A protected chip reads program memory as 0, and data memory as 0 where
// data protection is set; the ID and configuration stay readable.
TEST_F(FamilyTest, ProtectionHidesWhatItProtects) {
    struct Case {
        const char* device;
        std::uint16_t config;
        bool progHidden;
        bool dataHidden;
    };
    for (const Case& c : {Case{"16F84A", 0x000F, true, false}, Case{"16F628A", 0x1FFF, true, false},
                          Case{"16F628A", 0x3EFF, false, true}, Case{"16F88", 0x1FFF, true, false},
                          Case{"16F877A", 0x3EFF, false, true}, Case{"12F675", 0x3F7F, true, false},
                          Case{"16F676", 0x3EFF, false, true}, Case{"16F887", 0x3FBF, true, false},
                          Case{"16F883", 0x3F7F, false, true}}) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.config));
        const DeviceInfo& info = deviceInfo(static_cast<std::size_t>(indexOf(c.device)));
        make(c.device);
        chip().setWord(0, 0x1234);
        chip().setWord(0x2100, 0x42);
        chip().setWord(0x2007, c.config);
        lines->enter(familyOf(info).entry);
        EXPECT_EQ(lines->read(4), c.progHidden ? 0 : 0x1234);
        EXPECT_EQ(lines->read(5), c.dataHidden ? 0 : 0x42);
        lines->load(0, 0x3FFF);
        lines->increment(6);
        EXPECT_EQ(lines->read(4), info.deviceId | 1);
        lines->increment(1);
        EXPECT_EQ(lines->read(4), c.config & info.implemented[0]);  // unimplemented bits read 0
        // Writing the configuration word cannot lift the protection.
        lines->load(2, 0x3FFF);
        lines->command(8);
        lines->wait(familyOf(info).waits.program);
        lines->command(info.family == Family::F88x || info.family == Family::F629 ? 10 : 23);
        lines->off();
        EXPECT_EQ(chip().word(0x2007), c.config);
    }
}

// A chip whose configuration runs its program at power-up (internal
// oscillator, MCLR disabled) enters programming mode only with the
// programming voltage first, where its family needs that; a family that
// needs the supply first refuses the supply and programming voltage in one
// write (the original seven take it).
TEST_F(FamilyTest, EntryOrder) {
    struct Case {
        const char* device;
        std::uint16_t config;
        Entry how;  // SupplyFirst: both in one write
        bool enters;
    };
    for (const Case& c :
         {Case{"12F675", 0x2FDC, Entry::SupplyFirst, false}, Case{"12F675", 0x2FDC, Entry::VppFirst, true},
          Case{"12F675", 0x2FFF, Entry::SupplyFirst, true}, Case{"12F629", 0x2FDD, Entry::SupplyFirst, false},
          Case{"12F675", 0x2FFC, Entry::SupplyFirst, true},  // MCLR enabled
          Case{"12F675", 0x2FDC, Entry::SupplyThenVpp, false},  // MCLR low does not hold it
          Case{"16F628A", 0x3FDC, Entry::SupplyFirst, false}, Case{"16F628A", 0x3FCC, Entry::SupplyFirst, true},
          Case{"16F887", 0x3FDC, Entry::SupplyFirst, false}, Case{"16F887", 0x3FDC, Entry::VppFirst, true},
          Case{"16F88", 0x3FDC, Entry::SupplyThenVpp, true}, Case{"16F88", 0x3FFF, Entry::SupplyFirst, false},
          Case{"16F84A", 0x3FFF, Entry::SupplyFirst, false}, Case{"16F84A", 0x3FFF, Entry::SupplyThenVpp, true},
          Case{"16F877A", 0x3FFF, Entry::SupplyFirst, false}, Case{"16F877A", 0x3FFF, Entry::SupplyThenVpp, true},
          Case{"16F877A", 0x3FFF, Entry::VppFirst, true}, Case{"F84", 0x3FFF, Entry::SupplyFirst, true},
          Case{"F84", 0x3FFF, Entry::VppFirst, true}}) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.config) + " entry " +
                     std::to_string(static_cast<int>(c.how)));
        make(c.device);
        chip().setWord(0, 0x1234);
        chip().setWord(0x2007, c.config);
        lines->enter(c.how);
        EXPECT_EQ(lines->read(4), c.enters ? 0x1234 : 0x3FFF);
    }
}

// The supply first: the supply must stand with MCLR low for its settle
// time before the programming voltage comes.
TEST_F(FamilyTest, SupplyFirstEntryNeedsTheSupplySettled) {
    for (const std::uint64_t settleUs : {std::uint64_t{100}, std::uint64_t{50}}) {
        SCOPED_TRACE(settleUs);
        make("16F88");
        chip().setWord(0, 0x1234);
        board->writeData(0x34);
        clock.advance(10000);
        board->writeData(0x00);
        clock.advance(settleUs);
        board->writeData(0x08);
        clock.advance(10000);
        EXPECT_EQ(lines->read(4), settleUs >= 100 ? 0x1234 : 0x3FFF);
    }
}

}  // namespace
}  // namespace lptpic::sim

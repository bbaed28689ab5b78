// The simulated baseline chips driven through the board's line bytes, as
// Microchip's baseline programming notes describe them: the entry order,
// the counter on the configuration word until the first increment, 12-bit
// words, the externally timed write and the hold after it, the two bulk
// erases and code protection.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "device/device.h"
#include "platform/clock.h"
#include "sim/board.h"
#include "support/chip_lines.h"

namespace lptpic::sim {
namespace {

using lptpic::testing::ChipLines;

constexpr int kBegin = 8;
constexpr int kEnd = 14;
constexpr int kBulkErase = 9;

class BaselineChipTest : public ::testing::Test {
protected:
    void make(const char* device) {
        SimOptions o;
        o.device = static_cast<int>(*deviceByName(device));
        o.deviceGiven = true;
        board = std::make_unique<Board>(o, clock);
        lines = std::make_unique<ChipLines>(*board, clock);
    }
    Chip& chip() { return board->chip(); }
    void enter() { lines->enter(Entry::SupplyThenVpp); }
    // Load, Begin, `us`, End, and the hold after it.
    void write(std::uint16_t value, std::uint64_t us, bool end = true) {
        lines->load(kLoadProg, value);
        lines->command(kBegin);
        lines->wait(us);
        if (end) {
            lines->command(kEnd);
        }
        lines->wait(100);
    }

    VirtualClock clock;
    std::unique_ptr<Board> board;
    std::unique_ptr<ChipLines> lines;
};

TEST_F(BaselineChipTest, ANewChipAndItsCounter) {
    make("10F200");
    EXPECT_EQ(chip().word(0xFF), 0x0C54) << "OSCCAL, a MOVLW";
    EXPECT_EQ(chip().word(0x2004), 0x0C54) << "its backup";
    chip().setWord(0x2007, 0x0FEB);
    chip().setWord(0, 0x0A12);
    chip().setWord(0x2000, 0x0001);
    enter();
    EXPECT_EQ(lines->read(kReadProg), 0x0FEB) << "the counter starts on the configuration word";
    lines->increment(1);
    EXPECT_EQ(lines->read(kReadProg), 0x0A12) << "the first increment goes to 0";
    lines->increment(0x100);
    EXPECT_EQ(lines->read(kReadProg), 0x0001) << "the first ID behind program memory";
    lines->increment(4);
    EXPECT_EQ(lines->read(kReadProg), 0x0C54) << "the backup behind the IDs";
    lines->increment(0x1FF - 0x104);
    EXPECT_EQ(lines->read(kReadProg), 0x0A12) << "the configuration word is not reached again";
    // Only the supply first, then the programming voltage.
    for (const bool vppFirst : {false, true}) {
        make("10F200");
        lines->enter(vppFirst);
        lines->increment(1);
        write(0x0123, 2000);
        EXPECT_EQ(chip().word(0), 0x0FFF) << (vppFirst ? "programming voltage first" : "both at once");
    }
    make("16F54");
    EXPECT_EQ(chip().word(0x1FF), 0x0FFF) << "no OSCCAL";
}

// 12 bits of each load, the top two read as 0; a write holds only after
// 2 ms and End Programming, then the hold; programming only clears bits.
TEST_F(BaselineChipTest, TheExternallyTimedWrite) {
    struct Case {
        const char* name;
        std::uint64_t us;
        std::uint64_t holdUs;
        std::uint16_t want;
        bool end;
    };
    const Case cases[] = {
        {"Full", 2000, 100, 0x0234, true},
        {"Short", 1900, 100, 0x0FFF, true},
        {"NoEnd", 2000, 100, 0x0FFF, false},
        {"NoHold", 2000, 50, 0x0FFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make("12F508");
        enter();
        lines->increment(1 + 5);
        lines->load(kLoadProg, 0x3234);
        lines->command(kBegin);
        lines->wait(c.us);
        if (c.end) {
            lines->command(kEnd);
        }
        lines->wait(c.holdUs);
        EXPECT_EQ(lines->read(kReadProg), c.want);
        EXPECT_EQ(chip().word(5), c.want);
    }
    make("12F508");
    enter();
    lines->increment(1 + 5);
    write(0x0234, 2000);
    write(0x0F0F, 2000);
    EXPECT_EQ(chip().word(5), 0x0204) << "programming only clears bits";
}

// The 16F57/59 latch four words by PC<1:0> and 8 writes them into the
// aligned group the counter is in; one word per write stays valid. A
// group begun from outside it, or not aligned, leaves its words
// unprogrammed. The 16F54 latches one word.
TEST_F(BaselineChipTest, FourWordGroupsOnThe16F57) {
    struct Case {
        const char* name;
        const char* device;
        unsigned first;  // the first word loaded
        unsigned count;  // words loaded, with increments between
        bool eachAlone;  // Begin and End after every load
        unsigned beginAfter;  // increments after the last load before Begin
        std::array<std::uint16_t, 8> want;  // 0x10-0x17
    };
    constexpr std::uint16_t k = 0x0FFF;
    const Case cases[] = {
        {"Group", "16F57", 0x10, 4, false, 0, {0x101, 0x102, 0x103, 0x104, k, k, k, k}},
        {"OneWordEach", "16F57", 0x10, 4, true, 0, {0x101, 0x102, 0x103, 0x104, k, k, k, k}},
        {"PartialGroup", "16F59", 0x12, 2, false, 0, {k, k, 0x101, 0x102, k, k, k, k}},
        {"BegunPastTheGroup", "16F57", 0x10, 4, false, 1, {k, k, k, k, 0x101, 0x102, 0x103, 0x104}},
        {"NotAligned", "16F57", 0x11, 4, false, 0, {k, k, k, k, 0x104, 0x101, 0x102, 0x103}},
        {"OneLatch", "16F54", 0x10, 4, false, 0, {k, k, k, 0x104, k, k, k, k}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.device);
        enter();
        lines->increment(1 + c.first);
        for (unsigned i = 0; i < c.count; ++i) {
            if (i != 0) {
                lines->increment(1);
            }
            const auto value = static_cast<std::uint16_t>(0x101 + i);
            if (c.eachAlone) {
                write(value, 2000);
            } else {
                lines->load(kLoadProg, value);
            }
        }
        if (!c.eachAlone) {
            lines->increment(c.beginAfter);
            lines->command(kBegin);
            lines->wait(2000);
            lines->command(kEnd);
            lines->wait(100);
        }
        for (unsigned a = 0; a < c.want.size(); ++a) {
            EXPECT_EQ(chip().word(0x10 + a), c.want.at(a)) << std::hex << 0x10 + a;
        }
    }
}

// 9 from the configuration word: program memory (OSCCAL too) and that
// word, the IDs and the backup kept; from the first ID everything. Either
// lifts the protection, which hides 0x040 up to the word below OSCCAL.
TEST_F(BaselineChipTest, BulkEraseAndProtection) {
    for (const bool everything : {false, true}) {
        SCOPED_TRACE(everything ? "from the first ID" : "from the configuration word");
        make("12F509");
        chip().setWord(0x2007, 0x0FF7);  // CP on
        chip().setWord(0x3F, 0x0111);
        chip().setWord(0x40, 0x0222);
        chip().setWord(0x3FE, 0x0333);
        chip().setWord(0x2000, 0x0001);
        enter();
        lines->increment(1 + 0x3F);
        EXPECT_EQ(lines->read(kReadProg), 0x0111);
        lines->increment(1);
        EXPECT_EQ(lines->read(kReadProg), 0) << "protected";
        lines->increment(0x3FE - 0x40);
        EXPECT_EQ(lines->read(kReadProg), 0);
        lines->increment(1);
        EXPECT_EQ(lines->read(kReadProg), 0x0C54) << "OSCCAL stays readable";
        enter();
        if (everything) {
            lines->increment(1 + 0x400);
        }
        lines->command(kBulkErase);
        lines->wait(10000);
        enter();
        EXPECT_EQ(lines->read(kReadProg), 0x0FFF) << "configuration word";
        EXPECT_EQ(chip().word(0x40), 0x0FFF);
        EXPECT_EQ(chip().word(0x3FF), 0x0FFF) << "OSCCAL goes with program memory";
        EXPECT_EQ(chip().word(0x2000), everything ? 0x0FFF : 0x0001);
        EXPECT_EQ(chip().word(0x2004), everything ? 0x0FFF : 0x0C54);
    }
    // Cut short by a command before its 10 ms, and nothing from program memory.
    make("12F509");
    chip().setWord(0x40, 0x0222);
    enter();
    lines->command(kBulkErase);
    lines->wait(9000);
    lines->increment(1);
    lines->wait(2000);
    EXPECT_EQ(chip().word(0x40), 0x0222);
    lines->increment(5);
    lines->command(kBulkErase);
    lines->wait(10000);
    lines->increment(1);
    EXPECT_EQ(chip().word(0x40), 0x0222);
    // The 16F54/57/59 hide all of program memory from 0x040; the 16F505 protects by bit 4.
    make("16F54");
    chip().setWord(0x2007, 0x0FF7);
    chip().setWord(0x1FF, 0x0444);
    enter();
    lines->increment(0x200);
    EXPECT_EQ(lines->read(kReadProg), 0);
    make("16F505");
    chip().setWord(0x2007, 0x0FF7);
    chip().setWord(0x40, 0x0555);
    enter();
    lines->increment(0x41);
    EXPECT_EQ(lines->read(kReadProg), 0x0555) << "bit 3 is not its protection";
}

}  // namespace
}  // namespace lptpic::sim

// The simulated enhanced mid-range chip (16F1xxx/12F1xxx) through the
// board's line bytes: entry by the key alone, MCLR held low, the
// programming voltage ruining it, its timed cycles, erases, protection and
// calibration.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "device/device.h"
#include "platform/clock.h"
#include "sim/board.h"

namespace lptpic::sim {
namespace {

constexpr std::uint32_t kTheKey = 0x4D434850;

// Frames on the lines a key session holds: MCLR low, the programming
// voltage off (0x00 with clock and data added).
class KeyLines {
public:
    KeyLines(Board& board, VirtualClock& clock) : board_(board), clock_(clock) {}
    void off() { put(0x34, 10000); }
    // Off, the supply with MCLR low for `leadUs`, the key's 32 bits LSb
    // first, the extra clock where asked, then the hold before the first command.
    void enter(std::uint32_t key = kTheKey, bool extra = true, std::uint64_t leadUs = 10000) {
        off();
        put(0x00, leadUs);
        for (int b = 0; b < 32; ++b) {
            clockBit(static_cast<int>((key >> b) & 1));
        }
        if (extra) {
            clockBit(0);
        }
        put(0x00, 10000);
    }
    void put(int lines, std::uint64_t us) {
        board_.writeData(static_cast<std::uint8_t>(lines));
        clock_.advance(us);
    }
    void command(int c) {
        for (int b = 0; b < 6; ++b) {
            clockBit((c >> b) & 1);
        }
    }
    void load(int c, std::uint16_t value) {
        command(c);
        for (int b = -1; b < 15; ++b) {
            clockBit(b >= 0 && b < 14 ? (value >> b) & 1 : 0);
        }
    }
    void loadPc(std::uint16_t addr) {
        command(0x1D);
        for (int b = -1; b < 23; ++b) {
            clockBit(b >= 0 && b < 16 ? (addr >> b) & 1 : 0);
        }
    }
    std::uint16_t read(int c) {
        command(c);
        unsigned value = 0;
        for (int clock = 1; clock <= 16; ++clock) {
            board_.writeData(0x06);
            board_.writeData(0x04);
            if (clock >= 2 && clock <= 15 && (board_.readStatus() & 0x40) != 0) {
                value |= 1U << (clock - 2);
            }
        }
        board_.writeData(0x00);
        return static_cast<std::uint16_t>(value);
    }
    void increment(unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            command(6);
        }
    }
    std::uint16_t deviceId() {
        load(0, 0x3FFF);
        increment(6);
        return read(4);
    }
    void wait(std::uint64_t us) { clock_.advance(us); }

private:
    void clockBit(int bit) {
        board_.writeData(static_cast<std::uint8_t>(0x02 | bit));
        board_.writeData(static_cast<std::uint8_t>(bit));
    }
    Board& board_;
    VirtualClock& clock_;
};

class KeyedChipTest : public ::testing::Test {
protected:
    void make(const char* device) {
        SimOptions o;
        o.device = static_cast<int>(*deviceByName(device));
        o.deviceGiven = true;
        board = std::make_unique<Board>(o, clock);
        lines = std::make_unique<KeyLines>(*board, clock);
    }
    Chip& chip() { return board->chip(); }
    VirtualClock clock;
    std::unique_ptr<Board> board;
    std::unique_ptr<KeyLines> lines;
};

// Only the whole key, LSb first, with its 33rd clock, the supply settled
// before it, enters; the chip then answers with its ID (revision 1).
TEST_F(KeyedChipTest, EntersOnlyByTheWholeKeyWithItsExtraClock) {
    struct Case {
        const char* name;
        std::uint64_t leadUs;
        std::uint32_t key;
        bool extra;
        bool enters;
    };
    const Case cases[] = {
        {"AsTheProgramSendsIt", 10000, kTheKey, true, true},
        {"NoExtraClock", 10000, kTheKey, false, false},
        {"MsbFirst", 10000, 0x0A12C2B2, true, false},  // the key's bits reversed
        {"AnotherKey", 10000, kTheKey ^ 1, true, false},
        {"SupplyNotSettled", 100, kTheKey, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make("16F1827");
        lines->enter(c.key, c.extra, c.leadUs);
        const std::uint16_t id = lines->deviceId();
        EXPECT_EQ(id == (0x27A0 | 1), c.enters) << std::hex << id;
        lines->off();
    }
}

// MCLR must stay low: lifted to the supply, the chip leaves programming
// mode, and a programming voltage ruins it for good.
TEST_F(KeyedChipTest, MclrStaysLowAndTheProgrammingVoltageRuinsTheChip) {
    make("16F1847");
    lines->enter();
    lines->put(0x20, 100);
    lines->put(0x00, 100);
    EXPECT_EQ(lines->deviceId(), 0x3FFF) << "out of programming mode";
    lines->enter();
    EXPECT_EQ(lines->deviceId(), 0x1481);
    EXPECT_FALSE(board->ruined());
    lines->off();
    lines->put(0x10, 100);
    lines->put(0x08, 10000);
    EXPECT_TRUE(board->ruined());
    lines->enter();
    EXPECT_EQ(lines->deviceId(), 0x3FFF);
}

// A latch group is written by Begin Programming at any of its words, only
// once TPINT has passed before the next command; programming clears bits.
TEST_F(KeyedChipTest, ALatchGroupCommitsOnlyAfterItsTime) {
    for (const std::uint64_t waitUs : {2400U, 2500U}) {
        SCOPED_TRACE(waitUs);
        make("16F1827");  // 8 latches
        lines->enter();
        lines->increment(8);
        for (unsigned k = 0; k < 8; ++k) {
            if (k != 0) {
                lines->increment(1);
            }
            lines->load(2, static_cast<std::uint16_t>(0x1000 + k));
        }
        lines->command(8);
        lines->wait(waitUs);
        lines->increment(1);
        lines->off();
        const bool done = waitUs >= 2500;
        EXPECT_EQ(chip().word(8), done ? 0x1000 : 0x3FFF);
        EXPECT_EQ(chip().word(15), done ? 0x1007 : 0x3FFF);
        EXPECT_EQ(chip().word(16), 0x3FFF);
    }
}

// Protection: CP reads program memory as 0, CPD the EEPROM; Row Erase is
// ignored under CP; Bulk Erase from 0x8000 takes program memory, the IDs,
// the configuration (and so the protection) and the EEPROM, never the
// device ID or the calibration words.
TEST_F(KeyedChipTest, BulkEraseFromTheConfigurationBlockLiftsProtection) {
    make("16F1827");
    chip().setWord(0x10, 0x1234);
    chip().setWord(0x8000, 0x0001);
    chip().setWord(0x8007, 0x3E7F);  // CP and CPD on
    chip().setWord(0xF000, 0x55);
    const std::uint16_t cal = chip().word(0x8009);
    lines->enter();
    lines->increment(0x10);
    EXPECT_EQ(lines->read(4), 0);
    lines->command(0x11);
    lines->wait(2500);
    lines->command(0x16);
    EXPECT_EQ(lines->read(5), 0);
    lines->off();
    EXPECT_EQ(chip().word(0x10), 0x1234) << "row erase ignored under CP";
    lines->enter();
    lines->load(0, 0x3FFF);
    lines->command(9);
    lines->wait(5000);
    lines->command(0x0B);
    lines->wait(5000);
    lines->off();
    EXPECT_EQ(chip().word(0x10), 0x3FFF);
    EXPECT_EQ(chip().word(0x8000), 0x3FFF);
    EXPECT_EQ(chip().word(0x8007), 0x3FFF);
    EXPECT_EQ(chip().word(0xF000), 0xFF);
    EXPECT_EQ(chip().word(0x8006), 0x27A1);
    EXPECT_EQ(chip().word(0x8009), cal);
}

// From program memory Bulk Erase Program spares the IDs; a configuration
// word takes its 5 ms; the 16F183xx reach 0xE000 by Load PC Address.
TEST_F(KeyedChipTest, BulkEraseFromProgramMemorySparesTheIdsAndLoadPcReachesTheCalibration) {
    make("16F1939");
    chip().setWord(0x3FFF, 0x0042);
    chip().setWord(0x8001, 0x0002);
    lines->enter();
    lines->command(9);
    lines->wait(5000);
    lines->load(0, 0x3FFF);
    lines->increment(7);
    lines->load(2, 0x1FFF);
    lines->command(8);
    lines->wait(4900);
    lines->command(6);
    lines->off();
    EXPECT_EQ(chip().word(0x3FFF), 0x3FFF);
    EXPECT_EQ(chip().word(0x8001), 0x0002);
    EXPECT_EQ(chip().word(0x8007), 0x3FFF) << "4.9 ms is short of a configuration word's 5 ms";

    make("16F18345");
    lines->enter();
    lines->loadPc(0xE001);
    EXPECT_EQ(lines->read(4), chip().word(0xE001));
    lines->loadPc(0x8006);
    EXPECT_EQ(lines->read(4), 0x303F);
}

}  // namespace
}  // namespace lptpic::sim

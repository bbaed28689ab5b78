// The simulated PIC18F chip through the board's line bytes, driven by the
// programming documents' flows written out frame by frame: entry, device
// ID, bulk erase and protection, buffered writes and their P9/P10 holds,
// configuration bytes and their masks, the data EEPROM and its poll.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/device.h"
#include "platform/clock.h"
#include "sim/board.h"
#include "sim/pic18_model.h"
#include "support/pic18_lines.h"

namespace lptpic::sim {
namespace {

using testing::Pic18Lines;

enum class Enter : std::uint8_t { HighVoltage, Together, Key, KeyLsbFirst };

class Pic18ChipTest : public ::testing::Test {
protected:
    void SetUp() override { declareBoardVpp(120); }
    void TearDown() override { declareBoardVpp(0); }

    void make(const char* name) {
        part = pic18Part(name);
        ASSERT_NE(part, nullptr) << name;
        board = std::make_unique<Board>(*part, clock);
        lines = std::make_unique<Pic18Lines>(*board, clock);
    }
    void enter(Enter how = Enter::HighVoltage, std::uint64_t leadUs = 1000, std::uint64_t holdUs = 1000) {
        switch (how) {
            case Enter::HighVoltage: lines->enterHighVoltage(); break;
            case Enter::Together: lines->enterTogether(); break;
            case Enter::Key: lines->enterKey(kPic18Key, true, leadUs, holdUs); break;
            case Enter::KeyLsbFirst: lines->enterKey(kPic18Key, false, leadUs, holdUs); break;
        }
    }
    // Each part as its programming document enters it (a 1XK50 at 8.5 V).
    void enterAsDocumented() {
        if (part->model->ruinedAbove) {
            declareBoardVpp(85);
        }
        enter(part->model->keyEntry ? Enter::Key : Enter::HighVoltage);
    }
    Pic18Chip& chip() { return *board->pic18(); }

    std::vector<std::uint8_t> readBytes(std::uint32_t addr, std::size_t n) {
        lines->pointer(addr);
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back(lines->read(0x9));  // TBLRD*+
        }
        return out;
    }
    // Bulk erase: 3C0005 (where the code has a high byte), then 3C0004, by
    // 1100; a NOP; a NOP whose command is followed by `holdUs` with the data low.
    void bulkErase(bool high, std::uint16_t reg5, std::uint16_t reg4, std::uint64_t holdUs) {
        if (high) {
            lines->pointer(0x3C0005);
            lines->frame(0xC, reg5);
        }
        lines->pointer(0x3C0004);
        lines->frame(0xC, reg4);
        lines->core(0x0000);
        lines->frame(0x0, 0x0000, 0, 0, holdUs);
    }
    // Code or IDs: EEPGD, ~CFGS (WREN where asked), the pointer, 1101 for all
    // but the last word, 1111 for it, the NOP with its fourth clock held.
    void writeWords(std::uint32_t addr, const std::vector<std::uint16_t>& words, bool wren, std::uint64_t p9,
                    std::uint64_t p10) {
        lines->core(0x8EA6);
        lines->core(0x9CA6);
        if (wren) {
            lines->core(0x84A6);
        }
        lines->pointer(addr);
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            lines->frame(0xD, words[i]);
        }
        lines->frame(0xF, words.back());
        lines->frame(0x0, 0x0000, p9, p10);
    }
    // One configuration byte: EEPGD, CFGS (or not), WREN where asked, the
    // pointer, 1111, the NOP held.
    void writeConfig(std::uint32_t addr, std::uint16_t operand, bool cfgs, bool wren, std::uint64_t hold) {
        lines->core(0x8EA6);
        lines->core(cfgs ? 0x8CA6 : 0x9CA6);
        if (wren) {
            lines->core(0x84A6);
        }
        lines->pointer(addr);
        lines->frame(0xF, operand);
        lines->frame(0x0, 0x0000, hold, 200);
    }
    void eepromAddress(std::uint16_t addr) {
        lines->core(0x9EA6);
        lines->core(0x9CA6);
        lines->core(static_cast<std::uint16_t>(0x0E00 | (addr & 0xFF)));
        lines->core(0x6EA9);
        lines->core(static_cast<std::uint16_t>(0x0E00 | (addr >> 8)));
        lines->core(0x6EAA);
    }
    // EECON1 by MOVF EECON1,W; MOVWF TABLAT; NOP; shift out TABLAT.
    std::uint8_t eecon1() {
        lines->core(0x50A6);
        lines->core(0x6EF5);
        lines->core(0x0000);
        return lines->read(0x2);
    }
    std::uint8_t readEeprom(std::uint16_t addr) {
        eepromAddress(addr);
        lines->core(0x80A6);
        lines->core(0x50A8);
        lines->core(0x6EF5);
        lines->core(0x0000);
        return lines->read(0x2);
    }

    VirtualClock clock;
    const Pic18Part* part = nullptr;
    std::unique_ptr<Board> board;
    std::unique_ptr<Pic18Lines> lines;
};

// The device ID at 0x3FFFFE/F by two TBLRD*+, the revision (1) in DEVID1's low bits.
TEST_F(Pic18ChipTest, ReadsItsDeviceId) {
    struct Case {
        const char* part;
        std::uint8_t devid1;
        std::uint8_t devid2;
    };
    for (const Case& c : {Case{"18F2550", 0x41, 0x12}, Case{"18F2620", 0x81, 0x0C}, Case{"18F45K22", 0x01, 0x55},
                          Case{"18F252", 0x01, 0x04}, Case{"18F14K50", 0x61, 0x47}}) {
        SCOPED_TRACE(c.part);
        make(c.part);
        enterAsDocumented();
        EXPECT_EQ(readBytes(kPic18DevId1, 2), (std::vector<std::uint8_t>{c.devid1, c.devid2}));
    }
}

// High-voltage parts enter with the supply first and a voltage in range; a
// K22 only by the whole key MSb first with MCLR low for P18 and then at the
// supply for P15, and a programming voltage above 9 V ruins it for good;
// a 1XK50 only by the voltage and only at 8-9 V, ruined above.
TEST_F(Pic18ChipTest, EntersOnlyAsItsDocumentSays) {
    struct Case {
        const char* name;
        const char* part;
        std::uint64_t leadUs;
        std::uint64_t holdUs;
        int vpp;
        Enter how;
        bool enters;
        bool ruined;
    };
    const Case cases[] = {
        {"SupplyThenVoltage", "18F2550", 0, 0, 120, Enter::HighVoltage, true, false},
        {"BothAtOnce", "18F2550", 0, 0, 120, Enter::Together, false, false},
        {"AboveItsVihh", "18F2550", 0, 0, 130, Enter::HighVoltage, false, false},
        {"NoKeyOnAHighVoltagePart", "18F2550", 1000, 1000, 120, Enter::Key, false, false},
        {"Xx2At13V", "18F252", 0, 0, 130, Enter::HighVoltage, true, false},
        {"Key", "18F45K22", 1000, 1000, 120, Enter::Key, true, false},
        {"KeyLsbFirst", "18F45K22", 1000, 1000, 120, Enter::KeyLsbFirst, false, false},
        {"MclrLowUnderP18", "18F45K22", 900, 1000, 120, Enter::Key, false, false},
        {"CommandUnderP15", "18F45K22", 1000, 300, 120, Enter::Key, false, false},
        {"VoltageAt9V", "18F45K22", 0, 0, 90, Enter::HighVoltage, false, false},
        {"VoltageAt12V", "18F45K22", 0, 0, 120, Enter::HighVoltage, false, true},
        {"K50At8V", "18F13K50", 0, 0, 80, Enter::HighVoltage, true, false},
        {"K50At9V", "18F14K50", 0, 0, 90, Enter::HighVoltage, true, false},
        {"K50Under8V", "18F14K50", 0, 0, 79, Enter::HighVoltage, false, false},
        {"K50NoKey", "18F14K50", 1000, 1000, 85, Enter::Key, false, false},
        {"K50At12V", "18F13K50", 0, 0, 120, Enter::HighVoltage, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        declareBoardVpp(c.vpp);
        make(c.part);
        enter(c.how, c.leadUs, c.holdUs);
        const std::uint8_t id2 = static_cast<std::uint8_t>(part->deviceId >> 8);
        EXPECT_EQ(readBytes(kPic18DevId1 + 1, 1).front() == id2, c.enters);
        EXPECT_EQ(board->ruined(), c.ruined);
        if (c.ruined) {
            lines->off();
            enter(Enter::Key);
            EXPECT_NE(readBytes(kPic18DevId1 + 1, 1).front(), id2) << "a ruined chip never answers again";
        }
    }
}

std::vector<std::uint16_t> rowWords(std::size_t n) {
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i < n; ++i) {
        words.push_back(static_cast<std::uint16_t>(0x5A00 | i));  // low byte i at the even address
    }
    return words;
}

std::vector<std::uint8_t> rowBytes(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
}

// A whole buffer written (the 252 single-panel, 3C0006 = 0 first) and read
// back by TBLRD*+, the bytes around it still blank; then the ID row.
TEST_F(Pic18ChipTest, WritesABufferAndReadsItBack) {
    struct Case {
        const char* part;
        std::size_t bufferBytes;
        bool wren;
        std::uint64_t p10;
    };
    for (const Case& c : {Case{"18F2550", 32, false, 100}, Case{"18F2620", 64, false, 100},
                          Case{"18F45K22", 64, true, 200}, Case{"18F252", 8, false, 5}}) {
        SCOPED_TRACE(c.part);
        make(c.part);
        enterAsDocumented();
        if (c.bufferBytes == 8) {
            lines->core(0x8EA6);
            lines->core(0x8CA6);
            lines->pointer(0x3C0006);
            lines->frame(0xC, 0x0000);
        }
        const std::vector<std::uint16_t> words = rowWords(c.bufferBytes / 2);
        writeWords(0x1040, words, c.wren, 1000, c.p10);
        std::vector<std::uint8_t> want{0xFF, 0xFF};
        const std::vector<std::uint8_t> row = rowBytes(words);
        want.insert(want.end(), row.begin(), row.end());
        want.insert(want.end(), {0xFF, 0xFF});
        EXPECT_EQ(readBytes(0x103E, want.size()), want);

        writeWords(kPic18IdBase, {0x2211, 0x4433, 0x6655, 0x8877}, c.wren, 1000, c.p10);
        EXPECT_EQ(readBytes(kPic18IdBase, 8), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    }
}

// The NOP's fourth clock must stay high P9 and then low P10, and a K22 needs
// WREN: short of any of it, the row stays blank.
TEST_F(Pic18ChipTest, AWriteShortOfItsHoldsLeavesTheRowBlank) {
    struct Case {
        const char* name;
        const char* part;
        std::uint64_t p9;
        std::uint64_t p10;
        bool wren;
        bool written;
    };
    const Case cases[] = {
        {"AsDocumented", "18F2550", 1000, 100, false, true},
        {"P9Short", "18F2550", 999, 100, false, false},
        {"P10Short", "18F2550", 1000, 99, false, false},
        {"K22AsDocumented", "18F45K22", 1000, 200, true, true},
        {"K22WithoutWren", "18F45K22", 1000, 200, false, false},
        {"K22P10Short", "18F45K22", 1000, 150, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.part);
        enterAsDocumented();
        const std::vector<std::uint16_t> words = rowWords(part->bufferBytes / 2);
        writeWords(0x0400, words, c.wren, c.p9, c.p10);
        const std::vector<std::uint8_t> got = readBytes(0x0400, part->bufferBytes);
        EXPECT_EQ(got, c.written ? rowBytes(words) : std::vector<std::uint8_t>(part->bufferBytes, 0xFF));
    }
}

// Command 1110: a table write that starts programming on the 2XXX/4XXX
// parts, a plain table write (post-decrement) on the XX2 parts.
TEST_F(Pic18ChipTest, Command1110StartsProgrammingOnlyWhereItsDocumentSaysSo) {
    struct Case {
        const char* part;
        bool programs;
    };
    for (const Case& c : {Case{"18F2550", true}, Case{"18F252", false}}) {
        SCOPED_TRACE(c.part);
        make(c.part);
        enterAsDocumented();
        const std::vector<std::uint16_t> words = rowWords(part->bufferBytes / 2);
        lines->core(0x8EA6);
        lines->core(0x9CA6);
        lines->pointer(0x0400);
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            lines->frame(0xD, words[i]);
        }
        lines->frame(0xE, words.back());
        lines->frame(0x0, 0x0000, 1000, 100);
        EXPECT_EQ(readBytes(0x0400, part->bufferBytes),
                  c.programs ? rowBytes(words) : std::vector<std::uint8_t>(part->bufferBytes, 0xFF));
    }
}

// Configuration bytes, one at a time with CFGS set: the byte in the
// operand's low half at an even address, the high half at an odd one;
// unimplemented bits read 0; a K22 needs WREN and P9A (5 ms).
TEST_F(Pic18ChipTest, ConfigurationBytesTakeTheirHalfAndReadThroughTheirMasks) {
    make("18F2550");
    enter();
    EXPECT_EQ(readBytes(kPic18ConfigBase, 14),
              (std::vector<std::uint8_t>{0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xE5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0,
                                         0x0F, 0x40}))
        << "a new chip: every implemented bit 1";
    struct Case {
        const char* name;
        const char* part;
        std::uint32_t addr;
        std::uint16_t operand;
        bool cfgs;
        bool wren;
        std::uint64_t hold;
        std::uint8_t reads;
    };
    const Case cases[] = {
        {"EvenTakesTheLowHalf", "18F2550", 0x300000, 0xFF24, true, false, 1000, 0x24},
        {"OddTakesTheHighHalf", "18F2550", 0x300003, 0x0EFF, true, false, 1000, 0x0E},
        {"OddIgnoresTheLowHalf", "18F2550", 0x300003, 0xFF0E, true, false, 1000, 0x1F},
        {"MaskedOnRead", "18F2550", 0x300006, 0x00FF, true, false, 1000, 0xE5},
        {"WithoutCfgs", "18F2550", 0x300000, 0x0000, false, false, 1000, 0x3F},
        {"HoldShort", "18F2550", 0x300000, 0x0000, true, false, 999, 0x3F},
        {"K22AsDocumented", "18F45K22", 0x300001, 0x2800, true, true, 5000, 0x28},
        {"K22HeldOnlyP9", "18F45K22", 0x300001, 0x2800, true, true, 1000, 0xFF},
        {"K22WithoutWren", "18F45K22", 0x300001, 0x2800, true, false, 5000, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.part);
        enterAsDocumented();
        writeConfig(c.addr, c.operand, c.cfgs, c.wren, c.hold);
        EXPECT_EQ(readBytes(c.addr, 1).front(), c.reads);
    }
}

// Code, boot block and EEPROM protected read 0 (IDs and configuration stay
// readable); a bulk erase cut short of P11 + P10 changes nothing; the whole
// one blanks everything and lifts the protection.
TEST_F(Pic18ChipTest, BulkEraseIsTheOnlyWayOutOfProtection) {
    struct Case {
        const char* part;
        bool high;
        std::uint16_t reg5;
        std::uint16_t reg4;
        std::uint64_t holdUs;
        bool wren;
        std::uint64_t p9a;
    };
    for (const Case& c : {Case{"18F2550", true, 0x3F3F, 0x8F8F, 5100, false, 1000},
                          Case{"18F45K22", true, 0x0F0F, 0x8F8F, 15200, true, 5000},
                          Case{"18F252", false, 0, 0x0080, 5005, false, 1000}}) {
        SCOPED_TRACE(c.part);
        make(c.part);
        chip().setByte(0x0000, 0x12);  // boot block
        chip().setByte(0x1041, 0x34);  // block 0
        chip().setByte(kPic18IdBase, 0x56);
        enterAsDocumented();
        writeConfig(0x300008, 0x0000, true, c.wren, c.p9a);  // CP0-3
        writeConfig(0x300009, 0x0000, true, c.wren, c.p9a);  // CPB, CPD
        EXPECT_EQ(readBytes(0x0000, 1).front(), 0x00);
        EXPECT_EQ(readBytes(0x1041, 1).front(), 0x00);
        EXPECT_EQ(readBytes(kPic18IdBase, 1).front(), 0x56);
        EXPECT_EQ(readBytes(0x300008, 1).front(), 0x00);
        EXPECT_EQ(readEeprom(0x10), 0x00);
        EXPECT_EQ(chip().byte(0x1041), 0x34) << "still stored";

        bulkErase(c.high, c.reg5, c.reg4, c.holdUs - 1);
        EXPECT_EQ(readBytes(0x1041, 1).front(), 0x00) << "cut short: still protected";
        EXPECT_EQ(chip().byte(0x1041), 0x34);

        bulkErase(c.high, c.reg5, c.reg4, c.holdUs);
        EXPECT_EQ(readBytes(0x0000, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
        EXPECT_EQ(readBytes(0x1040, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
        EXPECT_EQ(readBytes(kPic18IdBase, 1).front(), 0xFF);
        EXPECT_EQ(readBytes(0x300008, 2), (std::vector<std::uint8_t>{part->configMask[8], part->configMask[9]}));
        EXPECT_EQ(readEeprom(0x10), 0xFF);
    }
}

// A data EEPROM byte: address, data, WREN, WR (after EECON2 55/AA on the
// XX2 parts; followed by two NOPs on a K22, whose write starts at the second
// command 0000), then polled until WR clears, or waited for, and read back by
// RD. Without its WREN or unlock, or left before its time, nothing is written.
TEST_F(Pic18ChipTest, WritesTheDataEepromAndTellsByItsPoll) {
    struct Case {
        const char* name;
        const char* part;
        std::uint64_t waitUs;  // without a poll
        int nops;
        bool wren;
        bool unlock;
        bool poll;
        bool written;
    };
    const Case cases[] = {
        {"AsDocumented", "18F2550", 0, 0, true, false, true, true},
        {"WithoutWren", "18F2550", 0, 0, false, false, true, false},
        {"WaitedFor", "18F2550", 5000, 0, true, false, false, true},
        {"LeftBeforeItsTime", "18F2550", 3000, 0, true, false, false, false},
        {"K22WithItsNops", "18F45K22", 0, 2, true, false, true, true},
        {"K22NeverStartedWithoutThem", "18F45K22", 5000, 0, true, false, false, false},
        {"Xx2Unlocked", "18F252", 0, 0, true, true, true, true},
        {"Xx2NotUnlocked", "18F252", 0, 0, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.part);
        enterAsDocumented();
        eepromAddress(0x35);
        lines->core(0x0E5A);
        lines->core(0x6EA8);
        if (c.wren) {
            lines->core(0x84A6);
        }
        if (c.unlock) {
            lines->core(0x0E55);
            lines->core(0x6EA7);
            lines->core(0x0EAA);
            lines->core(0x6EA7);
        }
        lines->core(0x82A6);
        for (int i = 0; i < c.nops; ++i) {
            lines->core(0x0000);
        }
        lines->wait(c.waitUs);
        if (c.poll) {
            int busy = 0;
            while ((eecon1() & 0x02) != 0 && busy < 100) {
                ++busy;
                lines->wait(100);
            }
            EXPECT_LT(busy, 100) << "WR clears unless the write never started";
            if (c.written) {
                EXPECT_GT(busy, 0) << "WR set while the byte is written";
            }
            lines->core(0x94A6);
        }
        lines->off();
        enterAsDocumented();
        EXPECT_EQ(readEeprom(0x35), c.written ? 0x5A : 0xFF);
    }
}

}  // namespace
}  // namespace lptpic::sim

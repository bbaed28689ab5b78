// The simulated chips of the 8-bit-command families through the board's
// line bytes, driven by the programming documents' flows written out frame
// by frame: the key, device ID and revision, latched rows and single-word
// writes, configuration masks, bulk erase regions by PC and by payload,
// row and page erase, code protection, cycles cut short, and the
// programming voltage that ruins the chip.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/device.h"
#include "platform/clock.h"
#include "sim/board.h"
#include "sim/wide_model.h"
#include "support/wide_lines.h"

namespace lptpic::sim {
namespace {

using testing::WideLines;

constexpr int kLoadPc = 0x80;
constexpr int kBulkErase = 0x18;
constexpr int kRowErase = 0xF0;
constexpr int kLoad = 0x00;
constexpr int kLoadInc = 0x02;
constexpr int kRead = 0xFC;
constexpr int kReadInc = 0xFE;
constexpr int kIncrement = 0xF8;
constexpr int kBeginInternal = 0xE0;
constexpr int kBeginExternal = 0xC0;
constexpr int kEndExternal = 0x82;

class WideChipTest : public ::testing::Test {
protected:
    void make(const char* name) {
        part = widePart(name);
        ASSERT_NE(part, nullptr) << name;
        board = std::make_unique<Board>(*part, clock);
        lines = std::make_unique<WideLines>(*board, clock);
    }
    WideChip& chip() { return *board->wide(); }
    [[nodiscard]] bool pic18() const { return part->model->pic18; }
    std::uint16_t readAt(std::uint32_t pc, int c = kRead) {
        lines->loadPc(pc);
        return lines->read(c);
    }
    std::vector<std::uint16_t> readFrom(std::uint32_t pc, std::size_t n) {
        lines->loadPc(pc);
        std::vector<std::uint16_t> out;
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back(lines->read(kReadInc));
        }
        return out;
    }
    // Every region of the chip written with 0, configuration and
    // protection left blank.
    void fillZero() {
        const WideModel& m = *part->model;
        for (std::uint32_t a = 0; a < part->codeCells; ++a) {
            chip().setCell(a, 0);
        }
        for (std::uint32_t i = 0; i < m.ids; ++i) {
            chip().setCell(m.idBase + i, 0);
        }
        chip().setCell(m.configBase, 0);
        for (std::uint32_t i = 0; i < part->eepromBytes; ++i) {
            chip().setCell(m.eepromBase + i, 0);
        }
    }
    void protect() {
        const WideModel& m = *part->model;
        const std::uint32_t at = m.configBase + m.protectCell;
        chip().setCell(at, static_cast<std::uint16_t>(chip().cell(at) & ~(m.cp | m.cpd)));
    }

    VirtualClock clock;
    const WidePart* part = nullptr;
    std::unique_ptr<Board> board;
    std::unique_ptr<WideLines> lines;
};

// The key alone enters, MSb first, 32 clocks, MCLR low 1 ms before it and
// for the whole session, the first command 11 ms after it.
TEST_F(WideChipTest, EntersOnlyByTheKeyWithMclrLow) {
    struct Case {
        const char* name;
        std::uint64_t leadUs;
        std::uint64_t holdUs;
        std::uint32_t key;
        bool msbFirst;
        bool extraClock;
        bool raiseMclr;
        bool enters;
    };
    const Case cases[] = {
        {"Key", 1000, 11000, kWideKey, true, false, false, true},
        {"WrongKey", 1000, 11000, 0x4D434851, true, false, false, false},
        {"LsbFirst", 1000, 11000, kWideKey, false, false, false, false},
        {"ThirtyThirdClock", 1000, 11000, kWideKey, true, true, false, false},
        {"MclrLowUnder1ms", 900, 11000, kWideKey, true, false, false, false},
        {"CommandUnder11ms", 1000, 10000, kWideKey, true, false, false, false},
        {"MclrRaisedAfterTheKey", 1000, 11000, kWideKey, true, false, true, false},
    };
    for (const char* name : {"16F18877", "18F47Q43"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.name);
            make(name);
            lines->enterKey(c.key, c.msbFirst, c.leadUs, c.holdUs, c.extraClock);
            if (c.raiseMclr) {
                lines->put(0x20, 100);
                lines->put(0x00, 100);
            }
            EXPECT_EQ(readAt(part->model->deviceIdAddr) == part->deviceId, c.enters);
            EXPECT_FALSE(board->ruined());
        }
    }
}

// The device ID as a whole word, the revision its own word; on the PIC18-Q
// 0xFE moves the PC on by a word.
TEST_F(WideChipTest, ReadsDeviceIdAndRevision) {
    struct Case {
        const char* part;
        std::uint16_t id;
    };
    for (const Case& c : {Case{"16F18854", 0x306A}, Case{"16F15354", 0x30AC}, Case{"16F15213", 0x30E3},
                          Case{"16F17176", 0x3106}, Case{"18F24Q10", 0x71C0}, Case{"18F57Q43", 0x74C0},
                          Case{"18F26Q84", 0xA300}}) {
        SCOPED_TRACE(c.part);
        make(c.part);
        lines->enterKey();
        if (pic18()) {
            EXPECT_EQ(readFrom(0x3FFFFC, 2), (std::vector<std::uint16_t>{0xA040, c.id}));
        } else {
            EXPECT_EQ(readFrom(0x8005, 2), (std::vector<std::uint16_t>{0x0040, c.id}));
        }
    }
    EXPECT_EQ(widePart("16F18877L"), nullptr);
    EXPECT_EQ(widePart("18F2550"), nullptr);
}

// A payload begun under 2 us after its command is not taken, and a command
// the family lacks takes no payload and does nothing.
TEST_F(WideChipTest, TakesOnlyItsOwnFramesOnTime) {
    make("18F47Q43");
    lines->enterKey();
    lines->load(kLoadPc, 0x3FFFFE, 1);
    EXPECT_EQ(lines->read(kRead), 0xFFFF) << "PC not loaded: 0 is blank program memory";
    EXPECT_EQ(lines->read(kRead, 1), 0xFFFF) << "a read too soon leaves the line alone";
    lines->loadPc(0x3FFFFE);
    lines->command(kLoad);  // the PIC16's latch load: nothing here
    lines->command(kEndExternal);
    EXPECT_EQ(lines->read(kRead), 0x74A0);
}

// Rows: 32 latches loaded at PC<4:0>, written into the row PC<15:5> that
// the PC is in at 0xE0 (2.8 ms) or at 0xC0 ... 0x82 (1 ms, then 300 us).
TEST_F(WideChipTest, WritesALatchedRowWhereThePcIs) {
    enum class Flow : std::uint8_t { IncThenReload, LastWithoutInc, PcLeftOnTheNextRow, External };
    struct Case {
        const char* part;
        Flow flow;
        std::uint32_t rowWritten;
    };
    const Case cases[] = {
        {"16F18877", Flow::IncThenReload, 0x40},  {"16F15356", Flow::LastWithoutInc, 0x40},
        {"16F15276", Flow::IncThenReload, 0x40},  {"16F17176", Flow::External, 0x40},
        {"16F18877", Flow::PcLeftOnTheNextRow, 0x60}, {"16F15213", Flow::External, 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(static_cast<int>(c.flow)));
        make(c.part);
        lines->enterKey();
        lines->loadPc(0x40);
        std::vector<std::uint16_t> words;
        for (std::uint16_t i = 0; i < 32; ++i) {
            words.push_back(static_cast<std::uint16_t>(0x2A50 + i));
            lines->load(c.flow == Flow::LastWithoutInc && i == 31 ? kLoad : kLoadInc, words.back());
        }
        if (c.flow == Flow::IncThenReload || c.flow == Flow::External) {
            lines->loadPc(0x40);
        }
        if (c.flow == Flow::External) {
            lines->command(kBeginExternal);
            lines->wait(1000);
            lines->command(kEndExternal);
            lines->wait(300);
        } else {
            lines->command(kBeginInternal);
            lines->wait(2800);
        }
        EXPECT_EQ(readFrom(c.rowWritten, 32), words);
        const std::uint32_t other = c.rowWritten == 0x40 ? 0x60 : 0x40;
        EXPECT_EQ(readFrom(other, 1).front(), 0x3FFF);
        EXPECT_EQ(readFrom(c.rowWritten - 1, 1).front(), 0x3FFF);
    }
}

// PIC18-Q: one word per 0xE0 (the PC on by 2) or 0xC0 (the PC kept) with
// its payload; EEPROM and the Q43/Q84 configuration a byte per address.
TEST_F(WideChipTest, WritesPic18QWordsAndBytes) {
    struct Case {
        const char* part;
        std::uint32_t eeprom;
        std::uint32_t wordUs;
    };
    for (const Case& c : {Case{"18F47Q10", 0x310000, 65}, Case{"18F47Q43", 0x380000, 75},
                          Case{"18F27Q84", 0x380000, 75}}) {
        SCOPED_TRACE(c.part);
        make(c.part);
        lines->enterKey();
        lines->loadPc(0x1FFF0);
        const std::vector<std::uint16_t> words{0x1234, 0xABCD, 0x0F0F, 0x8001};
        for (const std::uint16_t w : words) {
            lines->load(kBeginInternal, w);
            lines->wait(c.wordUs);
        }
        lines->loadPc(0x200000);  // a user ID, written in place
        lines->load(kBeginExternal, 0x5AA5);
        lines->wait(c.wordUs);
        lines->load(kBeginExternal, 0x55AA);  // and again: only bits cleared
        lines->wait(c.wordUs);
        lines->loadPc(c.eeprom + 1);
        for (const std::uint16_t b : {0x3C, 0xC3}) {
            lines->load(kBeginInternal, b);
            lines->wait(11000);
        }
        EXPECT_EQ(readFrom(0x1FFF0, 4), words);
        EXPECT_EQ(chip().cell(0x1FFF0), 0x34);
        EXPECT_EQ(chip().cell(0x1FFF1), 0x12);
        EXPECT_EQ(readAt(0x200000), 0x50A0);
        EXPECT_EQ(readFrom(c.eeprom, 3), (std::vector<std::uint16_t>{0xFF, 0x3C, 0xC3}));
    }
}

// A blank chip's configuration reads its implemented bits; a write clears
// what it clears of them and no more.
TEST_F(WideChipTest, ConfigurationReadsOnlyItsImplementedBits) {
    struct Case {
        const char* part;
        std::vector<std::uint16_t> blank;  // as read: a word per PIC16 word, Q10 word, Q43/Q84 byte
        std::uint16_t written;
        std::uint16_t readBack;
    };
    const Case cases[] = {
        {"16F18877", {0x2977, 0x3EE3, 0x3F7F, 0x3003, 0x0003}, 0x0F0F, 0x0907},
        {"16F15356", {0x2977, 0x3EE3, 0x3F7F, 0x2B9F, 0x0001}, 0x3FF0, 0x2970},
        {"16F15276", {0x1133, 0x3ADF, 0x0000, 0x2B9F, 0x0001}, 0x0000, 0x0000},
        {"16F17176", {0x3977, 0x3FE7, 0x3F7F, 0x2F9F, 0x0003}, 0x3F00, 0x3900},
        {"18F47Q10", {0x2977, 0xBFE3, 0x3F7F, 0x37FF, 0x0003, 0x02FF}, 0xF00F, 0x2007},
        {"18F45Q10", {0x2977, 0xBFE3, 0x3F7F, 0x3703, 0x0003, 0x0203}, 0x0000, 0x0000},
        {"18F47Q43", {0x77, 0x29, 0xFF, 0xBF, 0x7F, 0x3F, 0x3F, 0x8F, 0x00, 0x01}, 0x0F, 0x07},
        {"18F27Q84", {0x77, 0xFB, 0xFF, 0xBF, 0x7F, 0x3F, 0x3F, 0x8F, 0x33, 0x01, 0xFF, 0xFF}, 0xF0, 0x70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        make(c.part);
        lines->enterKey();
        const std::uint32_t base = part->model->configBase;
        EXPECT_EQ(readFrom(base, c.blank.size()), c.blank);
        lines->loadPc(base);
        if (pic18()) {
            lines->load(kBeginExternal, c.written);
            lines->wait(11000);
        } else {
            lines->load(kLoad, c.written);
            lines->command(kBeginInternal);
            lines->wait(10000);
        }
        EXPECT_EQ(readAt(base), c.readBack);
    }
}

// Bulk erase: the PC picks the regions (16F188xx/153xx/152xx, Q10), or the
// payload's bit field does (16F171xx, Q43, Q84).
TEST_F(WideChipTest, BulkEraseTakesItsRegions) {
    struct Case {
        const char* part;
        std::uint32_t pc;
        std::optional<std::uint32_t> field;
        bool code;
        bool ids;
        bool config;
        bool eeprom;
    };
    const Case cases[] = {
        {"16F18877", 0x0000, {}, true, false, true, false},
        {"16F18877", 0x8000, {}, true, true, true, false},
        {"16F18877", 0x80FE, {}, true, false, false, false},
        {"16F18877", 0x8100, {}, false, false, false, false},
        {"16F18877", 0xE800, {}, true, true, true, false},
        {"16F18877", 0xF000, {}, false, false, false, true},
        {"16F15356", 0x8000, {}, true, true, true, false},
        {"16F15276", 0x7FFF, {}, true, false, true, false},
        {"16F17176", 0x8000, 0x2, true, false, false, false},
        {"16F17176", 0x0000, 0x1, false, false, false, true},
        {"16F17176", 0x0000, 0xC, false, true, true, false},
        {"16F17176", 0x8000, {}, false, false, false, false},  // no payload: not a bulk erase here
        {"18F47Q10", 0x300000, {}, true, true, true, false},
        {"18F47Q10", 0x310000, {}, false, false, false, true},
        {"18F47Q10", 0x008000, {}, false, false, false, false},
        {"18F47Q43", 0x000000, 0x2, true, false, false, false},
        {"18F47Q43", 0x000000, 0xF, true, true, true, true},
        {"18F27Q84", 0x300000, 0x8, false, false, true, false},
        {"18F27Q84", 0x000000, 0x5, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.pc) + " " + std::to_string(c.field.value_or(99)));
        make(c.part);
        fillZero();
        lines->enterKey();
        lines->loadPc(c.pc);
        if (c.field) {
            lines->load(kBulkErase, *c.field);
        } else {
            lines->command(kBulkErase);
        }
        lines->wait(100000);
        lines->command(kIncrement);
        const WideModel& m = *part->model;
        const std::uint16_t blank = pic18() ? 0xFF : 0x3FFF;
        const auto erased = [&](std::uint32_t addr, std::uint16_t b) { return chip().cell(addr) == b; };
        EXPECT_EQ(erased(0, blank), c.code);
        EXPECT_EQ(erased(part->codeCells - 1, blank), c.code);
        EXPECT_EQ(erased(m.idBase + m.ids - 1, blank), c.ids);
        EXPECT_EQ(erased(m.configBase, part->configMask[0]), c.config);
        if (part->eepromBytes != 0) {
            EXPECT_EQ(erased(m.eepromBase + part->eepromBytes - 1, 0xFF), c.eeprom);
        }
    }
}

// Row (PIC16, 32 words) or page (PIC18-Q, 256 bytes) erase around the PC;
// the IDs where the family erases them so.
TEST_F(WideChipTest, RowEraseTakesTheRowAroundThePc) {
    struct Case {
        const char* part;
        std::uint32_t pc;
        std::uint32_t from;  // the erased cells
        std::uint32_t to;
        bool ids;
    };
    const Case cases[] = {
        {"16F18877", 0x0045, 0x0040, 0x005F, false}, {"16F18877", 0x8001, 0, 0, false},
        {"16F17176", 0x8001, 0, 0, true},            {"16F15313", 0x07FF, 0x07E0, 0x07FF, false},
        {"18F47Q10", 0x1234, 0x1200, 0x12FF, false}, {"18F47Q10", 0x200010, 0, 0, false},
        {"18F47Q43", 0x1234, 0x1200, 0x12FF, false}, {"18F27Q84", 0x200010, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.pc));
        make(c.part);
        fillZero();
        lines->enterKey();
        lines->loadPc(c.pc);
        lines->command(kRowErase);
        lines->wait(11000);
        lines->command(kIncrement);
        const std::uint16_t blank = pic18() ? 0xFF : 0x3FFF;
        if (c.to != 0) {
            EXPECT_EQ(chip().cell(c.from), blank);
            EXPECT_EQ(chip().cell(c.to), blank);
            EXPECT_EQ(chip().cell(c.from - 1), 0);
            if (c.to + 1 < part->codeCells) {
                EXPECT_EQ(chip().cell(c.to + 1), 0);
            }
        } else {
            EXPECT_EQ(chip().cell(0x40), 0);
        }
        EXPECT_EQ(chip().cell(part->model->idBase) == blank, c.ids);
    }
}

// Protected program memory (and EEPROM) reads 0 and takes no write or row
// erase; a bulk erase that takes the configuration lifts it, and on the
// payload families it then takes every region.
TEST_F(WideChipTest, CodeProtectionYieldsOnlyToBulkErase) {
    struct Case {
        const char* part;
        std::uint32_t erasePc;
        std::optional<std::uint32_t> field;
        bool eepromErased;
    };
    for (const Case& c : {Case{"16F18877", 0x8000, {}, false}, Case{"16F15356", 0x0000, {}, false},
                          Case{"16F17176", 0x0000, 0x8, true}, Case{"18F47Q10", 0x300000, {}, false},
                          Case{"18F47Q43", 0x0000, 0x8, true}, Case{"18F27Q84", 0x0000, 0x8, true}}) {
        SCOPED_TRACE(c.part);
        make(c.part);
        fillZero();
        protect();
        const WideModel& m = *part->model;
        lines->enterKey();
        EXPECT_EQ(readAt(0x10), 0);
        EXPECT_EQ(readAt(m.idBase), 0) << "IDs stay readable";
        if (part->eepromBytes != 0) {
            chip().setCell(m.eepromBase, 0x5A);
            EXPECT_EQ(readAt(m.eepromBase), 0);
        }
        lines->loadPc(0x20);
        lines->command(kRowErase);
        lines->wait(11000);
        if (pic18()) {
            lines->loadPc(0x100);
            lines->load(kBeginInternal, 0x0000);
        } else {
            lines->loadPc(0x40);
            lines->load(kLoad, 0x3FFF);  // blank latches would change nothing: check an erase-free write too
            lines->command(kBeginInternal);
        }
        lines->wait(3000);
        lines->command(kIncrement);
        EXPECT_EQ(chip().cell(0x20), 0) << "no row erase under protection";
        chip().setCell(0x100, pic18() ? 0xFF : 0x3FFF);
        lines->loadPc(c.erasePc);
        if (c.field) {
            lines->load(kBulkErase, *c.field);
        } else {
            lines->command(kBulkErase);
        }
        lines->wait(100000);
        EXPECT_EQ(readAt(0x10), pic18() ? 0xFFFF : 0x3FFF);
        if (part->eepromBytes != 0) {
            EXPECT_EQ(chip().cell(m.eepromBase) == 0xFF, c.eepromErased);
        }
    }
}

// Each cycle holds only if the next command waits its time (the longest a
// source gives) and programming mode lasts that long; a cycle cut short
// leaves the cells as they were.
TEST_F(WideChipTest, ACycleCutShortIsLost) {
    enum class Cycle : std::uint8_t { Row, External, Discharge, Config, Word, QConfig, Eeprom, Bulk };
    struct Case {
        const char* part;
        std::uint64_t waitUs;
        Cycle cycle;
        bool leave;  // programming mode left after the wait, instead of a command
        bool holds;
    };
    const Case cases[] = {
        {"16F18877", 2800, Cycle::Row, false, true},      {"16F18877", 2700, Cycle::Row, false, false},
        {"16F18877", 2700, Cycle::Row, true, false},      {"16F18877", 2800, Cycle::Row, true, true},
        {"16F15356", 1000, Cycle::External, false, true}, {"16F15356", 900, Cycle::External, false, false},
        {"16F15356", 200, Cycle::Discharge, false, false}, {"16F15276", 9900, Cycle::Config, false, false},
        {"16F17176", 10000, Cycle::Config, false, true},  {"16F17176", 5900, Cycle::Eeprom, false, false},
        {"16F18877", 6000, Cycle::Eeprom, false, true},   {"16F18877", 99000, Cycle::Bulk, false, false},
        {"18F47Q43", 70, Cycle::Word, false, false},      {"18F47Q43", 75, Cycle::Word, false, true},
        {"18F47Q10", 60, Cycle::Word, false, false},      {"18F47Q10", 65, Cycle::Word, false, true},
        {"18F27Q84", 10900, Cycle::QConfig, false, false}, {"18F27Q84", 10900, Cycle::Eeprom, false, false},
        {"18F47Q43", 10900, Cycle::Bulk, false, false},   {"18F47Q43", 11000, Cycle::Bulk, false, true},
        {"18F47Q10", 99000, Cycle::Bulk, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " cycle " + std::to_string(static_cast<int>(c.cycle)) + " " +
                     std::to_string(c.waitUs));
        make(c.part);
        const WideModel& m = *part->model;
        std::uint32_t addr = 0x40;
        if (c.cycle == Cycle::Bulk) {
            fillZero();
        }
        lines->enterKey();
        switch (c.cycle) {
            case Cycle::Row:
            case Cycle::External:
            case Cycle::Discharge:
                lines->loadPc(addr);
                lines->load(kLoad, 0);
                lines->command(c.cycle == Cycle::Row ? kBeginInternal : kBeginExternal);
                if (c.cycle == Cycle::Discharge) {
                    lines->wait(1000);
                    lines->command(kEndExternal);
                } else if (c.cycle == Cycle::External) {
                    lines->wait(c.waitUs);
                    lines->command(kEndExternal);
                    lines->wait(300);
                    lines->command(kIncrement);
                    break;
                }
                break;
            case Cycle::Config:
                addr = m.configBase;
                lines->loadPc(addr);
                lines->load(kLoad, 0);
                lines->command(kBeginInternal);
                break;
            case Cycle::Word:
            case Cycle::QConfig:
                addr = c.cycle == Cycle::Word ? 0x40 : m.configBase;
                lines->loadPc(addr);
                lines->load(kBeginExternal, 0);
                break;
            case Cycle::Eeprom:
                addr = m.eepromBase;
                lines->loadPc(addr);
                if (pic18()) {
                    lines->load(kBeginExternal, 0);
                } else {
                    lines->load(kLoad, 0);
                    lines->command(kBeginInternal);
                }
                break;
            case Cycle::Bulk:
                addr = 0x40;
                lines->loadPc(m.bulk == WideBulk::ByPcQ10 ? 0x300000 : 0x8000);
                if (m.bulk == WideBulk::ByPayload) {
                    lines->load(kBulkErase, 0xF);
                } else {
                    lines->command(kBulkErase);
                }
                break;
        }
        if (c.cycle != Cycle::External) {
            lines->wait(c.waitUs);
            if (c.leave) {
                lines->put(0x20, 100);
            } else {
                lines->command(kIncrement);
            }
        }
        // Written cells read 0; erased ones blank.
        const bool config = c.cycle == Cycle::Config || c.cycle == Cycle::QConfig;
        const std::uint16_t blank = config ? part->configMask[0] : (pic18() || addr == m.eepromBase ? 0xFF : 0x3FFF);
        const std::uint16_t done = c.cycle == Cycle::Bulk ? blank : 0;
        const std::uint16_t untouched = c.cycle == Cycle::Bulk ? 0 : blank;
        EXPECT_EQ(chip().cell(addr), c.holds ? done : untouched);
        EXPECT_EQ(chip().cyclesCutShort(), c.holds ? 0 : 1);
    }
}

// The programming voltage is more than these chips take: one that gets it
// never answers again.
TEST_F(WideChipTest, TheProgrammingVoltageRuinsIt) {
    for (const char* name : {"16F15313", "18F27Q84"}) {
        SCOPED_TRACE(name);
        make(name);
        lines->off();
        lines->put(0x08, 10000);
        EXPECT_TRUE(board->ruined());
        lines->enterKey();
        EXPECT_NE(readAt(part->model->deviceIdAddr), part->deviceId);
    }
}

}  // namespace
}  // namespace lptpic::sim

// Programming the simulated chip: both methods, failures, the protection
// question and the error message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ops/ops_fixture.h"

namespace lptpic::testing {
namespace {

using Cmds = std::vector<SentCommand>;

// Drives writeProgram, writeData and writeIds against a simulated chip and checks the words it
// ends up with, the commands it was sent and the text rows left in the box. Devices 0 to 3 are
// written with one timed cycle per word, devices 4 to 6 with short repeated pulses. Memory words
// are compared and programmed one at a time, then read again after programming mode is re-entered.
// Keys for a question or an error message must be queued before the call that waits for them.
class WriteTest : public OpsTest {
protected:
    // Image words 0..n-1 to the pattern.
    static void fillImage(unsigned n) {
        for (unsigned a = 0; a < n; ++a) {
            progbuf[a] = pattern(a);
        }
    }
};

TEST_F(WriteTest, EepromWordGetsOneTimedCycleAndIsReadBack) {
    useDevice(3);
    fillImage(3);
    progbuf[1] = 0x3FFF;  // already reads back equal: skipped
    EXPECT_TRUE(writeProgram(rep, 0, 3).done());
    // Each word is read first and programmed only if it differs, then read back before kInc moves
    // on. The pass after cmdProgMode reads all three words again from address 0, the skipped one
    // included.
    const Cmds expected = {
        kRd, cmd(cmdLoadProgData, pattern(0)), cmd(cmdBeginProg), kRd, kInc,  // word 0
        kRd, kInc,                                                            // word 1
        kRd, cmd(cmdLoadProgData, pattern(2)), cmd(cmdBeginProg), kRd, kInc,  // word 2
        cmd(cmdProgMode), kRd, kInc, kRd, kInc, kRd, kInc,                    // verify pass
    };
    EXPECT_EQ(log->sent, expected);
    // The command after cmdBeginProg is the read back, so the gap measured is the time the cell
    // had to program.
    for (std::size_t k = 0; k + 1 < log->sent.size(); ++k) {
        if (log->sent[k].code == cmdBeginProg) {
            EXPECT_GE(log->sent[k + 1].atUs - log->sent[k].atUs, 13000U) << k;
        }
    }
    EXPECT_EQ(sim->cyclesCutShort(), 0);
    for (unsigned a = 0; a < 3; ++a) {
        EXPECT_EQ(sim->word(a), progbuf[a] & 0x3FFF) << a;
    }
    EXPECT_EQ(boxRows(), (std::vector<std::string>{"  Проверка записи Program Memory"}));
}

TEST_F(WriteTest, UnchangedImageProgramsNothingButShowsEveryAddress) {
    useDevice(1);
    for (unsigned a = 0; a < 0x400; ++a) {
        sim->setWord(a, pattern(a));
        progbuf[a] = static_cast<std::uint16_t>(pattern(a) | 0xC000);  // high bits never count
    }
    EXPECT_TRUE(writeProgram(rep, 0, 0x400).done());
    EXPECT_EQ(log->count(cmdLoadProgData), 0);
    EXPECT_EQ(log->count(cmdBeginProg), 0);
    // One read to compare and one in the verify pass: 2 * 400 hex, or 2048 reads. A word that was
    // programmed would add a third.
    EXPECT_EQ(log->count(cmdReadProgData), 2 * 0x400);
    EXPECT_EQ(log->count(cmdIncAddress), 2 * 0x400);
    EXPECT_EQ(boxRows(), (std::vector<std::string>{"  Проверка записи Program Memory"}));
}

TEST_F(WriteTest, ProgressRowShowsTheLastAddressHandled) {
    useDevice(3);
    fillImage(0x10);
    for (unsigned a = 0; a < 5; ++a) {
        sim->setWord(a, pattern(a));  // skipped words are shown too
    }
    // Words 0 to 4 are skipped and 5 to 8 programmed, so the row stops at 0008: an address is
    // shown once its word is done, and the failing one is left to the error message.
    sim->failWord(9);
    EXPECT_EQ(failedAt(writeProgram(rep, 0, 0x10)), 9);
    EXPECT_EQ(boxRows(), (std::vector<std::string>{"      Запись Program Memory", " 0008"}));
    // Nothing after the failing word is written.
    EXPECT_EQ(sim->word(8), pattern(8));
    for (unsigned a = 9; a < 0x10; ++a) {
        EXPECT_EQ(sim->word(a), 0x3FFF) << a;
    }
    // A failure in the writing pass returns before the verify pass, which would begin with
    // cmdProgMode.
    EXPECT_EQ(log->count(cmdProgMode), 0);
}

// EPROM kind: a word that reads back after N pulses gets 3N more, 4N in all;
// one that has not read back after 25 pulses fails with no more pulses.
struct PulseCase {
    const char* name;
    int needed;  // 0: never programs
    // Total on the word, extra pulses included: reading back after 3 gives 3 + 9 = 12, and after
    // 25 gives 25 + 75 = 100. A word needing 26 is given up at 25 with no extras.
    int pulses;
    std::optional<std::uint16_t> failedAt;
};

TEST_F(WriteTest, EpromPulseCounts) {
    const std::vector<PulseCase> cases = {
        {"first pulse", 1, 4, std::nullopt},
        {"third pulse", 3, 12, std::nullopt},
        {"24th pulse", 24, 96, std::nullopt},
        // Reading back on the last allowed pulse still counts as written.
        {"25th pulse", 25, 100, std::nullopt},
        {"26th pulse", 26, 25, 5},
        {"never", 0, 25, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetImageState();
        useDevice(6);
        fillImage(8);
        if (c.needed == 0) {
            sim->failWord(5);
        } else {
            sim->needPulses(5, c.needed);
        }
        EXPECT_EQ(failedAt(writeProgram(rep, 0, 8)), c.failedAt);
        EXPECT_EQ(sim->pulsesAt(5), c.pulses);
        if (!c.failedAt) {
            EXPECT_EQ(sim->word(5), pattern(5));
            EXPECT_EQ(sim->word(7), pattern(7));
        } else {
            EXPECT_EQ(sim->pulsesAt(6), 0);
            EXPECT_EQ(sim->word(6), 0x3FFF);
            EXPECT_EQ(boxRows(), (std::vector<std::string>{"      Запись Program Memory", " 0004"}));
        }
    }
}

TEST_F(WriteTest, EpromPulseIsLoadBeginEndWithNoReadBetweenExtraPulses) {
    useDevice(4);
    progbuf[0] = 0x1234;
    sim->needPulses(0, 2);
    EXPECT_TRUE(writeProgram(rep, 0, 1).done());
    const Cmds pulse = {cmd(cmdLoadProgData, 0x1234), cmd(cmdBeginProg), cmd(cmdEndProg)};
    Cmds expected = {kRd};
    for (int k = 0; k < 2; ++k) {
        expected.insert(expected.end(), pulse.begin(), pulse.end());
        expected.push_back(kRd);
    }
    // 3 * 2 extra pulses follow, eight in all. They are not read back one by one, so a read
    // slipped in here would break the exact comparison.
    for (int k = 0; k < 6; ++k) {
        expected.insert(expected.end(), pulse.begin(), pulse.end());
    }
    expected.insert(expected.end(), {kInc, cmd(cmdProgMode), kRd, kInc});
    EXPECT_EQ(log->sent, expected);
    // The pulse is only as long as the entry wait of the ending command.
    for (std::size_t k = 0; k + 1 < log->sent.size(); ++k) {
        if (log->sent[k].code == cmdBeginProg) {
            // Unlike the EEPROM cycle of at least 13000 us, here cmdEndProg closes the pulse, so
            // the gap has an upper limit instead of a lower one.
            EXPECT_LT(log->sent[k + 1].atUs - log->sent[k].atUs, 1000U) << k;
        }
    }
}

// A word that reads back while being written but not in the verify pass
// after the fresh cmdProgMode ends the write there.
TEST_F(WriteTest, VerifyPassMismatchEndsTheWrite) {
    struct Case {
        const char* name;
        std::function<OpResult()> run;
        // Counted from 0: four words take reads 0 to 7, so 10 is the third verify read, word 2,
        // while 11 is data byte 2103 and 9 is ID 2001.
        int corruptRead;  // writing reads twice per word, so 8 is the verify pass's first
        std::uint16_t failedAt;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"program memory", [this] { return writeProgram(rep, 0, 4); }, 10, 2, {"  Проверка записи Program Memory"}},
        {"data memory", [this] { return writeData(rep, 0x2100, 0x2104); }, 11, 0x2103,
         {"        Запись Data Memory", " 0003"}},
        {"ID locations", [this] { return writeIds(rep); }, 9, 0x2001, {"        Запись ID, Config"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreen();
        resetImageState();
        useDevice(3);
        // All four words must differ from the erased chip, because a word that already matches is
        // read once instead of twice while writing and would shift the read numbers.
        for (unsigned a = 0; a < 4; ++a) {
            progbuf[a] = pattern(a);
            progbuf[0x2000 + a] = pattern(0x2000 + a);
            progbuf[0x2100 + a] = static_cast<std::uint16_t>(a);
        }
        log->corruptRead = c.corruptRead;
        EXPECT_EQ(failedAt(c.run()), c.failedAt);
        EXPECT_EQ(boxRows(), c.rows);
    }
}

TEST_F(WriteTest, DataFailureIsToldByTheBytesNumber) {
    useDevice(3);
    for (unsigned a = 0; a < 64; ++a) {
        progbuf[0x2100 + a] = static_cast<std::uint16_t>(0x4200 + a);  // high byte never counts
    }
    sim->failWord(0x2100 + 5);
    const OpResult r = writeData(rep, 0x2100, 0x2140);
    EXPECT_EQ(failedAt(r), 0x2105);
    EXPECT_EQ(boxRows(), (std::vector<std::string>{"        Запись Data Memory", " 0004"}));
    EXPECT_EQ(sim->word(0x2104), 4);
    EXPECT_EQ(sim->word(0x2106) & 0xFF, 0xFF);

    term.push(keys::ch(' '));
    // The result carries 2105, but for data memory the message shows the byte's own number, 2105 -
    // 2100 = 0005. It also takes the place of the progress row 0004.
    engine::reportFailure(rep, r);
    EXPECT_EQ(boxRows(), (std::vector<std::string>{"        Запись Data Memory", "  Ошибка по адресу  0005",
                                                   "      Нажмите любую клавишу"}));
}

TEST_F(WriteTest, DataWriteProgramsDiffersOnlyAndVerifiesAfterProgMode) {
    useDevice(0);
    progbuf[0x2100] = 0x0012;
    progbuf[0x2101] = 0xFFFF;  // low byte blank: skipped
    EXPECT_TRUE(writeData(rep, 0x2100, 0x2102).done());
    // The stream opens with a read and no address command, so writeData relies on the chip
    // standing at address 0, which is where byte 2100 lies. The blank byte is still read in both
    // passes.
    const Cmds expected = {kRdData, cmd(cmdLoadDataMem, 0x12), cmd(cmdBeginProg), kRdData, kInc,
                           kRdData, kInc, cmd(cmdProgMode), kRdData, kInc, kRdData, kInc};
    EXPECT_EQ(log->sent, expected);
    EXPECT_GE(log->sent[3].atUs - log->sent[2].atUs, 13000U);
    EXPECT_EQ(sim->word(0x2100), 0x12);
    // The progress row shows the chip's own data address; no window clearing.
    EXPECT_EQ(boxRows(), (std::vector<std::string>{"        Запись Data Memory", " 0001"}));
}

TEST_F(WriteTest, ErrorMessageShowsTheFailingAddressAndWaitsForAKey) {
    struct Case {
        std::uint16_t addr;
        const char* shown;
    };
    // Addresses outside the data range are shown unchanged, and 0 is a failing address like any
    // other, not a sign that nothing failed.
    for (const Case& c : {Case{0x2007, "  Ошибка по адресу  2007"}, Case{0x2002, "  Ошибка по адресу  2002"},
                          Case{0x07FF, "  Ошибка по адресу  07FF"}, Case{0, "  Ошибка по адресу  0000"}}) {
        resetScreen();
        resetKeyboard();
        openBox();
        term.push(keys::kF1);  // any key ends the wait
        const auto bells = screen().bells;
        engine::reportFailure(rep, {.outcome = OpResult::Outcome::Failed, .addr = c.addr});
        EXPECT_EQ(boxRows(), (std::vector<std::string>{c.shown, "      Нажмите любую клавишу"}));
        EXPECT_EQ(screen().bells - bells, 1U);
        EXPECT_EQ(term.left(), 0U);
    }
}

TEST_F(WriteTest, IdWordsAreWrittenThenVerifiedAfterProgMode) {
    useDevice(3);
    for (unsigned a = 0x2000; a < 0x2004; ++a) {
        progbuf[a] = pattern(a);
    }
    progbuf[0x2005] = 0x1111;  // never written
    EXPECT_TRUE(writeIds(rep).done());
    for (unsigned a = 0x2000; a < 0x2004; ++a) {
        EXPECT_EQ(sim->word(a), pattern(a)) << a;
    }
    EXPECT_EQ(sim->word(0x2005), 0x3FFF);
    Cmds expected = {cmd(cmdLoadConfig, 0x3FFF)};
    for (unsigned a = 0x2000; a < 0x2004; ++a) {
        expected.insert(expected.end(), {kRd, cmd(cmdLoadProgData, pattern(a)), cmd(cmdBeginProg), kRd, kInc});
    }
    // cmdProgMode sends the chip back to address 0, hence the second cmdLoadConfig. Four read and
    // step pairs end at 2004, and three more steps reach 2007. The configuration word already
    // matches, so its compare and its final check are the two reads left, with nothing programmed
    // between.
    expected.insert(expected.end(), {cmd(cmdProgMode), cmd(cmdLoadConfig, 0x3FFF), kRd, kInc, kRd, kInc, kRd, kInc,
                                     kRd, kInc, kInc, kInc, kInc, kRd, kRd});
    EXPECT_EQ(log->sent, expected);
    EXPECT_EQ(boxRows(), (std::vector<std::string>{"        Запись ID, Config"}));
}

TEST_F(WriteTest, IdFailuresGiveTheirAddress) {
    struct Case {
        int device;
        std::uint16_t failing;
        std::uint16_t config;
        int configPulses;
    };
    // 3FF7 clears only bit 3, which is no protection bit on either device kind, so writeIds asks
    // no question and no key has to be queued for it.
    for (const Case& c : {Case{3, 0x2002, 0x3FFF, 0}, Case{6, 0x2000, 0x3FFF, 0}, Case{3, 0x2007, 0x3FF7, 0},
                          Case{5, 0x2007, 0x3FF7, 80}}) {
        SCOPED_TRACE(c.failing);
        resetImageState();
        useDevice(c.device);
        for (unsigned a = 0x2000; a < 0x2004; ++a) {
            progbuf[a] = pattern(a);
        }
        progbuf[0x2007] = c.config;
        sim->failWord(c.failing);
        const OpResult r = writeIds(rep);
        EXPECT_EQ(failedAt(r), c.failing);
        if (c.failing == 0x2007) {
            // Two reads for each of the four IDs while writing make 4 + 4, their verify pass
            // another 4, and the configuration word is read once before and once after
            // programming. The same sum holds for device 5, so its 80 pulses are given without
            // reads between them.
            EXPECT_EQ(log->count(cmdReadProgData), 4 + 4 + 4 + 2);
            if (c.device > 3) {
                EXPECT_EQ(sim->pulsesAt(0x2007), c.configPulses);
            } else {
                EXPECT_EQ(log->count(cmdBeginProg), 5);
            }
        } else {
            EXPECT_EQ(sim->word(c.failing + 1), 0x3FFF);
        }
        term.push(keys::kEnter);
        engine::reportFailure(rep, r);
        // In UTF-8 the 14 Cyrillic letters take 28 bytes; with 6 spaces, 4 digits and the ending
        // zero that is 39, so a longer text needs a larger buffer.
        char shown[40];
        std::snprintf(shown, sizeof shown, "  Ошибка по адресу  %04X", c.failing);
        EXPECT_EQ(boxRows(), (std::vector<std::string>{"        Запись ID, Config", shown, "      Нажмите любую клавишу"}));
    }
}

// The code-protection question: only when a protection bit of the device
// kind is 0; Y or y keeps the image's word, anything else clears protection.
struct ProtectCase {
    const char* name;
    int device;
    std::uint16_t config;
    KeyStroke answer;  // code 0xFF: no question expected
    std::uint16_t written;
};

constexpr KeyStroke kNoQuestion{0xFF, 0};

TEST_F(WriteTest, ProtectionQuestion) {
    // A refusal sets the protection bits to 1 and leaves the others: 4 to 13 on the EEPROM kind,
    // so 000A becomes 3FFA; 4, 5 and 8 to 13 on the EPROM kind, so 00C5 becomes 3FF5.
    const std::vector<ProtectCase> cases = {
        {"EEPROM all protection bits 1", 3, 0x3FFF, kNoQuestion, 0x3FFF},
        {"EEPROM only bit 0 clear", 3, 0x3FFE, kNoQuestion, 0x3FFE},
        {"EEPROM bit 4 clear, y", 3, 0x3FEF, keys::ch('y'), 0x3FEF},
        {"EEPROM bit 4 clear, Y", 1, 0x3FEF, keys::ch('Y'), 0x3FEF},
        {"EEPROM bit 4 clear, n", 3, 0x3FEF, keys::ch('n'), 0x3FFF},
        {"EEPROM bit 4 clear, Enter", 3, 0x3FEF, keys::kEnter, 0x3FFF},
        {"EEPROM bit 4 clear, Esc", 3, 0x3FEF, keys::kEsc, 0x3FFF},
        {"EEPROM bit 4 clear, F1", 2, 0x3FEF, keys::kF1, 0x3FFF},
        {"EEPROM all protected, n keeps bits 0-3", 0, 0x000A, keys::ch('n'), 0x3FFA},
        {"EPROM only bit 6 clear", 6, 0x3FBF, kNoQuestion, 0x3FBF},
        {"EPROM only bit 7 clear", 6, 0x3F7F, kNoQuestion, 0x3F7F},
        {"EPROM only bit 8 clear, N", 6, 0x3EFF, keys::ch('N'), 0x3FFF},
        {"EPROM bits 4 and 5 clear, y", 4, 0x3FCF, keys::ch('y'), 0x3FCF},
        {"EPROM all protected, n keeps bits 0-3, 6, 7", 5, 0x00C5, keys::ch('n'), 0x3FF5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreen();
        resetKeyboard();
        resetImageState();
        useDevice(c.device);
        // The two top bits are set in the image alone: they must neither reach the chip nor bring
        // up the question.
        progbuf[0x2007] = static_cast<std::uint16_t>(c.config | 0xC000);
        const bool asked = !(c.answer == kNoQuestion);
        if (asked) {
            term.push(c.answer);
        }
        EXPECT_TRUE(writeIds(rep).done());
        EXPECT_EQ(sim->word(0x2007), c.written);
        EXPECT_EQ(progbuf[0x2007], c.config | 0xC000);  // the image keeps its word
        EXPECT_EQ(term.left(), 0U);
        const bool yes = c.answer == keys::ch('y') || c.answer == keys::ch('Y');
        EXPECT_EQ(rep.protection(), !asked ? Protection::None : yes ? Protection::Set : Protection::LeftOut);
        std::vector<std::string> rows = {"        Запись ID, Config"};
        if (asked) {
            rows.push_back(std::string("  Защиту устанавливать? (Y/N)  ") + (yes ? "Y" : "N"));
        }
        EXPECT_EQ(boxRows(), rows);
    }
}

// After the answer N the chip's configuration word differs from the image in
// its protection bits alone: a plain verify counts it; the one that leaves
// the protection out (Write All's after N) does not, but any other bit still
// counts.
TEST_F(WriteTest, DeclinedProtectionIsLeftOutOfTheVerifyThatLeavesItOut) {
    struct Case {
        const char* name;
        int device;
        std::uint16_t image;
        std::uint16_t flip;  // changed on the chip after the write
        Protection protection;
        std::uint16_t count;
    };
    // With 3FE7 the answer N puts 3FF7 on the chip, so image and chip differ in bit 4 alone; the
    // flip of 0004 then makes it 3FF3. For the EPROM kind 3ECF becomes 3FFF: three bits differ,
    // yet the count is 1 because words are counted, not bits.
    const std::vector<Case> cases = {
        {"EEPROM, every bit compared", 3, 0x3FE7, 0, Protection::None, 1},
        {"EEPROM, protection left out", 3, 0x3FE7, 0, Protection::LeftOut, 0},
        {"EEPROM, left out, bit 2 differs", 3, 0x3FE7, 0x0004, Protection::LeftOut, 1},
        {"EPROM, every bit compared", 6, 0x3ECF, 0, Protection::None, 1},
        {"EPROM, protection left out", 6, 0x3ECF, 0, Protection::LeftOut, 0},
        {"EPROM, left out, bit 6 differs", 6, 0x3ECF, 0x0040, Protection::LeftOut, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreen();
        resetKeyboard();
        resetImageState();
        useDevice(c.device);
        progbuf[0x2007] = c.image;
        term.push(keys::ch('n'));
        EXPECT_TRUE(writeIds(rep).done());
        EXPECT_EQ(rep.protection(), Protection::LeftOut);
        sim->setWord(0x2007, static_cast<std::uint16_t>(sim->word(0x2007) ^ c.flip));
        // writeIds leaves the chip at the configuration word; powering off and entering
        // programming mode again starts the check from address 0.
        ser_pic16(cmdPowerOff, 0);
        ser_pic16(cmdProgMode, 0);
        openBox();
        EXPECT_EQ(engine::checkAll(rep, Op::Verify, c.protection).count, c.count);
        const auto rows = boxRows();
        ASSERT_GE(rows.size(), 4U);
        EXPECT_EQ(rows[2], c.count == 0 ? "  ID, Config:         0 ошибок" : "  ID, Config:         1 ошибок");
        EXPECT_EQ(rows.back(), c.count == 0 ? "  Все ОК!" : "  Несовпадение данных!");
    }
}

TEST_F(WriteTest, WholeChipWriteThenVerify) {
    for (const int dev : {3, 6}) {
        SCOPED_TRACE(dev);
        resetImageState();
        useDevice(dev);
        const unsigned size = progMemSize[static_cast<unsigned>(dev)];
        fillImage(size);
        for (unsigned a = 0x2000; a < 0x2004; ++a) {
            progbuf[a] = pattern(a);
        }
        // Filled for both devices but written only to the EEPROM kind; the check of device 6 does
        // not cover data memory, so it still finds 0 differences.
        for (unsigned a = 0x2100; a < 0x2140; ++a) {
            progbuf[a] = static_cast<std::uint16_t>(a & 0xFF);
        }
        EXPECT_TRUE(writeProgram(rep, 0, static_cast<std::uint16_t>(size)).done());
        if (eepromKind(static_cast<std::uint8_t>(dev))) {
            // The next writer, and later the check, start from a freshly entered programming mode,
            // since the step before has moved the chip's address.
            ser_pic16(cmdPowerOff, 0);
            ser_pic16(cmdProgMode, 0);
            EXPECT_TRUE(writeData(rep, 0x2100, 0x2140).done());
        }
        ser_pic16(cmdPowerOff, 0);
        ser_pic16(cmdProgMode, 0);
        EXPECT_TRUE(writeIds(rep).done());
        ser_pic16(cmdPowerOff, 0);
        ser_pic16(cmdProgMode, 0);
        openBox();
        EXPECT_EQ(engine::checkAll(rep, Op::Verify).count, 0);
        EXPECT_EQ(sim->cyclesCutShort(), 0);
    }
}

}  // namespace
}  // namespace lptpic::testing

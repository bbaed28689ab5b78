// Reading, verifying and blank-checking the simulated chip.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ops/ops_fixture.h"

namespace lptpic::testing {
namespace {

using Cmds = std::vector<SentCommand>;

// The fixture adds nothing to OpsTest. Until a test calls useDevice, sim and log are null; that
// call puts a blank chip in the socket, enters programming mode and empties the log, so what is
// logged afterwards comes from the operation under test.
class ReadVerTest : public OpsTest {};

// Every range operation: one read and one increment per word, starting
// where the counter stands; an empty range sends nothing and counts 0.
struct RangeCase {
    const char* name;
    // Takes the first address and the end, the end not included; the count that countRange returns
    // is dropped here.
    std::function<void(std::uint16_t, std::uint16_t)> run;
    // The read command expected for this memory. Program and data memory differ only in this; the
    // increment is the same.
    SentCommand read;
    // Image address where the memory starts. It selects image cells only: the chip's counter is
    // not set from it, so the cases can follow one another without a new entry into programming
    // mode.
    std::uint16_t base;
};

TEST_F(ReadVerTest, RangeOperationsReadAndIncrementOncePerWord) {
    const std::vector<RangeCase> cases = {
        {"readRange program", [this](auto a, auto m) { engine::readRange(rep, Memory::Program, a, m); }, kRd, 0},
        {"countRange verify program", [this](auto a, auto m) { engine::countRange(rep, Op::Verify, Memory::Program, a, m); }, kRd, 0},
        {"countRange blank program", [this](auto a, auto m) { engine::countRange(rep, Op::Blank, Memory::Program, a, m); }, kRd, 0},
        {"readRange data", [this](auto a, auto m) { engine::readRange(rep, Memory::Data, a, m); }, kRdData, 0x2100},
        {"countRange verify data", [this](auto a, auto m) { engine::countRange(rep, Op::Verify, Memory::Data, a, m); }, kRdData, 0x2100},
        {"countRange blank data", [this](auto a, auto m) { engine::countRange(rep, Op::Blank, Memory::Data, a, m); }, kRdData, 0x2100},
    };
    useDevice(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->sent.clear();
        // Three words, for example 0x2100 to 0x2102 with end 0x2103, give six commands: the last
        // word is followed by an increment too.
        c.run(c.base, static_cast<std::uint16_t>(c.base + 3));
        EXPECT_EQ(log->sent, (Cmds{c.read, kInc, c.read, kInc, c.read, kInc}));
        log->sent.clear();
        c.run(static_cast<std::uint16_t>(c.base + 5), static_cast<std::uint16_t>(c.base + 5));
        // A start beyond the end must also count as empty: a loop that stopped only when the two
        // were equal would run on from base + 6. The log is not cleared between the two calls, so
        // the one check below covers both.
        c.run(static_cast<std::uint16_t>(c.base + 6), static_cast<std::uint16_t>(c.base + 5));
        EXPECT_TRUE(log->sent.empty());
    }
    EXPECT_EQ(engine::countRange(rep, Op::Verify, Memory::Program, 5, 5).count, 0);
    EXPECT_EQ(engine::countRange(rep, Op::Verify, Memory::Program, 6, 5).count, 0);
}

TEST_F(ReadVerTest, IdWalkSkipsTheUnusedWordsAndEndsOnTheConfigurationWord) {
    useDevice(6);
    // Loading the configuration moves the counter to 0x2000. Four reads with increments take the
    // ID words 0x2000-0x2003 and leave it at 0x2004; three bare increments pass 0x2004-0x2006, and
    // the last read is at 0x2007 with no increment after it.
    const Cmds walk = {cmd(cmdLoadConfig, 0x3FFF), kRd, kInc, kRd, kInc, kRd, kInc, kRd, kInc,
                       kInc, kInc, kInc, kRd};
    for (const auto& op : std::vector<std::function<void()>>{[this] { engine::readConfig(true); }, [this] { engine::countConfig(rep, Op::Verify); },
                                                             [this] { engine::countConfig(rep, Op::Blank); }}) {
        log->sent.clear();
        op();
        EXPECT_EQ(log->sent, walk);
    }
}

TEST_F(ReadVerTest, ReadsStoreMaskedWordsAndTouchNothingElse) {
    useDevice(3);
    for (unsigned a = 0; a < 4; ++a) {
        sim->setWord(a, pattern(a));
        sim->setWord(0x2000 + a, pattern(0x2000 + a));
        sim->setWord(0x2100 + a, static_cast<std::uint16_t>(0x10 * a + 1));
    }
    sim->setWord(0x2007, 0x3FF2);
    // Markers in the image cells the ID walk steps over; a walk that stored what lies there would
    // overwrite them.
    for (unsigned a = 0x2004; a <= 0x2006; ++a) {
        progbuf[a] = 0xBEEF;
    }
    // Markers just past the two ranges, at their end addresses 4 and 0x2104; reading one word too
    // many would replace them.
    progbuf[4] = 0xC0DE;
    progbuf[0x2104] = 0xF00D;
    // Cell 0x2101 holds 0x11, so an unmasked read would store 0x2A11 where 0x0011 is expected.
    sim->stickBits(0x2101, 0x3F00, 0x2A00);  // a data read's upper bits carry no data
    engine::readRange(rep, Memory::Program, 0, 4);
    engine::readConfig(true);
    // The ID walk left the counter at 0x2007. Entering programming mode again puts it back to 0,
    // where the data cells start.
    ser_pic16(cmdProgMode, 0);
    engine::readRange(rep, Memory::Data, 0x2100, 0x2104);
    for (unsigned a = 0; a < 4; ++a) {
        EXPECT_EQ(progbuf[a], pattern(a)) << a;
        EXPECT_EQ(progbuf[0x2000 + a], pattern(0x2000 + a)) << a;
        EXPECT_EQ(progbuf[0x2100 + a], 0x10 * a + 1) << a;  // high byte 0
    }
    EXPECT_EQ(progbuf[0x2007], 0x3FF2);
    for (unsigned a = 0x2004; a <= 0x2006; ++a) {
        EXPECT_EQ(progbuf[a], 0xBEEF) << a;
    }
    EXPECT_EQ(progbuf[4], 0xC0DE);
    EXPECT_EQ(progbuf[0x2104], 0xF00D);
}

TEST_F(ReadVerTest, ComparisonsUseFourteenAndEightBitsOnBothSides) {
    useDevice(3);
    for (unsigned a = 0; a < 8; ++a) {
        sim->setWord(a, pattern(a));
        progbuf[a] = pattern(a);
        sim->setWord(0x2100 + a, static_cast<std::uint16_t>(a));
        progbuf[0x2100 + a] = static_cast<std::uint16_t>(a);
    }
    // Image word 1 becomes 0x4579 against 0x0579 in the chip, equal in the low fourteen bits.
    progbuf[1] |= 0x4000;  // bits above 14 never count
    progbuf[2] |= 0xC000;
    progbuf[0x2101] |= 0xAB00;  // nor a data word's high byte
    sim->stickBits(0x2103, 0x3F00, 0x1500);  // nor the upper bits of a data read
    EXPECT_EQ(engine::countRange(rep, Op::Verify, Memory::Program, 0, 8).count, 0);
    // The program compare left the counter at 8; without a new entry the data compare would hold
    // image cell 0x2100 against the wrong chip cell.
    ser_pic16(cmdProgMode, 0);
    EXPECT_EQ(engine::countRange(rep, Op::Verify, Memory::Data, 0x2100, 0x2108).count, 0);

    // The highest and the lowest bit that count are flipped in words 3 and 5, which gives 2. The
    // ignored bits set above are still in place, so the exact counts show again that they add
    // nothing.
    progbuf[3] ^= 0x2000;  // bit 13 counts
    progbuf[5] ^= 0x0001;
    progbuf[0x2102] ^= 0x80;
    ser_pic16(cmdProgMode, 0);
    EXPECT_EQ(engine::countRange(rep, Op::Verify, Memory::Program, 0, 8).count, 2);
    ser_pic16(cmdProgMode, 0);
    EXPECT_EQ(engine::countRange(rep, Op::Verify, Memory::Data, 0x2100, 0x2108).count, 1);
    // 0x2004-0x2006 are not compared, whatever the image holds there.
    progbuf[0x2005] = 0;
    // No new entry is needed first, since the walk begins by loading the configuration, which sets
    // the counter itself.
    EXPECT_EQ(engine::countConfig(rep, Op::Verify).count, 0);
}

TEST_F(ReadVerTest, BlankIsAllFourteenOrEightBitsSet) {
    useDevice(3);
    // The four middle words each have a zero: bit 0, bit 13, bit 7, then all of them. A word
    // counts once however many bits are clear, so the result is 4.
    const std::vector<std::uint16_t> words = {0x3FFF, 0x3FFE, 0x1FFF, 0x3F7F, 0x0000, 0x3FFF};
    for (unsigned a = 0; a < words.size(); ++a) {
        sim->setWord(a, words[a]);
    }
    sim->setWord(0x2100, 0xFE);
    sim->setWord(0x2101, 0x7F);
    sim->stickBits(0x2102, 0x3F00, 0x3F00);  // still blank: only the low byte counts
    sim->setWord(0x2003, 0x3FFD);
    sim->setWord(0x2007, 0x3FF7);  // outside the protection bits: program memory stays readable
    EXPECT_EQ(engine::countRange(rep, Op::Blank, Memory::Program, 0, static_cast<std::uint16_t>(words.size())).count, 4);
    EXPECT_EQ(engine::countConfig(rep, Op::Blank).count, 2);
    ser_pic16(cmdProgMode, 0);
    EXPECT_EQ(engine::countRange(rep, Op::Blank, Memory::Data, 0x2100, 0x2140).count, 2);
}

// The whole-chip verify and blank check: the report rows, the bell with a failing verdict, and
// the chip powered off before the verdict.
struct ReportCase {
    const char* name;
    int device;
    // Changes the blank chip after useDevice. The image is left as resetImageState made it, so the
    // words set here are the only differences.
    std::function<void(SimPort&)> setup;
    std::function<std::uint16_t()> run;
    // Sum of the regions' counts, 2 + 1 + 3 = 6 in the first case. It also decides whether the
    // bell is expected.
    std::uint16_t total;
    // The box as boxRows gives it: right-trimmed, trailing empty rows dropped. A part without data
    // memory has no row for it.
    std::vector<std::string> rows;
};

TEST_F(ReadVerTest, ReportsCountEachRegionAndGiveTheVerdict) {
    const std::vector<ReportCase> cases = {
        {"verify F84, differences everywhere", 3,
         [](SimPort& s) {
             s.setWord(7, 0);
             s.setWord(0x3FF, 0);
             s.setWord(0x2001, 0);
             s.setWord(0x2100, 0);
             s.setWord(0x213F, 0);
             s.setWord(0x2120, 0);
         },
         [this] { return engine::checkAll(rep, Op::Verify).count; }, 6,
         {"     Сравнение PIC c буфером", "  Program memory:     2 ошибок", "  ID, Config:         1 ошибок",
          "  Data memory:        3 ошибок", "  Несовпадение данных!"}},
        {"verify F84, equal", 3, [](SimPort&) {}, [this] { return engine::checkAll(rep, Op::Verify).count; }, 0,
         {"     Сравнение PIC c буфером", "  Program memory:     0 ошибок", "  ID, Config:         0 ошибок",
          "  Data memory:        0 ошибок", "  Все ОК!"}},
        {"verify CE625, only the configuration word differs", 6, [](SimPort& s) { s.setWord(0x2007, 0x3FF7); },
         [this] { return engine::checkAll(rep, Op::Verify).count; }, 1,
         {"     Сравнение PIC c буфером", "  Program memory:     0 ошибок", "  ID, Config:         1 ошибок",
          "  Несовпадение данных!"}},
        {"blank CE625, blank chip", 6, [](SimPort&) {}, [this] { return engine::checkAll(rep, Op::Blank).count; }, 0,
         {"     Проверка PIC на чистоту", "  Program memory:     0 ошибок", "  ID, Config:         0 ошибок",
          "  ПЗУ чисто"}},
        {"blank C83, last words used", 0,
         [](SimPort& s) {
             s.setWord(0x1FF, 0x3FFE);
             s.setWord(0x2007, 0x3FF0);
             s.setWord(0x213F, 0x00);
         },
         [this] { return engine::checkAll(rep, Op::Blank).count; }, 3,
         {"     Проверка PIC на чистоту", "  Program memory:     1 ошибок", "  ID, Config:         1 ошибок",
          "  Data memory:        1 ошибок", "  ПЗУ не стерто!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before useDevice, which draws the box on the screen.
        resetScreen();
        resetImageState();
        useDevice(c.device);
        c.setup(*sim);
        // Taken as a baseline, so that only bells rung by the run itself are counted.
        const auto bells = screen().bells;
        EXPECT_EQ(c.run(), c.total);
        EXPECT_EQ(boxRows(), c.rows);
        EXPECT_EQ(screen().bells - bells, c.total != 0 ? 1U : 0U);
        EXPECT_FALSE(sim->powered());
        ASSERT_FALSE(log->sent.empty());
        EXPECT_EQ(log->sent.back().code, cmdPowerOff);
        EXPECT_EQ(log->sent.back().bells, bells);  // off before the verdict
        EXPECT_EQ(log->count(cmdPowerOff), 1);
        // Data memory needs its own entry into programming mode; the EPROM kind has none.
        EXPECT_EQ(log->count(cmdProgMode), eepromKind(static_cast<std::uint8_t>(c.device)) ? 1 : 0);
        // The 5 are the four ID words and the configuration word, the 64 the data cells. With the
        // F84's 1024 program words that makes 1093 reads, so no word is read twice or left out.
        const int words = progMemSize[static_cast<unsigned>(c.device)] + 5 + (eepromKind(static_cast<std::uint8_t>(c.device)) ? 64 : 0);
        EXPECT_EQ(log->count(cmdReadProgData) + log->count(cmdReadDataMem), words);
    }
}

// In English a count of one is singular; the headings keep their article.
TEST_F(ReadVerTest, EnglishReportsSayOneErrorAndNameThePic) {
    // TearDown sets Russian again, so the other tests are not affected.
    setLanguage(Language::English);
    useDevice(3);
    sim->setWord(7, 0);
    sim->setWord(0x2001, 0);
    sim->setWord(0x2100, 0);
    sim->setWord(0x2120, 0);
    EXPECT_EQ(engine::checkAll(rep, Op::Verify).count, 4);
    EXPECT_EQ(boxRows(), (std::vector<std::string>{"  Comparing the PIC to the buffer", "  Program memory:     1 error",
                                                   "  ID, Config:         1 error", "  Data memory:        2 errors",
                                                   "  Data mismatch!"}));
    resetScreen();
    resetImageState();
    // A new blank chip replaces the one with the four zeroed words, so the blank check finds
    // nothing and shows that a count of zero takes the plural.
    useDevice(3);
    EXPECT_EQ(engine::checkAll(rep, Op::Blank).count, 0);
    EXPECT_EQ(boxRows(), (std::vector<std::string>{"  Checking that the PIC is blank", "  Program memory:     0 errors",
                                                   "  ID, Config:         0 errors", "  Data memory:        0 errors",
                                                   "  Blank"}));
}

}  // namespace
}  // namespace lptpic::testing

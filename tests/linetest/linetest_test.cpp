// The line test on the simulated board: each key's line bytes, the
// confirmation before the programming voltage, the board off on leaving and
// on a signal, and the levels on the screen.
#include "linetest/linetest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/link.h"
#include "platform/cp866.h"
#include "port/port.h"
#include "sim/sim.h"
#include "support/command_log.h"
#include "support/platform_fixture.h"

namespace lptpic::testing {
namespace {

class LineTestTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        SimOptions o;
        o.fast = true;
        sim = std::make_unique<SimPort>(o, vclock);
        log = std::make_unique<CommandLog>(*sim, vclock);
        setPrinterPort(log.get());
        term.setTypedAhead(true);
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        PlatformTest::TearDown();
    }
    // Types `keys`, then runs the test until it ends (q when the keys run out).
    void run(const std::string& keys) {
        term.type(keys);
        lineTest("sim", [this] { term.push(keys::ch('q')); });
    }

    std::unique_ptr<SimPort> sim;
    std::unique_ptr<CommandLog> log;
};

TEST_F(LineTestTest, EachKeyTogglesItsLineAndLeavingSwitchesOff) {
    struct Case {
        const char* keys;
        std::vector<int> writes;  // the line bytes, the first (off) and last (off) included
    };
    const Case cases[] = {
        {"1", {0x34, 0x35, 0x34}},
        {"123", {0x34, 0x35, 0x37, 0x33, 0x34}},
        {"56", {0x34, 0x24, 0x04, 0x34}},
        {"4n", {0x34, 0x34}},             // the programming voltage declined
        {"4y", {0x34, 0x3C, 0x34}},       // and confirmed
        {"r", {0x34, 0x34, 0x24, 0x34}},  // run: off, then MCLR to supply
        {"pn", {0x34, 0x34}},
        {"py", {0x34, 0x34, 0x10, 0x08, 0x34}},
        {"o", {0x34, 0x34, 0x34}},
        {"l", {0x34, 0x34, 0x00, 0x34}},  // key entry: off, then the supply with MCLR low
        {"x\x1b" "1", {0x34, 0x34}},  // other keys do nothing; Esc leaves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        log->writes.clear();
        run(c.keys);
        EXPECT_EQ(log->writes, c.writes);
        EXPECT_FALSE(sim->powered());
    }
}

// The low-voltage key's state: the supply on, MCLR low, and what a meter
// should read there, on the message row while the state holds.
TEST_F(LineTestTest, KeyEntryStateSaysWhatToMeasure) {
    std::vector<std::string> shown;
    term.type("l");
    lineTest("sim", [this, &shown] {
        shown.push_back(cp866ToUtf8(screen().text(19, 1, kScreenCols)));
        shown.push_back(cp866ToUtf8(screen().text(20, 1, kScreenCols)));
        term.push(keys::ch('q'));
    });
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_NE(shown[0].find("Key entry: VDD 5 V, MCLR 0 V"), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find("L key entry"), std::string::npos) << shown[1];
    EXPECT_EQ(log->writes, (std::vector<int>{0x34, 0x34, 0x00, 0x34}));
    EXPECT_FALSE(sim->powered());
}

TEST_F(LineTestTest, ScreenShowsEveryLineWithItsPinAndLevel) {
    LineTestState s;
    s.lines = 0x24;
    s.status = 0x90;  // an attached board, the chip's data line high
    drawLineTest(s, "/dev/parport0");
    EXPECT_EQ(row(1, 2, 32), "lptpic line test: /dev/parport0 ");
    EXPECT_EQ(row(5, 2, 44), "| 13 12 11 10  9  8  7  6  5  4  3  2  1   |");
    EXPECT_EQ(row(6, 2, 44), "|           1        1  0  0  1  0  0      |");
    EXPECT_EQ(row(15, 2, 39), " 4   Programming voltage (D3)    5    0");
    EXPECT_EQ(row(17, 2, 39), " 6   MCLR to supply (D5)         7    1");
    EXPECT_EQ(row(18, 2, 39), "     Data from the chip (ACK)   10    1");
    EXPECT_EQ(row(18, 41, 22), "   (read continuously)");
    EXPECT_EQ(row(22, 2, 55), " Off:          VDD 0 V, MCLR 0 V; pins 2-4 don't matter");
    EXPECT_EQ(row(4, 50, 28), "bit 7: 1  BUSY      (pin 11)");  // the hardware inverts BUSY: the pin is low
    EXPECT_EQ(row(6, 50, 28), "bit 5: 0  PAPER-END (pin 12)");
}

// Another board's wiring: each line listed with the pin it is on, its level
// at that pin (turned over where the board inverts it), and the plug drawn so.
TEST_F(LineTestTest, AnotherBoardShowsItsOwnPins) {
    Wiring busy;
    std::string error;
    ASSERT_TRUE(loadWiring(std::string(LPTPIC_TEST_DATA) + "/wiring/busy.txt", busy, error)) << error;
    LineTestState s;
    s.wiring = &busy;
    s.lines = 0x24;  // run: supply on (supply-off low, pin 2 high through the inversion)
    s.status = 0x90;
    drawLineTest(s, "sim");
    EXPECT_EQ(row(1, 2, 40).substr(0, 24), "lptpic line test: sim, b");
    EXPECT_EQ(row(12, 2, 39), " 1   Data to the chip (D7)       9    0");
    EXPECT_EQ(row(13, 2, 39), " 2   Clock (STROBE)              1    0");
    EXPECT_EQ(row(16, 2, 39), " 5   Supply off (D0)             2    1");
    EXPECT_EQ(row(17, 2, 39), " 6   MCLR to supply (INIT)      16    1");
    EXPECT_EQ(row(18, 2, 39), "     Data from the chip (BUSY)  11    1");
    EXPECT_EQ(row(9, 50, 12), "Line byte: 2");
}

// A port that fails from its first call on, with a long reason.
class BrokenPort final : public PrinterPort {
public:
    int biosprint(int /*cmd*/, int /*byte*/) override {
        throw PortFailure("/dev/parport0: writing the data lines failed: No such device; the adapter was "
                          "unplugged or the cable pulled while the board was on");
    }
};

// An 80x24 terminal leaves row 25 out: the question before the programming
// voltage and the message of a failing port stand on rows 1-24, the short
// question on one row under the list of lines, clear of the keys.
TEST_F(LineTestTest, QuestionsAndMessagesStayWithinTheRowsAShortTerminalShows) {
    std::vector<ScreenModel> asked;
    term.onExhausted([&asked] {
        asked.push_back(screen());
        return keys::ch('n');
    });
    const auto messageRows = [](const ScreenModel& m, const std::string& words) {
        std::vector<int> rows;
        for (int r = 1; r <= kScreenRows; ++r) {
            if (cp866ToUtf8(m.text(r, 1, kScreenCols)).find(words) != std::string::npos) {
                rows.push_back(r);
            }
        }
        return rows;
    };
    run("4");
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(messageRows(asked[0], "Switch the programming voltage"), std::vector<int>{19});
    EXPECT_EQ(cp866ToUtf8(asked[0].text(kScreenRows, 1, kScreenCols)), std::string(kScreenCols, ' '));
    EXPECT_EQ(messageRows(asked[0], "O board off   P programming"), std::vector<int>{20});

    BrokenPort broken;
    setPrinterPort(&broken);
    asked.clear();
    lineTest("/dev/parport0", [] {});
    ASSERT_EQ(asked.size(), 1U);
    const ScreenModel& m = asked[0];
    EXPECT_EQ(messageRows(m, "writing the data lines failed"), std::vector<int>{19});
    EXPECT_EQ(messageRows(m, "cable pulled while the board was on;"), std::vector<int>{20}) << "broken between words";
    EXPECT_EQ(messageRows(m, "Any key"), std::vector<int>{21});
    EXPECT_EQ(cp866ToUtf8(m.text(kScreenRows, 1, kScreenCols)), std::string(kScreenCols, ' '));
    setPrinterPort(log.get());
}

TEST_F(LineTestTest, SignalWhileLiveSwitchesTheBoardOff) {
    term.type("6");
    lineTest("sim", [this] {
        log->writes.clear();
        runEmergencyHooks();  // as a signal would, with MCLR to supply on
        term.push(keys::ch('q'));
    });
    ASSERT_FALSE(log->writes.empty());
    EXPECT_EQ(log->writes.front(), 0x34);
}

}  // namespace
}  // namespace lptpic::testing

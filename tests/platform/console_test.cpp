#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support/platform_fixture.h"

namespace lptpic {
namespace {

using testing::PlatformTest;

class ConsoleTest : public PlatformTest {};

TEST_F(ConsoleTest, WindowAcceptsOnlyRectanglesOnTheScreen) {
    struct Case {
        int l, t, r, b;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {1, 1, 80, 25, true}, {23, 14, 56, 20, true}, {5, 5, 5, 5, true},   {0, 1, 80, 25, false},
        {1, 0, 80, 25, false}, {1, 1, 81, 25, false}, {1, 1, 80, 26, false}, {10, 1, 9, 25, false},
        {1, 10, 80, 9, false},
    };
    for (const Case& c : cases) {
        resetScreen();
        window(2, 2, 3, 3);
        window(c.l, c.t, c.r, c.b);
        const ScreenModel& s = screen();
        if (c.accepted) {
            EXPECT_EQ(s.winLeft, c.l);
            EXPECT_EQ(s.winBottom, c.b);
            EXPECT_EQ(s.curX, c.l) << "cursor goes to the top-left cell";
            EXPECT_EQ(s.curY, c.t);
        } else {
            EXPECT_EQ(s.winLeft, 2) << c.l << "," << c.t << "," << c.r << "," << c.b;
            EXPECT_EQ(s.winRight, 3);
        }
    }
}

TEST_F(ConsoleTest, GotoxyIsRelativeToTheWindowAndIgnoresPositionsOutsideIt) {
    window(23, 14, 56, 20);
    gotoxy(3, 2);
    EXPECT_EQ(screen().curX, 25);
    EXPECT_EQ(screen().curY, 15);
    EXPECT_EQ(wherex(), 3);
    EXPECT_EQ(wherey(), 2);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {35, 1}, {1, 8}}) {
        gotoxy(x, y);
        EXPECT_EQ(wherex(), 3);
        EXPECT_EQ(wherey(), 2);
    }
    gotoxy(34, 7);
    EXPECT_EQ(screen().curX, 56);
    EXPECT_EQ(screen().curY, 20);
}

TEST_F(ConsoleTest, CprintfControlCharacters) {
    window(11, 5, 30, 10);
    textattr(112);
    cprintf("ab\ncd");
    EXPECT_EQ(row(5, 11, 2), "ab");
    EXPECT_EQ(row(6, 13, 2), "cd") << "\\n moves down in the same column";
    cprintf("\rX");
    EXPECT_EQ(row(6, 11, 1), "X") << "\\r returns to the window's left edge";
    cprintf("\b\b\bY");
    EXPECT_EQ(row(6, 11, 1), "Y") << "\\b stops at the window's left edge";
    const auto bells = screen().bells;
    cprintf("\a");
    EXPECT_EQ(screen().bells, bells + 1);
    EXPECT_EQ(wherex(), 2) << "the bell writes nothing";
    EXPECT_EQ(attrAt(11, 5), 112);
    EXPECT_EQ(attrAt(10, 5), 7) << "outside the window nothing changes";
}

TEST_F(ConsoleTest, CprintfWrapsAtTheWindowEdgeAndScrollsTheWindow) {
    textattr(30);
    clrscr();
    window(30, 9, 33, 10);  // 4 x 2
    textattr(48);
    clrscr();
    cprintf("abcdefgh");  // fills both rows; the last character wraps and scrolls
    EXPECT_EQ(row(9, 30, 4), "efgh");
    EXPECT_EQ(row(10, 30, 4), "    ");
    EXPECT_TRUE(allAttr(10, 30, 4, 48)) << "the new line is blank in the current attribute";
    EXPECT_EQ(wherex(), 1);
    EXPECT_EQ(wherey(), 2);
    EXPECT_EQ(row(8, 30, 4), "    ");
    EXPECT_EQ(attrAt(30, 8), 30) << "rows outside the window do not scroll";
    EXPECT_EQ(attrAt(34, 9), 30);
}

TEST_F(ConsoleTest, ExitDialogTextWrapsAsLaidOut) {
    window(30, 9, 53, 12);
    textattr(48);
    clrscr();
    cprintf("%s", cp866("\n   Выход из программы?           (Enter)").c_str());
    EXPECT_EQ(row(10, 30, 24), "   Выход из программы?  ");
    EXPECT_EQ(row(11, 39, 7), "(Enter)");
    EXPECT_EQ(row(12, 30, 24), std::string(24, ' '));
}

TEST_F(ConsoleTest, AttributeMasks) {
    struct Case {
        int start;
        bool foreground;
        int value;
        int expected;
    };
    const std::vector<Case> cases = {
        {30, true, 12, 28},    {30, true, 14, 30},   {112, true, 8, 120}, {112, true, 1, 113},
        {0x9E, true, 0x8F, 0x9F}, {30, false, 3, 62}, {7, false, 1, 23},  {0x8E, false, 15, 0xFE},
    };
    for (const Case& c : cases) {
        textattr(c.start);
        if (c.foreground) {
            textcolor(c.value);
        } else {
            textbackground(c.value);
        }
        EXPECT_EQ(screen().attr, c.expected) << c.start << (c.foreground ? " fg " : " bg ") << c.value;
    }
}

TEST_F(ConsoleTest, ClreolBlanksToTheWindowEdgeAndKeepsTheCursor) {
    cprintf("0123456789");
    window(3, 1, 6, 1);
    gotoxy(2, 1);
    textattr(49);
    clreol();
    EXPECT_EQ(row(1, 1, 10), "012   6789");
    EXPECT_EQ(attrAt(4, 1), 49);
    EXPECT_EQ(wherex(), 2);
}

TEST_F(ConsoleTest, GettextPuttextRoundTrip) {
    textattr(30);
    clrscr();
    gotoxy(10, 4);
    cprintf("hello");
    std::vector<unsigned char> saved(6 * 2 * 2);
    ASSERT_EQ(gettext(10, 4, 15, 5, saved.data()), 1);
    EXPECT_EQ(saved[0], 'h');
    EXPECT_EQ(saved[1], 30);
    window(1, 1, 80, 25);
    textattr(112);
    clrscr();
    ASSERT_EQ(puttext(10, 4, 15, 5, saved.data()), 1);
    EXPECT_EQ(row(4, 10, 6), "hello ");
    EXPECT_EQ(attrAt(12, 5), 30);
    EXPECT_EQ(attrAt(16, 4), 112);
    EXPECT_EQ(gettext(75, 1, 81, 1, saved.data()), 0);
}

TEST_F(ConsoleTest, StandardOutputKeepsAttributesIgnoresTheWindowAndScrollsTheScreen) {
    textattr(30);
    clrscr();
    window(10, 10, 20, 12);
    textattr(112);
    clrscr();
    gotoxy(1, 1);
    outprintf("AB\nC");
    EXPECT_EQ(row(10, 10, 2), "AB");
    EXPECT_EQ(attrAt(10, 10), 112) << "the attribute on screen is kept";
    EXPECT_EQ(row(11, 1, 1), "C") << "\\n is CR LF, not bound by the window";
    EXPECT_EQ(attrAt(1, 11), 30);

    window(1, 1, 80, 25);
    gotoxy(79, 25);
    outprintf("xyz");
    EXPECT_EQ(row(24, 79, 2), "xy") << "wraps at column 80 and scrolls the whole screen";
    EXPECT_EQ(row(25, 1, 1), "z");
    EXPECT_EQ(row(9, 10, 2), "AB");
    EXPECT_EQ(screen().curX, 2);
    EXPECT_EQ(screen().curY, 25);
    outprintf("\b\b\bq\a");
    EXPECT_EQ(row(25, 1, 1), "q");
    EXPECT_EQ(screen().bells, 1U);
}

TEST_F(ConsoleTest, CursorShape) {
    for (const int t : {0, 1, 2}) {
        _setcursortype(t);
        EXPECT_EQ(screen().cursorShape, t);
    }
}

class KeyboardTest : public PlatformTest {};

TEST_F(KeyboardTest, ExtendedKeysArriveAsZeroThenScanCode) {
    term.push({keys::ch('a'), keys::kF1, keys::kEnter});
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(kbhit(), 1) << "the scan code waits";
    EXPECT_EQ(getch(), 0x3B);
    EXPECT_EQ(getch(), 13);
    EXPECT_THROW(getch(), ScriptExhausted);
}

// The degree sign that a default xterm sends for Alt-0 is F10 everywhere
// but in a text field, where it is the character.
TEST_F(KeyboardTest, AMetaCharacterIsItsAltKeyOutsideATextField) {
    const KeyStroke degree{0xF8, keys::kF10.scan};
    term.push({degree, degree, degree});
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), keys::kF10.scan);
    {
        const TextEntry field;
        EXPECT_EQ(getch(), 0xF8);
    }
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), keys::kF10.scan);
}

TEST_F(KeyboardTest, PushBackHoldsOneCharacterAndKbhitDoesNotSeeIt) {
    EXPECT_EQ(ungetch(27), 27);
    EXPECT_EQ(ungetch(13), -1);
    EXPECT_EQ(kbhit(), 0);
    EXPECT_EQ(ungetch(0x1AD), -1);
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(ungetch(0x1AD), 0x1AD);
    EXPECT_EQ(getch(), 0xAD) << "only the low byte is kept";
}

TEST_F(KeyboardTest, MygetchDropsKeysTypedAhead) {
    term.setTypedAhead(true);
    term.push({keys::ch('x'), keys::kF2});
    term.onExhausted([] { return keys::ch('y'); });
    EXPECT_EQ(mygetch(), 'y');
}

class ClockTest : public PlatformTest {};

TEST_F(ClockTest, DelayAndTheBiosWaitGoThroughTheActiveClock) {
    delay(13);
    biosWait(100);
    delay(6000);
    EXPECT_EQ(vclock.waits(), (std::vector<std::uint64_t>{13000, 100, 6000000}));
    EXPECT_EQ(vclock.nowUs(), 6013100U);
}

TEST(RealClockTest, NeverReturnsEarly) {
    RealClock c;
    for (const std::uint64_t us : {1U, 100U, 150U, 250U, 1000U, 13000U}) {
        const auto start = std::chrono::steady_clock::now();
        c.waitUs(us);
        const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_GE(took.count(), static_cast<long long>(us * 1000)) << us;
    }
}

TEST(Cp866Test, CompileTimeTextIsCodePage866) {
    constexpr auto text = cp866("Все ОК!");
    EXPECT_EQ(std::string(text.c_str()), "\x82\xe1\xa5 \x8e\x8a!");
    EXPECT_EQ(cp866ToUtf8(text.c_str()), "Все ОК!");
    EXPECT_EQ(utf8ToCp866("Ёё№ x"), "\xf0\xf1\xfc x");
    EXPECT_EQ(utf8ToCp866("€"), "?");
    EXPECT_EQ(utf8ToCp866("\xD0" "A"), "?A") << "a broken sequence loses only its own bytes";
    EXPECT_EQ(utf8ToCp866("caf\xE9.hex"), "caf?.hex");
    EXPECT_EQ(utf8ToCp866("x\xD0"), "x?");
}

}  // namespace
}  // namespace lptpic

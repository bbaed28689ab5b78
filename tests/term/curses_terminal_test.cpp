// The curses terminal driven through a pseudo-terminal: what it sends to the
// terminal and which keys it delivers for the bytes a terminal sends.
#include "platform/console.h"
#include "platform/keyboard.h"
#include "pty_terminal.h"

namespace lptpic {
namespace {

using namespace std::chrono_literals;
using testing::PtyTerminal;

TEST_F(PtyTerminal, DrawsInExplicitColoursAndGivesTheTerminalBack) {
    ASSERT_TRUE(pumpFor(5s, "\xd0\x92\xd1\x81\xd0\xb5 \xd0\x9e\xd0\x9a"));  // "Все ОК" in UTF-8
    EXPECT_EQ(quit(), 0);
    // Yellow on blue: bright yellow and blue, not the terminal's default colours.
    EXPECT_NE(output_.find("\x1b[93m"), std::string::npos);
    EXPECT_NE(output_.find("\x1b[44m"), std::string::npos);
    // The bottom-right cell is drawn, once.
    ASSERT_NE(output_.find('#'), std::string::npos);
    EXPECT_EQ(output_.find('#'), output_.rfind('#'));
    // The alternate screen is left and the cursor shown again at the end.
    EXPECT_NE(output_.rfind("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(output_.rfind("\x1b[?25h"), std::string::npos);
}

TEST_F(PtyTerminal, TellsALoneEscFromSequences) {
    ASSERT_TRUE(pumpFor(5s, "\xd0\x9a"));
    type("\x1b");
    pumpFor(150ms);
    type("\x1b[21~\xd0\x96\x1b" "f\x1bOP");
    pumpFor(150ms);
    type("\x1b");
    pumpFor(150ms);
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(keys_, (std::vector<KeyStroke>{keys::kEsc, keys::kF10, KeyStroke{0x86, 0}, keys::kAltF, keys::kF1,
                                             keys::kEsc, keys::ch('q')}));
}

TEST_F(PtyTerminal, ALoneEscTypedAheadCountsAsWaiting) {
    ASSERT_TRUE(pumpFor(5s, "\xd0\x9a"));
    type("w");
    ASSERT_TRUE(waitKeys(1));
    ASSERT_EQ(keys_, std::vector<KeyStroke>{keys::ch('w')});
    type("\x1b");  // while the program is busy
    pumpFor(500ms);
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(keys_, (std::vector<KeyStroke>{keys::ch('w'), KeyStroke{'?', 1}, keys::kEsc, keys::ch('q')}));
}

// Keys typed while the screen cannot be shown wait for it; 80x24 is enough.
TEST_F(PtyTerminal, TooSmallATerminalShowsAMessageAndKeepsTheKeysUntilEnlarged) {
    ASSERT_TRUE(pumpFor(5s, "\xd0\x9a"));
    resize(79, 24);
    ASSERT_TRUE(pumpFor(5s, "79x24"));
    ASSERT_TRUE(pumpFor(1s, "Ctrl-C"));
    type("w");  // typed blind: kept, and not waiting for the busy program either
    type("\x1b");
    pumpFor(400ms);
    EXPECT_TRUE(keys_.empty());
    resize(kScreenCols, kScreenRows - 1);
    EXPECT_TRUE(pumpFor(5s, "\xd0\x92\xd1\x81\xd0\xb5 \xd0\x9e\xd0\x9a"));
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(keys_, (std::vector<KeyStroke>{keys::ch('w'), KeyStroke{'?', 1}, keys::kEsc, keys::ch('q')}));
}

// xterm's 8-bit meta (Alt-W as U+00F7) needs its meta mode on: the program
// must not switch it off (terminfo rmm, ESC [ ? 1034 l), at start or at exit,
// nor set it, and must still take both forms of Alt.
TEST_F(PtyTerminal, LeavesTheTerminalsMetaModeAloneAndTakesBothFormsOfAlt) {
    ASSERT_TRUE(pumpFor(5s, "\xd0\x9a"));
    type("\xc3\xb7");  // Alt-W as xterm's default 8-bit meta sends it
    type("\x1bw");      // and as an Esc prefix
    ASSERT_TRUE(waitKeys(2));
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(keys_, (std::vector<KeyStroke>{keys::kAltW, keys::kAltW, keys::ch('q')}));
    EXPECT_EQ(output_.find("\x1b[?1034l"), std::string::npos) << "meta mode switched off";
    EXPECT_EQ(output_.find("\x1b[?1034h"), std::string::npos) << "meta mode set";
}

// The child as the program is: text put on the console, then getch() over
// the curses terminal, each key sent back until 'q'. After the first key a
// second text goes up, again with nothing but the next key wait to show it.
[[noreturn]] void runKeyboard(int keyFd) {
    std::string error;
    auto term = openCursesTerminal(error);
    if (!term) {
        std::_Exit(3);
    }
    setTerminal(term.get());
    textattr(0x1E);
    cputs("first text");
    for (int c = 0; c != 'q';) {
        c = getch();
        const std::array<unsigned char, 2> out = {static_cast<unsigned char>(c), 0};
        if (::write(keyFd, out.data(), out.size()) != 2) {
            std::_Exit(4);
        }
        cputs(" second text");
    }
    setTerminal(nullptr);
    term->restore();
    std::_Exit(0);
}

class PtyKeyboard : public PtyTerminal {
protected:
    void SetUp() override {
        child_ = runKeyboard;
        PtyTerminal::SetUp();
    }
};

// Nothing else draws the screen here: what is on the terminal came with the key waits.
TEST_F(PtyKeyboard, WaitingForAKeyShowsTheScreen) {
    ASSERT_TRUE(pumpFor(5s, "first text"));
    EXPECT_EQ(output_.find("second text"), std::string::npos);
    type("k");
    ASSERT_TRUE(waitKeys(1));
    EXPECT_TRUE(pumpFor(5s, "second text")) << "the next wait shows what was written since";
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(keys_, (std::vector<KeyStroke>{keys::ch('k'), keys::ch('q')}));
}

// A terminal that goes away while the program waits for a key: the program
// must not spin on the dead input. With hangups ignored (nohup) it switches
// the chip off and ends by itself.
class PtyTerminalHangupIgnored : public PtyTerminal {
protected:
    void SetUp() override {
        ignoreHangup_ = true;
        PtyTerminal::SetUp();
    }
};

TEST_F(PtyTerminalHangupIgnored, LostInputEndsTheProgram) {
    ASSERT_TRUE(pumpFor(5s, "\xd0\x9a"));
    ::close(master_);
    master_ = -1;
    EXPECT_EQ(waitExit(), 1);
    EXPECT_EQ(keys_, (std::vector<KeyStroke>{KeyStroke{0xFF, 0xFF}}));
}

}  // namespace
}  // namespace lptpic

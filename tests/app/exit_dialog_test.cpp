#include <string>

#include "support/platform_fixture.h"
#include "app/exit_dialog.h"
#include "platform/texts.h"

namespace lptpic {
namespace {

using testing::ProgramExited;

class ExitDialogTest : public testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Something to cover: a main-screen-like background with text.
        textattr(30);
        clrscr();
        for (int r = 1; r <= 25; ++r) {
            gotoxy(1, r);
            cprintf("%s", std::string(r == 25 ? 79 : 80, static_cast<char>('A' + r)).c_str());
        }
        textattr(30);
        _setcursortype(0);
        before = screen();
    }
    void TearDown() override {
        setLanguage(Language::Russian);
        PlatformTest::TearDown();
    }
    // The screen while the dialog waits for its key, then `answer`.
    void answerWith(KeyStroke answer) {
        term.onExhausted([this, answer] {
            during = screen();
            return answer;
        });
    }
    ScreenModel before;
    ScreenModel during;
};

TEST_F(ExitDialogTest, AsksInABlackOnCyanBox) {
    answerWith(keys::ch('n'));
    vihod();
    for (int r = 9; r <= 12; ++r) {
        for (int c = 30; c <= 53; ++c) {
            EXPECT_EQ(during.at(c, r).attr, 48) << c << "," << r;
        }
    }
    EXPECT_EQ(cp866ToUtf8(during.text(9, 30, 24)), std::string(24, ' '));
    EXPECT_EQ(cp866ToUtf8(during.text(10, 30, 24)), "   Выход из программы?  ");
    EXPECT_EQ(cp866ToUtf8(during.text(11, 30, 24)), "         (Enter)        ");
    EXPECT_EQ(cp866ToUtf8(during.text(12, 30, 24)), std::string(24, ' '));
    EXPECT_EQ(during.text(8), before.text(8));
    EXPECT_EQ(during.text(10, 1, 29), before.text(10, 1, 29));
    EXPECT_EQ(during.text(10, 54, 27), before.text(10, 54, 27));
}

// The English question says what Enter does and what any other key does.
TEST_F(ExitDialogTest, InEnglishBothAnswersAreNamed) {
    setLanguage(Language::English);
    answerWith(keys::ch('n'));
    vihod();
    EXPECT_EQ(during.text(10, 30, 24), "   Quit the program?    ");
    EXPECT_EQ(during.text(11, 30, 24), "(Enter: yes, other: no) ");
    EXPECT_EQ(during.text(12, 30, 24), std::string(24, ' '));
    EXPECT_EQ(screen().cells, before.cells);
}

TEST_F(ExitDialogTest, AnotherKeyPutsTheScreenBack) {
    for (KeyStroke k : {keys::kEsc, keys::ch('y'), keys::ch(' ')}) {
        answerWith(k);
        vihod();
        EXPECT_EQ(screen().cells, before.cells);
    }
}

TEST_F(ExitDialogTest, AnExtendedKeyClosesItAndLeavesItsScanCode) {
    answerWith(keys::kF1);
    vihod();
    EXPECT_EQ(screen().cells, before.cells);
    term.onExhausted(nullptr);
    EXPECT_EQ(getch(), 0x3B);
}

TEST_F(ExitDialogTest, EnterEndsWithStatusZeroOnAPlainScreen) {
    answerWith(keys::kEnter);
    try {
        vihod();
        FAIL() << "vihod returned after Enter";
    } catch (const ProgramExited& e) {
        EXPECT_EQ(e.status, 0);
    }
    for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(screen().text(r), std::string(80, ' '));
        EXPECT_TRUE(allAttr(r, 1, 80, 7));
    }
    EXPECT_EQ(screen().cursorShape, 2);
}

TEST_F(ExitDialogTest, AKeyTypedAheadAnswersIt) {
    term.setTypedAhead(true);
    term.push(keys::kEnter);
    EXPECT_THROW(vihod(), ProgramExited);
}

}  // namespace
}  // namespace lptpic

#include <cstdio>
#include <memory>
#include <string>

#include "support/platform_fixture.h"
#include "support/scratch_dir.h"
#include "app/exit_dialog.h"
#include "image/image.h"
#include "link/link.h"
#include "platform/texts.h"
#include "port/trace_port.h"
#include "sim/sim.h"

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

// Leaving normally sends nothing: a running chip keeps running. A trace that
// could not be written in full switches the chip off first and ends with 4.
TEST_F(ExitDialogTest, ATraceThatCouldNotBeWrittenEndsWithStatusFourAndTheChipOff) {
    class Through final : public PrinterPort {
    public:
        explicit Through(PrinterPort& inner) : inner_(inner) {}
        int biosprint(int cmd, int byte) override { return inner_.biosprint(cmd, byte); }

    private:
        PrinterPort& inner_;
    };
    const testing::ScratchDir dir("exit");
    const std::string whole = dir.file("trace.log");
    resetImageState();  // a programmer answered: demo is 0
    for (const std::string& path : {whole, std::string("/dev/full")}) {
        SCOPED_TRACE(path);
        SimOptions options;
        options.fast = true;
        SimPort sim(options, vclock);
        std::string error;
        auto trace = TracePort::open(path, std::make_unique<Through>(sim), vclock, error);
        ASSERT_TRUE(trace) << error;
        setPrinterPort(trace.get());
        ser_pic16(cmdRun, 0);
        ASSERT_TRUE(sim.powered());
        answerWith(keys::kEnter);
        int status = -1;
        try {
            vihod();
        } catch (const ProgramExited& e) {
            status = e.status;
        }
        const bool lost = path != whole;
        EXPECT_EQ(status, lost ? 4 : 0);
        EXPECT_EQ(sim.powered(), !lost);
        setPrinterPort(&noPort);
    }
}

}  // namespace
}  // namespace lptpic

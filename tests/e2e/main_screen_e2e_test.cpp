// The real binary in a real (tmux) terminal: start-up, the main screen keys,
// leaving through the exit dialog, a terminal that is too small, the command line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/scratch_dir.h"
#include "tmux_driver.h"

namespace lptpic::e2e {
namespace {

const std::string kWarning = "К порту LPT1 не подключен программатор!";
const std::string kFirstRow = std::string(14, ' ') + " 0000:  3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF";
const std::string kKeyBar = " F1 Help  F2 ProgMem  F3 Config  F4 DataMem  F5 Address  F10 Menu     Esc Exit";

using MainScreenE2E = E2ETest;

TEST_F(MainScreenE2E, WithoutProgrammerTheWarningStaysSixSecondsThenTheMainScreen) {
    const auto start = std::chrono::steady_clock::now();
    // A port that cannot exist, so that no machine's real parallel port answers.
    TmuxSession s({"--port=/dev/lptpic-e2e-no-such-port"});
    ASSERT_TRUE(ready(s, kWarning));
    EXPECT_EQ(s.line(3), "Ждите, через несколько секунд DEMO режим...");
    EXPECT_NE(s.line(4).find("/dev/lptpic-e2e-no-such-port"), std::string::npos) << "the reason is shown";
    ASSERT_TRUE(s.waitFor("Program Memory", 20s)) << s.capture();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 6s);
    EXPECT_EQ(s.line(6), kFirstRow);
    EXPECT_EQ(s.line(24), "  PIC16CE625 (800H)" + std::string(55, ' ') + "ДЕМО") << "demonstration mode shows";
}

TEST_F(MainScreenE2E, WithTheSimulatorTheMainScreenComesAtOnce) {
    TmuxSession s({"--port=sim,fast"});
    ASSERT_TRUE(ready(s));
    const std::string screen = s.capture();
    EXPECT_EQ(screen.find("DEMO"), std::string::npos);
    EXPECT_EQ(s.line(1), "             Программатор контроллеров PIC16C/Fxxx (Uпр = 12...14v)");
    EXPECT_EQ(s.line(4), std::string(32, ' ') + "Program Memory");
    EXPECT_EQ(s.line(6), kFirstRow);
    EXPECT_EQ(s.line(21), std::string(14, ' ') + " 0078:  3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF");
    EXPECT_EQ(s.line(24), "  PIC16CE625 (800H)");
    EXPECT_EQ(s.line(25), kKeyBar);
}

TEST_F(MainScreenE2E, PagingViewsAndHelp) {
    TmuxSession s({"--port=sim,fast", "--device=F84"});
    ASSERT_TRUE(ready(s));
    s.keys({"PgDn"});
    ASSERT_TRUE(s.waitFor(" 0080:  3FFF")) << s.capture();
    EXPECT_EQ(s.line(21), std::string(14, ' ') + " 00F8:  3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF");
    s.keys({"F3"});
    ASSERT_TRUE(s.waitFor("ID Location and Configuration Word")) << s.capture();
    EXPECT_EQ(s.line(10), std::string(14, ' ') + " 2000:  3FFF 3FFF 3FFF 3FFF ---- ---- ---- 3FFF");
    EXPECT_NE(s.line(25).find("F5 Edit"), std::string::npos);
    s.keys({"F1"});
    ASSERT_TRUE(s.waitFor("Нажмите любую клавишу")) << s.capture();
    EXPECT_NE(s.line(5).find("Программатор PIC контроллеров версия 2 (24.05.99)"), std::string::npos);
    s.keys({"x"});
    ASSERT_TRUE(s.waitGone("Нажмите любую клавишу")) << s.capture();
    EXPECT_EQ(s.line(10), std::string(14, ' ') + " 2000:  3FFF 3FFF 3FFF 3FFF ---- ---- ---- 3FFF");
    s.keys({"F4"});
    ASSERT_TRUE(s.waitFor("Data Memory")) << s.capture();
    EXPECT_EQ(s.line(10).substr(0, 22), std::string(11, ' ') + " 0000:  FF ");
}

TEST_F(MainScreenE2E, EscThenEnterEndsWithStatusZeroAndTheTerminalRestored) {
    TmuxSession s({"--port=sim,fast"});
    ASSERT_TRUE(ready(s));
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitFor("Выход из программы?")) << s.capture();
    s.keys({"Enter"});
    const auto status = s.waitExit();
    ASSERT_TRUE(status.has_value()) << s.capture();
    EXPECT_EQ(*status, 0);
    const std::string modes = s.sttyAfterExit();
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;
    ASSERT_TRUE(s.waitFor("[lptpic ended: 0]")) << s.capture();
    EXPECT_EQ(s.capture().find("Program Memory"), std::string::npos) << "the main screen is gone";
}

TEST_F(MainScreenE2E, ATerminalSmallerThan80x25GetsAMessageUntilResized) {
    TmuxSession::Config small;
    small.cols = 70;
    small.rows = 20;
    TmuxSession s({"--port=sim,fast"}, small);
    ASSERT_TRUE(ready(s, "80x25"));
    EXPECT_EQ(s.capture().find("Program Memory"), std::string::npos);
    s.resize(80, 25);
    ASSERT_TRUE(s.waitFor("Program Memory")) << s.capture();
    EXPECT_EQ(s.line(25), kKeyBar);
}

// The command line is settled before the terminal is touched.
TEST(CommandLineE2E, HelpVersionAndRefusedOptions) {
    struct Case {
        std::string args;
        int status;
        bool outputOnStdout;
        const char* mentions;
    };
    const Case cases[] = {
        {"--help", 0, true, "--port=PORT"},
        {"--version", 0, true, "lptpic "},
        {"--bogus", 2, false, "--bogus"},
        {"--port=nowhere", 2, false, "nowhere"},
        {"--device=X1 file.hex", 2, false, "X1"},
        {"file.hex --trace=", 2, false, "--trace"},
    };
    const testing::ScratchDir dir("lptpic-cmdline");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string err = dir.file("stderr.txt");
        // No terminal on any stream: a program that tried to open one would fail with 1.
        const CommandResult r = runCommand(shellQuote(LPTPIC_BINARY) + " " + c.args + " </dev/null 2>" +
                                           shellQuote(err));
        const std::string errText = readWholeFile(err);
        EXPECT_EQ(r.status, c.status);
        const std::string& where = c.outputOnStdout ? r.out : errText;
        EXPECT_NE(where.find(c.mentions), std::string::npos) << where;
        if (!c.outputOnStdout) {
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_EQ(errText.find('\n'), errText.size() - 1) << "one line: " << errText;
        }
    }
}

TEST(CommandLineE2E, WithoutATerminalItSaysSoAndEndsWithOne) {
    const testing::ScratchDir dir("lptpic-notty");
    const std::string err = dir.file("stderr.txt");
    const CommandResult r =
        runCommand(shellQuote(LPTPIC_BINARY) + " --port=sim,fast </dev/null 2>" + shellQuote(err));
    EXPECT_EQ(r.status, 1);
    const std::string errText = readWholeFile(err);
    EXPECT_FALSE(errText.empty());
    EXPECT_EQ(errText.find('\n'), errText.size() - 1) << errText;
}

}  // namespace
}  // namespace lptpic::e2e

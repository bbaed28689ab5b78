// The real binary on terminals other than a colour 80x25 one: 80x24 (xterm's
// default size, tmux 80x25 with its status line), smaller than that, without
// colours (vt100), and in a KOI8-R locale (through luit, since tmux speaks UTF-8).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/scratch_dir.h"
#include "tmux_driver.h"

namespace lptpic::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kTitle = "             Программатор контроллеров PIC16C/Fxxx (Uпр = 12...14v)";
const std::string kFirstRow = std::string(14, ' ') + " 0000:  3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF";
const std::string kStatus = "  PIC16CE625 (800H)";

class TerminalE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (runCommand("tmux -V >/dev/null 2>&1").status != 0) {
            GTEST_SKIP() << "tmux is not installed";
        }
    }
    static TmuxSession::Config sized(int cols, int rows) {
        TmuxSession::Config c;
        c.cols = cols;
        c.rows = rows;
        return c;
    }
};

int lineCount(const std::string& screen) {
    int n = 0;
    std::istringstream in(screen);
    for (std::string l; std::getline(in, l);) {
        ++n;
    }
    return n;
}

TEST_F(TerminalE2E, At80x24TheMainScreenLeavesOutOnlyTheKeyHelpRow) {
    TmuxSession s({"--port=sim,fast"}, sized(80, 24));
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitFor("Program Memory", 5s)) << s.capture();
    const std::string screen = s.capture();
    EXPECT_EQ(lineCount(screen), 24);
    EXPECT_EQ(s.line(1), kTitle);
    EXPECT_EQ(s.line(4), std::string(32, ' ') + "Program Memory");
    EXPECT_EQ(s.line(6), kFirstRow);
    EXPECT_EQ(s.line(21), std::string(14, ' ') + " 0078:  3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF");
    EXPECT_EQ(s.line(24), kStatus);
    EXPECT_EQ(screen.find("F1 Help"), std::string::npos) << screen;
}

// Keys typed while the terminal is too small wait for the screen: Esc opens
// the exit dialog once there is room for it.
TEST_F(TerminalE2E, BelowEightyByTwentyFourKeysWaitForTheScreen) {
    TmuxSession s({"--port=sim,fast"}, sized(80, 23));
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitFor("80x23", 5s)) << s.capture();
    EXPECT_NE(s.capture().find("Ctrl-C"), std::string::npos) << s.capture();
    s.keys({"Escape"});
    s.resize(80, 24);
    ASSERT_TRUE(s.waitFor("Выход из программы?")) << s.capture();
    EXPECT_EQ(s.line(24), kStatus);
    s.keys({"Enter"});
    const auto status = s.waitExit();
    ASSERT_TRUE(status.has_value()) << s.capture();
    EXPECT_EQ(*status, 0);
}

// Ctrl-C reaches every process of the pane, the driver's shell too: a
// wrapper that outlives it records how the program ended.
TEST_F(TerminalE2E, CtrlCQuitsFromTheTooSmallMessage) {
    const testing::ScratchDir dir("lptpic-ctrlc");
    const fs::path wrapper = dir.path() / "lptpic-ctrlc";
    const fs::path result = dir.path() / "result";
    std::ofstream(wrapper) << "#!/bin/sh\ntrap true INT\n" << shellQuote(LPTPIC_BINARY) << " \"$@\"\nst=$?\n"
                           << "stty -a > " << shellQuote(result.string() + ".tmp") << "; echo \"status $st\" >> "
                           << shellQuote(result.string() + ".tmp") << "; mv " << shellQuote(result.string() + ".tmp")
                           << " " << shellQuote(result.string()) << "\n";
    fs::permissions(wrapper, fs::perms::owner_all);
    TmuxSession::Config c = sized(60, 20);
    c.binary = wrapper.string();
    {
        TmuxSession s({"--port=sim,fast"}, c);
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.waitFor("Ctrl-C", 5s)) << s.capture();
        s.keys({"C-c"});
        for (int i = 0; i < 100 && !fs::exists(result); ++i) {
            std::this_thread::sleep_for(50ms);
        }
    }
    const std::string ended = readWholeFile(result);
    EXPECT_NE(ended.find("status " + std::to_string(128 + SIGINT)), std::string::npos) << ended;
    EXPECT_NE(ended.find(" icanon"), std::string::npos) << "the terminal is given back: " << ended;
}

// The SGR attributes (bold, underline, reverse) in force at a character of
// `capture-pane -e` output, whose attributes run on from row to row.
std::string lookAt(const std::string& escScreen, int row, int col) {
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    int r = 1;
    int c = 0;
    for (std::size_t i = 0; i < escScreen.size(); ++i) {
        const auto b = static_cast<unsigned char>(escScreen[i]);
        if (b == 0x1b && i + 1 < escScreen.size() && escScreen[i + 1] == '[') {
            const std::size_t end = escScreen.find_first_not_of("0123456789;", i + 2);
            if (end == std::string::npos) {
                break;
            }
            if (escScreen[end] == 'm') {
                std::istringstream params(escScreen.substr(i + 2, end - i - 2) + ";");
                for (std::string p; std::getline(params, p, ';');) {
                    const int n = p.empty() ? 0 : std::stoi(p);
                    bold = n == 1 || (n != 0 && n != 22 && bold);
                    underline = n == 4 || (n != 0 && n != 24 && underline);
                    reverse = n == 7 || (n != 0 && n != 27 && reverse);
                }
            }
            i = end;
        } else if (b == '\n') {
            ++r;
            c = 0;
        } else if ((b & 0xC0U) != 0x80U && ++c == col && r == row) {
            return std::string(bold ? "bold " : "") + (underline ? "underline " : "") + (reverse ? "reverse" : "");
        }
    }
    return "(none)";
}

TEST_F(TerminalE2E, WithoutColoursTheChosenItemAndTheDialogsStandOut) {
    TmuxSession::Config mono;
    mono.term = "vt100";
    TmuxSession s({"--port=sim,fast"}, mono);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitFor("Program Memory", 5s)) << s.capture();
    const std::string main = s.captureEscapes();
    s.keys({"F10", "Enter"});
    ASSERT_TRUE(s.waitFor(" Quit ")) << s.capture();
    ASSERT_EQ(s.line(2).substr(0, 5), " Load") << s.capture();
    const std::string menu = s.captureEscapes();
    // The pull-down opens under File with Load chosen: rows 2-4 from column 1.
    EXPECT_NE(lookAt(menu, 2, 3), lookAt(menu, 3, 3)) << "Load among Save and Quit";
    EXPECT_EQ(lookAt(menu, 3, 3), lookAt(menu, 4, 3));
    EXPECT_NE(lookAt(menu, 3, 3), lookAt(main, 3, 3)) << "the pull-down on the main screen";
    // On the bar File is chosen, Read is not (their second letters are no hot letters).
    EXPECT_NE(lookAt(menu, 1, 3), lookAt(menu, 1, 11)) << "File among the other items";
    s.keys({"Escape", "Escape"});
    ASSERT_TRUE(s.waitGone(" Quit ")) << s.capture();
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitFor("Выход из программы?")) << s.capture();
    const std::string dialog = s.captureEscapes();
    EXPECT_NE(lookAt(dialog, 10, 35), lookAt(main, 10, 35)) << "the exit dialog on the main screen";
    s.keys({"x"});
}

// A locale that cannot be taken for granted: made here, with ncursesw
// speaking KOI8-R and luit turning it into tmux's UTF-8 and back.
class Koi8rSession {
public:
    Koi8rSession() {
        std::string dir = (fs::temp_directory_path() / "lptpic-koi8r-XXXXXX").string();
        if (::mkdtemp(dir.data()) == nullptr) {
            return;
        }
        dir_ = dir;
        if (runCommand("command -v luit >/dev/null 2>&1").status != 0 ||
            runCommand("localedef -i ru_RU -f KOI8-R " + shellQuote(dir_ + "/ru_RU.KOI8-R") + " >/dev/null 2>&1")
                    .status != 0) {
            return;
        }
        const fs::path script = fs::path(dir_) / "lptpic-koi8r";
        std::ofstream(script) << "#!/bin/sh\nLOCPATH=" << shellQuote(dir_)
                              << "; LC_ALL=ru_RU.KOI8-R; export LOCPATH LC_ALL\nexec luit -encoding KOI8-R -- "
                              << shellQuote(LPTPIC_BINARY) << " \"$@\"\n";
        ::chmod(script.c_str(), 0700);
        wrapper_ = script.string();
    }
    Koi8rSession(const Koi8rSession&) = delete;
    Koi8rSession& operator=(const Koi8rSession&) = delete;
    ~Koi8rSession() {
        std::error_code ec;
        if (!dir_.empty()) {
            fs::remove_all(dir_, ec);
        }
    }
    [[nodiscard]] const std::string& wrapper() const { return wrapper_; }  // empty: no KOI8-R here

private:
    std::string dir_;
    std::string wrapper_;
};

TEST_F(TerminalE2E, InAKoi8rLocaleTheScreenIsRussianAndTypedCyrillicNamesTheFile) {
    const Koi8rSession koi8r;
    if (koi8r.wrapper().empty()) {
        GTEST_SKIP() << "no luit, or localedef cannot make ru_RU.KOI8-R";
    }
    TmuxSession::Config c;
    c.binary = koi8r.wrapper();
    TmuxSession s({"--port=sim,fast"}, c);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitFor("Program Memory", 5s)) << s.capture();
    EXPECT_EQ(s.line(1), kTitle);
    s.keys({"F10", "M-f", "Down", "Enter"});
    ASSERT_TRUE(s.waitFor("  Сохранить файл: ")) << s.capture();
    s.text("жук");
    ASSERT_TRUE(s.waitFor("жук")) << s.capture();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitGone("Сохранить файл")) << s.capture();
    EXPECT_TRUE(fs::exists(s.dir() / "\xD6\xD5\xCB.hex")) << "the name arrived as CP866 and went to the disk in KOI8-R";
    EXPECT_FALSE(fs::exists(s.dir() / "жук.hex")) << "not in UTF-8";
    EXPECT_NE(s.line(24).find("жук.hex"), std::string::npos) << s.capture();
}

}  // namespace
}  // namespace lptpic::e2e

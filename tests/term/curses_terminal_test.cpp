// The curses terminal driven through a pseudo-terminal: what it sends to the
// terminal and which keys it delivers for the bytes a terminal sends.
#include "term/curses_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/cp866.h"
#include "platform/process.h"

namespace lptpic {
namespace {

using namespace std::chrono_literals;

int g_keyFd = -1;
// Stands for the link's switch-off: leaves a mark among the keys.
void markHook() {
    const std::array<unsigned char, 2> mark = {0xFF, 0xFF};
    static_cast<void>(::write(g_keyFd, mark.data(), mark.size()));
}

// The child's side: a screen with a Russian text in yellow on blue; every key
// goes back over `keyFd` as two bytes until 'q'.
[[noreturn]] void runTerminal(int keyFd) {
    g_keyFd = keyFd;
    addEmergencyHook(markHook);
    std::string error;
    auto term = openCursesTerminal(error);
    if (!term) {
        std::_Exit(3);
    }
    ScreenModel model;
    model.cells.fill(Cell{' ', 0x1E});
    static constexpr auto kText = cp866("Все ОК");
    const std::string_view text = kText.c_str();
    for (std::size_t i = 0; i < text.size(); ++i) {
        model.at(static_cast<int>(i) + 3, 2).ch = static_cast<unsigned char>(text[i]);
    }
    model.at(kScreenCols, kScreenRows).ch = '#';
    model.cursorShape = 0;
    for (;;) {
        const KeyStroke k = term->waitKey(model);
        const std::array<unsigned char, 2> out = {k.code, k.scan};
        if (::write(keyFd, out.data(), out.size()) != 2) {
            std::_Exit(4);
        }
        if (k.code == 'q') {
            break;
        }
        if (k.code == 'w') {
            // Busy for a while, as during an operation, then ask whether a key waits.
            std::this_thread::sleep_for(300ms);
            const std::array<unsigned char, 2> waiting = {'?', static_cast<unsigned char>(term->keyWaiting())};
            if (::write(keyFd, waiting.data(), waiting.size()) != 2) {
                std::_Exit(4);
            }
        }
    }
    term->restore();
    std::_Exit(0);
}

class PtyTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        std::array<int, 2> keys{};
        ASSERT_EQ(::pipe(keys.data()), 0);
        winsize ws{};
        ws.ws_col = kScreenCols;
        ws.ws_row = kScreenRows;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            ::close(keys[0]);
            ::setenv("TERM", "xterm-256color", 1);
            if (ignoreHangup_) {
                std::signal(SIGHUP, SIG_IGN);
            }
            runTerminal(keys[1]);
        }
        ::close(keys[1]);
        keyFd_ = keys[0];
    }
    void TearDown() override {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) {
            ::close(master_);
        }
        ::close(keyFd_);
    }

    // Reads whatever the child sends for `span`, or until `wanted` has been sent.
    bool pumpFor(std::chrono::milliseconds span, std::string_view wanted = {}) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            if (!wanted.empty() && output_.find(wanted, searchFrom_) != std::string::npos) {
                searchFrom_ = output_.find(wanted, searchFrom_) + wanted.size();
                return true;
            }
            std::array<pollfd, 2> fds = {pollfd{master_, POLLIN, 0}, pollfd{keyFd_, POLLIN, 0}};
            if (::poll(fds.data(), fds.size(), 20) <= 0) {
                continue;
            }
            std::array<char, 4096> buf{};
            if ((fds[0].revents & POLLIN) != 0) {
                const ssize_t n = ::read(master_, buf.data(), buf.size());
                if (n > 0) {
                    output_.append(buf.data(), static_cast<std::size_t>(n));
                }
            }
            if ((fds[1].revents & POLLIN) != 0) {
                const ssize_t n = ::read(keyFd_, buf.data(), buf.size());
                for (ssize_t i = 0; i + 1 < n; i += 2) {
                    keys_.push_back(KeyStroke{static_cast<unsigned char>(buf[static_cast<std::size_t>(i)]),
                                              static_cast<unsigned char>(buf[static_cast<std::size_t>(i) + 1])});
                }
            }
        }
        return wanted.empty();
    }
    void type(std::string_view bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void resize(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
    }
    // Sends 'q' and waits for the child to end; its exit status.
    int quit() {
        type("q");
        return waitExit();
    }
    int waitExit() {
        for (int i = 0; i < 250; ++i) {
            pumpFor(20ms);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                pumpFor(50ms);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -2;
    }

    bool ignoreHangup_ = false;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int master_ = -1;
    int keyFd_ = -1;
    std::string output_;
    std::size_t searchFrom_ = 0;
    std::vector<KeyStroke> keys_;
};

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
    for (int i = 0; i < 100 && keys_.empty(); ++i) {
        pumpFor(20ms);
    }
    ASSERT_EQ(keys_, std::vector<KeyStroke>{keys::ch('w')});
    type("\x1b");  // while the program is busy
    pumpFor(500ms);
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(keys_, (std::vector<KeyStroke>{keys::ch('w'), KeyStroke{'?', 1}, keys::kEsc, keys::ch('q')}));
}

TEST_F(PtyTerminal, TooSmallATerminalShowsAMessageUntilEnlarged) {
    ASSERT_TRUE(pumpFor(5s, "\xd0\x9a"));
    resize(60, 20);
    ASSERT_TRUE(pumpFor(5s, "needs a terminal of at least 80x25 (now 60x20)"));
    type("x");  // typed blind: dropped
    pumpFor(300ms);
    resize(kScreenCols, kScreenRows);
    EXPECT_TRUE(pumpFor(5s, "\xd0\x92\xd1\x81\xd0\xb5 \xd0\x9e\xd0\x9a"));
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(keys_, std::vector<KeyStroke>{keys::ch('q')});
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

// The curses terminal in a child process on a pseudo-terminal: what it sends
// to the terminal, and which keys it delivers for the bytes a terminal sends.
#pragma once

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
#include <utility>
#include <vector>

#include "platform/cp866.h"
#include "platform/process.h"
#include "support/printers.h"
#include "term/curses_terminal.h"

namespace lptpic::testing {

using namespace std::chrono_literals;

inline int g_keyFd = -1;
// Stands for the link's switch-off: leaves a mark among the keys.
inline void markHook() {
    const std::array<unsigned char, 2> mark = {0xFF, 0xFF};
    static_cast<void>(::write(g_keyFd, mark.data(), mark.size()));
}

// The child's screen: a Russian text in yellow on blue, a line-drawing
// character under it, and a mark in the bottom-right cell.
inline ScreenModel childScreen() {
    ScreenModel model;
    model.cells.fill(Cell{' ', 0x1E});
    static constexpr auto kText = cp866("Все ОК");
    const std::string_view text = kText.c_str();
    for (std::size_t i = 0; i < text.size(); ++i) {
        model.at(static_cast<int>(i) + 3, 2).ch = static_cast<unsigned char>(text[i]);
    }
    model.at(3, 3).ch = 0xC4;  // a horizontal line
    model.at(kScreenCols, kScreenRows).ch = '#';
    model.cursorShape = 0;
    return model;
}

// The child: every key goes back over `keyFd` as two bytes until 'q'.
// 'w' keeps it busy for a while, then asks whether a key waits; 'h', 'b'
// and 'u' hide the cursor or show it as a block or an underline.
[[noreturn]] inline void runTerminal(int keyFd) {
    g_keyFd = keyFd;
    addEmergencyHook(markHook);
    std::string error;
    auto term = openCursesTerminal(error);
    if (!term) {
        std::_Exit(3);
    }
    ScreenModel model = childScreen();
    for (;;) {
        const KeyStroke k = term->waitKey(model);
        const std::array<unsigned char, 2> out = {k.code, k.scan};
        if (::write(keyFd, out.data(), out.size()) != 2) {
            std::_Exit(4);
        }
        if (k.code == 'q') {
            break;
        }
        if (k.code == 'h' || k.code == 'b' || k.code == 'u') {
            model.cursorShape = k.code == 'h' ? 0 : k.code == 'b' ? 1 : 2;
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
    // The child's terminal type and environment: a derived fixture sets them
    // before it calls this SetUp.
    std::string term_ = "xterm-256color";
    std::vector<std::pair<std::string, std::string>> env_ = {{"LC_ALL", "C"}};
    bool ignoreHangup_ = false;
    void (*child_)(int keyFd) = runTerminal;  // what the child runs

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
            ::setenv("TERM", term_.c_str(), 1);
            for (const auto& [name, value] : env_) {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
            if (ignoreHangup_) {
                std::signal(SIGHUP, SIG_IGN);
            }
            child_(keys[1]);
            std::_Exit(5);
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
        if (keyFd_ >= 0) {
            ::close(keyFd_);
        }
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
    // Waits until the child has delivered `count` keys.
    bool waitKeys(std::size_t count) {
        for (int i = 0; i < 250 && keys_.size() < count; ++i) {
            pumpFor(20ms);
        }
        return keys_.size() >= count;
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

    pid_t pid_ = -1;
    bool reaped_ = false;
    int master_ = -1;
    int keyFd_ = -1;
    std::string output_;
    std::size_t searchFrom_ = 0;
    std::vector<KeyStroke> keys_;
};

}  // namespace lptpic::testing

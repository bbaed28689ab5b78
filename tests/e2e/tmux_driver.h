// Drives the real lptpic binary in a detached tmux session: start it in a
// terminal of a given size, send keys, read the screen back as text, wait
// for a text, learn the exit status and the terminal modes it left.
//
//   TEST_F(SomeE2E, ...) {   // class SomeE2E : public e2e::E2ETest {};
//       e2e::TmuxSession s({"--port=sim,fast"});
//       ASSERT_TRUE(ready(s));   // started, and the main screen is up
//       s.keys({"F3"});          // tmux key names: F1, PgDn, Escape, Enter, Left ...
//       s.text("0123");          // literal characters
//       auto status = s.waitExit();
//   }
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef LPTPIC_BINARY
#define LPTPIC_BINARY "lptpic"
#endif

namespace lptpic::e2e {

using namespace std::chrono_literals;

// A word for sh, in single quotes.
inline std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (const char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Runs a shell command; its standard output and exit status.
struct CommandResult {
    int status = -1;
    std::string out;
};
inline CommandResult runCommand(const std::string& command) {
    CommandResult r;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) {
        return r;
    }
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) {
        r.out.append(buf.data(), n);
    }
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls `done` every 50 ms until it holds; false after `timeout`.
template <typename Pred>
bool waitUntil(Pred done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
}

class TmuxSession {
public:
    struct Config {
        int cols = 80;
        int rows = 25;
        std::string term = "tmux-256color";
        std::string binary = LPTPIC_BINARY;
    };

    explicit TmuxSession(std::vector<std::string> args) : TmuxSession(std::move(args), Config{}) {}
    TmuxSession(std::vector<std::string> args, Config config) : config_(std::move(config)) {
        static std::atomic<int> counter{0};
        socket_ = "lptpic-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        std::string dirTemplate = (std::filesystem::temp_directory_path() / "lptpic-e2e-XXXXXX").string();
        if (::mkdtemp(dirTemplate.data()) == nullptr) {
            return;
        }
        dir_ = dirTemplate;
        writeRunScript(args);
        const std::string cmd = tmux() + " new-session -d -s main -x " + std::to_string(config_.cols) + " -y " +
                                std::to_string(config_.rows) + " -c " + shellQuote(dir_.string()) + " " +
                                shellQuote("sh " + shellQuote((dir_ / "run.sh").string())) + " 2>&1";
        started_ = runCommand(cmd).status == 0;
        if (started_) {
            // Keep the pane after the shell ends, so the last screen can still be read.
            runCommand(tmux() + " set-option -t main remain-on-exit on 2>&1");
        }
    }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;
    ~TmuxSession() {
        if (!socket_.empty()) {
            runCommand(tmux() + " kill-server >/dev/null 2>&1");
        }
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }

    [[nodiscard]] bool started() const { return started_; }
    // The working directory of the program (files it writes land here).
    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }

    // tmux key names, each sent on its own with a short pause, so that a lone
    // Escape is never merged with the next key into an Alt combination.
    void keys(std::initializer_list<std::string> names, std::chrono::milliseconds gap = 150ms) {
        for (const std::string& k : names) {
            runCommand(tmux() + " send-keys -t main " + shellQuote(k) + " 2>&1");
            std::this_thread::sleep_for(gap);
        }
    }
    // Literal characters (UTF-8), as if typed.
    void text(const std::string& literal) {
        runCommand(tmux() + " send-keys -t main -l -- " + shellQuote(literal) + " 2>&1");
        std::this_thread::sleep_for(100ms);
    }

    // The visible screen as text, one line per row (trailing blanks dropped by tmux).
    std::string capture() { return runCommand(tmux() + " capture-pane -p -t main 2>/dev/null").out; }
    // One row, 1-based.
    std::string line(int row) {
        std::istringstream in(capture());
        std::string l;
        for (int r = 1; std::getline(in, l); ++r) {
            if (r == row) {
                return l;
            }
        }
        return {};
    }
    // The screen with colours as escape sequences (capture-pane -e).
    std::string captureEscapes() { return runCommand(tmux() + " capture-pane -p -e -t main 2>/dev/null").out; }

    // Polls the screen until `needle` appears; false after `timeout`.
    bool waitFor(const std::string& needle, std::chrono::milliseconds timeout = 15s) {
        return waitUntil([&] { return capture().find(needle) != std::string::npos; }, timeout);
    }
    // Polls until `needle` is gone from the screen.
    bool waitGone(const std::string& needle, std::chrono::milliseconds timeout = 15s) {
        return waitUntil([&] { return capture().find(needle) == std::string::npos; }, timeout);
    }

    // The program's exit status once it has ended, or nullopt after `timeout`.
    std::optional<int> waitExit(std::chrono::milliseconds timeout = 15s) {
        const auto file = dir_ / "exit-status";
        if (!waitUntil([&] { return std::filesystem::exists(file); }, timeout)) {
            return std::nullopt;
        }
        return std::atoi(readWholeFile(file).c_str());
    }
    // `stty -a` of the terminal right after the program ended (valid once waitExit succeeded).
    std::string sttyAfterExit() { return readWholeFile(dir_ / "stty-after"); }

    // What the program wrote to its standard error.
    std::string stderrText() { return readWholeFile(dir_ / "stderr.txt"); }

    void resize(int cols, int rows) {
        runCommand(tmux() + " resize-window -t main -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
                   " 2>&1");
    }

private:
    [[nodiscard]] std::string tmux() const {
        return "env -u TMUX tmux -f /dev/null -L " + shellQuote(socket_);
    }
    // The pane runs the program, then records how it ended: the terminal
    // modes first, the status last (its file appearing means all is written).
    void writeRunScript(const std::vector<std::string>& args) {
        std::ofstream s(dir_ / "run.sh");
        s << "TERM=" << shellQuote(config_.term) << "; export TERM\n";
        s << shellQuote(config_.binary);
        for (const std::string& a : args) {
            s << ' ' << shellQuote(a);
        }
        s << " 2>stderr.txt\n";
        s << "st=$?\n";
        s << "stty -a > stty-after 2>&1\n";
        s << "echo \"$st\" > exit-status.tmp && mv exit-status.tmp exit-status\n";
        s << "echo \"[lptpic ended: $st]\"\n";
        s << "exec sleep 600\n";
    }

    Config config_;
    std::string socket_;
    std::filesystem::path dir_;
    bool started_ = false;
};

// Base of the fixtures that drive the binary in tmux: skipped where tmux is missing.
class E2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        if (runCommand("tmux -V >/dev/null 2>&1").status != 0) {
            GTEST_SKIP() << "tmux is not installed";
        }
    }

    // The session started and shows `text` within `timeout`; the screen when not.
    static ::testing::AssertionResult ready(TmuxSession& s, const std::string& text = "Program Memory",
                                            std::chrono::milliseconds timeout = 5s) {
        if (!s.started()) {
            return ::testing::AssertionFailure() << "the tmux session did not start";
        }
        if (!s.waitFor(text, timeout)) {
            return ::testing::AssertionFailure() << "no \"" << text << "\" after " << timeout.count() << " ms:\n"
                                                 << s.capture();
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace lptpic::e2e

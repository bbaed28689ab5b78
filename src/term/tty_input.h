// Keys from the terminal on standard input: bytes read as they come, decoded
// into the PC keyboard's terms, with the pause that tells a lone Esc from the
// start of a sequence; and the wake-up when the window is resized. Knows
// nothing of how the screen is drawn.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/keydecode.h"
#include "platform/terminal.h"
#include "term/charset.h"

namespace lptpic {

struct WindowSize {
    int cols = 0;
    int rows = 0;
};

// The size of the terminal on standard output, when it can be told.
std::optional<WindowSize> windowSize();

class TtyInput {
public:
    // `onResize` is called when the window was resized while waiting for input.
    explicit TtyInput(std::function<void()> onResize) : onResize_(std::move(onResize)) {}
    TtyInput(const TtyInput&) = delete;
    TtyInput& operator=(const TtyInput&) = delete;
    ~TtyInput();

    // Sets up the wake pipe and catches the resize signal. Call it before curses
    // starts, so that curses keeps its own handler out.
    bool open(std::string& error);
    // Text bytes from now on are in `charset`.
    void useCharset(const Charset& charset);
    // The oldest keystroke decoded, if any (does not read).
    std::optional<KeyStroke> takeKey() { return decoder_.pop(); }
    // Blocks until bytes or a resize arrive, or a half-read Esc has waited
    // long enough, and decodes what came; keystrokes stay queued.
    void waitInput();
    // Reads what has arrived, settling a sequence typed ahead; a keystroke is queued.
    bool keyWaiting();
    // Takes the resize signals that came; true when there was one.
    bool takeResize();

private:
    // A file descriptor that closes itself.
    class Fd {
    public:
        Fd() = default;
        explicit Fd(int fd) : fd_(fd) {}
        Fd(const Fd&) = delete;
        Fd& operator=(const Fd&) = delete;
        Fd(Fd&& other) noexcept;
        Fd& operator=(Fd&& other) noexcept;
        ~Fd() { close(); }
        [[nodiscard]] int get() const { return fd_; }

    private:
        void close();
        int fd_ = -1;
    };

    // Reads what the terminal has sent and reports a resize; waits up to `timeoutMs` (-1 for ever).
    void pump(int timeoutMs);
    void readInput();
    [[nodiscard]] int escTimeoutLeftMs() const;

    std::function<void()> onResize_;
    Fd wakeRead_;
    Fd wakeWrite_;
    struct sigaction oldWinch_ {};
    bool winchInstalled_ = false;
    KeyDecoder decoder_;
    std::chrono::steady_clock::time_point lastByte_{};
};

}  // namespace lptpic

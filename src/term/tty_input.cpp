#include "term/tty_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/process.h"

namespace lptpic {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The write end of the pipe that wakes the key wait when the window is resized.
volatile std::sig_atomic_t g_resizeWakeFd = -1;

void onWindowChange(int /*sig*/) {
    const int saved = errno;
    const int fd = g_resizeWakeFd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// The terminal has gone (hung up, closed): end as a hangup does.
[[noreturn]] void inputLost() {
    std::raise(SIGHUP);
    // Hangups are ignored (nohup): still nothing more can be typed.
    runEmergencyHooks();
    progExit(1);
}

}  // namespace

TtyInput::Fd::Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TtyInput::Fd& TtyInput::Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void TtyInput::Fd::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::optional<WindowSize> windowSize() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        return WindowSize{ws.ws_col, ws.ws_row};
    }
    return std::nullopt;
}

TtyInput::~TtyInput() {
    if (winchInstalled_) {
        ::sigaction(SIGWINCH, &oldWinch_, nullptr);
    }
    g_resizeWakeFd = -1;
}

bool TtyInput::open(std::string& error) {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return false;
    }
    wakeRead_ = Fd(fds[0]);
    wakeWrite_ = Fd(fds[1]);

    g_resizeWakeFd = wakeWrite_.get();
    struct sigaction sa {};
    sa.sa_handler = onWindowChange;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    winchInstalled_ = ::sigaction(SIGWINCH, &sa, &oldWinch_) == 0;
    return true;
}

void TtyInput::useCharset(const Charset& charset) {
    if (const auto& high = charset.highHalf()) {
        decoder_.useSingleByteCharset(*high);
    }
}

void TtyInput::waitInput() {
    pump(decoder_.pending() ? escTimeoutLeftMs() : -1);
    if (decoder_.pending() && escTimeoutLeftMs() == 0) {
        decoder_.flushTimeout();
    }
}

bool TtyInput::keyWaiting() {
    pump(0);
    // An Esc read just now may have waited in the buffer for long (typed during
    // an operation): give the rest of a sequence its short time, then settle it,
    // so that a lone Esc typed ahead counts as waiting.
    while (decoder_.pending()) {
        const int left = escTimeoutLeftMs();
        if (left == 0) {
            decoder_.flushTimeout();
            break;
        }
        pump(left);
    }
    return decoder_.hasKey();
}

int TtyInput::escTimeoutLeftMs() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        lastByte_ + std::chrono::milliseconds(kEscTimeoutMs) - SteadyClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void TtyInput::pump(int timeoutMs) {
    std::array<pollfd, 2> fds = {pollfd{STDIN_FILENO, POLLIN, 0}, pollfd{wakeRead_.get(), POLLIN, 0}};
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    if (ready <= 0) {
        return;  // timed out, or a signal came (a resize is seen through the pipe next time)
    }
    if ((fds[1].revents & POLLIN) != 0) {
        onResize_();
    }
    if ((fds[0].revents & POLLIN) != 0) {
        readInput();
    } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        inputLost();
    }
}

void TtyInput::readInput() {
    std::array<unsigned char, 256> buf{};
    const ssize_t n = ::read(STDIN_FILENO, buf.data(), buf.size());
    if (n > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            decoder_.feed(buf[static_cast<std::size_t>(i)]);
        }
        lastByte_ = SteadyClock::now();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        inputLost();
    }
}

bool TtyInput::takeResize() {
    std::array<char, 64> drain{};
    bool resized = false;
    while (::read(wakeRead_.get(), drain.data(), drain.size()) > 0) {
        resized = true;
    }
    return resized;
}

}  // namespace lptpic

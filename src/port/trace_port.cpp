#include "port/trace_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/process.h"

namespace lptpic {

namespace {

// Formats without the C library's stdio: the emergency switch-off may
// write through this port from inside a signal handler.
std::size_t formatLine(std::array<char, 48>& buf, std::uint64_t us, int cmd, int byte, int status) {
    std::array<char, 24> digits{};
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + us % 10);
        us /= 10;
    } while (us != 0);
    std::size_t len = 0;
    while (n > 0) {
        buf[len++] = digits[--n];
    }
    static constexpr char kHex[] = "0123456789abcdef";
    const auto put2 = [&](int v) {
        buf[len++] = ' ';
        buf[len++] = kHex[(v >> 4) & 0xF];
        buf[len++] = kHex[v & 0xF];
    };
    buf[len++] = ' ';
    const int c = cmd < 0 ? 0 : cmd;
    if (c >= 10) {
        buf[len++] = static_cast<char>('0' + (c / 10) % 10);
    }
    buf[len++] = static_cast<char>('0' + c % 10);
    put2(byte);
    put2(status);
    buf[len++] = '\n';
    return len;
}

// The trace that a signal or a crash writes out before the program ends,
// and a wait for a key brings up to date.
TracePort* volatile g_trace = nullptr;

void flushActiveTrace() {
    if (TracePort* t = g_trace; t != nullptr) {
        t->flush();
    }
}

}  // namespace

std::string traceLine(std::uint64_t us, int cmd, int byte, int status) {
    std::array<char, 48> buf{};
    const std::size_t len = formatLine(buf, us, cmd, byte, status);
    return {buf.data(), len};
}

std::unique_ptr<TracePort> TracePort::open(const std::string& path, std::unique_ptr<PrinterPort> inner,
                                           Clock& clock, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<TracePort>(new TracePort(fd, std::move(inner), clock));  // NOLINT: private constructor
}

TracePort::TracePort(int fd, std::unique_ptr<PrinterPort> inner, Clock& clock)
    : fd_(fd), inner_(std::move(inner)), clock_(clock) {
    g_trace = this;
    addEmergencyHook(&flushActiveTrace);
    setKeyWaitHook(&flushActiveTrace);
}

TracePort::~TracePort() {
    flush();
    if (g_trace == this) {
        g_trace = nullptr;
        setKeyWaitHook(nullptr);
    }
    ::close(fd_);
}

void TracePort::flush() {
    const std::size_t len = used_;
    std::size_t done = 0;
    while (done < len) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, len - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // a full disk must not stop the programmer
        }
        done += static_cast<std::size_t>(n);
    }
    used_ = 0;
}

int TracePort::biosprint(int cmd, int byte) {
    const int status = inner_->biosprint(cmd, byte);
    std::array<char, 48> line{};
    const std::size_t len = formatLine(line, clock_.nowUs(), cmd, byte & 0xFF, status & 0xFF);
    if (used_ + len > buffer_.size()) {
        flush();
    }
    std::copy_n(line.data(), len, buffer_.data() + used_);
    used_ = used_ + len;
    if (emergencyRunning()) {
        flush();  // the program is ending: every line out at once
    }
    return status;
}

}  // namespace lptpic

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

// write(2) until every byte is out; a full disk must not stop the programmer.
void writeAll(int fd, const char* data, std::size_t len) {
    std::size_t done = 0;
    while (done < len) {
        const ssize_t n = ::write(fd, data + done, len - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// The trace that a signal or a crash writes out before the program ends,
// and a wait for a key brings up to date.
TracePort* volatile g_trace = nullptr;

void flushActiveTrace() {
    if (TracePort* t = g_trace; t != nullptr) {
        t->flush();
    }
}

// Inside a wait of the protocol: a trace filling up is written out where the
// time is being waited anyway, not in the middle of a frame.
void flushFillingTrace() {
    if (TracePort* t = g_trace; t != nullptr && t->filling()) {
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
    setWaitHook(&flushFillingTrace);
}

TracePort::~TracePort() {
    flush();
    if (g_trace == this) {
        g_trace = nullptr;
        setKeyWaitHook(nullptr);
        setWaitHook(nullptr);
    }
    ::close(fd_);
}

void TracePort::flush() {
    std::array<char, 8192> text{};
    std::size_t len = 0;
    const std::size_t count = used_;
    for (std::size_t i = 0; i < count; ++i) {
        std::array<char, 48> line{};
        const Record& r = records_[i];
        const std::size_t n = formatLine(line, r.us, r.cmd, r.byte, r.status);
        if (len + n > text.size()) {
            writeAll(fd_, text.data(), len);
            len = 0;
        }
        std::copy_n(line.data(), n, text.data() + len);
        len += n;
    }
    writeAll(fd_, text.data(), len);
    used_ = 0;
    flushes_ = flushes_ + 1;
}

void TracePort::record(int cmd, int byte, int status) {
    if (used_ == records_.size()) {
        flush();
    }
    records_[used_] = {clock_.nowUs(), static_cast<std::uint8_t>(cmd < 0 ? 0 : cmd), static_cast<std::uint8_t>(byte),
                       static_cast<std::uint8_t>(status)};
    used_ = used_ + 1;
    if (emergencyRunning()) {
        flush();  // the program is ending: every line out at once
    }
}

int TracePort::biosprint(int cmd, int byte) {
    const int status = inner_->biosprint(cmd, byte);
    lastStatus_ = status;
    record(cmd, byte, status);
    return status;
}

void TracePort::postWrite(int byte) {
    if (!inner_->queues()) {
        (void)biosprint(kPrinterWrite, byte);
        return;
    }
    inner_->postWrite(byte);
    record(kPrinterWrite, byte, lastStatus_);
}

int TracePort::postStatus() {
    if (!inner_->queues()) {
        return biosprint(kPrinterStatus, 0);
    }
    const int ticket = inner_->postStatus();
    record(kPrinterStatus, 0, lastStatus_);
    if (pendingUsed_ == pending_.size()) {
        pendingUsed_ = 0;  // tickets never collected (a frame cut short by a failure)
    }
    pending_[pendingUsed_++] = {ticket, used_ - 1, flushes_};
    return ticket;
}

int TracePort::collectStatus(int ticket) {
    if (!inner_->queues()) {
        return ticket;
    }
    const int status = inner_->collectStatus(ticket);
    lastStatus_ = status;
    for (std::size_t i = 0; i < pendingUsed_; ++i) {
        if (pending_[i].ticket != ticket) {
            continue;
        }
        if (pending_[i].flushes == flushes_) {
            records_[pending_[i].record].status = static_cast<std::uint8_t>(status);
        }
        pending_[i] = pending_[--pendingUsed_];
        break;
    }
    return status;
}

}  // namespace lptpic

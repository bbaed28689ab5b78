#include "port/trace_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace lptpic {

namespace {

// Formats without the C library's stdio: the emergency switch-off may
// write through a trace from inside a signal handler.
std::size_t putDecimal(std::array<char, 48>& buf, std::size_t len, std::uint64_t value) {
    std::array<char, 24> digits{};
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) {
        buf[len++] = digits[--n];
    }
    return len;
}

std::size_t putHex2(std::array<char, 48>& buf, std::size_t len, int v) {
    static constexpr char kHex[] = "0123456789abcdef";
    buf[len++] = ' ';
    buf[len++] = kHex[(v >> 4) & 0xF];
    buf[len++] = kHex[v & 0xF];
    return len;
}

// "T CMD BYTE STATUS"
std::size_t formatCall(std::array<char, 48>& buf, const TraceLog::Record& r) {
    std::size_t len = putDecimal(buf, 0, r.us);
    buf[len++] = ' ';
    len = putDecimal(buf, len, r.a);
    len = putHex2(buf, len, r.b);
    len = putHex2(buf, len, r.c);
    buf[len++] = '\n';
    return len;
}

// "T REG VALUE"
std::size_t formatAccess(std::array<char, 48>& buf, const TraceLog::Record& r) {
    std::size_t len = putDecimal(buf, 0, r.us);
    buf[len++] = ' ';
    buf[len++] = static_cast<char>(r.a);
    len = putHex2(buf, len, r.b);
    buf[len++] = '\n';
    return len;
}

// write(2) until every byte is out; 0, or the errno of the write that
// failed. `data` holds whole lines: a part of one that went out before the
// failure is cut off again, so the file ends on its last whole line.
int writeAll(int fd, const char* data, std::size_t len) {
    std::size_t done = 0;
    while (done < len) {
        const ssize_t n = ::write(fd, data + done, len - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int failed = n < 0 ? errno : EIO;
            std::size_t whole = done;
            while (whole > 0 && data[whole - 1] != '\n') {
                --whole;
            }
            if (const off_t end = ::lseek(fd, 0, SEEK_END); end >= 0 && done > whole) {
                (void)::ftruncate(fd, end - static_cast<off_t>(done - whole));
            }
            return failed;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The open logs, which a signal or a crash writes out before the program
// ends, and a wait for a key brings up to date.
constexpr std::size_t kMaxLogs = 4;
std::array<TraceLog* volatile, kMaxLogs> g_logs{};

void flushActiveLogs() {
    for (TraceLog* log : g_logs) {
        if (log != nullptr) {
            log->flush();
        }
    }
}

// Inside a wait of the protocol: a log filling up is written out where the
// time is being waited anyway, not in the middle of a frame.
void flushFillingLogs() {
    for (TraceLog* log : g_logs) {
        if (log != nullptr && log->filling()) {
            log->flush();
        }
    }
}

std::uint8_t cmdByte(int cmd) { return static_cast<std::uint8_t>(cmd < 0 ? 0 : cmd); }

}  // namespace

std::string traceWriteFailure() {
    std::string first;
    for (TraceLog* log : g_logs) {
        if (log != nullptr) {
            log->flush();
            if (first.empty()) {
                first = log->writeFailure();
            }
        }
    }
    return first;
}

std::string traceLine(std::uint64_t us, int cmd, int byte, int status) {
    std::array<char, 48> buf{};
    const std::size_t len =
        formatCall(buf, {us, cmdByte(cmd), static_cast<std::uint8_t>(byte), static_cast<std::uint8_t>(status)});
    return {buf.data(), len};
}

std::string rawTraceLine(std::uint64_t us, char reg, int value) {
    std::array<char, 48> buf{};
    const std::size_t len = formatAccess(buf, {us, static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value), 0});
    return {buf.data(), len};
}

std::unique_ptr<TraceLog> TraceLog::open(const std::string& path, Format format, const char* option,
                                         std::string& error) {
    // A FIFO that nobody reads, a directory or a socket is refused, never waited on.
    UniqueFd fd = openForAppend(path, error, 0644);
    if (!fd) {
        return nullptr;
    }
    // NOLINTNEXTLINE: private constructor
    return std::unique_ptr<TraceLog>(new TraceLog(fd.release(), format, std::string(option) + "=" + path));
}

TraceLog::TraceLog(int fd, Format format, std::string name) : fd_(fd), format_(format), name_(std::move(name)) {
    if (const auto free = std::find(g_logs.begin(), g_logs.end(), nullptr); free != g_logs.end()) {
        *free = this;
    }
    addEmergencyHook(&flushActiveLogs);
    setKeyWaitHook(&flushActiveLogs);
    setWaitHook(&flushFillingLogs);
}

TraceLog::~TraceLog() {
    flush();
    if (const auto it = std::find(g_logs.begin(), g_logs.end(), this); it != g_logs.end()) {
        *it = nullptr;
    }
    if (std::all_of(g_logs.begin(), g_logs.end(), [](TraceLog* log) { return log == nullptr; })) {
        setKeyWaitHook(nullptr);
        setWaitHook(nullptr);
    }
    ::close(fd_);
}

void TraceLog::add(const Record& record) {
    if (used_ == records_.size()) {
        flush();
    }
    records_[used_] = record;
    used_ = used_ + 1;
    if (emergencyRunning()) {
        flush();  // the program is ending: every line out at once
    }
}

void TraceLog::flush() {
    std::array<char, 8192> text{};
    std::size_t len = 0;
    const std::size_t count = failedErrno_ == 0 ? used_ : 0;  // after a failure the records are dropped
    for (std::size_t i = 0; i < count && failedErrno_ == 0; ++i) {
        std::array<char, 48> line{};
        const std::size_t n = format_(line, records_[i]);
        if (len + n > text.size()) {
            failedErrno_ = writeAll(fd_, text.data(), len);
            len = 0;
        }
        std::copy_n(line.data(), n, text.data() + len);
        len += n;
    }
    if (failedErrno_ == 0) {
        failedErrno_ = writeAll(fd_, text.data(), len);
    }
    used_ = 0;
    ++flushes_;
}

std::string TraceLog::writeFailure() const {
    return failedErrno_ == 0 ? std::string() : name_ + ": " + std::strerror(failedErrno_);
}

void TraceLog::amend(const Mark& mark, std::uint8_t c) {
    if (mark.flushes == flushes_ && mark.index < used_) {
        records_[mark.index].c = c;
    }
}

std::unique_ptr<TracePort> TracePort::open(const std::string& path, std::unique_ptr<PrinterPort> inner,
                                           Clock& clock, std::string& error) {
    auto log = TraceLog::open(path, &formatCall, "--trace", error);
    if (!log) {
        return nullptr;
    }
    return std::unique_ptr<TracePort>(new TracePort(std::move(log), std::move(inner), clock));  // NOLINT: private constructor
}

TracePort::TracePort(std::unique_ptr<TraceLog> log, std::unique_ptr<PrinterPort> inner, Clock& clock)
    : log_(std::move(log)), inner_(std::move(inner)), clock_(clock) {}

void TracePort::record(int cmd, int byte, int status) {
    log_->add({clock_.nowUs(), cmdByte(cmd), static_cast<std::uint8_t>(byte), static_cast<std::uint8_t>(status)});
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
    pending_[pendingUsed_++] = {ticket, log_->last()};
    log_->hold(true);  // reads posted ahead span waits: their records stay until collected
    return ticket;
}

int TracePort::collectStatus(int ticket) {
    if (!inner_->queues()) {
        return ticket;
    }
    const int status = inner_->collectStatus(ticket);
    lastStatus_ = status;
    for (std::size_t i = 0; i < pendingUsed_; ++i) {
        if (pending_[i].ticket == ticket) {
            log_->amend(pending_[i].mark, static_cast<std::uint8_t>(status));
            pending_[i] = pending_[--pendingUsed_];
            break;
        }
    }
    log_->hold(pendingUsed_ > 0);
    return status;
}

std::unique_ptr<TraceLog> RawTraceRegisters::openLog(const std::string& path, std::string& error) {
    return TraceLog::open(path, &formatAccess, "--trace-raw", error);
}

RawTraceRegisters::RawTraceRegisters(std::unique_ptr<TraceLog> log, std::unique_ptr<LptRegisters> inner, Clock& clock)
    : log_(std::move(log)), inner_(std::move(inner)), clock_(clock) {}

void RawTraceRegisters::writeData(std::uint8_t value) {
    inner_->writeData(value);
    log_->add({clock_.nowUs(), 'D', value, 0});
}

void RawTraceRegisters::writeControl(std::uint8_t value) {
    inner_->writeControl(value);
    log_->add({clock_.nowUs(), 'C', value, 0});
}

std::uint8_t RawTraceRegisters::readStatus() {
    const std::uint8_t status = inner_->readStatus();
    log_->add({clock_.nowUs(), 'S', status, 0});
    return status;
}

}  // namespace lptpic

#include "platform/io_port.h"

#include <time.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ppdev_port.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define LPTPIC_HAVE_IOPERM 1
#endif

namespace lptpic {

namespace {

constexpr unsigned kControlIdle = 0x0C;  // select-in asserted, init released
constexpr unsigned kMaxBase = 0xFFFD;    // the three registers must fit in I/O space

std::string argName(unsigned base) {
    std::array<char, 16> buf{};
    std::snprintf(buf.data(), buf.size(), "io:0x%x", base);
    return buf.data();
}

}  // namespace

bool parseIoPort(const std::string& arg, unsigned& base, std::string& error) {
    if (arg.rfind("io:", 0) != 0) {
        error = "not a direct I/O port: " + arg;
        return false;
    }
    const std::string number = arg.substr(3);
    char* end = nullptr;
    errno = 0;
    const unsigned long value = number.empty() || number[0] == '-' ? 0 : std::strtoul(number.c_str(), &end, 0);
    if (number.empty() || number[0] == '-' || end == nullptr || *end != '\0' || errno != 0 || value == 0 ||
        value > kMaxBase) {
        error = "bad I/O port address '" + number + "' (e.g. io:0x378)";
        return false;
    }
    base = static_cast<unsigned>(value);
    return true;
}

#ifdef LPTPIC_HAVE_IOPERM

IoPort::IoPort(unsigned base) : base_(base) {
    if (ioperm(base_, 3, 1) != 0) {
        const int err = errno;
        const char* hint = err == EPERM    ? " (needs root)"
                           : err == ENOSYS ? " (this kernel gives no direct port I/O)"
                                           : "";
        failure_ = argName(base_) + ": " + std::strerror(err) + hint;
        return;
    }
    open_ = true;
}

IoPort::~IoPort() {
    if (open_) {
        ioperm(base_, 3, 0);
    }
}

int IoPort::biosprint(int cmd, int byte) {
    if (!open_) {
        return 0;
    }
    const auto control = static_cast<unsigned short>(base_ + 2);
    switch (cmd) {
        case 0:
            outb(static_cast<unsigned char>(byte), static_cast<unsigned short>(base_));
            outb(kControlIdle | 0x01U, control);  // the BIOS pulses the strobe after each byte
            outb(kControlIdle, control);
            break;
        case 1: {
            outb(kControlIdle & ~0x04U, control);  // init held low, as the BIOS does
            timespec ts{0, 100000};
            while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
            }
            outb(kControlIdle, control);
            break;
        }
        default:
            break;
    }
    return biosStatusFromRaw(inb(static_cast<unsigned short>(base_ + 1)));
}

#else

IoPort::IoPort(unsigned base) : base_(base) {
    failure_ = argName(base_) + ": direct port I/O is not available on this machine";
}

IoPort::~IoPort() = default;

int IoPort::biosprint(int /*cmd*/, int /*byte*/) { return 0; }

#endif

}  // namespace lptpic

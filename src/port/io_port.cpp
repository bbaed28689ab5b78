#include "port/io_port.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/bios_printer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define LPTPIC_HAVE_IOPERM 1
#endif

namespace lptpic {

namespace {

// Below 0x100 are the mainboard's own devices; the three registers must fit in I/O space.
constexpr unsigned long kMinBase = 0x100;
constexpr unsigned long kMaxBase = 0xFFFD;

#ifdef LPTPIC_HAVE_IOPERM

// Data at base, status at base + 1, control at base + 2; constructed only
// once access has been given.
class IoRegisters final : public LptRegisters {
public:
    explicit IoRegisters(unsigned base) : base_(static_cast<unsigned short>(base)) {}
    ~IoRegisters() override { ioperm(base_, 3, 0); }
    IoRegisters(const IoRegisters&) = delete;
    IoRegisters& operator=(const IoRegisters&) = delete;

    void writeData(std::uint8_t value) override { outb(value, base_); }
    void writeControl(std::uint8_t value) override { outb(value, static_cast<unsigned short>(base_ + 2)); }
    std::uint8_t readStatus() override { return inb(static_cast<unsigned short>(base_ + 1)); }

private:
    unsigned short base_;
};

#endif

}  // namespace

std::string ioPortName(unsigned base) {
    std::array<char, 16> buf{};
    std::snprintf(buf.data(), buf.size(), "io:0x%x", base);
    return buf.data();
}

bool parseIoPort(const std::string& arg, unsigned& base, std::string& error) {
    if (arg.rfind("io:", 0) != 0) {
        error = "not a direct I/O port: " + arg;
        return false;
    }
    const std::string number = arg.substr(3);
    // Port addresses are hexadecimal wherever they are written: io:378 is 0x378.
    const std::size_t digits = number.rfind("0x", 0) == 0 || number.rfind("0X", 0) == 0 ? 2 : 0;
    if (number.size() == digits || number.find_first_not_of("0123456789abcdefABCDEF", digits) != std::string::npos) {
        error = "bad I/O port address '" + number + "' (hexadecimal, e.g. io:378)";
        return false;
    }
    errno = 0;
    const unsigned long value = std::strtoul(number.c_str() + digits, nullptr, 16);
    if (errno != 0 || value < kMinBase || value > kMaxBase) {
        error = "I/O port address '" + number + "' is out of range (100 to fffd, e.g. io:378)";
        return false;
    }
    base = static_cast<unsigned>(value);
    return true;
}

#ifdef LPTPIC_HAVE_IOPERM

std::unique_ptr<LptRegisters> openIoRegisters(unsigned base, std::string& error) {
    if (ioperm(base, 3, 1) != 0) {
        const int err = errno;
        const char* hint = err == EPERM    ? " (needs root: start it with sudo)"
                           : err == ENOSYS ? " (this kernel gives no direct port I/O)"
                                           : "";
        error = ioPortName(base) + ": " + std::strerror(err) + hint;
        return nullptr;
    }
    return std::make_unique<IoRegisters>(base);
}

#else

std::unique_ptr<LptRegisters> openIoRegisters(unsigned base, std::string& error) {
    error = ioPortName(base) + ": direct port I/O is not available on this machine";
    return nullptr;
}

#endif

std::unique_ptr<PrinterPort> openIoPort(unsigned base) {
    std::string error;
    if (auto registers = openIoRegisters(base, error)) {
        return std::make_unique<BiosPrinter>(ioPortName(base), std::move(registers));
    }
    return std::make_unique<AbsentPort>(error);
}

}  // namespace lptpic

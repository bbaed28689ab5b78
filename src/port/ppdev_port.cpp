#include "port/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "port/bios_printer.h"

namespace lptpic {

namespace {

// How long a claim may wait for a port held by someone else.
constexpr long kClaimWaitUs = 200000;

void noteAlarm(int /*sig*/) {}

// PPCLAIM sleeps while another driver holds the port; an alarm interrupts it
// so that start-up never hangs.
int claimWithin(int fd, long waitUs) {
    struct sigaction quiet {};
    quiet.sa_handler = noteAlarm;
    sigemptyset(&quiet.sa_mask);
    quiet.sa_flags = 0;  // no SA_RESTART: the ioctl must return EINTR
    struct sigaction old {};
    sigaction(SIGALRM, &quiet, &old);
    itimerval timer{};
    timer.it_value.tv_sec = waitUs / 1000000;
    timer.it_value.tv_usec = waitUs % 1000000;
    itimerval oldTimer{};
    setitimer(ITIMER_REAL, &timer, &oldTimer);
    const int rc = ioctl(fd, PPCLAIM);
    const int err = errno;
    setitimer(ITIMER_REAL, &oldTimer, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    errno = err;
    return rc;
}

// An open file descriptor, closed with its owner.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

// A claimed port; constructed only once the claim has succeeded.
class PpdevRegisters final : public LptRegisters {
public:
    explicit PpdevRegisters(Fd fd) : fd_(std::move(fd)) {}
    ~PpdevRegisters() override { ioctl(fd_.get(), PPRELEASE); }
    PpdevRegisters(const PpdevRegisters&) = delete;
    PpdevRegisters& operator=(const PpdevRegisters&) = delete;

    void writeData(std::uint8_t value) override { ioctl(fd_.get(), PPWDATA, &value); }
    void writeControl(std::uint8_t value) override { ioctl(fd_.get(), PPWCONTROL, &value); }
    std::uint8_t readStatus() override {
        unsigned char raw = 0;
        return ioctl(fd_.get(), PPRSTATUS, &raw) == 0 ? raw : kRawStatusNone;
    }

private:
    Fd fd_;
};

}  // namespace

std::unique_ptr<LptRegisters> openPpdevRegisters(const std::string& path, std::string& error) {
    Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (ioctl(fd.get(), PPEXCL) != 0) {
        error = path + ": not a parallel port (" + std::strerror(errno) + ")";
        return nullptr;
    }
    if (claimWithin(fd.get(), kClaimWaitUs) != 0) {
        // An exclusive claim is refused at once (ENXIO) while another driver
        // such as lp is attached, and waits while another program holds it.
        const int err = errno;
        error = err == EINTR    ? path + ": the port is in use by another program"
                : err == ENXIO ? path + ": cannot have the port to itself; another driver (such as lp) uses it"
                               : path + ": cannot claim the port (" + std::strerror(err) + ")";
        return nullptr;
    }
    return std::make_unique<PpdevRegisters>(std::move(fd));
}

std::unique_ptr<PrinterPort> openPpdevPort(const std::string& path) {
    std::string error;
    if (auto registers = openPpdevRegisters(path, error)) {
        return std::make_unique<BiosPrinter>(std::move(registers));
    }
    return std::make_unique<AbsentPort>(error);
}

}  // namespace lptpic

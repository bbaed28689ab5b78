#include "platform/ppdev_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace lptpic {

namespace {

// Control register values: select-in asserted and init released while idle.
constexpr int kControlIdle = PARPORT_CONTROL_SELECT | PARPORT_CONTROL_INIT;
constexpr int kControlInitPulse = PARPORT_CONTROL_SELECT;
constexpr int kControlStrobe = kControlIdle | PARPORT_CONTROL_STROBE;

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

void pause(long us) {
    timespec ts{0, us * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace

PpdevPort::PpdevPort(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        failure_ = path_ + ": " + std::strerror(errno);
        return;
    }
    if (ioctl(fd_, PPEXCL) != 0) {
        failure_ = path_ + ": not a parallel port (" + std::strerror(errno) + ")";
        return;
    }
    if (claimWithin(fd_, kClaimWaitUs) != 0) {
        // An exclusive claim is refused at once (ENXIO) while another driver
        // such as lp is attached, and waits while another program holds it.
        const int err = errno;
        failure_ = err == EINTR    ? path_ + ": the port is in use by another program"
                   : err == ENXIO ? path_ + ": cannot have the port to itself; another driver (such as lp) uses it"
                                  : path_ + ": cannot claim the port (" + std::strerror(err) + ")";
        return;
    }
    claimed_ = true;
}

PpdevPort::~PpdevPort() {
    if (claimed_) {
        ioctl(fd_, PPRELEASE);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int PpdevPort::status() {
    unsigned char raw = 0;
    if (ioctl(fd_, PPRSTATUS, &raw) != 0) {
        return 0;
    }
    return biosStatusFromRaw(raw);
}

void PpdevPort::control(int value) {
    auto v = static_cast<unsigned char>(value);
    ioctl(fd_, PPWCONTROL, &v);
}

int PpdevPort::biosprint(int cmd, int byte) {
    if (!claimed_) {
        return 0;
    }
    switch (cmd) {
        case 0: {
            auto data = static_cast<unsigned char>(byte);
            ioctl(fd_, PPWDATA, &data);
            control(kControlStrobe);  // the BIOS pulses the strobe after each byte
            control(kControlIdle);
            break;
        }
        case 1:
            control(kControlInitPulse);  // init held low, as the BIOS does
            pause(100);
            control(kControlIdle);
            break;
        default:
            break;
    }
    return status();
}

}  // namespace lptpic

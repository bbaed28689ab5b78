#include "port/ppdev_port.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

#include "port/bios_printer.h"

namespace lptpic {

namespace {

// How long a claim may wait for a port held by someone else.
constexpr long kClaimWaitUs = 200000;

class LinuxPpdev final : public PpdevSystem {
public:
    int open(const std::string& path) override { return ::open(path.c_str(), O_RDWR | O_CLOEXEC); }
    void close(int fd) override { ::close(fd); }
    int request(int fd, PpdevRequest request, unsigned char* value) override {
        switch (request) {
            case PpdevRequest::Exclusive: return ioctl(fd, PPEXCL);
            case PpdevRequest::Claim: return ioctl(fd, PPCLAIM);
            case PpdevRequest::Release: return ioctl(fd, PPRELEASE);
            case PpdevRequest::WriteData: return ioctl(fd, PPWDATA, value);
            case PpdevRequest::WriteControl: return ioctl(fd, PPWCONTROL, value);
            case PpdevRequest::ReadStatus: return ioctl(fd, PPRSTATUS, value);
        }
        errno = EINVAL;
        return -1;
    }
    bool exists(const std::string& path) override { return ::access(path.c_str(), F_OK) == 0; }
    std::string groupOf(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            return {};
        }
        group entry{};
        group* found = nullptr;
        std::vector<char> buf(4096);
        if (getgrgid_r(st.st_gid, &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr) {
            return {};
        }
        return found->gr_name;
    }
};

void noteAlarm(int /*sig*/) {}

// PPCLAIM sleeps while another driver holds the port; an alarm interrupts it
// so that start-up never hangs.
int claimWithin(PpdevSystem& system, int fd, long waitUs) {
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
    const int rc = system.request(fd, PpdevRequest::Claim, nullptr);
    const int err = errno;
    setitimer(ITIMER_REAL, &oldTimer, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    errno = err;
    return rc;
}

// An open descriptor, closed with its owner.
class Fd {
public:
    Fd(PpdevSystem& system, int fd) : system_(&system), fd_(fd) {}
    Fd(Fd&& other) noexcept : system_(other.system_), fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            system_->close(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }

private:
    PpdevSystem* system_;
    int fd_;
};

// A claimed port; constructed only once the claim has succeeded. A failed
// access keeps its errno and what it was, so that nothing is allocated
// where the emergency switch-off may run.
class PpdevRegisters final : public LptRegisters {
public:
    PpdevRegisters(PpdevSystem& system, Fd fd) : system_(system), fd_(std::move(fd)) {}
    ~PpdevRegisters() override { system_.request(fd_.get(), PpdevRequest::Release, nullptr); }
    PpdevRegisters(const PpdevRegisters&) = delete;
    PpdevRegisters& operator=(const PpdevRegisters&) = delete;

    void writeData(std::uint8_t value) override { put(PpdevRequest::WriteData, value, "writing the data lines"); }
    void writeControl(std::uint8_t value) override {
        put(PpdevRequest::WriteControl, value, "writing the control lines");
    }
    std::uint8_t readStatus() override {
        unsigned char raw = 0;
        if (system_.request(fd_.get(), PpdevRequest::ReadStatus, &raw) != 0) {
            note("reading the status lines");
            return kRawStatusNone;
        }
        return raw;
    }
    std::string takeFailure() override {
        if (failedErrno_ == 0) {
            return {};
        }
        std::string why = std::string(failedWhat_) + " failed: " + std::strerror(failedErrno_);
        failedErrno_ = 0;
        return why;
    }

private:
    void put(PpdevRequest request, std::uint8_t value, const char* what) {
        unsigned char byte = value;
        if (system_.request(fd_.get(), request, &byte) != 0) {
            note(what);
        }
    }
    void note(const char* what) {
        if (failedErrno_ == 0) {  // the first failure is the one to tell
            failedErrno_ = errno != 0 ? errno : EIO;
            failedWhat_ = what;
        }
    }

    PpdevSystem& system_;
    Fd fd_;
    int failedErrno_ = 0;
    const char* failedWhat_ = "";
};

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool ppdevLoaded(PpdevSystem& system) { return system.exists("/sys/module/ppdev"); }

const char* const kLoadPpdev = "the ppdev module is not loaded: sudo modprobe ppdev";
const char* const kNoDriver = "no parallel-port driver is bound to it: sudo modprobe parport_pc";

// Why `path` did not open, with what to do about it, in one screen row.
std::string openFailure(PpdevSystem& system, const std::string& path, int err) {
    switch (err) {
        case ENOENT:
            if (!startsWith(path, "/dev/parport")) {
                break;  // a mistyped name says so plainly
            }
            return ppdevLoaded(system) ? path + ": not found; no such port (ppdev is loaded; see ls /dev/parport*)"
                                       : path + ": not found; " + kLoadPpdev;
        case EACCES:
        case EPERM: {
            const std::string group = system.groupOf(path);
            if (group.empty()) {
                return path + ": no access; join the group that owns it, then log in again";
            }
            if (group == "root") {
                return path + ": no access; its group is root, so only root may use it";
            }
            return path + ": no access; join group " + group + ": sudo adduser $USER " + group +
                   ", log in again";
        }
        case ENXIO:
        case ENODEV:
            return path + ": " + (ppdevLoaded(system) ? kNoDriver : kLoadPpdev);
        default:
            break;
    }
    return path + ": " + std::strerror(err);
}

std::string claimFailure(const std::string& path, int err) {
    switch (err) {
        case EINTR: return path + ": the port is in use by another program";
        case ENXIO: return path + ": " + kNoDriver;  // ppdev finds no port behind the device
        default: return path + ": cannot claim the port (" + std::strerror(err) + ")";
    }
}

}  // namespace

PpdevSystem& linuxPpdev() {
    static LinuxPpdev system;
    return system;
}

std::unique_ptr<LptRegisters> openPpdevRegisters(const std::string& path, std::string& error, PpdevSystem& system) {
    if (startsWith(path, "/dev/usb/lp")) {
        error = path + ": a USB printer cable cannot drive a programmer (needs a real port)";
        return nullptr;
    }
    int err = 0;
    {
        Fd fd(system, system.open(path));
        if (fd.get() < 0) {
            error = openFailure(system, path, errno);
            return nullptr;
        }
        if (system.request(fd.get(), PpdevRequest::Exclusive, nullptr) != 0) {
            error = path + ": not a parallel port (" + std::strerror(errno) + ")";
            return nullptr;
        }
        if (claimWithin(system, fd.get(), kClaimWaitUs) == 0) {
            return std::make_unique<PpdevRegisters>(system, std::move(fd));
        }
        err = errno;
    }
    if (err == ENXIO) {
        // The exclusive claim is refused while another driver (lp, loaded at
        // boot on desktops) is registered on the port. Sharing it is enough:
        // the port is ours while the claim is held. The request to be
        // exclusive cannot be taken back, hence a second descriptor.
        Fd shared(system, system.open(path));
        if (shared.get() < 0) {
            error = openFailure(system, path, errno);
            return nullptr;
        }
        if (claimWithin(system, shared.get(), kClaimWaitUs) == 0) {
            return std::make_unique<PpdevRegisters>(system, std::move(shared));
        }
        err = errno;
    }
    error = claimFailure(path, err);
    return nullptr;
}

std::unique_ptr<PrinterPort> openPpdevPort(const std::string& path, PpdevSystem& system) {
    std::string error;
    if (auto registers = openPpdevRegisters(path, error, system)) {
        return std::make_unique<BiosPrinter>(path, std::move(registers));
    }
    return std::make_unique<AbsentPort>(error);
}

}  // namespace lptpic

#include "app/port_select.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/io_port.h"
#include "platform/ppdev_port.h"
#include "platform/trace_port.h"
#include "sim/sim.h"

namespace lptpic {

namespace {

constexpr const char* kDefaultPort = "/dev/parport0";
constexpr const char* kPortForms = "/dev/parportN, io:0x378 or sim[:DEVICE][,state=FILE][,fast]";

bool isSim(const std::string& arg) {
    return arg == "sim" || arg.rfind("sim:", 0) == 0 || arg.rfind("sim,", 0) == 0;
}

}  // namespace

bool validPortArg(const std::string& arg, std::string& error) {
    if (isSim(arg)) {
        SimOptions options;
        return parseSimPort(arg, options, error);
    }
    if (arg.rfind("io:", 0) == 0) {
        unsigned base = 0;
        return parseIoPort(arg, base, error);
    }
    if (!arg.empty() && arg.front() == '/') {
        return true;  // a device path: whether it opens is the probe's business
    }
    error = "unknown port '" + arg + "' (" + kPortForms + ")";
    return false;
}

bool validTraceFile(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

LinkSetup openLink(const std::string& portArg, const std::string& traceFile) {
    const std::string arg = portArg.empty() ? kDefaultPort : portArg;
    LinkSetup setup;
    std::string error;
    if (isSim(arg)) {
        SimOptions options;
        if (!parseSimPort(arg, options, error)) {
            setup.clock = std::make_unique<RealClock>();
            setup.port = std::make_unique<AbsentPort>(arg + ": " + error);
            return setup;
        }
        if (options.fast) {
            setup.clock = std::make_unique<VirtualClock>(VirtualClock::Record::None);
        } else {
            setup.clock = std::make_unique<RealClock>();
        }
        setup.port = std::make_unique<SimPort>(options, *setup.clock);
    } else {
        setup.clock = std::make_unique<RealClock>();
        if (arg.rfind("io:", 0) == 0) {
            unsigned base = 0;
            if (parseIoPort(arg, base, error)) {
                setup.port = std::make_unique<IoPort>(base);
            } else {
                setup.port = std::make_unique<AbsentPort>(arg + ": " + error);
            }
        } else {
            setup.port = std::make_unique<PpdevPort>(arg);
        }
    }
    if (!traceFile.empty()) {
        auto traced = TracePort::open(traceFile, std::move(setup.port), *setup.clock, error);
        if (!traced) {
            setup.port = std::make_unique<AbsentPort>("--trace=" + error);
        } else {
            setup.port = std::move(traced);
        }
    }
    return setup;
}

}  // namespace lptpic

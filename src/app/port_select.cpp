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

bool isSim(const std::string& spec) {
    return spec == "sim" || spec.rfind("sim:", 0) == 0 || spec.rfind("sim,", 0) == 0;
}

}  // namespace

bool validPortSpec(const std::string& spec, std::string& error) {
    if (isSim(spec)) {
        SimOptions options;
        return parseSimSpec(spec, options, error);
    }
    if (spec.rfind("io:", 0) == 0) {
        unsigned base = 0;
        return parseIoSpec(spec, base, error);
    }
    if (!spec.empty() && spec.front() == '/') {
        return true;  // a device path: whether it opens is the probe's business
    }
    error = "unknown port '" + spec + "' (" + kPortForms + ")";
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

LinkSetup openLink(const std::string& portSpec, const std::string& traceFile) {
    const std::string spec = portSpec.empty() ? kDefaultPort : portSpec;
    LinkSetup setup;
    std::string error;
    if (isSim(spec)) {
        SimOptions options;
        if (!parseSimSpec(spec, options, error)) {
            setup.clock = std::make_unique<RealClock>();
            setup.port = std::make_unique<AbsentPort>(spec + ": " + error);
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
        if (spec.rfind("io:", 0) == 0) {
            unsigned base = 0;
            if (parseIoSpec(spec, base, error)) {
                setup.port = std::make_unique<IoPort>(base);
            } else {
                setup.port = std::make_unique<AbsentPort>(spec + ": " + error);
            }
        } else {
            setup.port = std::make_unique<PpdevPort>(spec);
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

#include "app/port_select.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "port/io_port.h"
#include "port/ppdev_port.h"
#include "port/trace_port.h"
#include "sim/sim.h"

namespace lptpic {

namespace {

constexpr const char* kDefaultPort = "/dev/parport0";

bool isDevicePath(const std::string& arg) { return !arg.empty() && arg.front() == '/'; }

bool parseDevicePath(const std::string& arg, PortValue& value, std::string& /*error*/) {
    value = PpdevPath{arg};
    return true;  // whether it opens is the probe's business
}

LinkSetup openPpdev(const PortValue& value) {
    return {std::make_unique<RealClock>(), openPpdevPort(std::get<PpdevPath>(value).path)};
}

bool isIo(const std::string& arg) { return arg.rfind("io:", 0) == 0; }

bool parseIo(const std::string& arg, PortValue& value, std::string& error) {
    IoBase io;
    if (!parseIoPort(arg, io.base, error)) {
        return false;
    }
    value = io;
    return true;
}

LinkSetup openIo(const PortValue& value) {
    return {std::make_unique<RealClock>(), openIoPort(std::get<IoBase>(value).base)};
}

bool isSim(const std::string& arg) {
    return arg == "sim" || arg.rfind("sim:", 0) == 0 || arg.rfind("sim,", 0) == 0;
}

bool parseSim(const std::string& arg, PortValue& value, std::string& error) {
    SimOptions options;
    if (!parseSimPort(arg, options, error)) {
        return false;
    }
    value = std::move(options);
    return true;
}

LinkSetup openSim(const PortValue& value) {
    const auto& options = std::get<SimOptions>(value);
    LinkSetup setup;
    if (options.fast) {
        setup.clock = std::make_unique<VirtualClock>(VirtualClock::Record::None);
    } else {
        setup.clock = std::make_unique<RealClock>();
    }
    setup.port = std::make_unique<SimPort>(options, *setup.clock);
    return setup;
}

constexpr std::array<PortKind, 3> kPortKinds = {{
    {"ppdev", "/dev/parportN", " (default /dev/parport0)", isDevicePath, parseDevicePath, openPpdev},
    {"io", "io:0x378", "", isIo, parseIo, openIo},
    {"sim", "sim[:DEVICE][,state=FILE][,fast][,fault=F]...", " (see below)", isSim, parseSim, openSim},
}};

// "A, B or C"
std::string formsList() {
    std::string out;
    for (std::size_t i = 0; i < kPortKinds.size(); ++i) {
        if (i > 0) {
            out += i + 1 == kPortKinds.size() ? " or " : ", ";
        }
        out += kPortKinds[i].form;
    }
    return out;
}

}  // namespace

std::span<const PortKind> portKinds() { return kPortKinds; }

bool parsePortArg(const std::string& text, PortArg& out, std::string& error) {
    for (const PortKind& kind : kPortKinds) {
        if (!kind.matches(text)) {
            continue;
        }
        PortValue value;
        if (!kind.parse(text, value, error)) {
            return false;
        }
        out = PortArg{text, &kind, std::move(value)};
        return true;
    }
    error = "unknown port '" + text + "' (" + formsList() + ")";
    return false;
}

PortArg defaultPortArg() { return {kDefaultPort, &kPortKinds[0], PpdevPath{kDefaultPort}}; }

std::string portFormsHelp(const std::string& indent) {
    constexpr std::size_t kWidth = 80;
    std::string out;
    std::string line;
    for (std::size_t i = 0; i < kPortKinds.size(); ++i) {
        const bool last = i + 1 == kPortKinds.size();
        const std::string piece =
            std::string(last && i > 0 ? "or " : "") + kPortKinds[i].form + kPortKinds[i].note + (last ? "" : ",");
        if (!line.empty() && indent.size() + line.size() + 1 + piece.size() > kWidth) {
            out.append(line).append("\n").append(indent);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + piece;
    }
    return out + line;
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

LinkSetup openLink(const PortArg& port, const std::string& traceFile) {
    LinkSetup setup = port.kind->open(port.value);
    if (!traceFile.empty()) {
        std::string error;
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

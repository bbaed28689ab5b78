// libFuzzer target: any bytes as a command line, one argument per line (or
// between NUL bytes, as in argv). The parser must keep the rules the README
// gives: a refusal is one line; what it accepts has every number in its
// range; a simulator fault on a chip that the port names sits only at an
// address of that chip (and pulses only on an EPROM part). Nothing is opened
// or read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/options.h"
#include "app/port_select.h"
#include "device/device.h"
#include "sim/memory.h"
#include "sim/sim_options.h"

namespace {

using namespace lptpic;

// Each argument ends at a newline or a NUL, the last one also at the end.
std::vector<std::string> arguments(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n' || c == '\0') {
            args.push_back(std::move(arg));
            arg.clear();
        } else {
            arg += c;
        }
    }
    if (!arg.empty()) {
        args.push_back(std::move(arg));
    }
    return args;
}

void require(bool rule) {
    if (!rule) {
        std::abort();
    }
}

void checkRefusal(const std::string& error) { require(!error.empty() && error.find('\n') == std::string::npos); }

// The ranges of the README: --slow 1-10, --bit-delay 0-10000, io: 100-fffd,
// pulses 1-1000, a mask of 1-3FFF at an address of up to four digits, an
// FTDI adapter by four-digit VID and PID, an index of up to two digits and
// interface A or B.
void checkNumbers(const Options& opts) {
    require(opts.slow >= 1 && opts.slow <= 10);
    require(opts.bitDelayUs <= 10000);
    require(opts.device < kDevices.size());
    if (const auto* io = std::get_if<IoBase>(&opts.port.value)) {
        require(io->base >= 0x100 && io->base <= 0xFFFD);
    }
    if (const auto* ftdi = std::get_if<FtdiAddress>(&opts.port.value)) {
        require(ftdi->vid >= 0 && ftdi->vid <= 0xFFFF && ftdi->pid >= 0 && ftdi->pid <= 0xFFFF);
        require(ftdi->index >= 0 && ftdi->index <= 99);
        require(ftdi->interface == 'A' || ftdi->interface == 'B');
    }
    if (const auto* sim = std::get_if<SimOptions>(&opts.port.value)) {
        require(sim->device >= 0 && static_cast<std::size_t>(sim->device) < kDevices.size());
        for (const SimFault& f : sim->faults) {
            require(f.addr <= 0xFFFF);
            if (f.kind == SimFault::Kind::Pulses) {
                require(f.value >= 1 && f.value <= 1000);
            } else if (f.kind == SimFault::Kind::Stuck0 || f.kind == SimFault::Kind::Stuck1) {
                require(f.value >= 1 && f.value <= 0x3FFF);
            }
        }
    }
}

bool addressed(SimFault::Kind kind) { return kind != SimFault::Kind::Empty && kind != SimFault::Kind::NoProgrammer; }

// A fault of a chip that DEVICE names sits at an address of that chip, and
// pulses only on an EPROM part.
void checkFaults(const SimOptions& sim) {
    for (const SimFault& f : sim.faults) {
        require(!addressed(f.kind) || sim::deviceHasAddress(sim.device, f.addr));
        require(f.kind != SimFault::Kind::Pulses || sim::chipInfo(sim.device).family == Family::Eprom62x);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Options opts;
    std::string error;
    switch (parseOptions(arguments(data, size), opts, error)) {
        case ParseResult::Error:
            checkRefusal(error);
            return 0;
        case ParseResult::Help:
        case ParseResult::Version:
            return 0;
        case ParseResult::Run:
            break;
    }
    const auto* sim = std::get_if<SimOptions>(&opts.port.value);
    if (sim != nullptr && !sim->stateFile.empty()) {
        checkNumbers(opts);
        return 0;  // settling the device would read the file
    }
    if (!settleDevice(opts, error)) {
        checkRefusal(error);
        return 0;
    }
    // Without a state file the chip that runs is the one the port names, or the board's default.
    if (sim != nullptr) {
        checkFaults(*sim);
    }
    checkNumbers(opts);
    return 0;
}

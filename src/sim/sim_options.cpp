#include "sim/sim_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

#include "device/device.h"
#include "sim/memory.h"
#include "sim/state_file.h"

namespace lptpic {

namespace {

constexpr unsigned kMostPulses = 1000;

struct FaultForm {
    std::string_view name;
    SimFault::Kind kind;
    bool valued;     // NAME:VALUE
    bool addressed;  // ...@ADDR
};

constexpr std::array<FaultForm, 6> kFaultForms = {{
    {"never", SimFault::Kind::Never, false, true},
    {"pulses", SimFault::Kind::Pulses, true, true},
    {"stuck0", SimFault::Kind::Stuck0, true, true},
    {"stuck1", SimFault::Kind::Stuck1, true, true},
    {"empty", SimFault::Kind::Empty, false, false},
    {"noprogrammer", SimFault::Kind::NoProgrammer, false, false},
}};

std::optional<unsigned> number(std::string_view text, int base, std::size_t maxDigits) {
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    unsigned value = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || text.size() > maxDigits || std::from_chars(text.data(), end, value, base).ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::string hex4(unsigned v) {
    std::array<char, 8> buf{};
    std::snprintf(buf.data(), buf.size(), "%04X", v);
    return buf.data();
}

bool anyDeviceHas(unsigned addr) {
    for (std::size_t d = 0; d < kDevices.size(); ++d) {
        if (sim::deviceHasAddress(static_cast<int>(d), addr)) {
            return true;
        }
    }
    return false;
}

// One fault=F; `device` is the DEVICE named before it, if any.
bool parseFault(std::string_view text, std::optional<int> device, SimFault& out, std::string& error) {
    const std::string quoted = "simulator fault '" + std::string(text) + "'";
    const std::size_t at = text.find('@');
    const std::string_view head = text.substr(0, at);
    const std::size_t colon = head.find(':');
    const std::string_view name = head.substr(0, colon);
    const auto form = std::find_if(kFaultForms.begin(), kFaultForms.end(), [&](const FaultForm& f) {
        return f.name == name && f.valued == (colon != std::string_view::npos) &&
               f.addressed == (at != std::string_view::npos);
    });
    if (form == kFaultForms.end()) {
        error = "bad " + quoted +
                " (never@ADDR, pulses:N@ADDR, stuck0:MASK@ADDR, stuck1:MASK@ADDR, empty or noprogrammer)";
        return false;
    }
    const FaultForm& chosen = *form;
    SimFault fault;
    fault.kind = chosen.kind;
    if (chosen.addressed) {
        const std::string_view addrText = text.substr(at + 1);
        const auto addr = number(addrText, 16, 4);
        if (!addr) {
            error = quoted + ": bad address '" + std::string(addrText) + "' (hexadecimal, up to 4 digits)";
            return false;
        }
        if (device ? !sim::deviceHasAddress(*device, *addr) : !anyDeviceHas(*addr)) {
            error = quoted + ": no address " + hex4(*addr) + " in " +
                    (device ? "a " + std::string(sim::chipInfo(*device).name)
                            : std::string("any simulated chip"));
            return false;
        }
        fault.addr = *addr;
    }
    if (chosen.valued) {
        const std::string_view valueText = head.substr(colon + 1);
        const bool pulses = chosen.kind == SimFault::Kind::Pulses;
        const auto value = pulses ? number(valueText, 10, 4) : number(valueText, 16, 4);
        if (pulses && (!value || *value == 0 || *value > kMostPulses)) {
            error = quoted + ": the pulses are a count from 1 to " + std::to_string(kMostPulses);
            return false;
        }
        if (!pulses && (!value || *value == 0 || *value > sim::kBlank)) {
            error = quoted + ": bad mask '" + std::string(valueText) + "' (hexadecimal, 1 to 3FFF)";
            return false;
        }
        if (pulses && device && sim::chipInfo(*device).family != Family::Eprom62x) {
            error = quoted + ": only the EPROM parts (CE623 CE624 CE625) take pulses";
            return false;
        }
        fault.value = *value;
    }
    out = fault;
    return true;
}

}  // namespace

bool parseSimPort(std::string_view arg, SimOptions& out, std::string& error) {
    SimOptions opt;
    if (arg.substr(0, 3) != "sim") {
        error = "not a simulator port: " + std::string(arg);
        return false;
    }
    std::string_view rest = arg.substr(3);
    if (!rest.empty() && rest.front() == ':') {
        const std::size_t end = rest.find(',');
        const std::string_view name = rest.substr(1, end == std::string_view::npos ? rest.npos : end - 1);
        const auto device = deviceByName(name);
        if (!device) {
            error = "unknown simulated device '" + std::string(name) + "' (one of " + std::string(deviceNameList()) +
                    ")";
            return false;
        }
        opt.device = static_cast<int>(*device);
        opt.deviceGiven = true;
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    while (!rest.empty()) {
        if (rest.front() != ',') {
            error = "bad simulator port '" + std::string(arg) + "' (sim[:DEVICE][,state=FILE][,fast][,fault=F]...)";
            return false;
        }
        rest.remove_prefix(1);
        const std::size_t end = rest.find(',');
        const std::string_view item = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        if (item == "fast") {
            opt.fast = true;
        } else if (item.substr(0, 6) == "state=") {
            opt.stateFile = std::string(item.substr(6));
            if (opt.stateFile.empty()) {
                error = "simulator option state= needs a file name";
                return false;
            }
        } else if (item.substr(0, 6) == "fault=") {
            SimFault fault;
            if (!parseFault(item.substr(6), opt.deviceGiven ? std::optional<int>(opt.device) : std::nullopt, fault,
                            error)) {
                return false;
            }
            opt.faults.push_back(fault);
        } else {
            error = "unknown simulator option '" + std::string(item) + "' (state=FILE, fast or fault=F)";
            return false;
        }
    }
    out = std::move(opt);
    return true;
}

SimDevice namedSimDevice(const SimOptions& options, int& device) {
    if (options.deviceGiven) {
        device = options.device;
        return SimDevice::Named;
    }
    if (options.stateFile.empty()) {
        return SimDevice::Unnamed;
    }
    sim::ChipMemory memory(options.device);
    std::string ignored;  // the board reports an unusable file when it opens it
    switch (sim::loadStateFile(options.stateFile, std::nullopt, memory, ignored)) {
        case sim::StateLoad::Loaded:
            device = memory.device;
            return SimDevice::Named;
        case sim::StateLoad::Missing:
            return SimDevice::Unnamed;
        case sim::StateLoad::Failed:
            break;
    }
    return SimDevice::StateUnusable;
}

namespace {

// The device names on lines of at most `width` columns, each indented by `indent`.
std::string wrappedNames(std::size_t indent, std::size_t width) {
    std::string out(indent, ' ');
    std::size_t column = indent;
    const std::string_view names = deviceNameList();
    for (std::size_t from = 0; from < names.size();) {
        const std::size_t end = std::min(names.find(' ', from), names.size());
        const std::string_view name = names.substr(from, end - from);
        if (column > indent && column + 1 + name.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        }
        if (column > indent) {
            out += ' ';
            ++column;
        }
        out += name;
        column += name.size();
        from = end + 1;
    }
    return out + "\n";
}

}  // namespace

std::string simPortHelp() {
    return "The simulated programmer, --port=sim[:DEVICE][,OPTION]...:\n"
           "  DEVICE           the chip in its socket (default F84, or the device a state\n"
           "                   FILE names), one of:\n" +
           wrappedNames(19, 79) +
           "  state=FILE       keep the chip's contents in FILE between runs\n"
           "  fast             let the waits pass instantly\n"
           "  fault=F          a fault, repeatable: never@ADDR (the word never programs),\n"
           "                   pulses:N@ADDR (it needs N pulses; CE parts), stuck0:MASK@ADDR\n"
           "                   or stuck1:MASK@ADDR (the bits in MASK read 0 or 1), empty\n"
           "                   (no chip in the socket), noprogrammer (the probe fails);\n"
           "                   ADDR and MASK in hexadecimal, as on the screen\n";
}

}  // namespace lptpic

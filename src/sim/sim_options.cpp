/*
 * Turns the text of a simulator port, sim[:DEVICE][,OPTION]..., into SimOptions and builds the
 * help for it. parseSimPort takes the device first and then the options from left to right,
 * handing each fault to parseFault, which matches its shape against a table before reading its
 * numbers. A fault's address is checked against the named device, or against all simulated chips
 * when none is named; simFaultsFit can then check it for a device found later, such as the one
 * namedSimDevice reads from a state file. The parsers fill their output only on success and
 * otherwise leave a reason in the error string.
 */
#include "sim/sim_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

#include "device/device.h"
#include "sim/chip_model.h"
#include "sim/memory.h"
#include "sim/pic18_model.h"
#include "sim/wide_model.h"
#include "sim/state_file.h"

namespace lptpic {

namespace {

constexpr unsigned kMostPulses = 1000;
// The largest count nine decimal digits can write, which is the digit limit parseFault gives
// number() for calls; change both together.
constexpr unsigned kMostCalls = 999999999;

// What follows the fault's '@'.
enum class At { Nothing, Address, Calls };

struct FaultForm {
    std::string_view name;
    SimFault::Kind kind;
    bool valued;  // NAME:VALUE
    At at;        // ...@ADDR or ...@N
};

// The declared size must match the rows: a spare element would have an empty name and accept a
// bare "fault=". A row with At::Address also needs its kind in addressed(), or the address is
// never checked against a device.
constexpr std::array<FaultForm, 7> kFaultForms = {{
    {"never", SimFault::Kind::Never, false, At::Address},
    {"pulses", SimFault::Kind::Pulses, true, At::Address},
    {"stuck0", SimFault::Kind::Stuck0, true, At::Address},
    {"stuck1", SimFault::Kind::Stuck1, true, At::Address},
    {"empty", SimFault::Kind::Empty, false, At::Nothing},
    {"noprogrammer", SimFault::Kind::NoProgrammer, false, At::Nothing},
    {"portfail", SimFault::Kind::PortFail, false, At::Calls},
}};

// Reads the whole text as one unsigned number, or gives nothing. A 0x prefix is allowed in base 16
// and does not count towards maxDigits, so "0x2007" passes a limit of 4.
std::optional<unsigned> number(std::string_view text, int base, std::size_t maxDigits) {
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    unsigned value = 0;
    const char* end = text.data() + text.size();
    // On overflow from_chars leaves value at 0 yet still stops at the end, which would pass for a
    // good 0. The digit limit prevents that: callers allow at most FFFF or 999999999. A sign, a
    // space or a trailing letter stops the scan early and is refused.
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

// Used for a fault given without a device: it still catches an address that fits nowhere.
bool anyDeviceHas(unsigned addr) {
    for (std::size_t d = 0; d < kDevices.size(); ++d) {
        if (sim::deviceHasAddress(static_cast<int>(d), addr)) {
            return true;
        }
    }
    return false;
}

// The kinds that act on one chip word and so depend on which device is in the socket.
bool addressed(SimFault::Kind kind) {
    return kind == SimFault::Kind::Never || kind == SimFault::Kind::Pulses || kind == SimFault::Kind::Stuck0 ||
           kind == SimFault::Kind::Stuck1;
}

std::string quoted(const SimFault& fault) { return "simulator fault '" + fault.text + "'"; }

// Whether `fault` can be put on a chip of `device`; false with a reason.
bool faultFits(const SimFault& fault, int device, std::string& error) {
    if (addressed(fault.kind) && !sim::deviceHasAddress(device, fault.addr)) {
        error = quoted(fault) + ": no address " + hex4(fault.addr) + " in a " + std::string(sim::chipInfo(device).name);
        return false;
    }
    // Repeated pulses are simulated just for the EPROM parts, so a part counted as EEPROM is
    // refused even where the address exists.
    if (fault.kind == SimFault::Kind::Pulses && sim::eepromDevice(device)) {
        error = quoted(fault) + ": only the EPROM parts (CE623 CE624 CE625) take pulses, not the " +
                std::string(sim::chipInfo(device).name);
        return false;
    }
    return true;
}

// One fault=F; `device` is the DEVICE named before it, if any.
bool parseFault(std::string_view text, std::optional<int> device, SimFault& out, std::string& error) {
    SimFault fault;
    fault.text = std::string(text);
    // Split at '@' first, then at ':' within the head: "stuck0:3F@2007" gives the name "stuck0",
    // the value text "3F" and the address text "2007". With no '@', the head is the whole text.
    const std::size_t at = text.find('@');
    const std::string_view head = text.substr(0, at);
    const std::size_t colon = head.find(':');
    const std::string_view name = head.substr(0, colon);
    // The shape must match as well as the name, so "never" without an address and "empty@5" both
    // end in the syntax message. From here on, a valued form is sure to have its colon and an
    // address or count form its '@'.
    const auto form = std::find_if(kFaultForms.begin(), kFaultForms.end(), [&](const FaultForm& f) {
        return f.name == name && f.valued == (colon != std::string_view::npos) &&
               (f.at != At::Nothing) == (at != std::string_view::npos);
    });
    if (form == kFaultForms.end()) {
        error = "bad " + quoted(fault) +
                " (never@ADDR, pulses:N@ADDR, stuck0:MASK@ADDR, stuck1:MASK@ADDR, empty, noprogrammer or portfail@N)";
        return false;
    }
    const FaultForm& chosen = *form;
    fault.kind = chosen.kind;
    const std::string_view atText = at == std::string_view::npos ? std::string_view{} : text.substr(at + 1);
    if (chosen.at == At::Address) {
        const auto addr = number(atText, 16, 4);
        if (!addr) {
            error = quoted(fault) + ": bad address '" + std::string(atText) + "' (hexadecimal, up to 4 digits)";
            return false;
        }
        // With a device named, this test is left to faultFits below, whose message can name the
        // chip.
        if (!device && !anyDeviceHas(*addr)) {
            error = quoted(fault) + ": no address " + hex4(*addr) + " in any simulated chip";
            return false;
        }
        fault.addr = *addr;
    }
    // Zero is accepted here, unlike for pulses and masks: portfail@0 means that no call gets
    // through.
    if (chosen.at == At::Calls) {
        const auto calls = number(atText, 10, 9);
        if (!calls) {
            error = quoted(fault) + ": the calls are a count from 0 to " + std::to_string(kMostCalls);
            return false;
        }
        fault.value = *calls;
    }
    if (chosen.valued) {
        const std::string_view valueText = head.substr(colon + 1);
        const bool pulses = chosen.kind == SimFault::Kind::Pulses;
        const auto value = pulses ? number(valueText, 10, 4) : number(valueText, 16, 4);
        if (pulses && (!value || *value == 0 || *value > kMostPulses)) {
            error = quoted(fault) + ": the pulses are a count from 1 to " + std::to_string(kMostPulses);
            return false;
        }
        // A mask of 0 would hold no bit, and one above the blank word would reach past the bits of
        // a program word.
        if (!pulses && (!value || *value == 0 || *value > sim::kBlank)) {
            error = quoted(fault) + ": bad mask '" + std::string(valueText) + "' (hexadecimal, 1 to 3FFF)";
            return false;
        }
        fault.value = *value;
    }
    if (device && !faultFits(fault, *device, error)) {
        return false;
    }
    out = std::move(fault);
    return true;
}

// One of the 8-bit-command families is kept by no state file, and the faults
// by address are the mid-range chip's.
bool pic18Fits(const SimOptions& opt, std::string& error) {
    const auto device = static_cast<std::size_t>(opt.device);
    // With no device given there is nothing to judge yet, and a mid-range part has no limits here.
    if (!opt.deviceGiven || (!isPic18(device) && sim::widePart(deviceInfo(device).short_) == nullptr)) {
        return true;
    }
    const std::string name(deviceInfo(static_cast<std::size_t>(opt.device)).name);
    // The state file is refused just for parts with a wide-model record; the fault check below
    // applies to the PIC18 parts too. Faults without an address, such as empty or portfail, pass
    // for both.
    if (!opt.stateFile.empty() && sim::widePart(deviceInfo(device).short_) != nullptr) {
        error = "the simulated " + name + " is kept in no state file";
        return false;
    }
    for (const SimFault& f : opt.faults) {
        if (addressed(f.kind)) {
            error = quoted(f) + ": the simulated " + name + " takes no faults by address";
            return false;
        }
    }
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
        // The name runs from after the colon to the first comma, hence the length end - 1. In
        // "sim:F84,fast" end is 4, the name is "F84" and rest becomes ",fast".
        const std::size_t end = rest.find(',');
        const std::string_view name = rest.substr(1, end == std::string_view::npos ? rest.npos : end - 1);
        const auto device = deviceByName(name);
        if (!device) {
            error = "unknown simulated device '" + std::string(name) + "' (one of " + std::string(deviceNameList()) +
                    ")";
            return false;
        }
        if (isPic18(*device) && sim::pic18Part(deviceInfo(*device).short_) == nullptr &&
            sim::widePart(deviceInfo(*device).short_) == nullptr) {
            // Only the parts the PIC18F model has a record of.
            error = "the simulated board holds no " + std::string(deviceInfo(*device).name) + " yet";
            return false;
        }
        opt.device = static_cast<int>(*device);
        opt.deviceGiven = true;
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    // Each round starts with rest at a comma and leaves it empty or at the next one. That is why
    // "simx" fails here, and why a trailing comma yields an empty, unknown option. A state file
    // name cannot contain a comma; if state= is repeated, the last one wins.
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
            // The device can stand only right after "sim", so it is already known for each fault,
            // wherever the fault comes in the list.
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
    // Done after the loop because state= and fault= may come in any order.
    if (!pic18Fits(opt, error)) {
        return false;
    }
    out = std::move(opt);
    return true;
}

bool simFaultsFit(const SimOptions& options, int device, std::string& error) {
    // Stops at the first fault that does not fit, so error holds that fault's reason. No faults
    // means a fit.
    return std::all_of(options.faults.begin(), options.faults.end(),
                       [&](const SimFault& fault) { return faultFits(fault, device, error); });
}

// A device in the options wins over the state file, which is then not read. The caller's device is
// written only when the result is Named.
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
        // A file that does not exist yet names no device, the same as giving no file; one that
        // exists but cannot be used is told apart.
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
        // The last name has no space after it, so the search result is capped at the length; from
        // then passes the end and the loop stops.
        const std::size_t end = std::min(names.find(' ', from), names.size());
        const std::string_view name = names.substr(from, end - from);
        // The 1 is the space before the name. A name too long for any line still goes out, alone,
        // because the break is made only when the line already holds one.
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
    // The 19 given to wrappedNames is the column where the descriptions start, so the names line
    // up under them. It ends with its own newline, so the next literal starts a fresh line.
    return "The simulated programmer, --port=sim[:DEVICE][,OPTION]...:\n"
           "  DEVICE           the chip in its socket (default F84, or the device a state\n"
           "                   FILE names), one of:\n" +
           wrappedNames(19, 79) +
           "  state=FILE       keep the chip's contents in FILE between runs\n"
           "  fast             let the waits pass instantly\n"
           "  fault=F          a fault, repeatable: never@ADDR (the word never programs),\n"
           "                   pulses:N@ADDR (it needs N pulses; CE parts), stuck0:MASK@ADDR\n"
           "                   or stuck1:MASK@ADDR (the bits in MASK read 0 or 1), empty\n"
           "                   (no chip in the socket), noprogrammer (the probe fails),\n"
           "                   portfail@N (the port fails after N calls, as --trace counts\n"
           "                   them); ADDR and MASK in hexadecimal, as on the screen\n";
}

}  // namespace lptpic

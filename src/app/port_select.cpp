#include "app/port_select.h"

#include <array>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "port/bios_printer.h"
#include "port/ftdi_port.h"
#include "port/io_port.h"
#include "port/ppdev_port.h"
#include "port/trace_port.h"
#include "port/wired_registers.h"
#include "sim/sim.h"

namespace lptpic {

namespace {

constexpr const char* kDefaultPort = "/dev/parport0";

bool allDigits(const std::string& text) {
    return !text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos;
}

// A path, or a port number as people type it: "1" and "parport1" are /dev/parport1.
bool isDevicePath(const std::string& arg) {
    return (!arg.empty() && arg.front() == '/') || allDigits(arg) ||
           (arg.rfind("parport", 0) == 0 && allDigits(arg.substr(7)));
}

bool parseDevicePath(const std::string& arg, PortValue& value, std::string& /*error*/) {
    if (arg.front() == '/') {
        value = PpdevPath{arg};
    } else {
        const std::string number = allDigits(arg) ? arg : arg.substr(7);
        value = PpdevPath{"/dev/parport" + std::to_string(std::stoi(number))};
    }
    return true;  // whether it opens is the probe's business
}

Backend openPpdev(const PortValue& value, const Wiring& /*wiring*/) {
    Backend opened{std::make_unique<RealClock>(), nullptr, nullptr, std::get<PpdevPath>(value).path, {}, nullptr};
    opened.registers = openPpdevRegisters(opened.name, opened.failure);
    return opened;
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

Backend openIo(const PortValue& value, const Wiring& /*wiring*/) {
    const unsigned base = std::get<IoBase>(value).base;
    Backend opened{std::make_unique<RealClock>(), nullptr, nullptr, ioPortName(base), {}, nullptr};
    opened.registers = openIoRegisters(base, opened.failure);
    return opened;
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

Backend openSim(const PortValue& value, const Wiring& /*wiring*/) {
    const auto& options = std::get<SimOptions>(value);
    Backend opened;
    if (options.fast) {
        opened.clock = std::make_unique<VirtualClock>(VirtualClock::Record::None);
    } else {
        opened.clock = std::make_unique<RealClock>();
    }
    opened.board = std::make_unique<sim::Board>(options, *opened.clock);
    return opened;
}

bool isFtdi(const std::string& arg) {
    return arg == "ftdi" || arg.rfind("ftdi:", 0) == 0 || arg.rfind("ftdi,", 0) == 0;
}

#ifdef LPTPIC_HAVE_LIBFTDI
bool parseFtdi(const std::string& arg, PortValue& value, std::string& error) {
    FtdiAddress address;
    if (!parseFtdiPort(arg, address, error)) {
        return false;
    }
    value = std::move(address);
    return true;
}

// The program's clock is the adapter's: its waits go into the adapter's queue.
Backend openFtdi(const PortValue& value, const Wiring& wiring) {
    FtdiLink link = openFtdiPort(std::get<FtdiAddress>(value), FtdiPinMap(wiring));
    Backend opened;
    opened.clock = std::move(link.clock);
    opened.port = std::move(link.port);
    return opened;
}

constexpr std::size_t kKinds = 4;
#else
constexpr std::size_t kKinds = 3;
#endif

constexpr std::array<PortKind, kKinds> kPortKinds = {{
    {"ppdev", "/dev/parportN", " (also N or parportN; default /dev/parport0)", isDevicePath, parseDevicePath,
     openPpdev, true, false},
    {"io", "io:378", " (hexadecimal, root only)", isIo, parseIo, openIo, true, false},
#ifdef LPTPIC_HAVE_LIBFTDI
    {"ftdi", "ftdi[:VID:PID][,serial=S][,index=N][,interface=A-D]", " (USB)", isFtdi, parseFtdi, openFtdi,
     false, true},
#endif
    {"sim", "sim[:DEVICE][,state=FILE][,fast][,fault=F]...", " (see below)", isSim, parseSim, openSim, false,
     false},
}};

// Said in --help and on a --port=ftdi in a build without libftdi1.
constexpr const char* kNoFtdi = "ftdi adapters: not in this build (needs libftdi1-dev)";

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
    if (!ftdiBuilt() && isFtdi(text)) {
        error = kNoFtdi;
        return false;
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
    if (!ftdiBuilt()) {
        line.append("\n").append(indent).append(kNoFtdi);
    }
    return out + line;
}

bool validTraceFile(const std::string& path, std::string& error) {
    return static_cast<bool>(openForAppend(path, error, 0644));
}

namespace {

// The port over what a kind opened: the registers through the wiring, the
// raw trace just above them, the BIOS printer on top.
LinkSetup assemble(Backend&& opened, const Wiring& wiring, const std::string& rawTrace) {
    LinkSetup setup{std::move(opened.clock), nullptr, wiring};
    std::unique_ptr<TraceLog> rawLog;
    if (std::string error; !rawTrace.empty() && !(rawLog = RawTraceRegisters::openLog(rawTrace, error))) {
        setup.port = std::make_unique<AbsentPort>("--trace-raw=" + error);
        return setup;
    }
    Clock& programClock = *setup.clock;
    const RegisterTap tap = [&rawLog, &programClock](std::unique_ptr<LptRegisters> registers)
        -> std::unique_ptr<LptRegisters> {
        if (!rawLog) {
            return registers;
        }
        return std::make_unique<RawTraceRegisters>(std::move(rawLog), std::move(registers), programClock);
    };
    if (opened.port) {
        // The wiring went to the adapter's own pins; the board beyond them is AN589.
        setup.port = std::move(opened.port);
        setup.wiring = an589Wiring();
    } else if (opened.board) {
        setup.port = std::make_unique<SimPort>(std::move(opened.board), wiring, tap);
    } else if (opened.registers) {
        setup.port = std::make_unique<BiosPrinter>(
            opened.name, std::make_unique<WiredRegisters>(tap(std::move(opened.registers)), wiring));
    } else {
        setup.port = std::make_unique<AbsentPort>(opened.failure);
    }
    return setup;
}

void wrapInTrace(LinkSetup& setup, const std::string& traceFile) {
    if (traceFile.empty()) {
        return;
    }
    std::string error;
    auto traced = TracePort::open(traceFile, std::move(setup.port), *setup.clock, error);
    if (!traced) {
        setup.port = std::make_unique<AbsentPort>("--trace=" + error);
    } else {
        setup.port = std::move(traced);
    }
}

}  // namespace

LinkSetup openLink(const PortArg& port, const LinkPath& path) {
    // The default board on a kind with pins of its own: their built-in wiring to it.
    const bool builtIn = port.kind->ownPins && path.wiring == an589Wiring();
    const Wiring& wiring = builtIn ? ftdiBuiltInWiring() : path.wiring;
    LinkSetup setup = assemble(port.kind->open(port.value, wiring), wiring, path.rawTrace);
    wrapInTrace(setup, path.trace);
    return setup;
}

LinkSetup openLink(const PortArg& port, const std::string& traceFile) {
    LinkPath path;
    path.trace = traceFile;
    return openLink(port, path);
}

int openLinkAsUser(const PortArg& port, const LinkFiles& files, const std::function<bool(std::string&)>& dropRoot,
                   LinkSetup& link, std::string& error, const std::function<int(std::string&)>& asUser) {
    Backend opened;
    const bool early = port.kind->mayNeedRoot;
    if (early) {
        opened = port.kind->open(port.value, an589Wiring());
    }
    if (!dropRoot(error)) {
        error = "cannot give up root: " + error;
        return 1;
    }
    if (asUser) {
        if (const int status = asUser(error); status != 0) {
            return status;
        }
    }
    const PinSet pins = port.kind->ownPins ? PinSet::Adapter : PinSet::Port;
    Wiring wiring = port.kind->ownPins ? ftdiBuiltInWiring() : an589Wiring();
    if (std::string why; !files.board.empty() && !loadWiring(files.board, wiring, why, pins)) {
        error = "--board: " + why;
        return 2;
    }
    // Checked by opening them, and held open until the traces themselves
    // are: the reader of a FIFO would take a close in between for the end.
    std::vector<UniqueFd> checked;
    for (const auto& [option, file] : {std::pair{"--trace", &files.trace}, std::pair{"--trace-raw", &files.rawTrace}}) {
        if (file->empty()) {
            continue;
        }
        std::string why;
        UniqueFd fd = openForAppend(*file, why, 0644);
        if (!fd) {
            error = std::string(option) + ": " + why;
            return 2;
        }
        checked.push_back(std::move(fd));
    }
    if (!early) {
        opened = port.kind->open(port.value, wiring);
    }
    LinkSetup setup = assemble(std::move(opened), wiring, files.rawTrace);
    wrapInTrace(setup, files.trace);
    link = std::move(setup);
    return 0;
}

int openLinkAsUser(const PortArg& port, const std::string& traceFile, const std::function<bool(std::string&)>& dropRoot,
                   LinkSetup& link, std::string& error) {
    return openLinkAsUser(port, LinkFiles{traceFile, {}, {}}, dropRoot, link, error);
}

}  // namespace lptpic

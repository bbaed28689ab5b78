// The printer-port backend and clock chosen on the command line: one table
// of port kinds, used to parse --port, to list its forms and to open it.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include "platform/clock.h"
#include "port/lpt_registers.h"
#include "port/ftdi_transport.h"
#include "port/port.h"
#include "port/wiring.h"
#include "sim/board.h"
#include "sim/sim_options.h"

namespace lptpic {

struct LinkSetup {
    std::unique_ptr<Clock> clock;        // the program's clock (virtual for a fast simulator)
    std::unique_ptr<PrinterPort> port;   // never null: a port that cannot be opened fails the probe
    Wiring wiring = an589Wiring();       // the board's, for what a screen says of its pins
};

struct PpdevPath {
    std::string path;
};
struct IoBase {
    unsigned base = 0;
};

// What a --port value says, once parsed.
using PortValue = std::variant<PpdevPath, IoBase, SimOptions, FtdiAddress>;

// What a kind opens: the port's registers and the clock they run on, before
// the wiring, the BIOS printer and the traces are put over them.
struct Backend {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<LptRegisters> registers;  // a hardware port's; null when it cannot be had
    std::unique_ptr<sim::Board> board;        // or the simulated board
    std::string name;                         // the port as the user named it, for messages
    std::string failure;                      // why it cannot be had
    // Or a port complete in itself, with its own pin table and queue (a USB
    // adapter in bit-bang mode): used as it is.
    std::unique_ptr<PrinterPort> port;
};

// One way of reaching the programmer.
struct PortKind {
    const char* name;  // for tests and messages: "ppdev", "io", "ftdi", "sim"
    const char* form;  // as --help and the errors show it
    const char* note;  // what --help adds after the form
    bool (*matches)(const std::string& arg);
    bool (*parse)(const std::string& arg, PortValue& value, std::string& error);
    // Opens the port and the clock it runs on; a port that cannot be had
    // still comes back, without registers and with the reason. `wiring` is
    // for a kind with pins of its own (ownPins), read as those pins.
    Backend (*open)(const PortValue& value, const Wiring& wiring);
    // Opened before the program gives up root (see openLinkAsUser): the
    // hardware, which may need it. Every other kind is opened as the user.
    bool mayNeedRoot = false;
    // The kind applies --board itself, to pins of its own (an adapter's
    // bits: PinSet::Adapter); the board beyond them is AN589.
    bool ownPins = false;
};

// Every kind, in the order --help lists them.
std::span<const PortKind> portKinds();

// A --port value: the text as given, its kind and what it says.
struct PortArg {
    std::string text;
    const PortKind* kind = nullptr;
    PortValue value;
};

// Parses a --port value without opening anything; false with a reason.
bool parsePortArg(const std::string& text, PortArg& out, std::string& error);

// The port used when --port is not given: /dev/parport0.
PortArg defaultPortArg();

// The forms of --port for the help text, wrapped before column 80 with the
// lines after the first indented by `indent`, the first starting there too.
std::string portFormsHelp(const std::string& indent);

// Checks that a --trace file can be written (it is created if missing,
// never truncated; what openForAppend takes); false with a reason such as
// "t.log: Permission denied".
bool validTraceFile(const std::string& path, std::string& error);

// What the command line puts between the program and the port beside --port.
struct LinkPath {
    std::string trace;              // --trace: every printer-port call ("" none)
    Wiring wiring = an589Wiring();  // --board (for a kind with its own pins, read as those)
    std::string rawTrace;           // --trace-raw: every register access ("" none)
};

// Opens the port: the BIOS printer over its registers through the wiring,
// the raw trace between the wiring and the registers, the trace around the
// printer (lines are appended to both). A trace file that cannot be opened
// gives a port that fails the probe with that reason; a port that cannot
// be had, one that fails it with its own.
LinkSetup openLink(const PortArg& port, const LinkPath& path);
LinkSetup openLink(const PortArg& port, const std::string& traceFile);  // AN589, no raw trace

// The files the command line names for the link.
struct LinkFiles {
    std::string trace;     // --trace
    std::string board;     // --board: a built-in board's name or a wiring file; "" for AN589
    std::string rawTrace;  // --trace-raw
};

// The link as start-up opens it, in the order that lets a program started as
// root through sudo give root up at once: a kind that may need root is
// opened first (nothing is written to it yet), then `dropRoot` runs (false
// with a reason when it fails), then `asUser` if given (what else must be
// read as the user first: 0, or the exit status with a reason), and only
// then is a file touched: the wiring read, the traces checked and opened,
// any other kind opened. 0 with `link` set, or the exit status with
// `error`: 1 when root cannot be given up, 2 for a wiring that cannot be
// read or a trace file that cannot be written, or asUser's; in every case
// no byte has gone to the port.
int openLinkAsUser(const PortArg& port, const LinkFiles& files, const std::function<bool(std::string&)>& dropRoot,
                   LinkSetup& link, std::string& error, const std::function<int(std::string&)>& asUser = {});
int openLinkAsUser(const PortArg& port, const std::string& traceFile, const std::function<bool(std::string&)>& dropRoot,
                   LinkSetup& link, std::string& error);

}  // namespace lptpic

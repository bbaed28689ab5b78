// The printer-port backend and clock chosen on the command line.
#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/port.h"

namespace lptpic {

struct LinkSetup {
    std::unique_ptr<Clock> clock;        // the program's clock (virtual for a fast simulator)
    std::unique_ptr<PrinterPort> port;   // never null: a port that cannot be opened fails the probe
};

// Checks a --port value without opening anything; false with a reason.
bool validPortArg(const std::string& arg, std::string& error);

// Checks that a --trace file can be written (it is created if missing,
// never truncated); false with a reason such as "t.log: Permission denied".
bool validTraceFile(const std::string& path, std::string& error);

// Opens the backend for `portArg` ("/dev/parportN", "io:0x378", "sim[...]"),
// wrapped in a trace when `traceFile` is not empty (lines are appended).
// An empty arg is the default /dev/parport0. A trace file that cannot be
// opened gives a port that fails the probe with that reason.
LinkSetup openLink(const std::string& portArg, const std::string& traceFile);

}  // namespace lptpic

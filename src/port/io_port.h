// The registers of a parallel port by direct I/O (root only; x86).
#pragma once

#include <memory>
#include <string>

#include "port/lpt_registers.h"
#include "port/port.h"

namespace lptpic {

// Parses "io:378" (hexadecimal, 0x optional; 0x100 to 0xFFFD); false with a reason.
bool parseIoPort(const std::string& arg, unsigned& base, std::string& error);

// The port as messages name it: "io:0x378".
std::string ioPortName(unsigned base);

// Gains access to base..base+2; null with the reason in `error` without it.
// Access is given up on destruction.
std::unique_ptr<LptRegisters> openIoRegisters(unsigned base, std::string& error);

// The BIOS printer on the registers at `base`; without access the port
// answers status 0 and says why in failure().
std::unique_ptr<PrinterPort> openIoPort(unsigned base);

}  // namespace lptpic

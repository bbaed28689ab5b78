// The registers of a real parallel-port card through Linux ppdev.
#pragma once

#include <memory>
#include <string>

#include "port/lpt_registers.h"
#include "port/port.h"

namespace lptpic {

// Opens `path` and claims the port exclusively; null with the reason in
// `error` when the port cannot be had. Released and closed on destruction.
std::unique_ptr<LptRegisters> openPpdevRegisters(const std::string& path, std::string& error);

// The BIOS printer on the ppdev port at `path`; a port that cannot be had
// answers status 0 and says why in failure().
std::unique_ptr<PrinterPort> openPpdevPort(const std::string& path);

}  // namespace lptpic

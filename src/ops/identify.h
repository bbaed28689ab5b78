// Entering programming mode as the selected device needs it, and reading
// the device ID of the chip in the socket.
#pragma once

#include <cstdint>

#include "device/device.h"

namespace lptpic {

// Programming mode, address counter at 0: supply and programming voltage
// together (cmdProgMode), the supply first, or the programming voltage
// first, as `entry` says.
void enterProgramming(Entry entry);
// The same for the selected device.
void enterProgramming();

// The word at 0x2006, read in programming mode: Load Configuration, six
// increments, a read. Leaves the counter on 0x2006.
std::uint16_t readDeviceId();

}  // namespace lptpic

// Entering programming mode as the selected device needs it, reading the
// device ID of the chip in the socket, and deciding from it whether the
// chip may be worked on as the selected device.
#pragma once

#include <cstdint>

#include "device/device.h"
#include "ops/report.h"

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
// The same on the lines of a session entered otherwise (the low-voltage
// key's keep MCLR low): the word at 0x2006, or 0x8006 on the enhanced
// mid-range.
std::uint16_t readDeviceId(int lines);

// The question asked before a session: programming mode entered for the
// selected device and its device ID read. True when the session may go on:
// a device with an ID needs its own; one without (the original seven)
// cannot be confirmed, only refused when the word names another part, so a
// blank, 0x0000 or an unknown word lets it go on. The caller then enters
// programming mode again for its own traffic.
// Otherwise the chip is switched off, the report says what is in the socket,
// and nothing has been erased or written.
bool checkSocket(Report& rep, Op op);


}  // namespace lptpic

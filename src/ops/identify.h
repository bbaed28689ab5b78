// Entering programming mode as the selected device needs it, reading the
// device ID of the chip in the socket, and deciding from it whether the
// chip may be worked on as the selected device.
#pragma once

#include <cstdint>
#include <optional>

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

// What --detect reads of a PIC18F, the selected device being one:
// DEVID2:DEVID1 and whether the K22 key brought it.
struct Pic18Detected {
    std::uint16_t id = 0;
    bool byKey = false;
};
// The K22 key first, which puts no programming voltage on the chip; where
// nothing answers it, the supply and then the programming voltage, under
// the rule of the selected device's sessions: on a board declared to give
// what it takes, or agreed to by the report (boardVppAllowed, Op::Read)
// for one that may take less than the board gives; never on a part of at
// most 9 V whose board is not declared. Empty when the report did not
// agree. The chip ends unpowered.
std::optional<Pic18Detected> detectPic18(Report& rep);


}  // namespace lptpic

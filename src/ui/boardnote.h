// What an AN589 board built for the 16F84 needs before it can program a
// device: a socket adapter, a pull-down on the low-voltage-programming pin,
// a programming voltage kept to 12 V.
#pragma once

#include <cstdint>
#include <vector>

#include "device/device.h"
#include "platform/texts.h"

namespace lptpic {

// The note's rows for a device, one text each; empty when the board takes
// the device as it is.
std::vector<TextId> noteRows(std::size_t device);

// The note for the chosen device, in a box that waits for a key and puts the
// screen back; only the first time each device is chosen in a run.
void boardNoteOnce(std::uint8_t device);

// Every device counts as not chosen yet (tests).
void resetBoardNotes();

}  // namespace lptpic

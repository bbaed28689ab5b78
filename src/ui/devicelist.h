// The list of the devices beyond the Device pull-down's seven, opened by its
// " Other..." item.
#pragma once

#include <cstdint>

namespace lptpic {

// Up/Down, PgUp/PgDn, Home/End move; typing a part of a name jumps to the
// first device whose name holds it (Backspace takes a letter back); Enter
// chooses. Returns the chosen device's index, or -1 for Esc. The highlight
// starts on `current` when it is one of the list, else on its first device.
// The screen under the list is put back as it was.
int deviceList(std::uint8_t current);

}  // namespace lptpic

// Four-digit hexadecimal entry in place on the screen.
//
// Names: vvod4Hex ("input of 4 hex", transliterated) edits a word in place.
#pragma once

#include <cstdint>

namespace lptpic {

std::uint16_t vvod4Hex(std::uint16_t vvod);

}  // namespace lptpic

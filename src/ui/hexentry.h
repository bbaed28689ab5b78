// Four-digit (and a PIC18F byte's two-digit) hexadecimal entry in place on
// the screen.
//
// Names: vvod4Hex ("input of 4 hex", transliterated) edits a word in place.
#pragma once

#include <cstdint>
#include <functional>

namespace lptpic {

std::uint16_t vvod4Hex(std::uint16_t vvod);

// The same, and Down hands the word as it stands to `choose`, whose answer
// replaces it in the field (the cursor back on its first digit); the field
// still ends with Enter.
using WordChooser = std::function<std::uint16_t(std::uint16_t)>;
std::uint16_t vvod4Hex(std::uint16_t vvod, const WordChooser& choose);

// Two digits: a PIC18F's ID or configuration byte, Down as above (`choose`
// may be empty).
std::uint8_t vvod2Hex(std::uint8_t vvod, const WordChooser& choose);

}  // namespace lptpic

// What the configuration words mean for the board and the user beyond their
// fields: the bits worth a word on the screen, and the settings that would
// lock a chip out of the board.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lptpic {

// The bits of `value` (configuration word `word` of `device`) that are
// cleared outside every field and that the chip implements. An erased word
// or an assembler's 1s say nothing there (the 16C84's bits 13:5 and the
// 16CE62x's bit 7 read as 1 unless written), and the 12F629 range's
// band-gap bits are left out: the view shows them as calibration.
std::uint16_t configBitsOutsideFields(std::size_t device, std::size_t word, std::uint16_t value);

// Whether the board can enter `device` by the low-voltage key alone (no
// programming-voltage entry that an AN589 makes): the enhanced mid-range,
// whose MCLR takes at most 9 V.
bool enteredByLowVoltageKeyOnly(std::size_t device);

// The setting of `words` (every configuration word, from 0x2007 or 0x8007)
// that would lock `device` out of a board that enters it only by the
// low-voltage key, as the assemblers name it ("LVP=OFF", "MCLRE=OFF"), or ""
// when none would or `lowVoltageKeyOnly` is false. LVP cleared ends the
// key; MCLR given away is taken as ending it too, since no fact says the
// key still works then. Where no header gives a part's fields, the LVP bit
// of its family's record decides. Code and data protection are not
// lock-outs (an erase clears them; the protection question asks for them),
// nor is an oscillator choice.
std::string lockOutSetting(std::size_t device, std::span<const std::uint16_t> words, bool lowVoltageKeyOnly);

}  // namespace lptpic

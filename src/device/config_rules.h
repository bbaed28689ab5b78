// What the configuration words mean for the board and the user beyond their
// fields: the bits worth a word on the screen, and the settings that would
// lock a chip out of the board.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lptpic {

// The bits of `value` (configuration word `word` of `device`) that are
// cleared outside every field and that the chip implements. An erased word
// or an assembler's 1s say nothing there (the 16C84's bits 13:5 and the
// 16CE62x's bit 7 read as 1 unless written), and the 12F629 range's
// band-gap bits are left out: the view shows them as calibration.
std::uint16_t configBitsOutsideFields(std::size_t device, std::size_t word, std::uint16_t value);

// Whether the board can enter `device` by the low-voltage key alone (no
// programming-voltage entry that an AN589 makes). No device of the table is
// so today; the families that are will carry the fact in their record.
bool enteredByLowVoltageKeyOnly(std::size_t device);

// The setting of `words` (0x2007, 0x2008) that would lock `device` out of a
// board that enters it only by the low-voltage key, as the assemblers name
// it ("LVP=OFF"), or "" when none would or `lowVoltageKeyOnly` is false.
// Code and data protection are not lock-outs (an erase clears them; the
// protection question asks for them), nor is an oscillator choice or MCLR
// given away with the internal oscillator: those parts are entered with the
// programming voltage first.
std::string lockOutSetting(std::size_t device, const std::array<std::uint16_t, 2>& words, bool lowVoltageKeyOnly);

}  // namespace lptpic

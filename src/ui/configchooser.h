// The field chooser of a configuration word: the second way of the F5
// dialog to a word, beside its four hex digits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lptpic {

// A box under the edit dialog lists the fields of configuration word `word`
// (0: 0x2007, 1: 0x2008; a PIC18F's byte at 0x300000 + `word`) of the
// selected device with what `value` sets
// them to; Up/Down (PgUp/PgDn, Home/End) choose a field and Enter opens the
// list of its values, where the same keys choose one and Enter sets it. Esc
// in the values goes back to the fields, Esc there closes the box. Returns
// the word with the value set, or `value` when none was; the screen, the
// window and the cursor are as they were.
std::uint16_t chooseConfigField(std::size_t word, std::uint16_t value);

}  // namespace lptpic

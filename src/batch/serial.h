// Serial numbers of a production run: each chip's image gets the next
// number at one address before the chip is written.
//
// ADDR is the word address a HEX file gives the cell (its byte address
// halved): program memory from 0; on the mid-range the IDs 0x2000-0x2003
// and data EEPROM from 0x2100; on the enhanced mid-range the IDs
// 0x8000-0x8003 and data EEPROM from 0xF000; on the baseline the IDs right
// behind program memory. A number takes as many cells from ADDR as it needs
// (at least one), its most significant part first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ops/sequence.h"

namespace lptpic {

enum class SerialForm : std::uint8_t {
    Default,  // retlw in program memory, nibbles in the IDs, bytes in data EEPROM
    Retlw,    // program memory: a RETLW of one byte per word (0x34nn; 0x8nn on the baseline)
    Raw,      // program memory: the word's whole width (14 bits; 12 on the baseline) per word
    Nibble,   // user IDs: 4 bits in the low bits of each ID word, the rest 0
    Bytes,    // data EEPROM: one byte per cell
};

struct SerialSetting {
    std::uint32_t addr = 0;
    std::uint64_t start = 0;
    std::uint64_t step = 1;
    SerialForm form = SerialForm::Default;
};

// "ADDR,START[,STEP][,FORM]", each number decimal or 0x hexadecimal; false
// with one line in `error`.
bool parseSerial(const std::string& text, SerialSetting& setting, std::string& error);

// One image cell and the value the number puts there.
struct SerialCell {
    std::uint32_t image = 0;
    std::uint16_t value = 0;
};

// The cells `number` takes on `device`; empty with the reason in `error`
// when ADDR is not in its program memory, IDs or data EEPROM, the form does
// not go there, or the number runs past the end of that memory.
std::vector<SerialCell> serialCells(const SerialSetting& setting, std::uint64_t number, std::size_t device,
                                    std::string& error);

// Why `setting` does not go with `device` and a write of `region` (START
// checked), or "".
std::string serialRules(const SerialSetting& setting, std::size_t device, Region region);

// `number` into the selected device's image; the reason it is not when it
// does not fit or, without `force`, a cell it takes is not blank in the
// image.
std::string placeSerial(const SerialSetting& setting, std::uint64_t number, bool force);

// The largest number on a line of the log `text` that passed (or, with
// `failedToo`, on any line), if any.
std::optional<std::uint64_t> lastSerialInLog(const std::string& text, bool failedToo = false);

// The number a run starts with: START, or past the last one used that the
// log (`logPath`, "" for none) or the serial file (`serialFile`, "" for
// none; it holds the next number) records. Nullopt with one line in `error`
// when either cannot be read or the numbers run out.
// With `failedToo` the log's failed lines count as well.
std::optional<std::uint64_t> firstSerial(const SerialSetting& setting, const std::string& logPath,
                                         const std::string& serialFile, std::string& error, bool failedToo = false);

// The serial file replaced by one holding `next`; false with the reason.
bool saveNextSerial(const std::string& serialFile, std::uint64_t next, std::string& error);

// The number after `number`, or nullopt when it would not fit 64 bits.
std::optional<std::uint64_t> nextSerial(const SerialSetting& setting, std::uint64_t number);

}  // namespace lptpic

// The 8-bit-command parts' memory access in the engine's terms: the PC
// loaded, words and bytes read and written, the erases, each frame on the
// lines of the selected device's session and timed by its family record.
// Both the PIC16 parts (word addresses, rows of latches) and the PIC18-Q
// parts (byte addresses, a word or byte written at a time) go through it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lptpic::wide {

// The 8-bit commands.
inline constexpr std::uint32_t kLoadPc = 0x80;
inline constexpr std::uint32_t kBulkErase = 0x18;
inline constexpr std::uint32_t kRowErase = 0xF0;
inline constexpr std::uint32_t kLoad = 0x00;     // Load Data for NVM, PC unchanged
inline constexpr std::uint32_t kLoadInc = 0x02;  // the same, PC + 1
inline constexpr std::uint32_t kRead = 0xFC;     // Read Data from NVM, PC unchanged
inline constexpr std::uint32_t kReadInc = 0xFE;  // the same, PC moved on
inline constexpr std::uint32_t kIncrement = 0xF8;
inline constexpr std::uint32_t kProgram = 0xE0;  // PIC16: program the latched row; PIC18-Q: program the payload, PC moved on

// The Bulk Erase payload's region bits, as data (the frame shifts them).
inline constexpr std::uint32_t kEraseEeprom = 0x01;
inline constexpr std::uint32_t kEraseFlash = 0x02;
inline constexpr std::uint32_t kEraseIds = 0x04;
inline constexpr std::uint32_t kEraseConfig = 0x08;
inline constexpr std::uint32_t kEraseAll = 0x0F;

// The PC to `addr` (a word address on the PIC16 parts, a byte address on
// the PIC18-Q).
void loadPc(std::uint32_t addr);
// `count` values read from `addr` on by Read Data with the PC moved on
// (words on the PIC16 parts masked to 14 bits; PIC18-Q words whole, its
// bytes in the low 8 bits).
std::vector<std::uint16_t> read(std::uint32_t addr, std::uint32_t count);

// The device ID and the revision word.
std::uint16_t deviceId();
std::uint16_t revision();

// PIC16: one row of latches from `addr` (in the row), each word loaded with
// the PC moved on but the last, then programmed; its wait.
void writeRow(std::uint32_t addr, std::span<const std::uint16_t> words);
// PIC16: one word at `addr` latched and programmed, then `waitUs` (an ID or
// configuration word, an EEPROM byte).
void writeWord(std::uint32_t addr, std::uint16_t value, std::uint32_t waitUs);
// PIC18-Q: `values` from `addr` on, each programmed by its own command and
// payload with the PC moved on, `waitUs` after each.
void writeEach(std::uint32_t addr, std::span<const std::uint16_t> values, std::uint32_t waitUs);

// Before any device is known (detection): the word at `addr` read in the
// frames every 8-bit-command part speaks, on a session's `lines`.
std::uint16_t probe(std::uint32_t addr, int lines);

// The erases: the whole chip (program memory, IDs, configuration and the
// EEPROM where there is one), the EEPROM alone, and the row (page) at
// `addr`.
void eraseChip();
void eraseData();
void eraseRow(std::uint32_t addr);
// The 16F171xx, Q43 and Q84's: Bulk Erase with the region bits.
void erasePayload(std::uint32_t regions);

}  // namespace lptpic::wide

// The memory image of the chip, the device table and the program-wide state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lptpic {

inline constexpr std::size_t kImageWords = 0x2200;
inline constexpr std::uint16_t kErased = 0x3FFF;
inline constexpr int kDeviceCount = 7;

// The chip's word address map, which the image mirrors: program memory from
// 0, four ID locations, the configuration word, and 64 bytes of data memory
// (one per word, low byte) from 0x2100.
inline constexpr std::uint16_t kProgFirst = 0x0000;
inline constexpr std::uint16_t kIdFirst = 0x2000;
inline constexpr std::uint16_t kIdCount = 4;
inline constexpr std::uint16_t kIdLast = kIdFirst + kIdCount - 1;
inline constexpr std::uint16_t kConfigAddr = 0x2007;
inline constexpr std::uint16_t kDataFirst = 0x2100;
inline constexpr std::uint16_t kDataCount = 64;
inline constexpr std::uint16_t kDataEnd = kDataFirst + kDataCount;  // one past the last
inline constexpr std::uint16_t kDataLast = kDataEnd - 1;

extern std::array<std::uint16_t, kImageWords> progbuf;

// Device names shown after "PIC16" and program-memory sizes in words.
extern const std::array<const char*, kDeviceCount> marcaPic;
extern const std::array<std::uint16_t, kDeviceCount> progMemSize;

extern std::uint8_t tippic;   // selected device, 0-6; see eepromKind()
extern std::uint8_t oblmem;   // current view: 1 program, 2 ID/configuration, 3 data
extern std::int16_t demo;     // non-zero: no programmer answered at start-up
extern std::string filename;  // current HEX file path

// The first four devices are the EEPROM kind: data memory and one timed
// cycle per word; the rest are EPROM, programmed by pulses.
inline constexpr bool eepromKind(std::uint8_t device) { return device < 4; }
inline bool eepromKind() { return eepromKind(tippic); }

// Low byte of an image word.
std::uint8_t Dread(std::uint16_t Adr);

// Every word to the erased value.
void eraseImage();

// Program-wide state back to its start-up values (tests).
void resetImageState();

}  // namespace lptpic

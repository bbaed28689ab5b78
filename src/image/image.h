// The memory image of the chip, the device table and the program-wide state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lptpic {

inline constexpr std::size_t kImageWords = 0x2200;
inline constexpr std::uint16_t kErased = 0x3FFF;
inline constexpr int kDeviceCount = 7;

// Word-addressed image: program memory from 0, ID 0x2000-0x2003,
// configuration 0x2007, data memory 0x2100-0x213F (low byte).
extern std::array<std::uint16_t, kImageWords> progbuf;

// Device names shown after "PIC16" and program-memory sizes in words.
extern const std::array<const char*, kDeviceCount> marcaPic;
extern const std::array<std::uint16_t, kDeviceCount> progMemSize;

extern std::uint8_t tippic;   // selected device, 0-6; below 4 is the EEPROM kind
extern std::uint8_t oblmem;   // current view: 1 program, 2 ID/configuration, 3 data
extern std::int16_t demo;     // non-zero: no programmer answered at start-up
extern std::string filename;  // current HEX file path

// Below 4 the device has data memory and one timed cycle per word.
inline bool eepromKind() { return tippic < 4; }

// Low byte of an image word.
std::uint8_t Dread(std::uint16_t Adr);

// Every word to the erased value.
void eraseImage();

// Program-wide state back to its start-up values (tests).
void resetImageState();

}  // namespace lptpic

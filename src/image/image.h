// The memory image of the chip, the device table and the program-wide state.
//
// Names kept from the program's first form (some transliterated Russian):
//   progbuf   the image, one word per chip word address
//   tippic    "PIC type": the selected device, an index of kDevices
//   marcaPic  "PIC make": the menu names of the devices
//   oblmem    "memory area": the current view (1 program, 2 ID/configuration, 3 data)
//   demo      no programmer answered at start-up
//   Dread     "data read": the low byte of an image word
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/device.h"

namespace lptpic {

inline constexpr std::size_t kImageWords = 0x2200;
inline constexpr std::uint16_t kErased = 0x3FFF;
inline constexpr int kDeviceCount = static_cast<int>(kDevices.size());

// The chip's word address map, which the image mirrors: program memory from
// 0, four ID locations, the device ID, the configuration word (and a second
// one and a calibration word on some devices), and data memory (one byte per
// word, low byte) from 0x2100: 64 bytes on the original EEPROM kind, up to
// 256 on the newer devices.
inline constexpr std::uint16_t kProgFirst = 0x0000;
inline constexpr std::uint16_t kIdFirst = 0x2000;
inline constexpr std::uint16_t kIdCount = 4;
inline constexpr std::uint16_t kIdLast = kIdFirst + kIdCount - 1;
inline constexpr std::uint16_t kDeviceIdAddr = 0x2006;
inline constexpr std::uint16_t kConfigAddr = 0x2007;
inline constexpr std::uint16_t kConfig2Addr = 0x2008;
inline constexpr std::uint16_t kCalWordAddr = 0x2009;
inline constexpr std::uint16_t kDataFirst = 0x2100;
inline constexpr std::uint16_t kDataCount = 64;
inline constexpr std::uint16_t kDataEnd = kDataFirst + kDataCount;  // one past the last
inline constexpr std::uint16_t kDataLast = kDataEnd - 1;

using Image = std::array<std::uint16_t, kImageWords>;
extern Image progbuf;

// Device names as the menus show them (the original seven after "PIC16")
// and program-memory sizes in words, by device index.
extern const std::array<const char*, kDeviceCount> marcaPic;
extern const std::array<std::uint16_t, kDeviceCount> progMemSize;

extern std::uint8_t tippic;   // selected device, an index of kDevices; see eepromKind()
extern std::uint8_t oblmem;   // current view: 1 program, 2 ID/configuration, 3 data
extern std::int16_t demo;     // non-zero: no programmer answered at start-up
extern std::string filename;  // current HEX file path

// The selected device's row of the device table.
inline const DeviceInfo& device() { return kDevices.at(tippic); }

// Every device but the 16CE62x is the EEPROM kind: it has data memory and
// its words are written by timed cycles; the 16CE62x are EPROM, programmed
// by pulses.
inline constexpr bool eepromKind(std::uint8_t device) { return isEepromKind(device); }
inline bool eepromKind() { return eepromKind(tippic); }

// One past the last data-memory word of a device (kDataFirst when it has none).
inline constexpr std::uint16_t dataEnd(std::uint8_t device) {
    return static_cast<std::uint16_t>(kDataFirst + kDevices.at(device).dataBytes);
}
inline std::uint16_t dataEnd() { return dataEnd(tippic); }

// The name shown for a device: "PIC16F84", "PIC12F675".
inline std::string_view deviceName(std::uint8_t device) { return kDevices.at(device).name; }

// Low byte of an image word.
std::uint8_t Dread(std::uint16_t Adr);

// Every word to the erased value.
void eraseImage();

// Program-wide state back to its start-up values (tests).
void resetImageState();

}  // namespace lptpic

// The simulated chip's memories, sized by the device table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "device/device.h"

namespace lptpic::sim {

// The device's row; `device` is its index in the device table. The
// simulator reads only its identity and sizes (see chip_model.h).
inline const DeviceInfo& chipInfo(int device) { return deviceInfo(static_cast<std::size_t>(device)); }

// Chip word addresses: program memory from 0, ID 0x2000-0x2003, device ID
// 0x2006, configuration 0x2007 (0x2008 on two-word parts, calibration
// 0x2009 where there is one), data memory from 0x2100 (EEPROM parts only).
inline constexpr unsigned kConfigBase = 0x2000;
inline constexpr unsigned kConfigWords = 8;  // 0x2000-0x2007, on every device
inline constexpr unsigned kConfigSpan = 15;  // the most any device has: 0x8000-0x800A and four at 0xE000
inline constexpr unsigned kConfigAddr = 0x2007;
inline constexpr unsigned kDeviceIdAddress = 0x2006;
inline constexpr unsigned kConfig2Address = 0x2008;
inline constexpr unsigned kCalWordAddress = 0x2009;
inline constexpr unsigned kDataBase = 0x2100;
inline constexpr unsigned kDataSpan = 256;  // the most any device has
inline constexpr std::uint16_t kBlank = 0x3FFF;

// What a new chip carries from the factory: its revision, and the
// calibration values a real one would have measured.
inline constexpr std::uint16_t kFactoryRevision = 1;
inline constexpr std::uint16_t kFactoryOscCal = 0x3454;  // RETLW 0x54
inline constexpr std::uint16_t kFactoryBandGap = 0x2000;  // bits 13:12 of 0x2007: 10
inline constexpr std::uint16_t kBandGapBits = 0x3000;
inline constexpr std::uint16_t kFactoryCalWord = 0x2A5C;
inline constexpr std::uint16_t kFactoryMovlw = 0x0C54;  // MOVLW 0x54, a baseline chip's OSCCAL
// Baseline chips keep their backup OSCCAL here (behind the IDs, as on the chip).
inline constexpr unsigned kBackupOscCalAddress = 0x2004;
inline constexpr std::uint16_t kBlank12 = 0x0FFF;

// The enhanced mid-range (16F1xxx/12F1xxx): the configuration block from
// 0x8000 (IDs, revision 0x8005, device ID 0x8006, configuration from 0x8007,
// calibration at 0x8009-0x800A or, on the 16F183xx, at 0xE000-0xE003 behind
// it in `config`), data EEPROM at 0xF000 as the tools put it.
inline constexpr unsigned kKeyedConfigBase = 0x8000;
inline constexpr unsigned kKeyedBlock = 11;  // 0x8000-0x800A
inline constexpr unsigned kKeyedCalBase = 0xE000;
inline constexpr unsigned kKeyedDataBase = 0xF000;
bool keyedDevice(int device);
// Where the device's configuration block and data memory begin.
unsigned configBaseOf(int device);
unsigned dataBaseOf(int device);

// The sizes of a device's memories: program words, words from 0x2000 (8,
// 9 or 10), data bytes.
unsigned progWordsOf(int device);
unsigned configWordsOf(int device);
unsigned dataBytesOf(int device);

// Whether a chip of `device` has the chip word address.
bool deviceHasAddress(int device, unsigned addr);

// What one chip holds; as from the factory when made.
struct ChipMemory {
    explicit ChipMemory(int device);

    [[nodiscard]] unsigned progWords() const { return progWordsOf(device); }
    [[nodiscard]] unsigned configWords() const { return configWordsOf(device); }
    [[nodiscard]] unsigned dataBytes() const { return dataBytesOf(device); }
    // Every word 0x3FFF, every data byte 0xFF; a device with an ID keeps it
    // and the calibration values are the factory's again.
    void blank();

    // Storage behind a chip word address, or null for an address the chip
    // lacks; program memory wraps by the device's size.
    std::uint16_t* cellWord(unsigned addr);
    // As cellWord, without the wrap of program memory: only the chip's own addresses.
    std::uint16_t* exactWord(unsigned addr);
    std::uint8_t* cellByte(unsigned addr);  // data memory

    int device;
    std::vector<std::uint16_t> prog;
    std::array<std::uint16_t, kConfigSpan> config{};
    std::array<std::uint8_t, kDataSpan> data{};  // the first dataBytes() are the chip's
};

}  // namespace lptpic::sim

// The simulated chip's memories and the devices it can be.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lptpic::sim {

// The devices by their index in the device menu.
inline constexpr std::array<const char*, 7> kDeviceNames = {"C83", "C84", "F83", "F84", "CE623", "CE624", "CE625"};

// The device of a name such as "f84" (any case, no PIC16 prefix).
std::optional<int> deviceByName(std::string_view name);
constexpr bool eepromDevice(int device) { return device < 4; }

// Chip word addresses: program memory from 0, ID 0x2000-0x2003,
// configuration 0x2007, data memory 0x2100-0x213F (EEPROM kind only).
inline constexpr unsigned kConfigBase = 0x2000;
inline constexpr unsigned kConfigWords = 8;
inline constexpr unsigned kConfigAddr = 0x2007;
inline constexpr unsigned kDataBase = 0x2100;
inline constexpr unsigned kDataBytes = 64;
inline constexpr std::uint16_t kBlank = 0x3FFF;

// Whether a chip of `device` has the chip word address.
bool deviceHasAddress(int device, unsigned addr);

// What one chip holds; blank when made.
struct ChipMemory {
    explicit ChipMemory(int device);

    [[nodiscard]] bool eeprom() const { return eepromDevice(device); }
    [[nodiscard]] unsigned progWords() const;
    void blank();  // every word 0x3FFF, every data byte 0xFF

    // Storage behind a chip word address, or null for an address the chip
    // lacks; program memory wraps by the device's size.
    std::uint16_t* cellWord(unsigned addr);
    // As cellWord, without the wrap of program memory: only the chip's own addresses.
    std::uint16_t* exactWord(unsigned addr);
    std::uint8_t* cellByte(unsigned addr);  // data memory

    int device;
    std::vector<std::uint16_t> prog;
    std::array<std::uint16_t, kConfigWords> config{};
    std::array<std::uint8_t, kDataBytes> data{};
};

}  // namespace lptpic::sim

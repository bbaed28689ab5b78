#include "sim/memory.h"

#include <algorithm>
#include <cctype>

namespace lptpic::sim {

namespace {

constexpr std::array<unsigned, 7> kProgWords = {0x200, 0x400, 0x200, 0x400, 0x200, 0x400, 0x800};

}  // namespace

std::optional<int> deviceByName(std::string_view name) {
    for (std::size_t i = 0; i < kDeviceNames.size(); ++i) {
        const std::string_view known = kDeviceNames[i];
        if (known.size() == name.size() &&
            std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            })) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

bool deviceHasAddress(int device, unsigned addr) {
    return addr < kProgWords[static_cast<std::size_t>(device)] ||
           (addr >= kConfigBase && addr < kConfigBase + kConfigWords) ||
           (eepromDevice(device) && addr >= kDataBase && addr < kDataBase + kDataBytes);
}

ChipMemory::ChipMemory(int dev) : device(dev) { blank(); }

unsigned ChipMemory::progWords() const { return kProgWords[static_cast<std::size_t>(device)]; }

void ChipMemory::blank() {
    prog.assign(progWords(), kBlank);
    config.fill(kBlank);
    data.fill(0xFF);
}

std::uint16_t* ChipMemory::cellWord(unsigned addr) {
    if (addr < kConfigBase) {
        return &prog[addr % progWords()];
    }
    if (addr < kConfigBase + kConfigWords) {
        return &config[addr - kConfigBase];
    }
    return nullptr;
}

std::uint16_t* ChipMemory::exactWord(unsigned addr) {
    return addr < progWords() || addr >= kConfigBase ? cellWord(addr) : nullptr;
}

std::uint8_t* ChipMemory::cellByte(unsigned addr) {
    if (eeprom() && addr >= kDataBase && addr < kDataBase + kDataBytes) {
        return &data[addr - kDataBase];
    }
    return nullptr;
}

}  // namespace lptpic::sim

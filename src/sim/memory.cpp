#include "sim/memory.h"

#include "sim/chip_model.h"

namespace lptpic::sim {

unsigned progWordsOf(int device) { return chipInfo(device).progWords; }

unsigned configWordsOf(int device) {
    const bool calWord = chipModel(device).factory == Factory::CalWord;
    return kConfigWords + (chipInfo(device).configWords > 1 ? 1 : 0) + (calWord ? 1 : 0);
}

unsigned dataBytesOf(int device) { return eepromDevice(device) ? chipInfo(device).dataBytes : 0; }

bool deviceHasAddress(int device, unsigned addr) {
    return addr < progWordsOf(device) || (addr >= kConfigBase && addr < kConfigBase + configWordsOf(device)) ||
           (addr >= kDataBase && addr < kDataBase + dataBytesOf(device));
}

ChipMemory::ChipMemory(int dev) : device(dev) { blank(); }

void ChipMemory::blank() {
    prog.assign(progWords(), kBlank);
    config.fill(kBlank);
    data.fill(0xFF);
    if (const std::uint16_t id = chipInfo(device).deviceId; id != 0) {
        config[kDeviceIdAddress - kConfigBase] = id | kFactoryRevision;
    }
    switch (chipModel(device).factory) {
        case Factory::Nothing:
            break;
        case Factory::OscCalBandGap:
            prog.back() = kFactoryOscCal;
            config[kConfigAddr - kConfigBase] = (kBlank & ~kBandGapBits) | kFactoryBandGap;
            break;
        case Factory::CalWord:
            config[kCalWordAddress - kConfigBase] = kFactoryCalWord;
            break;
        case Factory::MovlwBackup:
            break;
    }
    if (chipModel(device).baseline.is) {
        // 12-bit words; a new chip has its OSCCAL and the backup of it.
        for (std::uint16_t& w : prog) {
            w = kBlank12;
        }
        for (std::uint16_t& w : config) {
            w = kBlank12;
        }
        if (chipModel(device).factory == Factory::MovlwBackup) {
            prog.back() = kFactoryMovlw;
            config[kBackupOscCalAddress - kConfigBase] = kFactoryMovlw;
        }
    }
}

std::uint16_t* ChipMemory::cellWord(unsigned addr) {
    if (addr < kConfigBase) {
        return &prog[addr % progWords()];
    }
    if (addr < kConfigBase + configWords()) {
        return &config[addr - kConfigBase];
    }
    return nullptr;
}

std::uint16_t* ChipMemory::exactWord(unsigned addr) {
    return addr < progWords() || addr >= kConfigBase ? cellWord(addr) : nullptr;
}

std::uint8_t* ChipMemory::cellByte(unsigned addr) {
    if (addr >= kDataBase && addr < kDataBase + dataBytes()) {
        return &data[addr - kDataBase];
    }
    return nullptr;
}

}  // namespace lptpic::sim

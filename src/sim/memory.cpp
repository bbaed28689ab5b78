#include "sim/memory.h"

namespace lptpic::sim {

unsigned progWordsOf(int device) { return chipInfo(device).progWords; }

unsigned configWordsOf(int device) {
    const DeviceInfo& d = chipInfo(device);
    return kConfigWords + (d.configWords > 1 ? 1 : 0) + (familyOf(d).calibration == Calibration::Word2009 ? 1 : 0);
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
    const DeviceInfo& d = chipInfo(device);
    if (d.deviceId != 0) {
        config[kDeviceIdAddress - kConfigBase] = d.deviceId | kFactoryRevision;
    }
    switch (familyOf(d).calibration) {
        case Calibration::None:
            break;
        case Calibration::OscCalBandGap:
            prog.back() = kFactoryOscCal;
            config[kConfigAddr - kConfigBase] = (kBlank & ~kBandGapBits) | kFactoryBandGap;
            break;
        case Calibration::Word2009:
            config[kCalWordAddress - kConfigBase] = kFactoryCalWord;
            break;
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

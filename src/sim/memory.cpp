/*
 * Sizes a simulated chip's memories from the device table and maps chip addresses onto their
 * storage. The size and base functions choose between two address layouts through keyedDevice, and
 * ChipMemory asks them again at each access, so it stores only the device index. Its constructor
 * fills the arrays through blank(), which lays the factory's ID and calibration values over the
 * erased state. After that, cellWord, exactWord and cellByte hand out pointers into those arrays,
 * with null for an address that has nothing behind it.
 */
#include "sim/memory.h"

#include "sim/chip_model.h"

namespace lptpic::sim {

unsigned progWordsOf(int device) { return chipInfo(device).progWords; }

bool keyedDevice(int device) { return chipModel(device).keyed.keyed; }
unsigned configBaseOf(int device) { return keyedDevice(device) ? kKeyedConfigBase : kConfigBase; }
unsigned dataBaseOf(int device) { return keyedDevice(device) ? kKeyedDataBase : kDataBase; }

unsigned configWordsOf(int device) {
    if (keyedDevice(device)) {
        // The words at 0xE000 are stored directly behind the block, so such a device counts 11 + 4
        // = 15 words, which is exactly kConfigSpan; a larger sum would overrun `config`.
        return kKeyedBlock + (chipModel(device).keyed.calAtE000 ? 4 : 0);
    }
    const bool calWord = chipModel(device).factory == Factory::CalWord;
    return kConfigWords + (chipInfo(device).configWords > 1 ? 1 : 0) + (calWord ? 1 : 0);
}

unsigned dataBytesOf(int device) { return eepromDevice(device) ? chipInfo(device).dataBytes : 0; }

bool deviceHasAddress(int device, unsigned addr) {
    if (keyedDevice(device)) {
        ChipMemory probe(device);
        return probe.cellWord(addr) != nullptr || probe.cellByte(addr) != nullptr;
    }
    return addr < progWordsOf(device) || (addr >= kConfigBase && addr < kConfigBase + configWordsOf(device)) ||
           (addr >= kDataBase && addr < kDataBase + dataBytesOf(device));
}

namespace {

// A new enhanced mid-range chip: its device ID (revision 1 in the low bits
// where the ID has them, else at 0x8005) and its calibration words.
void blankKeyed(ChipMemory& m) {
    const DeviceInfo& d = chipInfo(m.device);
    // An ID mask covering all 14 bits leaves no room for a revision, so the ID is stored whole and
    // word 5 carries 0x2000 | 1 = 0x2001.
    const bool wholeWord = d.idMask == 0x3FFF;
    m.config[6] = wholeWord ? d.deviceId : static_cast<std::uint16_t>(d.deviceId | kFactoryRevision);
    m.config[5] = wholeWord ? static_cast<std::uint16_t>(0x2000 | kFactoryRevision) : kBlank;
    const KeyedModel& k = chipModel(m.device).keyed;
    // Index 11 is the first of the four words for 0xE000, index 9 the first of the two at 0x8009.
    const unsigned first = k.calAtE000 ? kKeyedBlock : 9;
    for (unsigned i = 0; i < (k.calAtE000 ? 4U : 2U); ++i) {
        m.config.at(first + i) = static_cast<std::uint16_t>(kFactoryCalWord + i);
    }
}

}  // namespace

ChipMemory::ChipMemory(int dev) : device(dev) { blank(); }

void ChipMemory::blank() {
    prog.assign(progWords(), kBlank);
    config.fill(kBlank);
    data.fill(0xFF);
    if (keyedDevice(device)) {
        blankKeyed(*this);
        return;
    }
    if (const std::uint16_t id = chipInfo(device).deviceId; id != 0) {
        config[kDeviceIdAddress - kConfigBase] = id | kFactoryRevision;
    }
    switch (chipModel(device).factory) {
        case Factory::Nothing:
            break;
        case Factory::OscCalBandGap:
            prog.back() = kFactoryOscCal;
            // 0x3FFF without bits 13:12 is 0x0FFF; the factory bits make it 0x2FFF.
            config[kConfigAddr - kConfigBase] = (kBlank & ~kBandGapBits) | kFactoryBandGap;
            break;
        case Factory::CalWord:
            config[kCalWordAddress - kConfigBase] = kFactoryCalWord;
            break;
        // Left to the baseline branch below, whose fill would overwrite anything set here.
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
    if (keyedDevice(device)) {
        if (addr < kKeyedConfigBase) {
            return &prog[addr % progWords()];
        }
        if (addr < kKeyedConfigBase + kKeyedBlock) {
            return &config[addr - kKeyedConfigBase];
        }
        if (configWords() > kKeyedBlock && addr >= kKeyedCalBase && addr < kKeyedCalBase + 4) {
            // For example, 0xE002 gives index 11 + 2 = 13.
            return &config[kKeyedBlock + addr - kKeyedCalBase];
        }
        return nullptr;
    }
    if (addr < kConfigBase) {
        // With 1024 program words, address 0x0405 lands on word 5.
        return &prog[addr % progWords()];
    }
    if (addr < kConfigBase + configWords()) {
        return &config[addr - kConfigBase];
    }
    return nullptr;
}

std::uint16_t* ChipMemory::exactWord(unsigned addr) {
    // Cuts off the gap between the end of program memory and the configuration base, which
    // cellWord would wrap.
    return addr < progWords() || addr >= configBaseOf(device) ? cellWord(addr) : nullptr;
}

std::uint8_t* ChipMemory::cellByte(unsigned addr) {
    if (const unsigned base = dataBaseOf(device); addr >= base && addr < base + dataBytes()) {
        return &data[addr - base];
    }
    return nullptr;
}

}  // namespace lptpic::sim

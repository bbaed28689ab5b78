// The simulated PIC18F chip's knowledge of its families, written from
// Microchip's PIC18F programming documents (and, where a document gives
// nothing, the peers the fact sheet names): commands, timings, erase codes,
// entry, and a part record per test part with its sizes, buffer, ID and
// configuration masks. No device-table row points here yet; a part is
// picked by name.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lptpic::sim {

// What a bulk-erase code in 3C0005:3C0004 takes.
enum class Pic18Erase : std::uint8_t { Chip, Data, Boot, Config, Ids, Block };

struct Pic18EraseCode {
    std::uint16_t code = 0;  // 3C0005 in the high byte, 3C0004 in the low
    Pic18Erase what = Pic18Erase::Chip;
    std::uint8_t block = 0;  // for Block
};

inline constexpr std::size_t kPic18EraseCodes = 10;

// One family: the documents' shortest times (microseconds) and the flow
// details that tell the families apart.
struct Pic18Model {
    std::uint32_t p9Us = 1000;        // a code or ID write: the NOP's fourth clock held high
    std::uint32_t p9ConfigUs = 1000;  // a configuration byte (P9A where the document has one)
    std::uint32_t p10Us = 100;        // then held low
    std::uint32_t p11Us = 5000;       // bulk erase, with P10 after it
    // The data EEPROM's self-timed write: not in the documents; under S592's
    // P11 (5 ms), which is all that family waits without a poll.
    std::uint32_t eepromUs = 4000;
    bool writeNeedsWren = false;  // code, ID and configuration writes need WREN (K22)
    bool eepromUnlock = false;    // an EEPROM write needs EECON2 0x55, 0xAA right before WR
    // The EEPROM write starts at the fourth clock of this NOP after WR (0: at WR itself).
    std::uint8_t eepromNops = 0;
    bool cmd1110Decrements = false;  // 1110 is a table write, post-decrement by 2
    bool eraseHighByte = true;       // the erase code spans 3C0005:3C0004; else 3C0004 alone
    std::array<Pic18EraseCode, kPic18EraseCodes> erases{};
    // Entered only by the key (MSb first, MCLR low, then raised to the
    // supply); the programming voltage above vppMax ruins it.
    bool keyEntry = false;
    int vppMin = 90;  // tenths of a volt on MCLR that enter programming mode
    int vppMax = 125;
    // Entered by the programming voltage, but ruined above vppMax (a part
    // that takes at most 9 V on MCLR).
    bool ruinedAbove = false;
};

// One part: its sizes and identity. Addresses are bytes.
struct Pic18Part {
    std::string_view name;
    const Pic18Model* model = nullptr;
    std::uint32_t codeBytes = 0;
    std::uint32_t bootBytes = 0x800;  // the boot block, from 0
    std::uint32_t blockBytes = 0x2000;
    std::uint16_t deviceId = 0;  // DEVID2:DEVID1, revision bits 0
    std::uint16_t eepromBytes = 0;
    std::array<std::uint8_t, 14> configMask{};  // implemented bits of 0x300000-0x30000D
    std::uint8_t bufferBytes = 32;
    std::uint8_t cpBits = 4;  // CP0.. in CONFIG5L
};

inline constexpr std::uint32_t kPic18IdBase = 0x200000;
inline constexpr std::uint32_t kPic18Ids = 8;
inline constexpr std::uint32_t kPic18ConfigBase = 0x300000;
inline constexpr std::uint32_t kPic18ConfigBytes = 14;
inline constexpr std::uint32_t kPic18DevId1 = 0x3FFFFE;
inline constexpr std::uint32_t kPic18EraseReg4 = 0x3C0004;
inline constexpr std::uint32_t kPic18EraseReg5 = 0x3C0005;
inline constexpr std::uint32_t kPic18Key = 0x4D434850;  // "MCHP", clocked in MSb first
// A new chip's revision, in the bits below the ID's mask.
inline constexpr std::uint8_t kPic18Revision = 1;

// The part of `name` ("18F2550", "18F2620", "18F45K22", "18F252"), or null
// when no record has it.
const Pic18Part* pic18Part(std::string_view name);

// The X220/X320 family's record, for parts not yet given one here.
const Pic18Model& pic18ModelX320();

}  // namespace lptpic::sim

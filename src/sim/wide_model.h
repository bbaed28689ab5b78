// The simulated chips of the 8-bit-command families: the word-addressed
// PIC16 (16F188xx, 16F153xx, 16F152xx, 16F171xx) and the byte-addressed
// PIC18-Q (Q10, Q43, Q84). Written from Microchip's programming documents
// and data sheets and, where those could not be read, from the peers
// (pickle, a-p-prog, PICkitminus, OpenProgrammer), never from the
// program's own device table: where the sources differ the chip waits the
// longest time a peer gives and implements the narrower configuration mask,
// so that a programmer that cuts a corner fails here as it might on a chip.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace lptpic::sim {

// The shortest time of each cycle, in microseconds.
struct WideTimes {
    std::uint32_t writeUs = 0;     // a PIC16 row (internally timed) or a PIC18-Q program word
    std::uint32_t externalUs = 0;  // a PIC16 row begun by 0xC0, before 0x82 ends it (0: no 0xC0/0x82)
    std::uint32_t dischargeUs = 0;  // after 0x82, before the next command
    std::uint32_t idUs = 0;         // a user ID word
    std::uint32_t configUs = 0;     // a configuration word (PIC16, Q10) or byte (Q43, Q84)
    std::uint32_t eepromUs = 0;     // an EEPROM byte
    std::uint32_t bulkUs = 0;
    std::uint32_t rowEraseUs = 0;   // a row (PIC16) or page (PIC18-Q)
};

// Where Bulk Erase (0x18) takes its regions from.
enum class WideBulk : std::uint8_t {
    ByPcPic16,  // the PC, as the 16F152xx document's table gives it
    ByPcQ10,    // the PC: 0x300000 program memory, IDs, configuration; 0x310000 the EEPROM
    ByPayload,  // a payload bit field: 0 EEPROM, 1 program memory, 2 IDs, 3 configuration
};

// One family. Addresses and cells are words on the PIC16, bytes on the PIC18-Q.
struct WideModel {
    bool pic18 = false;
    WideBulk bulk = WideBulk::ByPcPic16;
    std::uint32_t idBase = 0;
    std::uint32_t ids = 0;  // cells
    std::uint32_t revisionAddr = 0;
    std::uint32_t deviceIdAddr = 0;
    std::uint32_t configBase = 0;
    bool configWords = false;  // PIC18-Q whose configuration is read and written a word at a time (Q10)
    std::uint32_t eepromBase = 0;
    std::uint32_t rowCells = 0;     // what Row/Page Erase (0xF0) takes; on the PIC16 also the latches
    bool rowEraseIds = false;       // 0xF0 at a user ID erases the IDs
    std::uint8_t protectCell = 0;   // the configuration cell of the protection bits
    std::uint8_t cp = 0;            // program memory protected while this bit is 0
    std::uint8_t cpd = 0;           // the EEPROM protected while this bit is 0
    std::uint16_t revision = 0;     // the revision word a new chip reads
    // LVP in the fourth configuration word. A session entered by the key
    // cannot clear it (the Q43/Q84 and 16F180xx documents; taken for these
    // parts too); where something else cleared it, the key enters the chip
    // no more. 0 where no source places the bit.
    std::uint16_t lvp = 0;
    WideTimes t;
};

// One part: sizes, identity and the implemented bits of each configuration cell.
struct WidePart {
    std::string_view name;
    const WideModel* model = nullptr;
    std::uint32_t codeCells = 0;  // program words (PIC16) or bytes (PIC18-Q)
    std::uint16_t eepromBytes = 0;
    std::uint16_t deviceId = 0;
    std::span<const std::uint16_t> configMask;
};

// The key, clocked in MSb first with MCLR low.
inline constexpr std::uint32_t kWideKey = 0x4D434850;
// The most MCLR takes (tenths of a volt): more ruins the chip.
inline constexpr int kWideVppMax = 90;
// Peers wait 1-2 us between a command and its payload: a payload begun sooner is not taken.
inline constexpr std::uint64_t kWideGapUs = 2;

// The part of `shortName` ("16F18877", "16F15356", "18F47Q43", "18F27Q84"),
// or null when it is none of these families'.
const WidePart* widePart(std::string_view shortName);

// Every part, in the order of their families.
std::span<const WidePart> wideParts();

}  // namespace lptpic::sim

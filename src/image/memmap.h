// The memory map of a device: which memories it has, where the chip and a
// HEX file put each of them, and where the image keeps it.
//
// Three layouts. The mid-range one is the image the program has always had:
// every cell at its chip word address (program from 0, IDs 0x2000, device ID
// 0x2006, configuration 0x2007, data bytes from 0x2100), a HEX byte address
// twice that, in 0x2200 cells whatever the device's sizes. The enhanced
// mid-range (configuration block at 0x8000, EEPROM at HEX 0x1E000) and the
// PIC18F byte space (IDs 0x200000, configuration 0x300000, EEPROM 0xF00000;
// 0x310000 or 0x380000 on the PIC18-Q parts) are too sparse for that: their image packs the regions one after another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lptpic {

// What a region holds.
enum class RegionKind : std::uint8_t {
    Program,      // program words
    UserId,       // the user ID locations
    Reserved,     // mid-range 0x2004-0x2005 (and 0x2006 without a device ID): taken from a file, never written
    DeviceId,     // the device ID, read only
    Config,       // configuration words (bytes on the PIC18F)
    Calibration,  // the factory's calibration words, kept by every erase
    Data,         // data EEPROM bytes
    Revision,     // the revision word of the 8-bit-command parts, read only, in no HEX file
};

// A region no HEX file holds.
inline constexpr std::uint32_t kNoHex = 0xFFFFFFFFU;

// One memory of the device: cells of `bits` bits at consecutive addresses.
struct MemRegion {
    RegionKind memory = RegionKind::Program;
    std::uint32_t chip = 0;      // chip address of the first cell: a word address, a byte address on the PIC18F
    std::uint32_t cells = 0;     // how many
    std::uint32_t hex = kNoHex;  // HEX byte address of the first cell
    std::uint32_t image = 0;     // index of the first cell in the image
    std::uint8_t hexBytes = 2;   // bytes of one cell in a HEX file: 2 (low byte first) or 1
    std::uint8_t chipStep = 1;   // chip addresses one cell takes
    std::uint8_t bits = 14;      // bits the chip keeps: 12, 14 or 16 for words, 8 for bytes
    std::uint16_t erased = 0x3FFF;  // an erased cell as the image holds it
    bool saved = true;           // a save writes it (the device ID and the calibration are the chip's own)
    // Cells a save leaves out, bit k for cell k: the PIC18F's configuration
    // registers the chip has not (gpasm writes nothing there).
    std::uint32_t absent = 0;

    // One past the region's last HEX byte.
    [[nodiscard]] constexpr std::uint32_t hexEnd() const { return hex == kNoHex ? kNoHex : hex + cells * hexBytes; }
    [[nodiscard]] constexpr bool holdsHex(std::uint32_t address) const {
        return hex != kNoHex && address >= hex && address < hexEnd();
    }
    // Whether a save that leaves out blank cells leaves this one out: data
    // bytes compare their low byte (0xFF), words the whole word.
    [[nodiscard]] constexpr bool blank(std::uint16_t value) const {
        return memory == RegionKind::Data ? (value & 0xFFU) == 0xFFU : value == erased;
    }
    constexpr bool operator==(const MemRegion&) const = default;
};

enum class Layout : std::uint8_t {
    MidRange,  // 14-bit words at their chip addresses; the original seven and today's mid-range parts
    Enhanced,  // 16F1xxx/12F1xxx: 14-bit words, configuration block from 0x8000
    Pic18,     // PIC18F: 16-bit words at byte addresses, ID, configuration and EEPROM bytes
    // 10F/12F5xx/16F5x: 12-bit words; the chip and a HEX file have the IDs
    // behind program memory and the configuration word at the top (HEX word
    // 0xFFF), the image keeps them where the mid-range layout does (IDs
    // 0x2000, the backup OSCCAL 0x2004, configuration 0x2007), so that the
    // views and the configuration decode read them as on any device.
    Baseline,
};

// The sizes of a device, each in the cells of its region.
struct MapSizes {
    std::uint32_t program = 0;      // program words (bytes on the PIC18F)
    std::uint16_t config = 1;       // configuration words (bytes on the PIC18F)
    std::uint16_t data = 0;         // data EEPROM bytes
    std::uint16_t calibration = 0;  // calibration words outside program memory
    bool deviceId = false;          // the device has a device ID
    bool wholeWindow = false;       // mid-range: a HEX file may fill any cell of the image (the original seven)
    bool backupOscCal = false;      // baseline: the backup OSCCAL word behind the IDs
    std::uint32_t configAbsent = 0;  // PIC18F: configuration bytes the chip has not (MemRegion::absent)
    std::uint16_t ids = 8;           // PIC18F: user ID bytes from 0x200000
    std::uint32_t dataHex = 0xF00000;  // PIC18F: the HEX address of the EEPROM
    // Enhanced: configuration words a save leaves out (bit k for word k), the
    // ones with no implemented bit.
    std::uint32_t configAbsentWords = 0;
    bool revision = false;  // Enhanced and PIC18F: a revision word apart from the device ID (0x8005, 0x3FFFFC)
};

inline constexpr std::size_t kMaxRegions = 8;
// The mid-range layout's image, in cells (HEX word addresses 0-0x21FF).
inline constexpr std::uint32_t kMidRangeCells = 0x2200;

struct MemoryMap {
    Layout layout = Layout::MidRange;
    std::array<MemRegion, kMaxRegions> slots{};
    std::size_t count = 0;
    std::uint32_t imageCells = 0;    // the image's size in cells
    std::uint8_t hexPerAddress = 2;  // HEX bytes per chip address: 2 where words are addressed, 1 on the PIC18F
    // Mid-range: HEX word addresses below this have their cell at the same
    // image index; 0 in the packed layouts.
    std::uint32_t window = 0;
    bool wholeWindow = false;  // a file may fill any cell of the window, not only the regions'

    [[nodiscard]] constexpr std::span<const MemRegion> regions() const& { return {slots.data(), count}; }
    // A temporary map's regions would be gone before a loop over them ran.
    std::span<const MemRegion> regions() const&& = delete;
    // The region of `memory`, or null when the device has none.
    [[nodiscard]] constexpr const MemRegion* find(RegionKind memory) const {
        for (const MemRegion& r : regions()) {
            if (r.memory == memory) {
                return &r;
            }
        }
        return nullptr;
    }
    // The region that holds HEX byte `address`, or null.
    [[nodiscard]] constexpr const MemRegion* atHex(std::uint32_t address) const {
        for (const MemRegion& r : regions()) {
            if (r.holdsHex(address)) {
                return &r;
            }
        }
        return nullptr;
    }
};

// Baseline: the chip word address of the configuration word, the top of
// the chip's address space (twice the program memory, less one).
constexpr std::uint32_t baselineConfigAddress(std::uint32_t programWords) { return 2 * programWords - 1; }
// Baseline: the HEX byte address a file keeps the configuration word at.
inline constexpr std::uint32_t kBaselineConfigHex = 0x1FFE;

// The map of a layout with a device's sizes.
MemoryMap layoutMap(Layout layout, const MapSizes& sizes);

}  // namespace lptpic

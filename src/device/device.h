// The devices the program knows: one row of data each. The first seven are
// the original range and keep their indices (the Device pull-down lists them
// in that order); the others follow, grouped by programming family. Adding a
// device of a known family is one row of kDevices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lptpic {

// How a device is programmed; each family has its own command set, timing
// and erase sequence.
enum class Family : std::uint8_t {
    Eeprom84,  // 16C83/C84/F83/F84: one 13 ms cycle per word (the original EEPROM kind)
    Eprom62x,  // 16CE623/624/625: programming pulses (the original EPROM kind)
    F84A,      // 16F84A: as the 16F84, timed to its own data sheet, with a device ID
    F62xA,     // 16F627A/628A/648A: program-only command 8, bulk erase first, Vpp first
    F8x,       // 16F87/88: externally timed 4-word writes, row erase, chip erase
    F87xA,     // 16F873A-877A: internally timed 8-word erase+program, chip erase
    F629,      // 12F629/675, 16F630/676: OSCCAL and band-gap kept, Vpp first
    F88x,      // 16F882-887: 4- or 8-word writes, calibration word kept
};

// How programming mode is entered. SupplyFirst is the board's original
// entry: the supply and the programming voltage come on in one write.
// SupplyThenVpp gives the supply first with MCLR held low and the
// programming voltage after it has settled; VppFirst the programming voltage
// before the supply.
enum class Entry : std::uint8_t { SupplyFirst, VppFirst, SupplyThenVpp };

// Calibration the chip carries from the factory and that must survive an erase.
enum class Calibration : std::uint8_t {
    None,
    OscCalBandGap,  // RETLW at the last program word, band-gap bits 13:12 of 0x2007
    Word2009,       // calibration word at 0x2009, kept by bulk erase
};

// Waits in microseconds; each is the longest time Microchip's programming
// documents for the family give the step (or, for an externally timed step,
// the shortest they require), the newest revision and the peers' figures
// included, so the program never waits less.
struct Waits {
    std::uint32_t program = 0;    // one program-memory write (or a block of wordsPerWrite), an ID word
    std::uint32_t data = 0;       // one data byte
    std::uint32_t erase = 0;      // a bulk erase (each memory)
    std::uint32_t chipErase = 0;  // chip erase, where there is one
    std::uint32_t config = 0;     // one configuration word
    std::uint32_t rowErase = 0;   // a row erase, where there is one (the configuration row among them)
};

struct DeviceInfo {
    std::string_view name;   // as printed on the chip: "PIC16F628A"
    std::string_view short_; // the original seven's menu names ("F84"); else name without "PIC"
    Family family;
    std::uint16_t progWords;
    std::uint16_t dataBytes;           // data EEPROM bytes at 0x2100; 0 for none
    std::uint8_t configWords;          // 0x2007, and 0x2008 when 2
    std::array<std::uint16_t, 2> protect;  // bits of each configuration word that protect when 0
    // The bits of each configuration word the chip implements: the others
    // read 0 whatever is written, and no comparison looks at them.
    std::array<std::uint16_t, 2> implemented;
    std::uint16_t deviceId;            // 0: the device has no ID
    std::uint16_t idMask;              // the bits of 0x2006 that name the device; the rest is the revision
    Calibration calibration;
    Waits waits;
    Entry entry;
    std::uint8_t wordsPerWrite;        // program words latched per write (aligned)
    std::uint8_t pins;                 // the package: 18 fits the board's socket, 8/14/28/40 need an adapter
};

namespace detail {
// Where Microchip's revisions or the peers differ, the longest figure:
// 16F84A DS30262E; 627A-648A DS41196G; 16F87/88 bulk and chip erase 10 ms
// (DS39607C), writes and row erase 2 ms (DS39607B at Vdd below 4.5 V);
// 87xA 10 ms for every cycle (DS39589C); 629 range program 3 ms (DS41191B),
// erase 8 ms (DS41191D); 88x DS41287D, configuration word 5.3 ms (the
// PICkit 2 device file waits 5.1-5.3 ms).
// clang-format off
//                    program data   erase  chip   config rowErase
constexpr Waits kCycle13{13000,  13000, 13000, 0,     13000, 0};
constexpr Waits kPulse{0,        0,     0,     0,     0,     0};
constexpr Waits k84A{8000,       8000,  10000, 0,     8000,  0};
constexpr Waits k62xA{4000,      6000,  6000,  0,     4000,  0};
constexpr Waits k8x{2000,        2000,  10000, 10000, 2000,  2000};
constexpr Waits k87xA{10000,     10000, 10000, 10000, 10000, 0};
constexpr Waits k629{3000,       6000,  8000,  0,     3000,  0};
constexpr Waits k88x{3000,       6000,  6000,  0,     5300,  6000};
// clang-format on
constexpr std::array<std::uint16_t, 2> kOne(std::uint16_t mask) { return {mask, 0}; }
constexpr std::array<std::uint16_t, 2> kTwo(std::uint16_t first, std::uint16_t second) { return {first, second}; }
}  // namespace detail

// clang-format off
inline constexpr std::array<DeviceInfo, 26> kDevices = {{
    // name          short     family            prog    data  cfg protect                implemented                 id      mask    calibration                 waits            entry                 words pins
    {"PIC16C83",   "C83",   Family::Eeprom84, 0x200,  64,  1, detail::kOne(0x3FF0), detail::kOne(0x3FFF),         0,      0,      Calibration::None,          detail::kCycle13, Entry::SupplyFirst,   1, 18},
    {"PIC16C84",   "C84",   Family::Eeprom84, 0x400,  64,  1, detail::kOne(0x3FF0), detail::kOne(0x3FFF),         0,      0,      Calibration::None,          detail::kCycle13, Entry::SupplyFirst,   1, 18},
    {"PIC16F83",   "F83",   Family::Eeprom84, 0x200,  64,  1, detail::kOne(0x3FF0), detail::kOne(0x3FFF),         0,      0,      Calibration::None,          detail::kCycle13, Entry::SupplyFirst,   1, 18},
    {"PIC16F84",   "F84",   Family::Eeprom84, 0x400,  64,  1, detail::kOne(0x3FF0), detail::kOne(0x3FFF),         0,      0,      Calibration::None,          detail::kCycle13, Entry::SupplyFirst,   1, 18},
    {"PIC16CE623", "CE623", Family::Eprom62x, 0x200,  0,   1, detail::kOne(0x3F30), detail::kOne(0x3FFF),         0,      0,      Calibration::None,          detail::kPulse,   Entry::SupplyFirst,   1, 18},
    {"PIC16CE624", "CE624", Family::Eprom62x, 0x400,  0,   1, detail::kOne(0x3F30), detail::kOne(0x3FFF),         0,      0,      Calibration::None,          detail::kPulse,   Entry::SupplyFirst,   1, 18},
    {"PIC16CE625", "CE625", Family::Eprom62x, 0x800,  0,   1, detail::kOne(0x3F30), detail::kOne(0x3FFF),         0,      0,      Calibration::None,          detail::kPulse,   Entry::SupplyFirst,   1, 18},
    {"PIC16F84A",  "16F84A",  Family::F84A,   0x400,  64,  1, detail::kOne(0x3FF0), detail::kOne(0x3FFF),         0x0560, 0x3FE0, Calibration::None,          detail::k84A,     Entry::SupplyThenVpp, 1, 18},
    {"PIC16F627A", "16F627A", Family::F62xA,  0x400,  128, 1, detail::kOne(0x2100), detail::kOne(0x21FF),         0x1040, 0x3FE0, Calibration::None,          detail::k62xA,    Entry::VppFirst,      1, 18},
    {"PIC16F628A", "16F628A", Family::F62xA,  0x800,  128, 1, detail::kOne(0x2100), detail::kOne(0x21FF),         0x1060, 0x3FE0, Calibration::None,          detail::k62xA,    Entry::VppFirst,      1, 18},
    {"PIC16F648A", "16F648A", Family::F62xA,  0x1000, 256, 1, detail::kOne(0x2100), detail::kOne(0x21FF),         0x1100, 0x3FE0, Calibration::None,          detail::k62xA,    Entry::VppFirst,      1, 18},
    {"PIC16F87",   "16F87",   Family::F8x,    0x1000, 256, 2, detail::kOne(0x2100), detail::kTwo(0x3FFF, 0x0003), 0x0720, 0x3FE0, Calibration::None,          detail::k8x,      Entry::SupplyThenVpp, 4, 18},
    {"PIC16F88",   "16F88",   Family::F8x,    0x1000, 256, 2, detail::kOne(0x2100), detail::kTwo(0x3FFF, 0x0003), 0x0760, 0x3FE0, Calibration::None,          detail::k8x,      Entry::SupplyThenVpp, 4, 18},
    {"PIC16F873A", "16F873A", Family::F87xA,  0x1000, 128, 1, detail::kOne(0x2100), detail::kOne(0x2FCF),         0x0E40, 0x3FF0, Calibration::None,          detail::k87xA,    Entry::SupplyThenVpp, 8, 28},
    {"PIC16F874A", "16F874A", Family::F87xA,  0x1000, 128, 1, detail::kOne(0x2100), detail::kOne(0x2FCF),         0x0E60, 0x3FF0, Calibration::None,          detail::k87xA,    Entry::SupplyThenVpp, 8, 40},
    {"PIC16F876A", "16F876A", Family::F87xA,  0x2000, 256, 1, detail::kOne(0x2100), detail::kOne(0x2FCF),         0x0E00, 0x3FF0, Calibration::None,          detail::k87xA,    Entry::SupplyThenVpp, 8, 28},
    {"PIC16F877A", "16F877A", Family::F87xA,  0x2000, 256, 1, detail::kOne(0x2100), detail::kOne(0x2FCF),         0x0E20, 0x3FF0, Calibration::None,          detail::k87xA,    Entry::SupplyThenVpp, 8, 40},
    {"PIC12F629",  "12F629",  Family::F629,   0x400,  128, 1, detail::kOne(0x0180), detail::kOne(0x31FF),         0x0F80, 0x3FE0, Calibration::OscCalBandGap, detail::k629,     Entry::VppFirst,      1,  8},
    {"PIC12F675",  "12F675",  Family::F629,   0x400,  128, 1, detail::kOne(0x0180), detail::kOne(0x31FF),         0x0FC0, 0x3FE0, Calibration::OscCalBandGap, detail::k629,     Entry::VppFirst,      1,  8},
    {"PIC16F630",  "16F630",  Family::F629,   0x400,  128, 1, detail::kOne(0x0180), detail::kOne(0x31FF),         0x10C0, 0x3FE0, Calibration::OscCalBandGap, detail::k629,     Entry::VppFirst,      1, 14},
    {"PIC16F676",  "16F676",  Family::F629,   0x400,  128, 1, detail::kOne(0x0180), detail::kOne(0x31FF),         0x10E0, 0x3FE0, Calibration::OscCalBandGap, detail::k629,     Entry::VppFirst,      1, 14},
    {"PIC16F882",  "16F882",  Family::F88x,   0x800,  128, 2, detail::kOne(0x00C0), detail::kTwo(0x3FFF, 0x0700), 0x2000, 0x3FE0, Calibration::Word2009,      detail::k88x,     Entry::VppFirst,      4, 28},
    {"PIC16F883",  "16F883",  Family::F88x,   0x1000, 256, 2, detail::kOne(0x00C0), detail::kTwo(0x3FFF, 0x0700), 0x2020, 0x3FE0, Calibration::Word2009,      detail::k88x,     Entry::VppFirst,      4, 28},
    {"PIC16F884",  "16F884",  Family::F88x,   0x1000, 256, 2, detail::kOne(0x00C0), detail::kTwo(0x3FFF, 0x0700), 0x2040, 0x3FE0, Calibration::Word2009,      detail::k88x,     Entry::VppFirst,      4, 40},
    {"PIC16F886",  "16F886",  Family::F88x,   0x2000, 256, 2, detail::kOne(0x00C0), detail::kTwo(0x3FFF, 0x0700), 0x2060, 0x3FE0, Calibration::Word2009,      detail::k88x,     Entry::VppFirst,      8, 28},
    {"PIC16F887",  "16F887",  Family::F88x,   0x2000, 256, 2, detail::kOne(0x00C0), detail::kTwo(0x3FFF, 0x0700), 0x2080, 0x3FE0, Calibration::Word2009,      detail::k88x,     Entry::VppFirst,      8, 40},
}};
// clang-format on

// The highest programming voltage an AN589 board built for the 16F84 gives
// (12 to 14 V), in tenths of a volt.
inline constexpr int kBoardVppMax = 140;

// What an AN589 board built for the 16F84 needs before it programs a device,
// besides a socket adapter for a package other than 18 pins.
struct BoardNeeds {
    std::string_view pgm;       // the low-voltage-programming pin to hold low ("RB4", "RB3"); "" for none
    int pgmPin = 0;             // its pin number on the package
    int vppMax = kBoardVppMax;  // the highest programming voltage the device takes, tenths of a volt
    // The programming voltage must stay at 12 V or below.
    [[nodiscard]] bool vpp12() const { return vppMax <= 120; }
    // Nothing at all: the device goes in the socket as the 16F84 does.
    [[nodiscard]] bool none(const DeviceInfo& d) const {
        return d.pins == 18 && pgm.empty() && vppMax >= kBoardVppMax;
    }
};
BoardNeeds boardNeeds(std::size_t device);

// The original seven, which the Device pull-down lists by index.
inline constexpr std::size_t kOriginalDevices = 7;

const DeviceInfo& deviceInfo(std::size_t index);

// A device named as printed on the chip, with or without "PIC", in any
// case ("16F628A", "pic12f675", "PIC16F84"), or by one of the original
// seven's short names ("F84", "ce625").
std::optional<std::size_t> deviceByName(std::string_view name);

// The names --device accepts, for messages: "C83 ... CE625 16F84A ... 16F887".
std::string_view deviceNameList();

// A part named as deviceByName takes names ("16F628", "pic16f877") that is
// known only to be refused, since it needs another algorithm: its name as
// printed on the chip.
std::optional<std::string_view> refusedByName(std::string_view name);

// For a name that names no device: the devices a slip of one or two keys
// (a letter wrong, left out, added, or two swapped) would have named, each
// as the name was typed (short or without "PIC"), at most three; none when
// no device is that near or more than three are.
std::vector<std::string_view> devicesNear(std::string_view name);

// What a word read at 0x2006 says is in the socket.
struct Identified {
    enum class What : std::uint8_t {
        NoChip,   // 0x0000 or 0x3FFF: no chip, or no power
        Known,    // a device of the table
        Refused,  // a part that needs another algorithm (16F627, 16F87x without A)
        Unknown,
    };
    What what = What::Unknown;
    std::size_t device = 0;       // Known: its index
    std::string_view name;        // Known or Refused: the part's name
    std::uint16_t revision = 0;   // the bits outside the ID mask
};
Identified identify(std::uint16_t word);

}  // namespace lptpic

// The devices the program knows: one row of data each. The first seven are
// the original range and keep their indices (the Device pull-down lists them
// in that order); the others follow, grouped by programming family. Adding a
// device of a known family is one row of kDevices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/family.h"

namespace lptpic {

struct DeviceInfo {
    std::string_view name;   // as printed on the chip: "PIC16F628A"
    std::string_view short_; // the original seven's menu names ("F84"); else name without "PIC"
    Family family;
    std::uint32_t progWords;          // words (the 128 KB PIC18-Q parts have 0x10000)
    std::uint16_t dataBytes;           // data EEPROM bytes at 0x2100; 0 for none
    std::uint8_t configWords;          // 0x2007, and 0x2008 when 2
    std::array<std::uint16_t, 2> protect;  // bits of each configuration word that protect when 0
    // The bits of each configuration word the chip implements: the others
    // read 0 whatever is written, and no comparison looks at them.
    std::array<std::uint16_t, 2> implemented;
    std::uint16_t deviceId;            // 0: the device has no ID
    std::uint16_t idMask;              // the bits of 0x2006 that name the device; the rest is the revision
    std::uint8_t wordsPerWrite;        // program words latched per write (aligned)
    std::uint8_t pins;                 // the package: 18 fits the board's socket, 8/14/28/40 need an adapter
    const FamilyRecord* record;        // the family's programming facts
};

namespace detail {
constexpr std::array<std::uint16_t, 2> kOne(std::uint16_t mask) { return {mask, 0}; }
constexpr std::array<std::uint16_t, 2> kTwo(std::uint16_t first, std::uint16_t second) { return {first, second}; }
}  // namespace detail

// clang-format off
inline constexpr std::array<DeviceInfo, 170> kDevices = {{
    // name          short     family            prog    data  cfg protect                implemented                 id      mask  words pins record
    {"PIC16C83",   "C83",   Family::Eeprom84, 0x200,  64,  1, detail::kOne(0x3FF0), detail::kOne(0x3FFF),         0,      0, 1, 18, &family::kEeprom84},
    {"PIC16C84",   "C84",   Family::Eeprom84, 0x400,  64,  1, detail::kOne(0x3FF0), detail::kOne(0x3FFF),         0,      0, 1, 18, &family::kEeprom84},
    {"PIC16F83",   "F83",   Family::Eeprom84, 0x200,  64,  1, detail::kOne(0x3FF0), detail::kOne(0x3FFF),         0,      0, 1, 18, &family::kEeprom84},
    {"PIC16F84",   "F84",   Family::Eeprom84, 0x400,  64,  1, detail::kOne(0x3FF0), detail::kOne(0x3FFF),         0,      0, 1, 18, &family::kEeprom84},
    {"PIC16CE623", "CE623", Family::Eprom62x, 0x200,  0,   1, detail::kOne(0x3F30), detail::kOne(0x3FFF),         0,      0, 1, 18, &family::kEprom62x},
    {"PIC16CE624", "CE624", Family::Eprom62x, 0x400,  0,   1, detail::kOne(0x3F30), detail::kOne(0x3FFF),         0,      0, 1, 18, &family::kEprom62x},
    {"PIC16CE625", "CE625", Family::Eprom62x, 0x800,  0,   1, detail::kOne(0x3F30), detail::kOne(0x3FFF),         0,      0, 1, 18, &family::kEprom62x},
    {"PIC16F84A",  "16F84A",  Family::F84A,   0x400,  64,  1, detail::kOne(0x3FF0), detail::kOne(0x3FFF),         0x0560, 0x3FE0, 1, 18, &family::kF84A},
    {"PIC16F627A", "16F627A", Family::F62xA,  0x400,  128, 1, detail::kOne(0x2100), detail::kOne(0x21FF),         0x1040, 0x3FE0, 1, 18, &family::kF62xA},
    {"PIC16F628A", "16F628A", Family::F62xA,  0x800,  128, 1, detail::kOne(0x2100), detail::kOne(0x21FF),         0x1060, 0x3FE0, 1, 18, &family::kF62xA},
    {"PIC16F648A", "16F648A", Family::F62xA,  0x1000, 256, 1, detail::kOne(0x2100), detail::kOne(0x21FF),         0x1100, 0x3FE0, 1, 18, &family::kF62xA},
    {"PIC16F87",   "16F87",   Family::F8x,    0x1000, 256, 2, detail::kOne(0x2100), detail::kTwo(0x3FFF, 0x0003), 0x0720, 0x3FE0, 4, 18, &family::kF8x},
    {"PIC16F88",   "16F88",   Family::F8x,    0x1000, 256, 2, detail::kOne(0x2100), detail::kTwo(0x3FFF, 0x0003), 0x0760, 0x3FE0, 4, 18, &family::kF8x},
    {"PIC16F873A", "16F873A", Family::F87xA,  0x1000, 128, 1, detail::kOne(0x2100), detail::kOne(0x2FCF),         0x0E40, 0x3FF0, 8, 28, &family::kF87xA},
    {"PIC16F874A", "16F874A", Family::F87xA,  0x1000, 128, 1, detail::kOne(0x2100), detail::kOne(0x2FCF),         0x0E60, 0x3FF0, 8, 40, &family::kF87xA},
    {"PIC16F876A", "16F876A", Family::F87xA,  0x2000, 256, 1, detail::kOne(0x2100), detail::kOne(0x2FCF),         0x0E00, 0x3FF0, 8, 28, &family::kF87xA},
    {"PIC16F877A", "16F877A", Family::F87xA,  0x2000, 256, 1, detail::kOne(0x2100), detail::kOne(0x2FCF),         0x0E20, 0x3FF0, 8, 40, &family::kF87xA},
    {"PIC12F629",  "12F629",  Family::F629,   0x400,  128, 1, detail::kOne(0x0180), detail::kOne(0x31FF),         0x0F80, 0x3FE0, 1,  8, &family::kF629},
    {"PIC12F675",  "12F675",  Family::F629,   0x400,  128, 1, detail::kOne(0x0180), detail::kOne(0x31FF),         0x0FC0, 0x3FE0, 1,  8, &family::kF629},
    {"PIC16F630",  "16F630",  Family::F629,   0x400,  128, 1, detail::kOne(0x0180), detail::kOne(0x31FF),         0x10C0, 0x3FE0, 1, 14, &family::kF629},
    {"PIC16F676",  "16F676",  Family::F629,   0x400,  128, 1, detail::kOne(0x0180), detail::kOne(0x31FF),         0x10E0, 0x3FE0, 1, 14, &family::kF629},
    {"PIC16F882",  "16F882",  Family::F88x,   0x800,  128, 2, detail::kOne(0x00C0), detail::kTwo(0x3FFF, 0x0700), 0x2000, 0x3FE0, 4, 28, &family::kF88x},
    {"PIC16F883",  "16F883",  Family::F88x,   0x1000, 256, 2, detail::kOne(0x00C0), detail::kTwo(0x3FFF, 0x0700), 0x2020, 0x3FE0, 4, 28, &family::kF88x},
    {"PIC16F884",  "16F884",  Family::F88x,   0x1000, 256, 2, detail::kOne(0x00C0), detail::kTwo(0x3FFF, 0x0700), 0x2040, 0x3FE0, 4, 40, &family::kF88x},
    {"PIC16F886",  "16F886",  Family::F88x,   0x2000, 256, 2, detail::kOne(0x00C0), detail::kTwo(0x3FFF, 0x0700), 0x2060, 0x3FE0, 8, 28, &family::kF88x},
    {"PIC16F887",  "16F887",  Family::F88x,   0x2000, 256, 2, detail::kOne(0x00C0), detail::kTwo(0x3FFF, 0x0700), 0x2080, 0x3FE0, 8, 40, &family::kF88x},
    // Enhanced mid-range (16F183xx: four configuration words; CP and CPD in the fourth, see the record)
    {"PIC12F1822", "12F1822", Family::Enhanced,      0x0800, 256, 2, detail::kOne(0x0180), detail::kTwo(0x3FFF, 0x3703), 0x2700, 0x3FE0, 16,  8, &family::kEnhanced},
    {"PIC12F1840", "12F1840", Family::Enhanced,      0x1000, 256, 2, detail::kOne(0x0180), detail::kTwo(0x3FFF, 0x3703), 0x1B80, 0x3FE0, 16,  8, &family::kEnhanced},
    {"PIC16F1823", "16F1823", Family::Enhanced,      0x0800, 256, 2, detail::kOne(0x0180), detail::kTwo(0x3FFF, 0x3703), 0x2720, 0x3FE0, 16, 14, &family::kEnhanced},
    {"PIC16F1825", "16F1825", Family::Enhanced,      0x2000, 256, 2, detail::kOne(0x0180), detail::kTwo(0x3FFF, 0x3703), 0x2760, 0x3FE0, 32, 14, &family::kEnhanced},
    {"PIC16F1827", "16F1827", Family::Enhanced,      0x1000, 256, 2, detail::kOne(0x0180), detail::kTwo(0x3FFF, 0x3703), 0x27A0, 0x3FE0,  8, 18, &family::kEnhanced},
    {"PIC16F1829", "16F1829", Family::Enhanced,      0x2000, 256, 2, detail::kOne(0x0180), detail::kTwo(0x3FFF, 0x3703), 0x27E0, 0x3FE0, 32, 20, &family::kEnhanced},
    {"PIC16F1847", "16F1847", Family::Enhanced,      0x2000, 256, 2, detail::kOne(0x0180), detail::kTwo(0x3FFF, 0x3703), 0x1480, 0x3FE0, 32, 18, &family::kEnhanced},
    {"PIC16F1933", "16F1933", Family::Enhanced,      0x1000, 256, 2, detail::kOne(0x0180), detail::kTwo(0x3FFF, 0x3733), 0x2300, 0x3FE0,  8, 28, &family::kEnhanced},
    {"PIC16F1934", "16F1934", Family::Enhanced,      0x1000, 256, 2, detail::kOne(0x0180), detail::kTwo(0x3FFF, 0x3733), 0x2340, 0x3FE0,  8, 40, &family::kEnhanced},
    {"PIC16F1936", "16F1936", Family::Enhanced,      0x2000, 256, 2, detail::kOne(0x0180), detail::kTwo(0x3FFF, 0x3733), 0x2360, 0x3FE0,  8, 28, &family::kEnhanced},
    {"PIC16F1937", "16F1937", Family::Enhanced,      0x2000, 256, 2, detail::kOne(0x0180), detail::kTwo(0x3FFF, 0x3733), 0x2380, 0x3FE0,  8, 40, &family::kEnhanced},
    {"PIC16F1938", "16F1938", Family::Enhanced,      0x4000, 256, 2, detail::kOne(0x0180), detail::kTwo(0x3FFF, 0x3733), 0x23A0, 0x3FE0,  8, 28, &family::kEnhanced},
    {"PIC16F1939", "16F1939", Family::Enhanced,      0x4000, 256, 2, detail::kOne(0x0180), detail::kTwo(0x3FFF, 0x3733), 0x23C0, 0x3FE0,  8, 40, &family::kEnhanced},
    {"PIC16F1454", "16F1454", Family::Enhanced,      0x2000, 0,   2, detail::kOne(0x0080), detail::kTwo(0x3EFF, 0x3FF3), 0x3020, 0x3FFF, 32, 14, &family::kEnhanced},
    {"PIC16F1455", "16F1455", Family::Enhanced,      0x2000, 0,   2, detail::kOne(0x0080), detail::kTwo(0x3EFF, 0x3FF3), 0x3021, 0x3FFF, 32, 14, &family::kEnhanced},
    {"PIC16F1459", "16F1459", Family::Enhanced,      0x2000, 0,   2, detail::kOne(0x0080), detail::kTwo(0x3EFF, 0x3FF3), 0x3023, 0x3FFF, 32, 20, &family::kEnhanced},
    {"PIC16F1503", "16F1503", Family::Enhanced,      0x0800, 0,   2, detail::kOne(0x0080), detail::kTwo(0x0EFB, 0x2E03), 0x2CE0, 0x3FE0, 16, 14, &family::kEnhanced},
    {"PIC16F1507", "16F1507", Family::Enhanced,      0x0800, 0,   2, detail::kOne(0x0080), detail::kTwo(0x0EFB, 0x2E03), 0x2D00, 0x3FE0, 16, 20, &family::kEnhanced},
    {"PIC16F1508", "16F1508", Family::Enhanced,      0x1000, 0,   2, detail::kOne(0x0080), detail::kTwo(0x3EFF, 0x3E03), 0x2D20, 0x3FE0, 16, 20, &family::kEnhanced},
    {"PIC16F1509", "16F1509", Family::Enhanced,      0x2000, 0,   2, detail::kOne(0x0080), detail::kTwo(0x3EFF, 0x3E03), 0x2D40, 0x3FE0, 16, 20, &family::kEnhanced},
    {"PIC16F18313","16F18313",Family::Enhanced183xx, 0x0800, 256, 4, detail::kTwo(0, 0), detail::kTwo(0x3FFF, 0x3FFF), 0x3066, 0x3FFF, 32,  8, &family::kEnhanced183xx},
    {"PIC16F18323","16F18323",Family::Enhanced183xx, 0x0800, 256, 4, detail::kTwo(0, 0), detail::kTwo(0x3FFF, 0x3FFF), 0x3067, 0x3FFF, 32, 14, &family::kEnhanced183xx},
    {"PIC16F18324","16F18324",Family::Enhanced183xx, 0x1000, 256, 4, detail::kTwo(0, 0), detail::kTwo(0x3FFF, 0x3FFF), 0x303A, 0x3FFF, 32, 14, &family::kEnhanced183xx},
    {"PIC16F18344","16F18344",Family::Enhanced183xx, 0x1000, 256, 4, detail::kTwo(0, 0), detail::kTwo(0x3FFF, 0x3FFF), 0x303B, 0x3FFF, 32, 20, &family::kEnhanced183xx},
    {"PIC16F18325","16F18325",Family::Enhanced183xx, 0x2000, 256, 4, detail::kTwo(0, 0), detail::kTwo(0x3FFF, 0x3FFF), 0x303E, 0x3FFF, 32, 14, &family::kEnhanced183xx},
    {"PIC16F18345","16F18345",Family::Enhanced183xx, 0x2000, 256, 4, detail::kTwo(0, 0), detail::kTwo(0x3FFF, 0x3FFF), 0x303F, 0x3FFF, 32, 20, &family::kEnhanced183xx},
    {"PIC10F200",   "10F200", Family::Baseline, 0x100, 0,   1, detail::kOne(0x0008), detail::kOne(0x001C),         0,      0, 1,  8, &family::kBaseline},
    {"PIC10F202",   "10F202", Family::Baseline, 0x200, 0,   1, detail::kOne(0x0008), detail::kOne(0x001C),         0,      0, 1,  8, &family::kBaseline},
    {"PIC10F204",   "10F204", Family::Baseline, 0x100, 0,   1, detail::kOne(0x0008), detail::kOne(0x001C),         0,      0, 1,  8, &family::kBaseline},
    {"PIC10F206",   "10F206", Family::Baseline, 0x200, 0,   1, detail::kOne(0x0008), detail::kOne(0x001C),         0,      0, 1,  8, &family::kBaseline},
    {"PIC10F220",   "10F220", Family::Baseline, 0x100, 0,   1, detail::kOne(0x0008), detail::kOne(0x001F),         0,      0, 1,  8, &family::kBaseline},
    {"PIC10F222",   "10F222", Family::Baseline, 0x200, 0,   1, detail::kOne(0x0008), detail::kOne(0x001F),         0,      0, 1,  8, &family::kBaseline},
    {"PIC12F508",   "12F508", Family::Baseline, 0x200, 0,   1, detail::kOne(0x0008), detail::kOne(0x001F),         0,      0, 1,  8, &family::kBaseline},
    {"PIC12F509",   "12F509", Family::Baseline, 0x400, 0,   1, detail::kOne(0x0008), detail::kOne(0x001F),         0,      0, 1,  8, &family::kBaseline},
    {"PIC12F510",   "12F510", Family::Baseline, 0x400, 0,   1, detail::kOne(0x0008), detail::kOne(0x003F),         0,      0, 1,  8, &family::kBaseline},
    {"PIC16F505",   "16F505", Family::Baseline, 0x400, 0,   1, detail::kOne(0x0010), detail::kOne(0x003F),         0,      0, 1, 14, &family::kBaseline},
    {"PIC16F506",   "16F506", Family::Baseline, 0x400, 0,   1, detail::kOne(0x0010), detail::kOne(0x007F),         0,      0, 1, 14, &family::kBaseline},
    {"PIC16F54",    "16F54",  Family::Baseline, 0x200, 0,   1, detail::kOne(0x0008), detail::kOne(0x000F),         0,      0, 1, 18, &family::kBaselineNoCal},
    {"PIC16F57",    "16F57",  Family::Baseline, 0x800, 0,   1, detail::kOne(0x0008), detail::kOne(0x000F),         0,      0, 4, 28, &family::kBaselineNoCal},
    {"PIC16F59",    "16F59",  Family::Baseline, 0x800, 0,   1, detail::kOne(0x0008), detail::kOne(0x000F),         0,      0, 4, 40, &family::kBaselineNoCal},
    // PIC18F (16-bit words; protect: CONFIG5L's block bits, CONFIG5H's CPB and CPD; implemented: the record's)
    {"PIC18F2455", "18F2455", Family::Pic18F2xxx, 0x3000, 256,  14, detail::kTwo(0x0007, 0x00C0), detail::kTwo(0, 0), 0x1260, 0xFFE0, 16, 28, &family::kPic18Usb},
    {"PIC18F2550", "18F2550", Family::Pic18F2xxx, 0x4000, 256,  14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x1240, 0xFFE0, 16, 28, &family::kPic18Usb},
    {"PIC18F4455", "18F4455", Family::Pic18F2xxx, 0x3000, 256,  14, detail::kTwo(0x0007, 0x00C0), detail::kTwo(0, 0), 0x1220, 0xFFE0, 16, 40, &family::kPic18Usb},
    {"PIC18F4550", "18F4550", Family::Pic18F2xxx, 0x4000, 256,  14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x1200, 0xFFE0, 16, 40, &family::kPic18Usb},
    {"PIC18F2458", "18F2458", Family::Pic18F2xxx, 0x3000, 256,  14, detail::kTwo(0x0007, 0x00C0), detail::kTwo(0, 0), 0x2A60, 0xFFE0, 16, 28, &family::kPic18Usb},
    {"PIC18F2553", "18F2553", Family::Pic18F2xxx, 0x4000, 256,  14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x2A40, 0xFFE0, 16, 28, &family::kPic18Usb},
    {"PIC18F4458", "18F4458", Family::Pic18F2xxx, 0x3000, 256,  14, detail::kTwo(0x0007, 0x00C0), detail::kTwo(0, 0), 0x2A20, 0xFFE0, 16, 40, &family::kPic18Usb},
    {"PIC18F4553", "18F4553", Family::Pic18F2xxx, 0x4000, 256,  14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x2A00, 0xFFE0, 16, 40, &family::kPic18Usb},
    {"PIC18F2420", "18F2420", Family::Pic18F2xxx, 0x2000, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x1140, 0xFFF0, 16, 28, &family::kPic18X520},
    {"PIC18F2520", "18F2520", Family::Pic18F2xxx, 0x4000, 256,  14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x1100, 0xFFF0, 16, 28, &family::kPic18X520},
    {"PIC18F4420", "18F4420", Family::Pic18F2xxx, 0x2000, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x10C0, 0xFFF0, 16, 40, &family::kPic18X520},
    {"PIC18F4520", "18F4520", Family::Pic18F2xxx, 0x4000, 256,  14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x1080, 0xFFF0, 16, 40, &family::kPic18X520},
    {"PIC18F2423", "18F2423", Family::Pic18F2xxx, 0x2000, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x1150, 0xFFF0, 16, 28, &family::kPic18X520},
    {"PIC18F2523", "18F2523", Family::Pic18F2xxx, 0x4000, 256,  14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x1110, 0xFFF0, 16, 28, &family::kPic18X520},
    {"PIC18F4423", "18F4423", Family::Pic18F2xxx, 0x2000, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x10D0, 0xFFF0, 16, 40, &family::kPic18X520},
    {"PIC18F4523", "18F4523", Family::Pic18F2xxx, 0x4000, 256,  14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x1090, 0xFFF0, 16, 40, &family::kPic18X520},
    {"PIC18F2620", "18F2620", Family::Pic18F2xxx, 0x8000, 1024, 14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x0C80, 0xFFF0, 32, 28, &family::kPic18X620},
    {"PIC18F4620", "18F4620", Family::Pic18F2xxx, 0x8000, 1024, 14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x0C00, 0xFFF0, 32, 40, &family::kPic18X620},
    {"PIC18F242",  "18F242",  Family::Pic18Fxx2,  0x2000, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x0480, 0xFFF0,  4, 28, &family::kPic18Fxx2},
    {"PIC18F252",  "18F252",  Family::Pic18Fxx2,  0x4000, 256,  14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x0400, 0xFFF0,  4, 28, &family::kPic18Fxx2},
    {"PIC18F442",  "18F442",  Family::Pic18Fxx2,  0x2000, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x04A0, 0xFFF0,  4, 40, &family::kPic18Fxx2},
    {"PIC18F452",  "18F452",  Family::Pic18Fxx2,  0x4000, 256,  14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x0420, 0xFFF0,  4, 40, &family::kPic18Fxx2},
    {"PIC18F1220", "18F1220", Family::Pic18Fx220, 0x0800, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x07E0, 0xFFF0,  4, 18, &family::kPic18Fx220},
    {"PIC18F1320", "18F1320", Family::Pic18Fx220, 0x1000, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x07C0, 0xFFF0,  4, 18, &family::kPic18Fx220},
    {"PIC18F13K50", "18F13K50", Family::Pic18K50,   0x1000, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x4740, 0xFFE0,  4, 20, &family::kPic18K50Small},
    {"PIC18F14K50", "18F14K50", Family::Pic18K50,   0x2000, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x4760, 0xFFE0,  8, 20, &family::kPic18K50},
    {"PIC18F23K22", "18F23K22", Family::Pic18K22,   0x1000, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x5740, 0xFFE0, 32, 28, &family::kPic18K22},
    {"PIC18F24K22", "18F24K22", Family::Pic18K22,   0x2000, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x5640, 0xFFE0, 32, 28, &family::kPic18K22},
    {"PIC18F25K22", "18F25K22", Family::Pic18K22,   0x4000, 256,  14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x5540, 0xFFE0, 32, 28, &family::kPic18K22},
    {"PIC18F26K22", "18F26K22", Family::Pic18K22,   0x8000, 1024, 14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x5440, 0xFFE0, 32, 28, &family::kPic18K22},
    {"PIC18F43K22", "18F43K22", Family::Pic18K22,   0x1000, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x5700, 0xFFE0, 32, 40, &family::kPic18K22},
    {"PIC18F44K22", "18F44K22", Family::Pic18K22,   0x2000, 256,  14, detail::kTwo(0x0003, 0x00C0), detail::kTwo(0, 0), 0x5600, 0xFFE0, 32, 40, &family::kPic18K22},
    {"PIC18F45K22", "18F45K22", Family::Pic18K22,   0x4000, 256,  14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x5500, 0xFFE0, 32, 40, &family::kPic18K22},
    {"PIC18F46K22", "18F46K22", Family::Pic18K22,   0x8000, 1024, 14, detail::kTwo(0x000F, 0x00C0), detail::kTwo(0, 0), 0x5400, 0xFFE0, 32, 40, &family::kPic18K22},
    // 8-bit commands, PIC16 (configuration, protection and masks: the record's; packages [inferred] from the names)
    {"PIC16F18854", "16F18854", Family::Wide188xx, 0x1000,  256, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x306A, 0xFFFF, 32, 28, &family::kWide188xx},
    {"PIC16F18855", "16F18855", Family::Wide188xx, 0x2000,  256, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x306C, 0xFFFF, 32, 28, &family::kWide188xx},
    {"PIC16F18856", "16F18856", Family::Wide188xx, 0x4000,  256, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x3070, 0xFFFF, 32, 28, &family::kWide188xx},
    {"PIC16F18857", "16F18857", Family::Wide188xx, 0x8000,  256, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x3074, 0xFFFF, 32, 28, &family::kWide188xx},
    {"PIC16F18875", "16F18875", Family::Wide188xx, 0x2000,  256, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x306D, 0xFFFF, 32, 40, &family::kWide188xx},
    {"PIC16F18876", "16F18876", Family::Wide188xx, 0x4000,  256, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x3071, 0xFFFF, 32, 40, &family::kWide188xx},
    {"PIC16F18877", "16F18877", Family::Wide188xx, 0x8000,  256, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x3075, 0xFFFF, 32, 40, &family::kWide188xx},
    // 16F153xx
    {"PIC16F15313", "16F15313", Family::Wide153xx, 0x0800,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x30BE, 0xFFFF, 32,  8, &family::kWide153xx},
    {"PIC16F15323", "16F15323", Family::Wide153xx, 0x0800,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x30C0, 0xFFFF, 32, 14, &family::kWide153xx},
    {"PIC16F15324", "16F15324", Family::Wide153xx, 0x1000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x30C2, 0xFFFF, 32, 14, &family::kWide153xx},
    {"PIC16F15325", "16F15325", Family::Wide153xx, 0x2000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x30C6, 0xFFFF, 32, 14, &family::kWide153xx},
    {"PIC16F15344", "16F15344", Family::Wide153xx, 0x1000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x30C4, 0xFFFF, 32, 20, &family::kWide153xx},
    {"PIC16F15345", "16F15345", Family::Wide153xx, 0x2000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x30C8, 0xFFFF, 32, 20, &family::kWide153xx},
    {"PIC16F15354", "16F15354", Family::Wide153xx, 0x1000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x30AC, 0xFFFF, 32, 28, &family::kWide153xx},
    {"PIC16F15355", "16F15355", Family::Wide153xx, 0x2000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x30AE, 0xFFFF, 32, 28, &family::kWide153xx},
    {"PIC16F15356", "16F15356", Family::Wide153xx, 0x4000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x30B0, 0xFFFF, 32, 28, &family::kWide153xx},
    {"PIC16F15375", "16F15375", Family::Wide153xx, 0x2000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x30B2, 0xFFFF, 32, 40, &family::kWide153xx},
    {"PIC16F15376", "16F15376", Family::Wide153xx, 0x4000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x30B4, 0xFFFF, 32, 40, &family::kWide153xx},
    {"PIC16F15385", "16F15385", Family::Wide153xx, 0x2000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x30B6, 0xFFFF, 32, 48, &family::kWide153xx},
    {"PIC16F15386", "16F15386", Family::Wide153xx, 0x4000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x2977, 0x3EE3), 0x30B8, 0xFFFF, 32, 48, &family::kWide153xx},
    // 16F152xx
    {"PIC16F15213", "16F15213", Family::Wide152xx, 0x0800,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30E3, 0xFFFF, 32,  8, &family::kWide152xx},
    {"PIC16F15214", "16F15214", Family::Wide152xx, 0x1000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30E6, 0xFFFF, 32,  8, &family::kWide152xx},
    {"PIC16F15223", "16F15223", Family::Wide152xx, 0x0800,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30E4, 0xFFFF, 32, 14, &family::kWide152xx},
    {"PIC16F15224", "16F15224", Family::Wide152xx, 0x1000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30E7, 0xFFFF, 32, 14, &family::kWide152xx},
    {"PIC16F15225", "16F15225", Family::Wide152xx, 0x2000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30E9, 0xFFFF, 32, 14, &family::kWide152xx},
    {"PIC16F15243", "16F15243", Family::Wide152xx, 0x0800,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30E5, 0xFFFF, 32, 20, &family::kWide152xx},
    {"PIC16F15244", "16F15244", Family::Wide152xx, 0x1000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30E8, 0xFFFF, 32, 20, &family::kWide152xx},
    {"PIC16F15245", "16F15245", Family::Wide152xx, 0x2000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30EA, 0xFFFF, 32, 20, &family::kWide152xx},
    {"PIC16F15254", "16F15254", Family::Wide152xx, 0x1000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30F0, 0xFFFF, 32, 28, &family::kWide152xx},
    {"PIC16F15255", "16F15255", Family::Wide152xx, 0x2000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30EF, 0xFFFF, 32, 28, &family::kWide152xx},
    {"PIC16F15256", "16F15256", Family::Wide152xx, 0x4000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30EB, 0xFFFF, 32, 28, &family::kWide152xx},
    {"PIC16F15274", "16F15274", Family::Wide152xx, 0x1000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30EE, 0xFFFF, 32, 40, &family::kWide152xx},
    {"PIC16F15275", "16F15275", Family::Wide152xx, 0x2000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30ED, 0xFFFF, 32, 40, &family::kWide152xx},
    {"PIC16F15276", "16F15276", Family::Wide152xx, 0x4000,    0, 5, detail::kTwo(0, 0), detail::kTwo(0x1133, 0x3ADF), 0x30EC, 0xFFFF, 32, 40, &family::kWide152xx},
    // 16F171xx
    {"PIC16F17114", "16F17114", Family::Wide171xx, 0x1000,  128, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x30DB, 0xFFFF, 32, 14, &family::kWide171xx},
    {"PIC16F17115", "16F17115", Family::Wide171xx, 0x2000,  128, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x30E2, 0xFFFF, 32, 14, &family::kWide171xx},
    {"PIC16F17124", "16F17124", Family::Wide171xx, 0x1000,  128, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x30DC, 0xFFFF, 32, 14, &family::kWide171xx},
    {"PIC16F17125", "16F17125", Family::Wide171xx, 0x2000,  128, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x30DE, 0xFFFF, 32, 14, &family::kWide171xx},
    {"PIC16F17126", "16F17126", Family::Wide171xx, 0x4000,  256, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x30E0, 0xFFFF, 32, 14, &family::kWide171xx},
    {"PIC16F17144", "16F17144", Family::Wide171xx, 0x1000,  128, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x30DD, 0xFFFF, 32, 20, &family::kWide171xx},
    {"PIC16F17145", "16F17145", Family::Wide171xx, 0x2000,  128, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x30DF, 0xFFFF, 32, 20, &family::kWide171xx},
    {"PIC16F17146", "16F17146", Family::Wide171xx, 0x4000,  256, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x30E1, 0xFFFF, 32, 20, &family::kWide171xx},
    {"PIC16F17154", "16F17154", Family::Wide171xx, 0x1000,  128, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x3101, 0xFFFF, 32, 28, &family::kWide171xx},
    {"PIC16F17155", "16F17155", Family::Wide171xx, 0x2000,  128, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x3103, 0xFFFF, 32, 28, &family::kWide171xx},
    {"PIC16F17156", "16F17156", Family::Wide171xx, 0x4000,  256, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x3105, 0xFFFF, 32, 28, &family::kWide171xx},
    {"PIC16F17174", "16F17174", Family::Wide171xx, 0x1000,  128, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x3102, 0xFFFF, 32, 40, &family::kWide171xx},
    {"PIC16F17175", "16F17175", Family::Wide171xx, 0x2000,  128, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x3104, 0xFFFF, 32, 40, &family::kWide171xx},
    {"PIC16F17176", "16F17176", Family::Wide171xx, 0x4000,  256, 5, detail::kTwo(0, 0), detail::kTwo(0x3977, 0x3FE7), 0x3106, 0xFFFF, 32, 40, &family::kWide171xx},
    // 8-bit commands, PIC18-Q (byte addresses; a word written at a time)
    {"PIC18F24Q10", "18F24Q10", Family::Pic18Q10, 0x02000,  256, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x71C0, 0xFFFF,  1, 28, &family::kPic18Q10},
    {"PIC18F25Q10", "18F25Q10", Family::Pic18Q10, 0x04000,  256, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x71A0, 0xFFFF,  1, 28, &family::kPic18Q10},
    {"PIC18F26Q10", "18F26Q10", Family::Pic18Q10, 0x08000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x7180, 0xFFFF,  1, 28, &family::kPic18Q10},
    {"PIC18F27Q10", "18F27Q10", Family::Pic18Q10, 0x10000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x7100, 0xFFFF,  1, 28, &family::kPic18Q10Large},
    {"PIC18F45Q10", "18F45Q10", Family::Pic18Q10, 0x04000,  256, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x7140, 0xFFFF,  1, 40, &family::kPic18Q10},
    {"PIC18F46Q10", "18F46Q10", Family::Pic18Q10, 0x08000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x7120, 0xFFFF,  1, 40, &family::kPic18Q10},
    {"PIC18F47Q10", "18F47Q10", Family::Pic18Q10, 0x10000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x70E0, 0xFFFF,  1, 40, &family::kPic18Q10Large},
    // 18F-Q43
    {"PIC18F25Q43", "18F25Q43", Family::Pic18Q43, 0x04000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x73C0, 0xFFFF,  1, 28, &family::kPic18Q43},
    {"PIC18F26Q43", "18F26Q43", Family::Pic18Q43, 0x08000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x7420, 0xFFFF,  1, 28, &family::kPic18Q43},
    {"PIC18F27Q43", "18F27Q43", Family::Pic18Q43, 0x10000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x7480, 0xFFFF,  1, 28, &family::kPic18Q43},
    {"PIC18F45Q43", "18F45Q43", Family::Pic18Q43, 0x04000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x73E0, 0xFFFF,  1, 40, &family::kPic18Q43},
    {"PIC18F46Q43", "18F46Q43", Family::Pic18Q43, 0x08000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x7440, 0xFFFF,  1, 40, &family::kPic18Q43},
    {"PIC18F47Q43", "18F47Q43", Family::Pic18Q43, 0x10000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x74A0, 0xFFFF,  1, 40, &family::kPic18Q43},
    {"PIC18F55Q43", "18F55Q43", Family::Pic18Q43, 0x04000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x7400, 0xFFFF,  1, 48, &family::kPic18Q43},
    {"PIC18F56Q43", "18F56Q43", Family::Pic18Q43, 0x08000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x7460, 0xFFFF,  1, 48, &family::kPic18Q43},
    {"PIC18F57Q43", "18F57Q43", Family::Pic18Q43, 0x10000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x74C0, 0xFFFF,  1, 48, &family::kPic18Q43},
    // 18F-Q84
    {"PIC18F26Q84", "18F26Q84", Family::Pic18Q84, 0x08000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0xA300, 0xFFFF,  1, 28, &family::kPic18Q84},
    {"PIC18F27Q84", "18F27Q84", Family::Pic18Q84, 0x10000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x9903, 0xFFFF,  1, 28, &family::kPic18Q84},
    {"PIC18F46Q84", "18F46Q84", Family::Pic18Q84, 0x08000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0xA301, 0xFFFF,  1, 40, &family::kPic18Q84},
    {"PIC18F47Q84", "18F47Q84", Family::Pic18Q84, 0x10000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x9904, 0xFFFF,  1, 40, &family::kPic18Q84},
    {"PIC18F56Q84", "18F56Q84", Family::Pic18Q84, 0x08000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0xA302, 0xFFFF,  1, 48, &family::kPic18Q84},
    {"PIC18F57Q84", "18F57Q84", Family::Pic18Q84, 0x10000, 1024, 0, detail::kTwo(0, 0), detail::kTwo(0, 0), 0x9905, 0xFFFF,  1, 48, &family::kPic18Q84},
}};
// clang-format on

// What an AN589 board built for the 16F84 needs before it programs a device,
// besides a socket adapter for a package other than 18 pins.
struct BoardNeeds {
    std::string_view pgm;       // the low-voltage-programming pin to hold low ("RB4", "RB3"); "" for none
    int pgmPin = 0;             // its pin number on the package
    int vppMax = kBoardVppMax;  // the highest programming voltage the device takes, tenths of a volt
    int vppMin = kBoardVppMin;  // the lowest that enters it, tenths of a volt
    // The programming voltage must stay at 12 V or below.
    [[nodiscard]] bool vpp12() const { return vppMax <= 120; }
    // Nothing at all: the device goes in the socket as the 16F84 does.
    [[nodiscard]] bool none(const DeviceInfo& d) const {
        return d.pins == 18 && pgm.empty() && vppMax >= kBoardVppMax && vppMin <= kBoardVppMin;
    }
};
BoardNeeds boardNeeds(std::size_t device);

// The programming voltage the board is declared to give on MCLR (--vpp), in
// tenths of a volt; 0 when none is declared: an AN589's 12-14 V, never
// measured here. Set once at start-up, like the language.
void declareBoardVpp(int tenths);
int declaredBoardVpp();

// Whether `device` can be programmed on a board that gives `tenths` (0:
// none declared): the voltage lies within what the part takes on MCLR, or
// the part is then entered by the low-voltage key; the same for the
// declared voltage.
bool vppFits(std::size_t device, int tenths);
bool boardVppFits(std::size_t device);

// Whether the board's programming voltage, not declared, may be above what
// `device` takes: a PIC18F part entered with it whose maximum is below the
// 14 V an AN589 board may give. A session asks before it puts it on.
bool vppMayExceed(std::size_t device);

// Whether `device` needs the board's voltage declared before a session: it
// takes no more than 9 V on MCLR and has no key entry, so an undeclared
// AN589 board (12-14 V) would ruin it. Nothing goes to it until --vpp says
// the board gives what it takes; no answer or --force stands in. `tenths`
// is the declared voltage (0: none); the second form takes the board's.
bool vppMustBeDeclared(std::size_t device, int tenths);
bool vppMustBeDeclared(std::size_t device);
// Why, in one line: "the PIC18F14K50 is entered only by 8.0-9.0 V on MCLR:
// declare what the board gives with --vpp=VOLTS".
std::string vppUndeclaredText(std::size_t device);

// The entry `device` is programmed by: its family's, except that a part
// whose family enters it by the low-voltage key is entered with the
// programming voltage first where the board is declared to give a voltage
// the part takes (8-9 V). Without a declaration the key: the board's
// 12-14 V would exceed what those parts take.
Entry entryFor(std::size_t device);

// Why `tenths` (the declared voltage) does not suit `device`, in one line:
// "the board is declared to give 13.0 V (--vpp); the PIC16F882 takes
// 10.0-12.0 V on MCLR"; "" when it does.
std::string vppMismatch(std::size_t device, int tenths);
std::string boardVppMismatch(std::size_t device);

// The original seven, which the Device pull-down lists by index.
inline constexpr std::size_t kOriginalDevices = 7;

// What a device is, asked one way everywhere.
// One of the original seven (their indices and short names are fixed).
constexpr bool isOriginal(std::size_t device) { return device < kOriginalDevices; }
// The EEPROM kind: words written by timed cycles, the chip erasable; the
// 16CE62x are EPROM, programmed by pulses.
constexpr bool isEepromKind(std::size_t device) { return kDevices.at(device).record->pulses.most == 0; }
// Data EEPROM at 0x2100.
constexpr bool hasDataMemory(std::size_t device) { return kDevices.at(device).dataBytes != 0; }
// A device ID at 0x2006 (the original seven have none).
constexpr bool hasDeviceId(std::size_t device) { return kDevices.at(device).deviceId != 0; }
// The family's programming facts.
constexpr const FamilyRecord& familyOf(const DeviceInfo& d) { return *d.record; }

namespace detail {
constexpr bool rowsMatchTheirRecords() {
    for (const DeviceInfo& d : kDevices) {
        if (d.record->family != d.family) {
            return false;
        }
    }
    return true;
}
}  // namespace detail
static_assert(detail::rowsMatchTheirRecords(), "each row points at its family's record");

// Why a chip operation on `device` is refused while its family has no
// sessions: "the PIC18F2550 is known, but its programming is still to come".
std::string noSessionsText(std::size_t device);

// A PIC18F: byte addresses, 16-bit words, its own frames.
constexpr bool isPic18(std::size_t device) { return kDevices.at(device).record->pic18.pic18; }
// Whether the engine has sessions for the device's family; chip operations
// on one without are refused before anything is sent.
constexpr bool hasSessions(std::size_t device) {
    return !isPic18(device) || kDevices.at(device).record->pic18.sessions;
}
// The implemented bits of a PIC18F's configuration byte `k` (0x300000 + k):
// the record's, with the row's block bits in CONFIG5L, 6L and 7L; 0 for a
// register the chip does not have.
constexpr std::uint8_t pic18ConfigMask(std::size_t device, std::size_t k) {
    const DeviceInfo& d = kDevices.at(device);
    if (const WideRule& w = d.record->wide; w.wide) {
        return static_cast<std::uint8_t>(k < w.configCells ? w.configMask.at(k) : 0);
    }
    const bool blocks = k == 8 || k == 10 || k == 12;
    const std::uint8_t fixed = d.record->pic18.configMask.at(k);
    return static_cast<std::uint8_t>(blocks ? fixed | d.protect[0] : fixed);
}

// An 8-bit-command part (16F188xx-171xx, 18F-Q10/Q43/Q84), entered by the
// key MSb first.
constexpr bool isWide(std::size_t device) { return kDevices.at(device).record->wide.wide; }
// The PIC18F's configuration bytes from 0x300000: 14, or the PIC18-Q
// part's own count.
constexpr std::size_t pic18ConfigCount(std::size_t device) {
    const WideRule& w = kDevices.at(device).record->wide;
    return w.wide ? w.configCells : kPic18ConfigBytes;
}

namespace detail {
constexpr bool pic18RowsMatchTheirBuffers() {
    for (const DeviceInfo& d : kDevices) {
        if (d.record->pic18.pic18 && d.wordsPerWrite * 2 != d.record->pic18.bufferBytes) {
            return false;
        }
    }
    return true;
}
}  // namespace detail
static_assert(detail::pic18RowsMatchTheirBuffers(), "a PIC18F row latches its record's buffer");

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

// A 16LF/12LF part whose 16F/12F twin is in the table (and an 18LF K part
// whose 18F twin is): its name as printed on the chip. These take at most
// 3.6 V in programming mode, so the board's 5 V supply would harm them.
std::optional<std::string_view> lowVoltagePart(std::string_view name);

// Whether the device is one of the enhanced mid-range (16F1xxx/12F1xxx),
// entered by the low-voltage key.
constexpr bool isKeyed(std::size_t device) { return kDevices.at(device).record->keyed.keyed; }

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

// What a PIC18F's DEVID2:DEVID1 (0x3FFFFF:0x3FFFFE) says: a PIC18F row
// whose ID it matches under the row's mask (the rest its revision), no
// chip for 0x0000 and 0xFFFF, else unknown. identify() never names a
// PIC18F: a mid-range word read at 0x2006 says nothing about one.
Identified identifyPic18(std::uint16_t devid);

}  // namespace lptpic

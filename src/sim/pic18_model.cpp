#include "sim/pic18_model.h"

namespace lptpic::sim {

namespace {

using E = Pic18Erase;

// PIC18F2XXX/4XXX (2455/2550 group, 2420/2520, 2620/4620).
constexpr Pic18Model kS622{
    .erases = {{{0x3F8F, E::Chip},
                {0x0084, E::Data},
                {0x0081, E::Boot},
                {0x0082, E::Config},
                {0x0180, E::Block, 0},
                {0x0280, E::Block, 1},
                {0x0480, E::Block, 2},
                {0x0880, E::Block, 3},
                {0x1080, E::Block, 4},
                {0x2080, E::Block, 5}}},
};

// PIC18(L)F2XK22/4XK22: WREN before every write, P9A for configuration,
// the EEPROM write from the second NOP, the key entry; P11 of the X5/X6 parts.
constexpr Pic18Model kSK22{
    .p9ConfigUs = 5000,
    .p10Us = 200,
    .p11Us = 15000,
    .writeNeedsWren = true,
    .eepromNops = 2,
    .erases = {{{0x0F8F, E::Chip},
                {0x0088, E::Ids},
                {0x0084, E::Data},
                {0x0081, E::Boot},
                {0x0082, E::Config},
                {0x0180, E::Block, 0},
                {0x0280, E::Block, 1},
                {0x0480, E::Block, 2},
                {0x0880, E::Block, 3}}},
    .keyEntry = true,
    .vppMin = 0,
    .vppMax = 90,
};

// PIC18FXX2/XX8: EECON2 unlock, 1110 decrements, the erase code in 3C0004 alone.
constexpr Pic18Model kS576{
    .p10Us = 5,
    .eepromUnlock = true,
    .cmd1110Decrements = true,
    .eraseHighByte = false,
    .erases = {{{0x80, E::Chip},
                {0x81, E::Data},
                {0x83, E::Boot},
                {0x88, E::Block, 0},
                {0x89, E::Block, 1},
                {0x8A, E::Block, 2},
                {0x8B, E::Block, 3}}},
    .vppMin = 90,
    .vppMax = 132,
};

// PIC18FX220/X320: as the XX2 parts, the EEPROM write timed from the second NOP.
constexpr Pic18Model kS592{
    .p10Us = 5,
    .eepromUnlock = true,
    .eepromNops = 2,
    .cmd1110Decrements = true,
    .eraseHighByte = false,
    .erases = kS576.erases,
    .vppMin = 90,
    .vppMax = 132,
};

// PIC18(L)F1XK50: no programming document; the peers' longer times (P9
// 2 ms as PICkit 2 has it, P9A 5 ms, P10 120 us, P11 5 ms), WREN before
// every write and the EEPROM write from the second NOP as the K22's; the
// chip code of either peer (pickle 0F8F, PICkit 2 3F8F), the boot, block,
// EEPROM and configuration codes by the DS39622 pattern. Entered only by
// 8-9 V on MCLR (DS41357B, the PIC18F1XK22's), ruined above.
constexpr Pic18Model kSK50{
    .p9Us = 2000,
    .p9ConfigUs = 5000,
    .p10Us = 120,
    .p11Us = 5000,
    .writeNeedsWren = true,
    .eepromNops = 2,
    .erases = {{{0x0F8F, E::Chip},
                {0x3F8F, E::Chip},
                {0x0084, E::Data},
                {0x0081, E::Boot},
                {0x0082, E::Config},
                {0x0180, E::Block, 0},
                {0x0280, E::Block, 1}}},
    .vppMin = 80,
    .vppMax = 90,
    .ruinedAbove = true,
};

// Configuration masks: 2550 as its document's table gives them; the others
// the bits gputils' headers give options for.
constexpr Pic18Part k2550{.name = "18F2550",
                          .model = &kS622,
                          .codeBytes = 0x8000,
                          .deviceId = 0x1240,
                          .eepromBytes = 256,
                          .configMask = {0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xE5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
                          .bufferBytes = 32};
constexpr Pic18Part k45K22{.name = "18F45K22",
                           .model = &kSK22,
                           .codeBytes = 0x8000,
                           .deviceId = 0x5500,
                           .eepromBytes = 256,
                           .configMask = {0x00, 0xFF, 0x1F, 0x3F, 0x00, 0xBF, 0xC5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
                           .bufferBytes = 64};

// A part of the same family under its own name and ID, with twice the
// program memory in blocks twice as large where `larger` (26K22 beside 25K22).
constexpr Pic18Part sibling(Pic18Part p, std::string_view name, std::uint16_t deviceId, bool larger = false,
                            std::uint16_t eepromBytes = 0) {
    p.name = name;
    p.deviceId = deviceId;
    if (larger) {
        p.codeBytes *= 2;
        p.blockBytes *= 2;
    }
    if (eepromBytes != 0) {
        p.eepromBytes = eepromBytes;
    }
    return p;
}

// Boot block 0-7FF and two blocks halving the code (CP0-1) [inferred:
// the sheets give no layout for them].
constexpr Pic18Part k13K50{.name = "18F13K50",
                           .model = &kSK50,
                           .codeBytes = 0x2000,
                           .blockBytes = 0x1000,
                           .deviceId = 0x4740,
                           .eepromBytes = 256,
                           .configMask = {0x38, 0xFF, 0x1F, 0x1F, 0x00, 0x88, 0xCD, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03,
                                          0x40},
                           .bufferBytes = 8,
                           .cpBits = 2};
constexpr Pic18Part k14K50 = [] {
    Pic18Part p = sibling(k13K50, "18F14K50", 0x4760, true);
    p.bufferBytes = 16;
    return p;
}();

constexpr Pic18Part kParts[] = {
    k2550,
    sibling(k2550, "18F4550", 0x1200),
    {.name = "18F2620",
     .model = &kS622,
     .codeBytes = 0x10000,
     .blockBytes = 0x4000,
     .deviceId = 0x0C80,
     .eepromBytes = 1024,
     .configMask = {0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x87, 0xC5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
     .bufferBytes = 64},
    k45K22,
    sibling(k45K22, "18F46K22", 0x5400, true, 1024),
    // Written single-panel: 8 bytes per write.
    {.name = "18F252",
     .model = &kS576,
     .codeBytes = 0x8000,
     .bootBytes = 0x200,
     .deviceId = 0x0400,
     .eepromBytes = 256,
     .configMask = {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40},
     .bufferBytes = 8},
    {.name = "18F1320",
     .model = &kS592,
     .codeBytes = 0x2000,
     .bootBytes = 0x200,
     .blockBytes = 0x1000,
     .deviceId = 0x07C0,
     .eepromBytes = 256,
     .configMask = {0x00, 0xCF, 0x0F, 0x1F, 0x00, 0x80, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40},
     .bufferBytes = 8,
     .cpBits = 2},
    k13K50,
    k14K50,
};

}  // namespace

const Pic18Model& pic18ModelX320() { return kS592; }

const Pic18Part* pic18Part(std::string_view name) {
    for (const Pic18Part& p : kParts) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

}  // namespace lptpic::sim

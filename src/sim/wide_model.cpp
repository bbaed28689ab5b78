#include "sim/wide_model.h"

namespace lptpic::sim {

namespace {

// The PIC16 parts' configuration block: IDs 0x8000-0x8003, revision 0x8005,
// device ID 0x8006, five configuration words from 0x8007, CP and CPD in the
// fifth; the EEPROM from 0xF000; rows and latches of 32 words.
constexpr WideModel pic16Model(WideBulk bulk, bool rowEraseIds, std::uint32_t bulkUs, std::uint16_t lvp = 0) {
    return WideModel{
        .bulk = bulk,
        .idBase = 0x8000,
        .ids = 4,
        .revisionAddr = 0x8005,
        .deviceIdAddr = 0x8006,
        .configBase = 0x8007,
        .eepromBase = 0xF000,
        .rowCells = 32,
        .rowEraseIds = rowEraseIds,
        .protectCell = 4,
        .cp = 0x01,
        .cpd = 0x02,
        .revision = 0x0040,
        .lvp = lvp,
        // Rows 2.8 ms (internally timed), or 1 ms begun by 0xC0 and 300 us
        // after 0x82; IDs and configuration 10 ms, an EEPROM byte 6 ms
        // (OpenProgrammer, the longest); row erase 2.8 ms.
        .t = {.writeUs = 2800,
              .externalUs = 1000,
              .dischargeUs = 300,
              .idUs = 10000,
              .configUs = 10000,
              .eepromUs = 6000,
              .bulkUs = bulkUs,
              .rowEraseUs = 2800},
    };
}

// 16F188xx, 16F153xx, 16F152xx: the region by the PC; bulk erase 100 ms (a-p-prog, the longest).
// The 16F188xx and 16F153xx have LVP at CONFIG4 bit 13 (gputils 1.5's
// headers); no source places it on the 16F152xx.
constexpr WideModel kByPc16Lvp = pic16Model(WideBulk::ByPcPic16, false, 100000, 0x2000);
constexpr WideModel kByPc16 = pic16Model(WideBulk::ByPcPic16, false, 100000);
// 16F171xx: the regions by payload; bulk erase 40 ms (the longer of PICkitminus's two).
constexpr WideModel kP171 = pic16Model(WideBulk::ByPayload, true, 40000);

// Q10: 128 ID words, configuration as six words, EEPROM at 0x310000, CP
// and CPD in 0x300008; words 65 us, EEPROM 11 ms, bulk erase 100 ms
// (a-p-prog, the longest), page erase 11 ms.
constexpr WideModel kQ10{
    .pic18 = true,
    .bulk = WideBulk::ByPcQ10,
    .idBase = 0x200000,
    .ids = 256,
    .revisionAddr = 0x3FFFFC,
    .deviceIdAddr = 0x3FFFFE,
    .configBase = 0x300000,
    .configWords = true,
    .eepromBase = 0x310000,
    .rowCells = 256,
    .protectCell = 8,
    .cp = 0x01,
    .cpd = 0x02,
    .revision = 0xA040,
    .t = {.writeUs = 65, .idUs = 65, .configUs = 65, .eepromUs = 11000, .bulkUs = 100000, .rowEraseUs = 11000},
};

// Q43, Q84: 32 ID words, configuration bytes, EEPROM at 0x380000, one CP
// bit in 0x300009 for program memory and EEPROM; words 75 us, every byte
// and erase 11 ms.
constexpr WideModel kQ43{
    .pic18 = true,
    .bulk = WideBulk::ByPayload,
    .idBase = 0x200000,
    .ids = 64,
    .revisionAddr = 0x3FFFFC,
    .deviceIdAddr = 0x3FFFFE,
    .configBase = 0x300000,
    .eepromBase = 0x380000,
    .rowCells = 256,
    .rowEraseIds = true,
    .protectCell = 9,
    .cp = 0x01,
    .cpd = 0x01,
    .revision = 0xA040,
    .t = {.writeUs = 75, .idUs = 75, .configUs = 11000, .eepromUs = 11000, .bulkUs = 11000, .rowEraseUs = 11000},
};

// Implemented bits, the narrower where the peers differ.
constexpr std::array<std::uint16_t, 5> kMaskP188{0x2977, 0x3EE3, 0x3F7F, 0x3003, 0x0003};
constexpr std::array<std::uint16_t, 5> kMaskP153{0x2977, 0x3EE3, 0x3F7F, 0x2B9F, 0x0001};
constexpr std::array<std::uint16_t, 5> kMaskP152{0x1133, 0x3ADF, 0x0000, 0x2B9F, 0x0001};
constexpr std::array<std::uint16_t, 5> kMaskP171{0x3977, 0x3FE7, 0x3F7F, 0x2F9F, 0x0003};
constexpr std::array<std::uint16_t, 12> kMaskQ10{0x77, 0x29, 0xE3, 0xBF, 0x7F, 0x3F, 0xFF, 0x37, 0x03, 0x00, 0xFF, 0x02};
// The 16K-64K parts: CONFIG4L and CONFIG6L 0x0F or 0x03 by PICkitminus, the narrower.
constexpr std::array<std::uint16_t, 12> kMaskQ10Small{0x77, 0x29, 0xE3, 0xBF, 0x7F, 0x3F,
                                                       0x03, 0x37, 0x03, 0x00, 0x03, 0x02};
constexpr std::array<std::uint16_t, 10> kMaskQ43{0x77, 0x29, 0xFF, 0xBF, 0x7F, 0x3F, 0x3F, 0x8F, 0x00, 0x01};
constexpr std::array<std::uint16_t, 35> kMaskQ84{0x77, 0xFB, 0xFF, 0xBF, 0x7F, 0x3F, 0x3F, 0x8F, 0x33, 0x01,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr std::uint32_t kK = 1024;

constexpr WidePart p188(std::string_view name, std::uint32_t kWords, std::uint16_t id) {
    return {name, &kByPc16Lvp, kWords * kK, 256, id, kMaskP188};
}
constexpr WidePart p153(std::string_view name, std::uint32_t kWords, std::uint16_t id) {
    return {name, &kByPc16Lvp, kWords * kK, 0, id, kMaskP153};
}
constexpr WidePart p152(std::string_view name, std::uint32_t kWords, std::uint16_t id) {
    return {name, &kByPc16, kWords * kK, 0, id, kMaskP152};
}
constexpr WidePart p171(std::string_view name, std::uint32_t kWords, std::uint16_t eeprom, std::uint16_t id) {
    return {name, &kP171, kWords * kK, eeprom, id, kMaskP171};
}
constexpr WidePart q10(std::string_view name, std::uint32_t kBytes, std::uint16_t eeprom, std::uint16_t id) {
    return {name, &kQ10, kBytes * kK, eeprom, id, kBytes == 128 ? std::span<const std::uint16_t>(kMaskQ10)
                                                                     : std::span<const std::uint16_t>(kMaskQ10Small)};
}
constexpr WidePart q43(std::string_view name, std::uint32_t kBytes, std::uint16_t id) {
    return {name, &kQ43, kBytes * kK, 1024, id, kMaskQ43};
}
constexpr WidePart q84(std::string_view name, std::uint32_t kBytes, std::uint16_t id) {
    return {name, &kQ43, kBytes * kK, 1024, id, kMaskQ84};
}

// Device IDs as whole words; the 16F15354's is 0x30AC (0x30AD is the LF part's).
constexpr WidePart kParts[] = {
    p188("16F18854", 4, 0x306A), p188("16F18855", 8, 0x306C), p188("16F18875", 8, 0x306D),
    p188("16F18856", 16, 0x3070), p188("16F18876", 16, 0x3071), p188("16F18857", 32, 0x3074),
    p188("16F18877", 32, 0x3075),

    p153("16F15313", 2, 0x30BE), p153("16F15323", 2, 0x30C0), p153("16F15324", 4, 0x30C2),
    p153("16F15344", 4, 0x30C4), p153("16F15325", 8, 0x30C6), p153("16F15345", 8, 0x30C8),
    p153("16F15354", 4, 0x30AC), p153("16F15355", 8, 0x30AE), p153("16F15356", 16, 0x30B0),
    p153("16F15375", 8, 0x30B2), p153("16F15376", 16, 0x30B4), p153("16F15385", 8, 0x30B6),
    p153("16F15386", 16, 0x30B8),

    p152("16F15213", 2, 0x30E3), p152("16F15214", 4, 0x30E6), p152("16F15223", 2, 0x30E4),
    p152("16F15224", 4, 0x30E7), p152("16F15225", 8, 0x30E9), p152("16F15243", 2, 0x30E5),
    p152("16F15244", 4, 0x30E8), p152("16F15245", 8, 0x30EA), p152("16F15254", 4, 0x30F0),
    p152("16F15255", 8, 0x30EF), p152("16F15256", 16, 0x30EB), p152("16F15274", 4, 0x30EE),
    p152("16F15275", 8, 0x30ED), p152("16F15276", 16, 0x30EC),

    p171("16F17114", 4, 128, 0x30DB), p171("16F17115", 8, 128, 0x30E2), p171("16F17124", 4, 128, 0x30DC),
    p171("16F17125", 8, 128, 0x30DE), p171("16F17126", 16, 256, 0x30E0), p171("16F17144", 4, 128, 0x30DD),
    p171("16F17145", 8, 128, 0x30DF), p171("16F17146", 16, 256, 0x30E1), p171("16F17154", 4, 128, 0x3101),
    p171("16F17155", 8, 128, 0x3103), p171("16F17156", 16, 256, 0x3105), p171("16F17174", 4, 128, 0x3102),
    p171("16F17175", 8, 128, 0x3104), p171("16F17176", 16, 256, 0x3106),

    q10("18F24Q10", 16, 256, 0x71C0), q10("18F25Q10", 32, 256, 0x71A0), q10("18F45Q10", 32, 256, 0x7140),
    q10("18F26Q10", 64, 1024, 0x7180), q10("18F46Q10", 64, 1024, 0x7120), q10("18F27Q10", 128, 1024, 0x7100),
    q10("18F47Q10", 128, 1024, 0x70E0),

    q43("18F25Q43", 32, 0x73C0), q43("18F45Q43", 32, 0x73E0), q43("18F55Q43", 32, 0x7400),
    q43("18F26Q43", 64, 0x7420), q43("18F46Q43", 64, 0x7440), q43("18F56Q43", 64, 0x7460),
    q43("18F27Q43", 128, 0x7480), q43("18F47Q43", 128, 0x74A0), q43("18F57Q43", 128, 0x74C0),

    q84("18F26Q84", 64, 0xA300), q84("18F46Q84", 64, 0xA301), q84("18F56Q84", 64, 0xA302),
    q84("18F27Q84", 128, 0x9903), q84("18F47Q84", 128, 0x9904), q84("18F57Q84", 128, 0x9905),
};

}  // namespace

const WidePart* widePart(std::string_view shortName) {
    for (const WidePart& p : kParts) {
        if (p.name == shortName) {
            return &p;
        }
    }
    return nullptr;
}

std::span<const WidePart> wideParts() { return kParts; }

}  // namespace lptpic::sim

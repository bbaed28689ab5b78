#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "image/image.h"
#include "image/memmap.h"

namespace lptpic {

void PrintTo(const MemRegion& r, std::ostream* os) {
    *os << std::hex << "{kind " << static_cast<int>(r.memory) << ", chip 0x" << r.chip << ", cells 0x" << r.cells
        << ", hex 0x" << r.hex << ", image 0x" << r.image << ", " << std::dec << int{r.hexBytes} << " byte(s), step "
        << int{r.chipStep} << ", " << int{r.bits} << " bits, erased 0x" << std::hex << r.erased
        << (r.saved ? ", saved}" : ", not saved}");
}

namespace {

using K = RegionKind;

std::vector<MemRegion> regions(const MemoryMap& map) { return {map.regions().begin(), map.regions().end()}; }

// The words of the mid-range layout: two file bytes each, 14 bits, erased 0x3FFF.
MemRegion word(K kind, std::uint32_t chip, std::uint32_t cells, std::uint32_t hex, std::uint32_t image,
               bool saved = true) {
    return {.memory = kind, .chip = chip, .cells = cells, .hex = hex, .image = image, .saved = saved};
}

MemRegion byte(K kind, std::uint32_t chip, std::uint32_t cells, std::uint32_t hex, std::uint32_t image) {
    return {.memory = kind,
            .chip = chip,
            .cells = cells,
            .hex = hex,
            .image = image,
            .hexBytes = 1,
            .bits = 8,
            .erased = 0xFF};
}

MemRegion data(std::uint32_t cells, std::uint32_t hex, std::uint32_t image, std::uint16_t erased) {
    MemRegion r = word(K::Data, 0, cells, hex, image);
    r.bits = 8;
    r.erased = erased;
    return r;
}

// The table's devices keep the image they always had: every word at its
// chip word address, twice that in the file, data bytes from 0x2100 (HEX 0x4200).
TEST(MemoryMapTest, TableDevicesKeepTheMidRangeImage) {
    const MemoryMap f84 = deviceMap(static_cast<std::uint8_t>(*deviceByName("16F84")));
    EXPECT_EQ(regions(f84), (std::vector<MemRegion>{
                                word(K::Program, 0x0000, 0x400, 0x0000, 0x0000),
                                word(K::UserId, 0x2000, 4, 0x4000, 0x2000),
                                word(K::Reserved, 0x2004, 3, 0x4008, 0x2004, false),
                                word(K::Config, 0x2007, 1, 0x400E, 0x2007),
                                data(64, 0x4200, 0x2100, kErased),
                            }));
    EXPECT_TRUE(f84.wholeWindow);
    const MemoryMap f887 = deviceMap(static_cast<std::uint8_t>(*deviceByName("16F887")));
    EXPECT_EQ(regions(f887), (std::vector<MemRegion>{
                                 word(K::Program, 0x0000, 0x2000, 0x0000, 0x0000),
                                 word(K::UserId, 0x2000, 4, 0x4000, 0x2000),
                                 word(K::Reserved, 0x2004, 2, 0x4008, 0x2004, false),
                                 word(K::DeviceId, 0x2006, 1, 0x400C, 0x2006, false),
                                 word(K::Config, 0x2007, 2, 0x400E, 0x2007),
                                 word(K::Calibration, 0x2009, 1, 0x4012, 0x2009, false),
                                 data(256, 0x4200, 0x2100, kErased),
                             }));
    EXPECT_FALSE(f887.wholeWindow);
    for (std::uint8_t d = 0; d < kDeviceCount; ++d) {
        SCOPED_TRACE(deviceName(d));
        const MemoryMap& map = deviceMap(d);
        if (isKeyed(d)) {
            EXPECT_EQ(map.layout, Layout::Enhanced);
            continue;  // the packed map: below
        }
        if (isPic18(d)) {
            EXPECT_EQ(map.layout, Layout::Pic18);
            continue;  // pic18_image_test.cpp
        }
        EXPECT_EQ(map.imageCells, kImageWords);
        if (kDevices.at(d).family == Family::Baseline) {
            EXPECT_EQ(map.layout, Layout::Baseline);  // its own chip and file places, below
            continue;
        }
        EXPECT_EQ(map.window, kImageWords);
        EXPECT_EQ(map.wholeWindow, d < kOriginalDevices);
        for (const MemRegion& r : map.regions()) {
            EXPECT_EQ(r.hex, 2 * r.image);
            EXPECT_EQ(r.image, r.memory == K::Data ? kDataFirst : r.chip);
        }
        const MemRegion* program = map.find(K::Program);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->cells, progMemSize.at(d));
        const MemRegion* memory = map.find(K::Data);
        EXPECT_EQ(memory == nullptr ? kDataFirst : memory->image + memory->cells, dataEnd(d));
    }
}

// The enhanced mid-range rows: their sizes, the configuration block from
// 0x8000 (four words on the 16F183xx), the calibration kept out of files,
// EEPROM at HEX 0x1E000 where the part has it (and its commands are known).
TEST(MemoryMapTest, EnhancedRowsUseThePackedMap) {
    using K = RegionKind;
    const auto map = [](const char* name) { return deviceMap(static_cast<std::uint8_t>(*deviceByName(name))); };
    const MemoryMap f1939 = map("16F1939");
    EXPECT_EQ(f1939.find(K::Program)->cells, 0x4000U);
    EXPECT_EQ(f1939.find(K::Config)->chip, 0x8007U);
    EXPECT_EQ(f1939.find(K::Config)->cells, 2U);
    EXPECT_EQ(f1939.find(K::Calibration)->chip, 0x8009U);
    EXPECT_FALSE(f1939.find(K::Calibration)->saved);
    EXPECT_EQ(f1939.find(K::Data)->hex, 0x1E000U);
    EXPECT_EQ(map("16F1455").find(K::Data), nullptr);
    const MemoryMap f18345 = map("16F18345");
    EXPECT_EQ(f18345.find(K::Config)->cells, 4U);
    EXPECT_EQ(f18345.find(K::Calibration)->chip, 0xE000U);
    EXPECT_EQ(f18345.find(K::Calibration)->cells, 4U);
    EXPECT_EQ(f18345.find(K::Data), nullptr) << "its EEPROM commands are known from no source";
}

// The baseline parts: 12-bit words, the IDs (and the backup OSCCAL) behind
// program memory on the chip and in the file, the configuration word at the
// top of the chip's space and at HEX 0x1FFE; the image keeps them where the
// mid-range layout does.
TEST(MemoryMapTest, BaselineSpace) {
    const auto word12 = [](K kind, std::uint32_t chip, std::uint32_t cells, std::uint32_t hex, std::uint32_t image,
                           bool saved = true) {
        MemRegion r = word(kind, chip, cells, hex, image, saved);
        r.bits = 12;
        r.erased = 0x0FFF;
        return r;
    };
    const MemoryMap f508 = deviceMap(static_cast<std::uint8_t>(*deviceByName("12F508")));
    EXPECT_EQ(regions(f508), (std::vector<MemRegion>{
                                 word12(K::Program, 0x000, 0x200, 0x0000, 0x0000),
                                 word12(K::UserId, 0x200, 4, 0x0400, 0x2000),
                                 word12(K::Calibration, 0x204, 1, 0x0408, 0x2004, false),
                                 word12(K::Config, 0x3FF, 1, 0x1FFE, 0x2007),
                             }));
    EXPECT_EQ(f508.window, 0U);
    const MemoryMap f57 = deviceMap(static_cast<std::uint8_t>(*deviceByName("16F57")));
    EXPECT_EQ(regions(f57), (std::vector<MemRegion>{
                                word12(K::Program, 0x000, 0x800, 0x0000, 0x0000),
                                word12(K::UserId, 0x800, 4, 0x1000, 0x2000),
                                word12(K::Config, 0xFFF, 1, 0x1FFE, 0x2007),
                            }));
    const Image blank = erasedImage(f57);
    EXPECT_EQ(blank[0x7FF], 0x0FFF);
    EXPECT_EQ(blank[0x2007], 0x0FFF);
}

// A 16F1827-shaped part: 4K words, the configuration block from 0x8000
// (HEX 0x10000), two calibration words that no file holds, the EEPROM at
// HEX 0x1E000; packed in the image.
TEST(MemoryMapTest, EnhancedMidRangeSpace) {
    const MemoryMap map = layoutMap(
        Layout::Enhanced, {.program = 0x1000, .config = 2, .data = 256, .calibration = 2, .deviceId = true});
    EXPECT_EQ(regions(map), (std::vector<MemRegion>{
                                word(K::Program, 0x0000, 0x1000, 0x00000, 0x0000),
                                word(K::UserId, 0x8000, 4, 0x10000, 0x1000),
                                word(K::DeviceId, 0x8006, 1, 0x1000C, 0x1004, false),
                                word(K::Config, 0x8007, 2, 0x1000E, 0x1005),
                                word(K::Calibration, 0x8009, 2, kNoHex, 0x1007, false),
                                data(256, 0x1E000, 0x1009, 0x00FF),
                            }));
    EXPECT_EQ(map.imageCells, 0x1109U);
    EXPECT_EQ(map.window, 0U);
    EXPECT_EQ(map.hexPerAddress, 2);
    // The largest program memory reaches the configuration block; four
    // configuration words fill it to 0x800A, the calibration moves out.
    const MemoryMap big = layoutMap(Layout::Enhanced, {.program = 0x8000, .config = 4, .calibration = 4});
    EXPECT_EQ(big.find(K::Config)->hexEnd(), 2 * 0x800BU);
    EXPECT_EQ(big.find(K::Calibration)->chip, 0xE000U);
    EXPECT_EQ(big.find(K::Program)->hexEnd(), big.find(K::UserId)->hex);
}

// An 18F2550-shaped part: 32 KB of 16-bit words at byte addresses, ID,
// configuration and EEPROM bytes where the file puts them.
TEST(MemoryMapTest, Pic18ByteSpace) {
    const MemoryMap map =
        layoutMap(Layout::Pic18, {.program = 0x8000, .config = 14, .data = 256, .deviceId = true});
    MemRegion program = word(K::Program, 0, 0x4000, 0, 0);
    program.chipStep = 2;
    program.bits = 16;
    program.erased = 0xFFFF;
    MemRegion id = program;
    id.memory = K::DeviceId;
    id.chip = id.hex = 0x3FFFFE;
    id.cells = 1;
    id.image = 0x4016;
    id.saved = false;
    EXPECT_EQ(regions(map), (std::vector<MemRegion>{
                                program,
                                byte(K::UserId, 0x200000, 8, 0x200000, 0x4000),
                                byte(K::Config, 0x300000, 14, 0x300000, 0x4008),
                                id,
                                byte(K::Data, 0, 256, 0xF00000, 0x4017),
                            }));
    EXPECT_EQ(map.imageCells, 0x4117U);
    EXPECT_EQ(map.hexPerAddress, 1);
    EXPECT_EQ(map.atHex(0x30000D), map.find(K::Config));
    EXPECT_EQ(map.atHex(0x30000E), nullptr);
    EXPECT_EQ(map.atHex(0x7FFF), map.find(K::Program));
    EXPECT_EQ(map.atHex(0x8000), nullptr);
}

TEST(MemoryMapTest, ErasedImageHasTheMapsSizeAndEachRegionsBlank) {
    const MemoryMap pic18 = layoutMap(Layout::Pic18, {.program = 0x20000, .config = 14, .data = 1024});
    const Image image = erasedImage(pic18);
    ASSERT_EQ(image.size(), pic18.imageCells);
    for (const MemRegion& r : pic18.regions()) {
        EXPECT_TRUE(std::all_of(image.begin() + r.image, image.begin() + r.image + r.cells,
                                [&r](std::uint16_t w) { return w == r.erased; }));
    }
    EXPECT_EQ(image[0], 0xFFFF);
    EXPECT_EQ(image[pic18.find(K::Data)->image], 0xFF);
    // The mid-range image: every cell, between the regions too, 0x3FFF.
    const Image mid = erasedImage(deviceMap(6));
    ASSERT_EQ(mid.size(), kImageWords);
    EXPECT_TRUE(std::all_of(mid.begin(), mid.end(), [](std::uint16_t w) { return w == kErased; }));
}

}  // namespace
}  // namespace lptpic

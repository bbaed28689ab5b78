/*
 * Checks the shared image state: its reset, its move to another device's layout, the low-byte read
 * and the device kind. The tests work on the program's own globals without a fixture, so those
 * that change tippic end with resetImageState(); the fixed addresses in the Dread test need the
 * mid-range image.
 */
#include <gtest/gtest.h>

#include "device/device.h"
#include "image/image.h"

namespace lptpic {
namespace {

// Each value set here differs from its start value, so a field the reset skips is noticed.
TEST(ImageTest, ResetErasesEveryWordAndRestoresTheStartState) {
    progbuf.fill(0x1234);
    tippic = 2;
    oblmem = View::Data;
    demo = 0x80;
    filename = "x.hex";
    resetImageState();
    for (const std::uint16_t w : progbuf) {
        ASSERT_EQ(w, 0x3FFF);
    }
    EXPECT_EQ(tippic, 6);
    EXPECT_EQ(oblmem, View::Program);
    EXPECT_EQ(demo, 0);
    EXPECT_TRUE(filename.empty());
}

// Another device of a packed layout packs its regions by other sizes: each
// cell must keep its chip address, or a file's configuration words would
// turn up as program words of the new device.
TEST(ImageTest, AnotherDeviceOfAPackedLayoutKeepsEveryCellAtItsChipAddress) {
    struct Case {
        const char* from;
        const char* to;
        std::uint32_t lastProgram;  // the last program cell both devices have
    };
    for (const Case c : {Case{"16F1827", "16F1939", 0x0FFF}, Case{"16F1939", "16F1827", 0x0FFF},
                         Case{"18F2550", "18F2620", 0x3FFF}}) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        tippic = static_cast<std::uint8_t>(*deviceByName(c.from));
        eraseImage();
        // carryImage() needs this map of the old device after tippic has moved on.
        const MemoryMap& before = memoryMap();
        // The mark fits the 8-bit cells, and cells of the same number differ between regions.
        const auto mark = [](RegionKind kind, std::uint32_t k) { return static_cast<std::uint16_t>((k * 7 + static_cast<unsigned>(kind)) & 0xFF); };
        for (const RegionKind kind : {RegionKind::Program, RegionKind::UserId, RegionKind::Config, RegionKind::Data}) {
            // regionCell gives null past the last cell or for a region the device lacks, which
            // ends the loop.
            for (std::uint32_t k = 0; regionCell(kind, k) != nullptr; ++k) {
                *regionCell(kind, k) = mark(kind, k);
            }
        }
        const std::uint32_t program = before.find(RegionKind::Program)->cells;
        tippic = static_cast<std::uint8_t>(*deviceByName(c.to));
        carryImage(before);
        EXPECT_EQ(progbuf.size(), memoryMap().imageCells);
        for (const RegionKind kind : {RegionKind::UserId, RegionKind::Config, RegionKind::Data}) {
            const MemRegion* had = before.find(kind);
            for (std::uint32_t k = 0; regionCell(kind, k) != nullptr; ++k) {
                // The new region may be longer, or new altogether; those cells must be blank.
                const bool kept = had != nullptr && k < had->cells;
                ASSERT_EQ(*regionCell(kind, k), kept ? mark(kind, k) : memoryMap().find(kind)->erased)
                    << static_cast<int>(kind) << " cell " << k;
            }
        }
        EXPECT_EQ(*regionCell(RegionKind::Program, c.lastProgram), mark(RegionKind::Program, c.lastProgram));
        const MemRegion& now = *memoryMap().find(RegionKind::Program);
        // From the 16F1827 to the 16F1939 this is cell 0x1000, where the smaller packed image kept
        // its user IDs.
        if (now.cells > program) {
            EXPECT_EQ(*regionCell(RegionKind::Program, program), now.erased);  // what it adds is blank
        }
    }
    resetImageState();
}

TEST(ImageTest, DreadGivesTheLowByteOfAnyWord) {
    progbuf[0x2100] = 0x3FFF;
    progbuf[0x213F] = 0xA55A;
    EXPECT_EQ(Dread(0x2100), 0xFF);
    EXPECT_EQ(Dread(0x213F), 0x5A);
}

TEST(ImageTest, DeviceKindFollowsTheIndex) {
    for (int i = 0; i < kDeviceCount; ++i) {
        tippic = static_cast<std::uint8_t>(i);
        // Only the three 16CE62x are EPROM.
        EXPECT_EQ(eepromKind(), i < 4 || i >= 7) << deviceName(static_cast<std::uint8_t>(i));
    }
    resetImageState();
}

}  // namespace
}  // namespace lptpic

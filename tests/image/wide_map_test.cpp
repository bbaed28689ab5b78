// The 8-bit-command parts' maps: each region where the chip and the
// assemblers have it, and the configuration cells a save leaves out.
#include <gtest/gtest.h>

#include <cstdint>

#include "device/device.h"
#include "image/image.h"

namespace lptpic {
namespace {

// Looks up each device by name, takes its memory map and compares one region at a time with a
// table of expected values, then checks two maps without a data region and three masks of absent
// configuration cells.
TEST(WideMap, MapsPutEachRegionWhereTheChipAndTheAssemblersHaveIt) {
    struct Case {
        const char* device;
        RegionKind kind;
        std::uint32_t chip;
        // In the 16F rows above chip address 0 this is twice the chip address: 0x8006 gives
        // 0x1000C. Data starts at chip address 0, as Program does, so its place here can't be
        // derived that way.
        std::uint32_t hex;
        std::uint32_t cells;
    };
    const Case cases[] = {
        {"16F18877", RegionKind::Program, 0, 0, 0x8000},
        {"16F18877", RegionKind::UserId, 0x8000, 0x10000, 4},
        {"16F18877", RegionKind::DeviceId, 0x8006, 0x1000C, 1},
        {"16F18877", RegionKind::Config, 0x8007, 0x1000E, 5},
        {"16F18877", RegionKind::Data, 0, 0x1E000, 256},
        {"16F17114", RegionKind::Data, 0, 0x1E000, 128},
        {"18F47Q10", RegionKind::Program, 0, 0, 0x10000},
        {"18F47Q10", RegionKind::UserId, 0x200000, 0x200000, 256},
        {"18F47Q10", RegionKind::Config, 0x300000, 0x300000, 12},
        {"18F47Q10", RegionKind::Data, 0, 0x310000, 1024},
        {"18F24Q10", RegionKind::Data, 0, 0x310000, 256},
        {"18F57Q43", RegionKind::UserId, 0x200000, 0x200000, 64},
        {"18F57Q43", RegionKind::Config, 0x300000, 0x300000, 10},
        {"18F57Q43", RegionKind::Data, 0, 0x380000, 1024},
        {"18F27Q84", RegionKind::Config, 0x300000, 0x300000, 35},
        {"18F27Q84", RegionKind::DeviceId, 0x3FFFFE, 0x3FFFFE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const MemoryMap& map = deviceMap(static_cast<std::uint8_t>(*deviceByName(c.device)));
        const MemRegion* r = map.find(c.kind);
        // Ends the whole test on a missing region, because the checks below dereference the
        // pointer; those only record a mismatch and let the remaining rows run.
        ASSERT_NE(r, nullptr) << static_cast<int>(c.kind);
        EXPECT_EQ(r->chip, c.chip);
        EXPECT_EQ(r->hex, c.hex);
        EXPECT_EQ(r->cells, c.cells);
    }
    // A part without data memory has no such region at all, so the lookup gives null, not a region
    // of zero cells.
    for (const char* none : {"16F15355", "16F15276"}) {
        EXPECT_EQ(deviceMap(static_cast<std::uint8_t>(*deviceByName(none))).find(RegionKind::Data), nullptr) << none;
    }
    // The configuration cells the chip has not are left out of a save.
    EXPECT_EQ(deviceMap(static_cast<std::uint8_t>(*deviceByName("16F15276"))).find(RegionKind::Config)->absent, 1U << 2);
    // The whole mask is compared, so exactly one bit may be set: bit 9, within the 12 cells listed
    // above.
    EXPECT_EQ(deviceMap(static_cast<std::uint8_t>(*deviceByName("18F47Q10"))).find(RegionKind::Config)->absent, 1U << 9);
    EXPECT_EQ(deviceMap(static_cast<std::uint8_t>(*deviceByName("18F47Q43"))).find(RegionKind::Config)->absent, 1U << 8);
}

}  // namespace
}  // namespace lptpic

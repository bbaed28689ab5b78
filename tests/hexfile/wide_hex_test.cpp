// The 8-bit-command families' test images (scripts/wide_images.py) through
// their maps: each region's cells land where the map keeps them, a save
// gives the same image back and writes nothing for a configuration cell the
// chip has not, and an image with words outside the device is refused.
#include <string>

#include "hex_fixture.h"

namespace lptpic::testing {
namespace {

struct WideImage {
    const char* device;
    const char* file;
    RegionKind kind;  // a region the image fills
    std::uint32_t cell;
    std::uint16_t value;
};
void PrintTo(const WideImage& w, std::ostream* os) { *os << w.device << " " << static_cast<int>(w.kind); }

std::string wideImage(const char* file) { return std::string(LPTPIC_TEST_DATA) + "/wide/" + file; }

class WideHexTest : public HexFileTest, public ::testing::WithParamInterface<WideImage> {};

TEST_P(WideHexTest, LoadsThroughTheMapAndSavesTheSameImage) {
    const WideImage& w = GetParam();
    tippic = static_cast<std::uint8_t>(*deviceByName(w.device));
    HexError error;
    ASSERT_EQ(loadihex(wideImage(w.file), error), 0) << static_cast<int>(error.kind) << " " << std::hex << error.address;
    const std::uint16_t* cell = regionCell(w.kind, w.cell);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(*cell, w.value);
    const Image loaded = progbuf;
    const std::string out = (dir / "out.hex").string();
    ASSERT_EQ(saveihex(out, error, SaveWords::NotBlank), 0);
    eraseImage();
    ASSERT_EQ(loadihex(out, error), 0);
    EXPECT_TRUE(progbuf == loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Families, WideHexTest,
    ::testing::Values(WideImage{"16F18877", "16f18877.hex", RegionKind::Program, 0x7FFF, 0x2ABC},
                      WideImage{"16F18877", "16f18877.hex", RegionKind::Config, 1, 0xFFFE},
                      WideImage{"16F18877", "16f18877.hex", RegionKind::Data, 3, 0x13},
                      WideImage{"16F15355", "16f15355.hex", RegionKind::UserId, 3, 0x0004},
                      WideImage{"16F15276", "16f15276.hex", RegionKind::Config, 2, 0x3FFF},
                      WideImage{"16F17146", "16f17146.hex", RegionKind::Data, 0, 0x10},
                      WideImage{"18F47Q10", "18f47q10.hex", RegionKind::Program, 0xFFFF, 0x7856},
                      WideImage{"18F47Q10", "18f47q10.hex", RegionKind::Data, 1, 0x21},
                      WideImage{"18F47Q10", "18f47q10.hex", RegionKind::Config, 0, 0xFE},
                      WideImage{"18F47Q43", "18f47q43.hex", RegionKind::Data, 2, 0x22},
                      WideImage{"18F47Q43", "18f47q43.hex", RegionKind::UserId, 1, 0xA1},
                      WideImage{"18F47Q84", "18f47q84.hex", RegionKind::Config, 34, 0xFF}));

// A word past a smaller part's program memory, or EEPROM on a part without it.
TEST_F(HexFileTest, AWideImageOutsideTheDeviceIsRefused) {
    struct Case {
        const char* device;
        const char* file;
    };
    for (const Case& c : {Case{"18F25Q43", "18f47q43.hex"}, Case{"16F15355", "16f18877.hex"},
                          Case{"16F18854", "16f17146.hex"}, Case{"18F24Q10", "18f47q10.hex"}}) {
        tippic = static_cast<std::uint8_t>(*deviceByName(c.device));
        HexError error;
        EXPECT_EQ(loadihex(wideImage(c.file), error), 1) << c.device;
        EXPECT_EQ(error.kind, HexError::Kind::OutsideDevice) << c.device;
    }
}

}  // namespace
}  // namespace lptpic::testing

#include <gtest/gtest.h>

#include "image/image.h"

namespace lptpic {
namespace {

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

// The PIC18F views (and the 8-bit-command PIC18-Q parts'): program words at
// their byte addresses, the ID and configuration bytes ("--" where the chip
// has no register) with the PIC18F configuration's fields under the device
// ID, and the data view's pages of 256 bytes.
#include <gtest/gtest.h>

#include "image/image.h"
#include "support/platform_fixture.h"
#include "ui/views.h"

namespace lptpic {
namespace {

class Pic18ViewsTest : public testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        tippic = static_cast<std::uint8_t>(*deviceByName("18F2550"));
        eraseImage();
    }
    void TearDown() override {
        resetImageState();
        PlatformTest::TearDown();
    }
    static void draw(std::uint16_t beg, View view) {
        textattr(30);
        clrscr();
        Dump(beg, view);
    }
};

TEST_F(Pic18ViewsTest, RowsShowTheirBytes) {
    *regionCell(RegionKind::Program, 0x81) = 0xEF20;
    *regionCell(RegionKind::UserId, 0) = 0x01;
    *regionCell(RegionKind::Config, 1) = 0x0E;
    *regionCell(RegionKind::DeviceId, 0) = 0x1243;
    *regionCell(RegionKind::Data, 0xFF) = 0x41;
    struct Case {
        const char* name;
        std::uint16_t beg;
        View view;
        int row;
        int col;
        std::string text;
    };
    const Case cases[] = {
        {"program by byte address", 0x80, View::Program, 6, 15, " 0100:  FFFF EF20 FFFF"},
        {"last page", 0x3F80, View::Program, 21, 15, " 7FF0:  FFFF"},
        {"ids", kIdFirst, View::IdConfig, 10, 15, " 200000:  01 FF FF FF FF FF FF FF "},
        {"config", kIdFirst, View::IdConfig, 11, 15, " 300000:  FF 0E FF FF -- FF FF -- FF FF FF FF FF FF "},
        {"device id", kIdFirst, View::IdConfig, 15, 15, " 3FFFFE:  1243  "},
        {"fields", kIdFirst, View::IdConfig, 17, 1, " PLLDIV=12 CPUDIV=OSC4_PLL6 USBDIV=2 FOSC=HSPLL_HS FCMEN=OFF IESO=OFF "},
        {"data", kDataFirst, View::Data, 21, 12, " 00F0:  FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 41 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw(c.beg, c.view);
        EXPECT_EQ(screen().text(c.row, c.col, static_cast<int>(c.text.size())), c.text);
    }
    tippic = static_cast<std::uint8_t>(*deviceByName("18F4620"));
    eraseImage();
    *regionCell(RegionKind::Data, 0x3FF) = 0x5A;
    draw(kDataFirst + 0x300, View::Data);
    EXPECT_EQ(screen().text(21, 12, 56), " 03F0:  FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 5A ");
}

// The 8-bit-command parts: a Q84's 35 configuration bytes on three rows,
// the revision word beside the device ID; a PIC16 part's revision in the
// 0x8005 place of its block row.
TEST_F(Pic18ViewsTest, EightBitCommandPartsShowTheirConfigurationAndRevision) {
    tippic = static_cast<std::uint8_t>(*deviceByName("18F57Q84"));
    eraseImage();
    *regionCell(RegionKind::Config, 34) = 0x5A;
    *regionCell(RegionKind::DeviceId, 0) = 0x9905;
    *regionCell(RegionKind::Revision, 0) = 0xA042;
    draw(kIdFirst, View::IdConfig);
    EXPECT_EQ(screen().text(11, 15, 58), " 300000:  FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF ");
    EXPECT_EQ(screen().text(13, 15, 19), " 300020:  FF FF 5A ");
    EXPECT_NE(cp866ToUtf8(screen().text(15, 15, 65)).find("PIC18F57Q84"), std::string::npos);
    EXPECT_NE(cp866ToUtf8(screen().text(15, 15, 65)).find("A042"), std::string::npos);

    tippic = static_cast<std::uint8_t>(*deviceByName("16F18877"));
    eraseImage();
    *regionCell(RegionKind::Revision, 0) = 0x2002;
    *regionCell(RegionKind::DeviceId, 0) = 0x3075;
    draw(kIdFirst, View::IdConfig);
    EXPECT_EQ(screen().text(10, 11, 68), " 8000:  3FFF 3FFF 3FFF 3FFF ---- 2002 3075 3FFF 3FFF 3FFF 3FFF 3FFF ")
        << "five configuration words within 80 columns";
    EXPECT_NE(cp866ToUtf8(screen().text(15, 15, 65)).find("2002"), std::string::npos);
}

}  // namespace
}  // namespace lptpic

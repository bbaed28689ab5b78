// The list of the other devices behind the Device pull-down's " Other...".
#include "ui/devicelist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image.h"
#include "support/platform_fixture.h"

namespace lptpic {
namespace {

using namespace lptpic::keys;

constexpr KeyStroke kHome{0, scan::kHome};
constexpr KeyStroke kEnd{0, scan::kEnd};

class DeviceListTest : public testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
    }
    int choose(std::uint8_t current, const std::vector<KeyStroke>& ks) {
        for (const KeyStroke& k : ks) {
            term.push(k);
        }
        return deviceList(current);
    }
    // Every cell its own character and attribute, so a wrong restore shows.
    static void fillPattern() {
        for (int r = 1; r <= kScreenRows; ++r) {
            for (int c = 1; c <= kScreenCols; ++c) {
                screen().at(c, r) = Cell{static_cast<unsigned char>(33 + (c * 7 + r * 13) % 90),
                                         static_cast<unsigned char>((c * 3 + r) % 256)};
            }
        }
    }
};

TEST_F(DeviceListTest, KeysMoveJumpAndChoose) {
    struct Case {
        const char* name;
        std::uint8_t current;
        std::vector<KeyStroke> keys;
        int chosen;
    };
    const Case cases[] = {
        {"EnterOnTheFirst", 6, {kEnter}, 7},
        {"Down", 6, {kDown, kDown, kEnter}, 9},
        {"UpWrapsToTheLast", 3, {kUp, kEnter}, kDeviceCount - 1},
        {"DownWrapsToTheFirst", kDeviceCount - 1, {kDown, kEnter}, 7},
        {"StartsOnTheCurrent", 18, {kEnter}, 18},
        {"PgDnByTwelveRowsHeadingsIncluded", 6, {kPgDn, kEnter}, 16},
        {"PgDnOntoAHeadingGoesToItsFirstDevice", 6, {kPgDn, kPgDn, kEnter}, 26},
        {"PgDnStopsAtTheLast", 6, {kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn,
                                    kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kEnter}, kDeviceCount - 1},
        {"PgUpStopsAtTheFirst", 10, {kPgUp, kEnter}, 7},
        {"EndThenPgUp", 6, {kEnd, kPgUp, kEnter}, kDeviceCount - 12},
        {"UpOverAHeading", 11, {kUp, kEnter}, 10},
        {"DownOverAHeading", 25, {kDown, kEnter}, 26},
        {"DownOverTheBaselineHeading", 51, {kDown, kEnter}, 52},
        {"TypedPartOfANewPart", 6, {ch('1'), ch('8'), ch('3'), ch('4'), kEnter}, 49},
        {"Home", 20, {kHome, kEnter}, 7},
        {"TypedPart", 6, {ch('6'), ch('2'), ch('8'), kEnter}, 9},
        {"AnyCase", 6, {ch('f'), ch('8'), ch('7'), ch('7'), kEnter}, 16},
        {"FirstHolderOfThePart", 6, {ch('8'), ch('8'), kEnter}, 12},
        {"LongerPart", 6, {ch('8'), ch('8'), ch('2'), kEnter}, 21},
        {"BackspaceShortensThePart", 6, {ch('8'), ch('8'), ch('2'), kBackspace, kEnter}, 12},
        {"UnheldLetterIsNotTaken", 6, {ch('8'), ch('8'), ch('x'), ch('6'), kEnter}, 24},
        {"MoveStartsAFreshPart", 6, {ch('8'), ch('8'), kDown, ch('6'), ch('7'), kEnter}, 18},
        {"OtherKeysIgnored", 6, {kLeft, kF1, kAltD, kDown, kEnter}, 8},
        {"EscKeepsTheDevice", 6, {kDown, ch('6'), kEsc}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetKeyboard();
        EXPECT_EQ(choose(c.current, c.keys), c.chosen);
        EXPECT_EQ(term.left(), 0U);
    }
}

TEST_F(DeviceListTest, DrawsUnderTheDeviceItemAndPutsTheScreenBack) {
    fillPattern();
    const ScreenModel before = screen();
    term.push({ch('6'), ch('7')});
    term.onExhausted([&before] {
        // The list as it stands after "67": 12F675 highlighted at the foot of
        // the page, the rows above it with the family headings between.
        EXPECT_EQ(row(2, 48, 20), " PIC16F648A 1000H " + cp866ToUtf8(std::string(1, '\x18')) + " ");
        EXPECT_EQ(row(3, 48, 18), " 16F87/88         ");
        EXPECT_TRUE(allAttr(3, 48, 18, 113)) << "a heading stands apart";
        EXPECT_EQ(row(13, 48, 20), " PIC12F675   400H " + cp866ToUtf8(std::string(1, '\x19')) + " ");
        EXPECT_TRUE(allAttr(13, 48, 18, 48));
        EXPECT_EQ(row(11, 48, 18), " 12F629, 16F630   ");
        EXPECT_EQ(row(12, 48, 18), " PIC12F629   400H ");
        EXPECT_EQ(row(14, 48, 20), " 67                 ");
        EXPECT_TRUE(allAttr(14, 48, 20, 113));
        EXPECT_EQ(screen().text(2, 47, 1), before.text(2, 47, 1)) << "nothing left of column 48";
        EXPECT_EQ(screen().text(2, 68, 1), before.text(2, 68, 1)) << "nothing right of column 67";
        EXPECT_EQ(screen().text(15, 48, 20), before.text(15, 48, 20)) << "nothing below row 14";
        return kEsc;
    });
    EXPECT_EQ(deviceList(6), -1);
    EXPECT_TRUE(screen().cells == before.cells) << "the screen under the list is put back";
    term.push({kEnd});
    term.onExhausted([] {
        EXPECT_EQ(row(2, 48, 20), " 18F46Q43   8000H " + cp866ToUtf8(std::string(1, '\x18')) + " ")
            << "the last page, more above";
        EXPECT_EQ(row(13, 48, 18), " 18F57Q84   10000H") << "a 128 KB part's size fills its column";
        EXPECT_TRUE(allAttr(13, 48, 18, 48));
        return kEsc;
    });
    EXPECT_EQ(deviceList(6), -1);
    EXPECT_TRUE(screen().cells == before.cells) << "the screen under the list is put back";
}

}  // namespace
}  // namespace lptpic

#include <string>
#include <vector>

#include "support/platform_fixture.h"
#include "ui/hexentry.h"

namespace lptpic {
namespace {

using testing::PlatformTest;

class HexEntryTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        textattr(112);
        clrscr();
        gotoxy(kCol, kRow);
    }
    static constexpr int kCol = 10;
    static constexpr int kRow = 5;
};

struct EntryCase {
    const char* what;
    std::uint16_t start;
    std::vector<KeyStroke> keys;  // Enter is added at the end
    std::uint16_t result;
    const char* shown;
    int cursorCol;  // where the cursor stood when Enter was pressed
    int bells;
};

TEST_F(HexEntryTest, EditsFourDigitsInPlace) {
    using namespace keys;
    const KeyStroke K = ch('K'), M = ch('M');
    const std::vector<EntryCase> cases = {
        {"Enter at once keeps the value", 0x1234, {}, 0x1234, "1234", kCol, 0},
        {"zero shows as 0000", 0x0000, {}, 0x0000, "0000", kCol, 0},
        {"a digit over the first one", 0x3FFF, {ch('1')}, 0x1FFF, "1FFF", kCol + 1, 0},
        {"lower case is stored upper case", 0x0000, {ch('a'), ch('b'), ch('c'), ch('d')}, 0xABCD, "ABCD", kCol + 4, 0},
        {"a fifth digit only rings", 0x0000, {ch('1'), ch('2'), ch('3'), ch('4'), ch('5')}, 0x1234, "1234", kCol + 4, 1},
        {"Left after four digits returns to the fourth", 0x0000,
         {ch('1'), ch('2'), ch('3'), ch('4'), kLeft, ch('9')}, 0x1239, "1239", kCol + 4, 0},
        {"Left stops on the first digit silently", 0x3FFF, {kLeft, kLeft, ch('2')}, 0x2FFF, "2FFF", kCol + 1, 0},
        {"Right stops on the fourth digit silently", 0x3FFF,
         {kRight, kRight, kRight, kRight, kRight, ch('7')}, 0x3FF7, "3FF7", kCol + 4, 0},
        {"arrows move within the digits", 0x3FFF, {kRight, kRight, ch('0'), kLeft, kLeft, ch('e')}, 0x3E0F, "3E0F",
         kCol + 2, 0},
        {"upper-case K and M act as Left and Right", 0x3FFF, {ch('1'), ch('2'), K, ch('9'), M, ch('5')}, 0x19F5,
         "19F5", kCol + 4, 0},
        {"keys that are no digits ring and change nothing", 0x3FFF,
         {kEsc, kBackspace, ch('G'), ch('k'), ch('m'), KeyStroke{0x80, 0}, KeyStroke{0xFF, 0}, kF1, kUp}, 0x3FFF,
         "3FFF", kCol, 9},
        {"a scan code is taken as a typed code (F7 is A)", 0x0000, {KeyStroke{0, 0x41}}, 0xA000, "A000", kCol + 1, 0},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (const KeyStroke& k : c.keys) {
            term.push(k);
        }
        int colAtEnter = 0;
        term.onExhausted([&colAtEnter] {
            colAtEnter = screen().curX;
            return keys::kEnter;
        });
        EXPECT_EQ(vvod4Hex(c.start), c.result);
        EXPECT_EQ(row(kRow, kCol, 4), c.shown);
        EXPECT_EQ(colAtEnter, c.cursorCol);
        EXPECT_EQ(screen().bells, static_cast<std::uint64_t>(c.bells));
        EXPECT_EQ(row(kRow, kCol + 4, 2), "  ") << "nothing written beyond the field";
        term.onExhausted(nullptr);
    }
}

TEST_F(HexEntryTest, CursorIsABlockWhileEditingAndHiddenAfter) {
    std::vector<int> shapes;
    term.onExhausted([&shapes] {
        shapes.push_back(screen().cursorShape);
        return shapes.size() < 2 ? keys::ch('5') : keys::kEnter;
    });
    EXPECT_EQ(vvod4Hex(0x3FFF), 0x5FFF);
    EXPECT_EQ(shapes, (std::vector<int>{1, 1}));
    EXPECT_EQ(screen().cursorShape, 0);
}

TEST_F(HexEntryTest, DigitsKeepTheColoursOnScreenAndIgnoreTheWindow) {
    // The echo goes through the standard output: it keeps the attributes
    // already on screen, whatever the current attribute is.
    window(1, 1, 12, 5);
    gotoxy(kCol, kRow);
    textattr(30);
    term.push({keys::ch('1'), keys::ch('2'), keys::ch('3'), keys::kEnter});
    EXPECT_EQ(vvod4Hex(0x0000), 0x1230);
    EXPECT_EQ(row(kRow, kCol, 4), "1230");
    EXPECT_TRUE(allAttr(kRow, kCol, 4, 112));
}

}  // namespace
}  // namespace lptpic

// Fitting the screen onto a terminal: the rows shown at 80x24, the message of
// a terminal too small, and the looks of the screen's attributes without colours.
#include "term/presentation.h"

#include <gtest/gtest.h>

#include "ui/palette.h"

namespace lptpic {

void PrintTo(const MonoLook& m, std::ostream* os) {
    *os << "{reverse " << m.reverse << ", bold " << m.bold << ", underline " << m.underline << "}";
}

namespace {

TEST(Presentation, EightyByTwentyFourLeavesOutOnlyTheKeyHelpRow) {
    EXPECT_TRUE(screenFits(80, 25));
    EXPECT_TRUE(screenFits(80, 24));
    EXPECT_TRUE(screenFits(132, 50));
    EXPECT_FALSE(screenFits(80, 23));
    EXPECT_FALSE(screenFits(79, 25));
    for (int row = 1; row <= kScreenRows; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(terminalRow(row, 25), row - 1);
        EXPECT_EQ(terminalRow(row, 40), row - 1);
        EXPECT_EQ(terminalRow(row, 24), row == 25 ? -1 : row - 1) << "the status row stays at the bottom";
    }
}

TEST(Presentation, TheMessageSaysTheSizesAndHowToQuit) {
    const std::string text = tooSmallMessage(70, 20);
    for (const char* part : {"80x25", "80x24", "70x20", "Ctrl-C"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
    }
}

// Without colours the chosen menu item must differ from its neighbours on the
// bar and in a pull-down, and each dialog from the main screen under it.
TEST(Presentation, WithoutColoursTheSelectionAndTheDialogsStandOut) {
    using palette::kBlackOnCyan;
    using palette::kBlackOnGrey;
    using palette::kYellowOnBlue;
    for (const bool underline : {true, false}) {
        SCOPED_TRACE(underline);
        const MonoLook screenLook = monoLook(kYellowOnBlue, underline);
        const MonoLook barLook = monoLook(kBlackOnGrey, underline);
        const MonoLook chosenLook = monoLook(kBlackOnCyan, underline);
        EXPECT_NE(chosenLook, barLook) << "the chosen item among the others";
        EXPECT_NE(chosenLook, screenLook) << "help and exit dialogs on the main screen";
        EXPECT_NE(barLook, screenLook) << "pull-downs and boxes on the main screen";
        EXPECT_NE(monoLook(palette::kBlueOnGrey, underline), barLook) << "hot letters on the bar";
    }
    struct Case {
        int attr;
        MonoLook look;
    };
    const Case cases[] = {
        {kYellowOnBlue, {false, true, false}},           {palette::kGreyOnBlack, {false, false, false}},
        {kBlackOnGrey, {true, false, false}},            {palette::kBlueOnGrey, {true, true, false}},
        {kBlackOnGrey + palette::kDarkGrey, {true, false, false}},  // a key without its function: never bright
        {kBlackOnCyan, {false, false, true}},            {palette::kBlueOnCyan, {false, true, true}},
        {palette::kBlackOnGreen, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attr);
        EXPECT_EQ(monoLook(static_cast<unsigned char>(c.attr), true), c.look);
    }
}

}  // namespace
}  // namespace lptpic

// The note on what the board needs for a device, said once per device in a run.
#include "ui/boardnote.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "support/platform_fixture.h"

namespace lptpic {
namespace {

using namespace lptpic::keys;

class BoardNoteTest : public testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
        resetBoardNotes();
        setLanguage(Language::English);
    }
    void TearDown() override {
        setLanguage(Language::Russian);
        PlatformTest::TearDown();
    }
};

TEST_F(BoardNoteTest, EachFamilySaysWhatTheBoardNeeds) {
    using T = TextId;
    // The adapter is the device's own package: a family may come in two.
    const struct {
        Family family;
        int pins;
        std::vector<TextId> needs;
    } cases[] = {
        {Family::Eeprom84, 18, {}},
        {Family::Eprom62x, 18, {}},
        {Family::F84A, 18, {}},
        {Family::F62xA, 18, {T::NotePullDownRB4, T::NoteVpp135}},
        {Family::F8x, 18, {T::NotePullDownRB3, T::NoteVpp135}},
        {Family::F87xA, 28, {T::NoteAdapter28, T::NotePullDownRB3, T::NoteVpp135}},
        {Family::F87xA, 40, {T::NoteAdapter40, T::NotePullDownRB3, T::NoteVpp135}},
        {Family::F629, 8, {T::NoteAdapter8, T::NoteVpp135}},
        {Family::F629, 14, {T::NoteAdapter14, T::NoteVpp135}},
        {Family::F88x, 28, {T::NoteAdapter28, T::NotePullDownRB3, T::NoteVpp12}},
        {Family::F88x, 40, {T::NoteAdapter40, T::NotePullDownRB3, T::NoteVpp12}},
        {Family::Enhanced, 8, {T::NoteAdapter8, T::NoteKeyEntry}},
        {Family::Enhanced, 18, {T::NoteKeyEntry}},
        {Family::Enhanced, 28, {T::NoteAdapter28, T::NoteKeyEntry}},
        {Family::Enhanced, 40, {T::NoteAdapter40, T::NoteKeyEntry}},
        {Family::Enhanced183xx, 8, {T::NoteAdapter8, T::NoteKeyEntry}},
        {Family::Enhanced183xx, 14, {T::NoteAdapter14, T::NoteKeyEntry}},
        {Family::Enhanced183xx, 20, {T::NoteAdapter20, T::NoteKeyEntry}},
        // Their pins are the data sheet's in every package; 12.5-13.5 V.
        {Family::Baseline, 8, {T::NoteBaselinePins, T::NoteVppBaseline}},
        {Family::Baseline, 14, {T::NoteBaselinePins, T::NoteVppBaseline}},
        {Family::Baseline, 18, {T::NoteBaselinePins, T::NoteVppBaseline}},
        {Family::Baseline, 28, {T::NoteBaselinePins, T::NoteVppBaseline}},
        {Family::Baseline, 40, {T::NoteBaselinePins, T::NoteVppBaseline}},
    };
    // The USB parts' programming pins are on port C; the others of 14 and 20 pins on port A.
    for (const char* name : {"16F1454", "16F1455", "16F1459"}) {
        const std::size_t d = *deviceByName(name);
        const TextId adapter = kDevices[d].pins == 14 ? T::NoteAdapter14 : T::NoteAdapter20;
        EXPECT_EQ(noteRows(d), (std::vector<TextId>{adapter, T::NoteIcspOnRc, T::NoteKeyEntry})) << name;
    }
    for (const char* name : {"16F1823", "16F1825", "16F1503", "16F1829", "16F1507", "16F1508", "16F1509"}) {
        const std::size_t d = *deviceByName(name);
        const TextId adapter = kDevices[d].pins == 14 ? T::NoteAdapter14 : T::NoteAdapter20;
        EXPECT_EQ(noteRows(d), (std::vector<TextId>{adapter, T::NoteKeyEntry})) << name;
    }
    // The 1XK50: nothing but a declared 8-9 V enters them.
    for (const char* name : {"18F13K50", "18F14K50"}) {
        EXPECT_EQ(noteRows(*deviceByName(name)), (std::vector<TextId>{T::NoteAdapter20, T::NotePic18K50})) << name;
    }
    std::size_t covered = 10;  // the USB parts and the 14- and 20-pin ones, above
    for (const auto& c : cases) {
        for (std::size_t d = 0; d < kDevices.size(); ++d) {
            if (kDevices[d].family == c.family && kDevices[d].pins == c.pins) {
                SCOPED_TRACE(kDevices[d].name);
                EXPECT_EQ(noteRows(d), c.needs);
                ++covered;
            }
        }
    }
    // The 8-bit-command parts: their package's adapter (none takes 48 pins:
    // the data sheet's pins), then the key alone.
    const struct {
        int pins;
        TextId adapter;
    } wideAdapters[] = {{8, T::NoteAdapter8},   {14, T::NoteAdapter14}, {20, T::NoteAdapter20},
                        {28, T::NoteAdapter28}, {40, T::NoteAdapter40}, {48, T::NoteAdapter48}};
    for (const auto& a : wideAdapters) {
        for (std::size_t d = 0; d < kDevices.size(); ++d) {
            if (isWide(d) && kDevices[d].pins == a.pins) {
                EXPECT_EQ(noteRows(d), (std::vector<TextId>{a.adapter, T::NoteWideKey})) << kDevices[d].name;
                ++covered;
            }
        }
    }
    const auto pic18 = static_cast<std::size_t>(std::count_if(kDevices.begin(), kDevices.end(), [](const DeviceInfo& d) {
        return d.record->pic18.pic18 && !d.record->wide.wide;
    }));
    EXPECT_EQ(covered + pic18, kDevices.size()) << "a device whose family and package no case names";

    // Each adapter row names its package alone.
    const struct {
        TextId row;
        const char* package;
    } adapters[] = {{T::NoteAdapter8, "an 8-pin"}, {T::NoteAdapter14, "a 14-pin"}, {T::NoteAdapter28, "a 28-pin"},
                    {T::NoteAdapter40, "a 40-pin"}, {T::NoteAdapter20, "a 20-pin"}};
    for (const auto& a : adapters) {
        const std::string_view text = lptpic::text(a.row, Language::English);
        EXPECT_EQ(text.rfind(std::string("- ") + a.package + " ", 0), 0U) << text;
    }
}

TEST_F(BoardNoteTest, ShownTheFirstTimeADeviceIsChosenThenNeverAgain) {
    textattr(30);
    clrscr();
    const ScreenModel before = screen();
    term.onExhausted([] {
        EXPECT_EQ(row(10, 1, 40), "  PIC16F887 on an AN589 board needs:    ");
        EXPECT_EQ(row(11, 3, 70), "- a 40-pin socket adapter: MCLR pin 1, RB6/RB7 pins 39/40             ");
        EXPECT_EQ(row(12, 3, 14), "- a pull-down ");
        EXPECT_NE(row(12).find("(RB3)"), std::string::npos);
        EXPECT_NE(row(13).find("at most 12 V"), std::string::npos);
        EXPECT_EQ(row(15, 1, 16), "  Press any key ");
        EXPECT_TRUE(allAttr(9, 1, 80, 112));
        EXPECT_TRUE(allAttr(16, 1, 80, 112));
        EXPECT_TRUE(allAttr(17, 1, 80, 30)) << "the box ends on row 16";
        EXPECT_TRUE(allAttr(8, 1, 80, 30));
        return KeyStroke{'x', 0};
    });
    boardNoteOnce(25);
    EXPECT_TRUE(screen().cells == before.cells);
    EXPECT_EQ(screen().winTop, 1);
    EXPECT_EQ(screen().winBottom, 25);

    // Said once: no box and no key wait the second time, nor for a device
    // the board takes as it is; another device that needs something is told.
    term.onExhausted(nullptr);
    boardNoteOnce(25);
    boardNoteOnce(3);
    boardNoteOnce(7);
    EXPECT_TRUE(screen().cells == before.cells);
    term.push(KeyStroke{'x', 0});
    boardNoteOnce(18);
    EXPECT_EQ(term.left(), 0U);
    EXPECT_TRUE(screen().cells == before.cells);
}

}  // namespace
}  // namespace lptpic

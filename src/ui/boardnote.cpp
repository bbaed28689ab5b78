#include "ui/boardnote.h"

#include <array>
#include <bitset>
#include <string>

#include "image/image.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "ui/palette.h"

namespace lptpic {

namespace {

// Devices whose note has been shown in this run.
std::bitset<kDevices.size()> g_noted;

constexpr int kBoxTop = 9;
constexpr int kMaxRows = 8;  // a blank, the heading, three needs, a blank, the key, a blank

}  // namespace

std::vector<TextId> boardNeeds(Family family) {
    switch (family) {
        case Family::F62xA: return {TextId::NotePullDownRB4};
        case Family::F8x: return {TextId::NotePullDownRB3};
        case Family::F87xA: return {TextId::NoteAdapter28, TextId::NotePullDownRB3};
        case Family::F629: return {TextId::NoteAdapter8};
        case Family::F88x: return {TextId::NoteAdapter28, TextId::NotePullDownRB3, TextId::NoteVpp12};
        case Family::Eeprom84:
        case Family::Eprom62x:
        case Family::F84A: break;
    }
    return {};
}

void boardNoteOnce(std::uint8_t device) {
    const std::vector<TextId> needs = boardNeeds(kDevices.at(device).family);
    if (needs.empty() || g_noted.test(device)) {
        return;
    }
    g_noted.set(device);
    const int bottom = kBoxTop + static_cast<int>(needs.size()) + 4;
    std::array<unsigned char, std::size_t{kScreenCols} * kMaxRows * 2> under{};
    gettext(1, kBoxTop, kScreenCols, bottom, under.data());
    textattr(palette::kBlackOnGrey);
    window(1, kBoxTop, kScreenCols, bottom);
    clrscr();
    gotoxy(3, 2);
    cprintf("%s%s", std::string(deviceName(device)).c_str(), tr(TextId::NoteHeading));
    int row = 3;
    for (const TextId need : needs) {
        gotoxy(3, row++);
        cprintf("%s", tr(need));
    }
    gotoxy(3, row + 1);
    cprintf("%s", tr(TextId::PressAnyKeyAfterPortFailure));
    mygetch();
    window(1, 1, kScreenCols, kScreenRows);
    puttext(1, kBoxTop, kScreenCols, bottom, under.data());
}

void resetBoardNotes() { g_noted.reset(); }

}  // namespace lptpic

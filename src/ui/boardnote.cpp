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

std::vector<TextId> noteRows(std::size_t device) {
    const DeviceInfo& d = kDevices.at(device);
    const BoardNeeds needs = boardNeeds(device);
    std::vector<TextId> rows;
    if (d.family == Family::Baseline) {
        // Their packages' pins are not the adapters' above (a 10F's 8-pin DIP
        // is not wired as the 12F629's): the chip's data sheet says how.
        return {TextId::NoteBaselinePins, TextId::NoteVppBaseline};
    }
    switch (d.pins) {
        case 8: rows.push_back(TextId::NoteAdapter8); break;
        case 14: rows.push_back(TextId::NoteAdapter14); break;
        case 20: rows.push_back(TextId::NoteAdapter20); break;
        case 28: rows.push_back(TextId::NoteAdapter28); break;
        case 40: rows.push_back(TextId::NoteAdapter40); break;
        case 48: rows.push_back(TextId::NoteAdapter48); break;
        default: break;  // the board's own 18-pin socket
    }
    if (isWide(device)) {
        rows.push_back(TextId::NoteWideKey);
        return rows;
    }
    if (isPic18(device)) {
        if (vppMustBeDeclared(device, 0)) {
            rows.push_back(TextId::NotePic18K50);  // nothing but 8-9 V enters them
        }
        return rows;  // their PGM pins and voltages are told with their programming, still to come
    }
    if (isKeyed(device)) {
        // The USB parts have their programming pins on port C.
        if (d.name.starts_with("PIC16F145")) {
            rows.push_back(TextId::NoteIcspOnRc);
        }
        rows.push_back(entryFor(device) == Entry::Key ? TextId::NoteKeyEntry : TextId::NoteVppEntry);
        return rows;
    }
    if (!needs.pgm.empty()) {
        rows.push_back(needs.pgm == "RB4" ? TextId::NotePullDownRB4 : TextId::NotePullDownRB3);
    }
    // A limit between the two the note knows is told as the lower one.
    if (needs.vppMax < kBoardVppMax) {
        rows.push_back(needs.vppMax >= 135 ? TextId::NoteVpp135 : TextId::NoteVpp12);
    }
    return rows;
}

void boardNoteOnce(std::uint8_t device) {
    const std::vector<TextId> needs = noteRows(device);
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

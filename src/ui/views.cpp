#include "ui/views.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "device/config_fields.h"
#include "device/config_rules.h"
#include "image/image.h"
#include "platform/console.h"
#include "platform/fsnames.h"
#include "platform/texts.h"
#include "ui/palette.h"

namespace lptpic {

namespace {

// The status text must end before column 80: in the one-row window a
// character there would scroll the row away.
constexpr std::size_t kStatusWidth = kScreenCols - 1;

// In demonstration mode its mark takes columns 74-79, and the text ends
// before column 73, which stays blue between them.
constexpr int kDemoColumn = 74;
constexpr std::size_t kStatusWidthInDemo = kDemoColumn - 2;

// The file name as it can stand on the status row: CP866, no control
// characters, and shortened at the front (the end names the file) when
// `room` cells cannot hold it.
std::string statusName(std::size_t room) {
    std::string shown = shownName(filename);
    std::replace_if(
        shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
    return fitLeft(shown, room);
}

void programView(std::uint16_t Beg) {
    textcolor(palette::kLightRed);
    gotoxy(33, 4);
    cprintf("Program Memory");
    textcolor(palette::kYellow);
    unsigned adr = Beg;
    // A PIC18F's words stand at their byte addresses, two apart.
    const unsigned step = isPic18(tippic) ? 2U : 1U;
    for (int r = 0; r < 16; ++r) {
        gotoxy(15, 6 + r);
        cprintf(" %04X: ", adr * step);
        for (int k = 0; k < 8; ++k) {
            gotoxy(23 + 5 * k, 6 + r);
            cprintf("%04X ", static_cast<unsigned>(progbuf[adr % progbuf.size()]));
            ++adr;
        }
    }
}

// One read-only word below the row: its address, its value and what it is.
void wordLine(int r, unsigned adr, unsigned value) {
    gotoxy(15, r);
    cprintf(" %04X:  %04X  ", adr, value);
}

// What the device ID word says, after a Read.
// What follows a known device's name: the revision bits of its ID word,
// or the 8-bit-command parts' own revision word in hex.
void revisionShown(const Identified& id) {
    if (isWide(tippic)) {
        const std::uint16_t* rev = regionCell(RegionKind::Revision, 0);
        cprintf("%s%04X", tr(TextId::IdRevision), static_cast<unsigned>(rev != nullptr ? *rev : 0));
        return;
    }
    cprintf("%s%u", tr(TextId::IdRevision), static_cast<unsigned>(id.revision));
}

void deviceIdLineAt(int r, unsigned addr, std::uint16_t word) {
    wordLine(r, addr, word);
    const Identified id = identify(word);
    switch (id.what) {
        case Identified::What::NoChip: cprintf("%s", tr(TextId::IdNoChip)); break;
        case Identified::What::Unknown: cprintf("%s", tr(TextId::IdUnknown)); break;
        case Identified::What::Known:
            cprintf("%s%s", tr(TextId::IdDeviceId), std::string(id.name).c_str());
            revisionShown(id);
            break;
        case Identified::What::Refused:
            cprintf("%s%s%s", tr(TextId::IdDeviceId), std::string(id.name).c_str(), tr(TextId::IdRefused));
            break;
    }
}

// The newer devices' words beyond the original row: the second
// configuration word on it, the device ID and calibration below it (rows
// 15-17, clear of the edit dialog on rows 12-13).
void configExtras(std::uint16_t Beg) {
    const DeviceInfo& d = device();
    if (d.configWords > 1) {
        gotoxy(63, 10);
        cprintf("%04X ", static_cast<unsigned>(progbuf[(Beg + 8U) % kImageWords]));
    }
    int r = 15;
    if (hasDeviceId(tippic)) {
        deviceIdLineAt(r++, kDeviceIdAddr, progbuf[kDeviceIdAddr]);
    }
    if (familyOf(d).calibration == Calibration::OscCalBandGap) {
        const unsigned osccal = d.progWords - 1U;
        wordLine(r++, osccal, progbuf[osccal]);
        cprintf("%s", tr(TextId::IdOscCal));
        wordLine(r, kConfigAddr, progbuf[kConfigAddr] & kBandGapBits);
        cprintf("%s", tr(TextId::IdBandGap));
    } else if (familyOf(d).calibration == Calibration::Word2009) {
        wordLine(r, kCalWordAddr, progbuf[kCalWordAddr]);
        cprintf("%s", tr(TextId::IdCalWord));
    } else if (familyOf(d).calibration == Calibration::MovlwBackup) {
        // Chip addresses: the last program word and the word behind the IDs.
        const unsigned osccal = d.progWords - 1U;
        wordLine(r++, osccal, progbuf[osccal]);
        cprintf("%s", tr(TextId::IdOscCal));
        wordLine(r, d.progWords + kIdCount, progbuf[kIdFirst + kIdCount]);
        cprintf("%s", tr(TextId::IdBackupOscCal));
    }
}

// The configuration words in their fields on rows 18-21, free in every
// device's view (the ID and calibration rows end on 17, the edit dialog
// takes 12-13) and shown on an 80x24 terminal too: each word's address,
// then its fields, wrapped at a field onto the next row.
constexpr int kFieldsFirstRow = 18;
constexpr int kFieldsLastRow = 21;
constexpr int kFieldsAddrCol = 2;
constexpr int kFieldsTextCol = 8;
constexpr int kFieldsEndCol = 80;  // the last column stays blank

// FIELD=VALUE, one each, then the set bits in no field that the chip has.
std::vector<std::string> fieldItems(std::size_t word, std::uint16_t value) {
    std::vector<std::string> items;
    std::string text = configText(tippic, word, value);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        items.push_back(text.substr(at, space - at));
        at = space + 1;
    }
    if (const std::uint16_t outside = configBitsOutsideFields(tippic, word, value); outside != 0) {
        char bits[8];
        std::snprintf(bits, sizeof bits, isPic18(tippic) ? "%02X" : "%04X", static_cast<unsigned>(outside));
        items.push_back(std::string(tr(TextId::FieldsOutside)) + bits);
    }
    return items;
}

void configFieldRows() {
    int r = kFieldsFirstRow;
    for (std::size_t w = 0; w < device().configWords && r <= kFieldsLastRow; ++w) {
        // A word of a part whose fields nobody has tabled gets no row.
        if (configFields(tippic, w).empty()) {
            continue;
        }
        const std::uint16_t* cell = regionCell(RegionKind::Config, static_cast<std::uint32_t>(w));
        gotoxy(kFieldsAddrCol, r);
        cprintf("%04X:", static_cast<unsigned>(configWordAddr(tippic, w)));
        int col = kFieldsTextCol;
        for (const std::string& item : fieldItems(w, cell != nullptr ? *cell : kErased)) {
            if (col > kFieldsTextCol && col + static_cast<int>(item.size()) > kFieldsEndCol) {
                if (++r > kFieldsLastRow) {
                    return;
                }
                col = kFieldsTextCol;
            }
            gotoxy(col, r);
            cprintf("%s", item.c_str());
            col += static_cast<int>(item.size()) + 1;
        }
        ++r;
    }
}

// A cell of the selected device's map as shown: blank where it has none.
unsigned shownCell(RegionKind memory, std::uint32_t k) {
    const std::uint16_t* cell = regionCell(memory, k);
    return cell != nullptr ? *cell : kErased;
}

// The enhanced mid-range's block from 0x8000: the IDs, the two words
// between, the device ID and the first configuration word on the row, the
// others beside it; the calibration words below. Each as the chip keeps it,
// in 14 bits (gpasm writes these words with 16).
void keyedConfigView() {
    const KeyedRule& k = familyOf(device()).keyed;
    // Five configuration words (the 8-bit-command parts) need the row from column 11.
    gotoxy(k.configWords > 4 ? 11 : 15, 10);
    cprintf(" 8000:  ");
    for (unsigned i = 0; i < 4; ++i) {
        cprintf("%04X ", shownCell(RegionKind::UserId, i) & kErased);
    }
    if (isWide(tippic)) {
        cprintf("---- %04X ", shownCell(RegionKind::Revision, 0) & kErased);  // 0x8005: the revision
    } else {
        cprintf("---- ---- ");
    }
    cprintf("%04X ", shownCell(RegionKind::DeviceId, 0) & kErased);
    for (unsigned i = 0; i < k.configWords; ++i) {
        cprintf("%04X ", shownCell(RegionKind::Config, i) & kErased);
    }
    int r = 15;
    deviceIdLineAt(r++, 0x8006, static_cast<std::uint16_t>(shownCell(RegionKind::DeviceId, 0)));
    for (unsigned i = 0; i < k.calibrationWords; ++i) {
        wordLine(r++, k.calibrationAddr + i, shownCell(RegionKind::Calibration, i));
        cprintf("%s", tr(TextId::IdCalWord));
    }
}

// A PIC18F's configuration bytes in their fields on rows 17-22, under the
// device ID and within an 80x24 terminal: the bytes one after another (a
// field's name says which byte it is in), wrapped at a field.
constexpr int kPic18FieldsFirstRow = 17;
constexpr int kPic18FieldsLastRow = 22;

void pic18FieldRows() {
    int r = kPic18FieldsFirstRow;
    int col = kFieldsAddrCol;
    for (std::size_t k = 0; k < kPic18ConfigBytes; ++k) {
        if (configFields(tippic, k).empty()) {
            continue;
        }
        const auto value = static_cast<std::uint16_t>(shownCell(RegionKind::Config, static_cast<std::uint32_t>(k)) & 0xFFU);
        for (const std::string& item : fieldItems(k, value)) {
            if (col > kFieldsAddrCol && col + static_cast<int>(item.size()) > kFieldsEndCol) {
                if (++r > kPic18FieldsLastRow) {
                    return;
                }
                col = kFieldsAddrCol;
            }
            gotoxy(col, r);
            cprintf("%s", item.c_str());
            col += static_cast<int>(item.size()) + 1;
        }
    }
}

// A PIC18F's eight ID bytes, its fourteen configuration bytes ("--" for a
// register the chip does not have) and its device ID, at their byte
// addresses; the configuration bytes' fields below.
void pic18ConfigView() {
    gotoxy(15, 10);
    cprintf(" 200000:  ");
    for (unsigned k = 0; k < 8; ++k) {
        cprintf("%02X ", shownCell(RegionKind::UserId, k) & 0xFFU);
    }
    // Sixteen bytes a row (the PIC18F's fourteen on one, a Q84's 35 on three).
    constexpr unsigned kPerRow = 16;
    for (unsigned k = 0; k < pic18ConfigCount(tippic); ++k) {
        if (k % kPerRow == 0) {
            gotoxy(15, 11 + static_cast<int>(k / kPerRow));
            cprintf(" %06X:  ", 0x300000U + k);
        }
        if (pic18ConfigMask(tippic, k) == 0) {
            cprintf("-- ");
        } else {
            cprintf("%02X ", shownCell(RegionKind::Config, k) & 0xFFU);
        }
    }
    const auto word = static_cast<std::uint16_t>(shownCell(RegionKind::DeviceId, 0));
    gotoxy(15, 15);
    cprintf(" 3FFFFE:  %04X  ", static_cast<unsigned>(word));
    const Identified id = identifyPic18(word);
    switch (id.what) {
        case Identified::What::NoChip: cprintf("%s", tr(TextId::IdNoChip)); break;
        case Identified::What::Known:
            cprintf("%s%s", tr(TextId::IdDeviceId), std::string(id.name).c_str());
            revisionShown(id);
            break;
        default: cprintf("%s", tr(TextId::IdUnknown)); break;
    }
    pic18FieldRows();
}

void configView(std::uint16_t Beg) {
    textcolor(palette::kLightRed);
    gotoxy(23, 8);
    cprintf("%s", tr(TextId::IdHeading));
    textcolor(palette::kYellow);
    if (isPic18(tippic)) {
        pic18ConfigView();
        return;
    }
    if (isKeyed(tippic)) {
        keyedConfigView();
        configFieldRows();
        return;
    }
    gotoxy(15, 10);
    cprintf(" %04X:  ", static_cast<unsigned>(Beg));
    for (unsigned k = 0; k < 4; ++k) {
        gotoxy(23 + 5 * static_cast<int>(k), 10);
        cprintf("%04X ", static_cast<unsigned>(progbuf[(Beg + k) % kImageWords]));
    }
    gotoxy(43, 10);
    cprintf("---- ---- ---- ");
    cprintf("%04X ", static_cast<unsigned>(progbuf[(Beg + 7U) % kImageWords]));
    if (!isOriginal(tippic)) {
        configExtras(Beg);
    }
    configFieldRows();
}

// Sixteen bytes to a row. The original 64 bytes stand on rows 10-13 under
// the heading on row 8 (also while a device without data memory is
// selected); 128 bytes take rows 10-17, 256 the program view's rows 6-21
// under a heading on row 4, so every byte is on the screen at once.
// More than 256 bytes (a PIC18F's 1 KB) page by 256 from `Beg`.
void dataView(std::uint16_t Beg) {
    const int rows = std::clamp(static_cast<int>(device().dataBytes) / 16, 4, 16);
    const int first = rows > 8 ? 6 : 10;
    textcolor(palette::kLightRed);
    gotoxy(35, first - 2);
    cprintf("Data Memory");
    textcolor(palette::kYellow);
    unsigned adr = Beg;
    for (int r = 0; r < rows; ++r) {
        gotoxy(12, first + r);
        cprintf(" %04X:  ", (adr - kDataFirst) & 0xFFFFU);
        for (int k = 0; k < 16; ++k) {
            gotoxy(20 + 3 * k, first + r);
            const bool packed = isKeyed(tippic) || isPic18(tippic);
            const unsigned byte = packed ? shownCell(RegionKind::Data, adr - kDataFirst) & 0xFFU
                                                  : Dread(static_cast<std::uint16_t>(adr % kImageWords));
            cprintf("%02X ", byte);
            ++adr;
        }
    }
}

}  // namespace

void pechatPic() {
    window(1, 24, 80, 24);
    textbackground(palette::kBlue);
    clrscr();
    textattr(palette::kBlueOnCyan);
    const std::string head = "  " + std::string(deviceName(tippic)) + " (";
    char size[16];
    std::snprintf(size, sizeof size, "%XH)   ", static_cast<unsigned>(progMemSize[tippic]));
    const std::string prefix = head + size;
    const std::size_t width = demo != 0 ? kStatusWidthInDemo : kStatusWidth;
    const std::size_t room = width - prefix.size() - 1;  // one blank ends the text
    cprintf("%s%s ", prefix.c_str(), statusName(room).c_str());
    if (demo != 0) {
        gotoxy(kDemoColumn, 1);
        cprintf("%s", tr(TextId::StatusDemo));
    }
    window(1, 1, 80, 25);
}

void Dump(std::uint16_t Beg, View newoblmem) {
    pechatPic();
    textattr(palette::kBlackOnGreen);
    gotoxy(10, 1);
    cprintf("%s", tr(TextId::Title));
    textattr(palette::kBlackOnGrey);
    gotoxy(1, 25);
    cprintf("    Help     ProgMem     Config                 Address      Menu         Exit ");
    // The data view shows every byte at once: F5 has nothing to go to there,
    // so the bar does not offer it.
    const bool f5 = newoblmem != View::Data;
    gotoxy(49, 25);
    if (newoblmem == View::IdConfig) {
        cprintf("Edit   ");
    } else if (!f5) {
        gotoxy(46, 25);
        cprintf("          ");
    }
    textcolor(dataEnd() > kDataFirst ? palette::kBlack : palette::kDarkGrey);
    gotoxy(37, 25);
    cprintf("DataMem");
    textcolor(palette::kBlue);
    struct KeyName {
        int col;
        const char* name;
    };
    for (const KeyName& k : {KeyName{2, "F1"}, KeyName{11, "F2"}, KeyName{23, "F3"}, KeyName{34, "F4"},
                             KeyName{46, "F5"}, KeyName{58, "F10"}, KeyName{71, "Esc"}}) {
        if (k.col != 46 || f5) {
            gotoxy(k.col, 25);
            cprintf("%s", k.name);
        }
    }
    textattr(palette::kYellowOnBlue);
    switch (newoblmem) {
        case View::Program:
            programView(Beg);
            break;
        case View::IdConfig:
            configView(Beg);
            break;
        case View::Data:
            dataView(Beg);
            break;
    }
}

}  // namespace lptpic

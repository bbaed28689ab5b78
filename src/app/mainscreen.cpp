#include "app/mainscreen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/actions.h"
#include "app/exit_dialog.h"
#include "hexfile/hexfile.h"
#include "image/image.h"
#include "link/link.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/texts.h"
#include "port/port.h"
#include "ui/boardnote.h"
#include "ui/configchooser.h"
#include "ui/hexentry.h"
#include "ui/menu.h"
#include "ui/palette.h"
#include "ui/views.h"

namespace lptpic {

namespace {

constexpr std::uint16_t kPage = 0x80;
// The data view shows 256 bytes at once; more (a PIC18F's 1 KB) page by that.
constexpr std::uint16_t kDataPage = 0x100;

// The program view's last page: the original seven page over the whole
// program range 0x0000-0x1FFF whatever their size, the others over their own.
std::uint16_t lastPage() {
    if (isOriginal(tippic)) {
        return 0x1F80;
    }
    return static_cast<std::uint16_t>(progMemSize[tippic] - kPage);
}

void demoWarning() {
    outprintf("%s", tr(TextId::DemoWarning));
    // One row: a long path gives way at the front, the remedy at the end stays.
    const std::string why = probeFailure();
    if (!why.empty()) {
        outprintf("%s\n", fitLeft(utf8ToCp866(why), kScreenCols - 1).c_str());
    }
    if (const std::string hint = probeHint(); !hint.empty()) {
        outprintf("%s\n", hint.substr(0, kScreenCols - 1).c_str());
    }
    delay(6000);
}

// A file that fails to load leaves the image blank and no name.
void loadCommandLineFile(const std::string& path) {
    if (loadihex(path) != 0) {
        outprintf("%s", tr(TextId::CommandLineLoadError));
        getch();
        filename.clear();
    }
}

// The bottom row while an F5 dialog is open; leaves black on grey current.
void f5KeyHint() {
    window(1, 25, 80, 25);
    textattr(palette::kBlueOnGrey);
    clrscr();
    gotoxy(69, 1);
    cprintf("Enter");
    textattr(palette::kBlackOnGrey);
    cprintf("  Exit");
}

void showView(MainState& st, std::uint16_t addr, View view) {
    oblmem = view;
    st.Addr = addr;
    clrscr();
    Dump(addr, view);
}

void afterMenu(MainState& st) {
    textattr(palette::kYellowOnBlue);
    clrscr();
    if (oblmem == View::IdConfig) {
        st.Addr = kIdFirst;
        Dump(kIdFirst, View::IdConfig);
    } else if (oblmem == View::Data) {
        st.Addr = kDataFirst;
        Dump(kDataFirst, View::Data);
    } else {
        oblmem = View::Program;
        st.Addr = 0;
        Dump(0, View::Program);
    }
}

// The help text with the chosen device's data memory in place of the
// original 64 bytes' range.
std::string helpBody() {
    std::string body = tr(TextId::HelpBody);
    constexpr std::string_view kRange = "2100H - 213FH.";
    const std::size_t at = body.find(kRange);
    if (at == std::string::npos) {
        return body;
    }
    std::string range = tr(TextId::HelpNoDataMemory);
    if (dataEnd() > kDataFirst) {
        std::array<char, 16> buf{};
        std::snprintf(buf.data(), buf.size(), "%04XH - %04XH.", static_cast<unsigned>(kDataFirst),
                      dataEnd() - 1U);
        range = buf.data();
    }
    return body.replace(at, kRange.size(), range);
}

}  // namespace

void runMenu() { Menu(Menu_action); }

void helpPrg() {
    std::array<unsigned char, std::size_t{61} * 18 * 2> saved{};
    gettext(10, 4, 70, 21, saved.data());
    window(10, 4, 70, 21);
    textattr(palette::kBlackOnCyan);
    clrscr();
    cputs(tr(TextId::HelpTitle));
    cputs(helpBody().c_str());
    mygetch();
    window(1, 1, 80, 25);
    puttext(10, 4, 70, 21, saved.data());
}

void addressDialog(MainState& st) {
    f5KeyHint();
    window(28, 10, 56, 12);
    clrscr();
    gotoxy(8, 2);
    cprintf("Address: ");
    if (isPic18(tippic)) {
        // Typed and shown as the byte address; the image holds words.
        st.Addr = static_cast<std::uint16_t>((vvod4Hex(static_cast<std::uint16_t>(st.Addr * 2U)) / 2U) & 0xFF80U);
    } else {
        st.Addr = static_cast<std::uint16_t>(vvod4Hex(st.Addr) & 0xFF80U);
    }
    st.Addr = std::min(st.Addr, lastPage());
    window(1, 1, 80, 25);
    textattr(palette::kYellowOnBlue);
    clrscr();
    Dump(st.Addr, View::Program);
}

// The enhanced mid-range's IDs and configuration words, edited where the
// view shows them; the device ID between them is the chip's own.
void keyedConfigDialog() {
    f5KeyHint();
    // Under the view's row, which starts four columns further left for five words.
    window(familyOf(device()).keyed.configWords > 4 ? 10 : 14, 12, 79, 13);
    clrscr();
    gotoxy(13, 1);
    cprintf("%s", tr(TextId::EditPrompt));
    const auto edit = [](RegionKind memory, unsigned k) {
        if (std::uint16_t* cell = regionCell(memory, k)) {
            *cell = vvod4Hex(*cell);
        }
    };
    int c = wherex();
    for (unsigned k = 0; k < kIdCount; ++k) {
        edit(RegionKind::UserId, k);
        c += 5;
        gotoxy(c, 2);
    }
    outprintf("---- ---- ---- ");
    for (unsigned k = 0; k < familyOf(device()).keyed.configWords; ++k) {
        gotoxy(c + 15 + 5 * static_cast<int>(k), 2);
        edit(RegionKind::Config, k);
    }
    window(1, 1, 80, 25);
}

// A PIC18F's eight ID bytes and its configuration bytes, on rows 12 and 13
// under the view's ID row (the chooser's box takes rows 14-21); Down on a
// configuration byte opens the chooser of its fields. A register the chip
// lacks is shown as "--" and skipped.
void pic18ConfigDialog() {
    f5KeyHint();
    // Sixteen configuration bytes a row, as the view has them (a Q84's 35 on three).
    constexpr unsigned kPerRow = 16;
    const unsigned count = static_cast<unsigned>(pic18ConfigCount(tippic));
    const int rows = static_cast<int>((count + kPerRow - 1) / kPerRow);
    window(14, 11, 79, 12 + rows);
    clrscr();
    gotoxy(13, 1);
    cprintf("%s", tr(TextId::Pic18EditPrompt));
    const int first = wherex();
    constexpr unsigned kIdBytes = 8;
    for (unsigned k = 0; k < kIdBytes; ++k) {
        gotoxy(first + 3 * static_cast<int>(k), 2);
        if (std::uint16_t* cell = regionCell(RegionKind::UserId, k)) {
            *cell = vvod2Hex(static_cast<std::uint8_t>(*cell), WordChooser{});
        }
    }
    for (unsigned k = 0; k < count; ++k) {
        const int row = 3 + static_cast<int>(k / kPerRow);
        if (k % kPerRow == 0) {
            gotoxy(1, row);
            cprintf("  %06X:  ", 0x300000U + k);
        }
        gotoxy(first + 3 * static_cast<int>(k % kPerRow), row);
        std::uint16_t* cell = regionCell(RegionKind::Config, k);
        if (cell == nullptr || pic18ConfigMask(tippic, k) == 0) {
            cprintf("-- ");
            continue;
        }
        const auto fields = [k](std::uint16_t value) { return chooseConfigField(k, value); };
        *cell = vvod2Hex(static_cast<std::uint8_t>(*cell), fields);
    }
    window(1, 1, 80, 25);
}

void idConfigDialog(MainState& st) {
    if (isPic18(tippic)) {
        pic18ConfigDialog();
        textattr(palette::kYellowOnBlue);
        clrscr();
        st.Addr = kIdFirst;
        Dump(kIdFirst, View::IdConfig);
        return;
    }
    if (isKeyed(tippic)) {
        keyedConfigDialog();
        textattr(palette::kYellowOnBlue);
        clrscr();
        st.Addr = kIdFirst;
        Dump(kIdFirst, View::IdConfig);
        return;
    }
    // A second configuration word gets its field at column 63, as in the view.
    const bool config2 = !isOriginal(tippic) && device().configWords > 1;
    f5KeyHint();
    window(14, 12, config2 ? 68 : 63, 13);
    clrscr();
    gotoxy(13, 1);
    cprintf("%s", tr(TextId::EditPrompt));
    int c = wherex();
    for (std::uint16_t a = kIdFirst; a <= kIdLast; ++a) {
        progbuf[a] = vvod4Hex(progbuf[a]);
        c += 5;
        gotoxy(c, 2);
    }
    outprintf("---- ---- ---- ");
    // Down on a configuration word opens the chooser of its fields.
    const auto fieldsOf = [](std::size_t word) {
        return [word](std::uint16_t value) { return chooseConfigField(word, value); };
    };
    progbuf[kConfigAddr] = vvod4Hex(progbuf[kConfigAddr], fieldsOf(0));
    if (config2) {
        gotoxy(63 - 14 + 1, 2);  // screen column 63 in the window from column 14
        progbuf[kConfig2Addr] = vvod4Hex(progbuf[kConfig2Addr], fieldsOf(1));
    }
    window(1, 1, 80, 25);
    textattr(palette::kYellowOnBlue);
    clrscr();
    st.Addr = kIdFirst;
    Dump(kIdFirst, View::IdConfig);
}

void mainKey(MainState& st, int scan, MenuRunner menu) {
    switch (scan) {
        case scan::kF1:
            helpPrg();
            textattr(palette::kYellowOnBlue);
            break;
        case scan::kF2:
            showView(st, 0, View::Program);
            break;
        case scan::kF3:
            showView(st, kIdFirst, View::IdConfig);
            break;
        case scan::kF4:  // only devices with data memory have the view
            if (dataEnd() > kDataFirst) {
                showView(st, kDataFirst, View::Data);
            }
            break;
        case scan::kF5:
            if (oblmem == View::Program) {
                addressDialog(st);
            } else if (oblmem == View::IdConfig) {
                idConfigDialog(st);
            }
            break;
        case scan::kF10:
            menu();
            afterMenu(st);
            break;
        case scan::kPgUp:
            if (oblmem == View::Data && st.Addr >= kDataFirst + kDataPage) {
                st.Addr = static_cast<std::uint16_t>(st.Addr - kDataPage);
                showView(st, st.Addr, View::Data);
            }
            if (oblmem == View::Program) {
                st.Addr = st.Addr > 0x7F ? static_cast<std::uint16_t>(st.Addr - kPage) : 0;
                Dump(st.Addr, View::Program);
            }
            break;
        case scan::kPgDn:
            if (oblmem == View::Data && st.Addr + kDataPage < dataEnd()) {
                st.Addr = static_cast<std::uint16_t>(st.Addr + kDataPage);
                showView(st, st.Addr, View::Data);
            }
            if (oblmem == View::Program) {
                st.Addr = st.Addr < lastPage() ? static_cast<std::uint16_t>(st.Addr + kPage) : lastPage();
                Dump(st.Addr, View::Program);
            }
            break;
        default:
            break;
    }
}

void startUp(MainState& st, const std::optional<std::string>& hexFile) {
    st = MainState{};
    eraseImage();
    demo = static_cast<std::int16_t>(probePic());
    clrscr();
    if (demo != 0) {
        demoWarning();
    }
    if (hexFile) {
        loadCommandLineFile(*hexFile);
    }
    _setcursortype(0);
    textattr(palette::kYellowOnBlue);
    clrscr();
    Dump(st.Addr, oblmem);
    // A device given on the command line is told about as one chosen in the menu.
    boardNoteOnce(tippic);
}

void keyLoop(MainState& st, MenuRunner menu) {
    for (;;) {
        if (st.Key == kKeyEsc) {
            vihod();
            textattr(palette::kYellowOnBlue);
        }
        st.Key = static_cast<std::uint16_t>(getch());
        if (st.Key != 0) {
            continue;  // ordinary keys do nothing; Esc is taken up by the next pass
        }
        st.Key = static_cast<std::uint16_t>(getch());
        mainKey(st, st.Key, menu);
    }
}

void lptpicMain(const std::optional<std::string>& hexFile) {
    MainState st;
    startUp(st, hexFile);
    keyLoop(st);
}

}  // namespace lptpic

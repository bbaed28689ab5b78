// The menu bar on row 1, its help line on row 25 and the pull-down lists.
#include "ui/menu.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "image/image.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/texts.h"
#include "ui/palette.h"

namespace lptpic {

namespace {

constexpr int kAttrBar = palette::kBlackOnGrey;
constexpr int kAttrBarHot = palette::kBlueOnGrey;
constexpr int kAttrCurrent = palette::kBlackOnCyan;
constexpr int kAttrCurrentHot = palette::kBlueOnCyan;
constexpr int kAttrLeave = palette::kGreyOnBlack;

constexpr int kEnter = kKeyEnter;
constexpr int kEsc = kKeyEsc;

// Left and Right as a pull-down hands them back to the bar (result - 100).
constexpr int kPoppedLeft = 200 + scan::kLeft - 100;
constexpr int kPoppedRight = 200 + scan::kRight - 100;

constexpr int kTopItems = 6;
constexpr int kLastTop = kTopItems - 1;
constexpr int kDataMemoryEntry = 3;

constexpr std::array<const char*, kTopItems + 1> string = {
    " File ", " Read       ", " Verify     ", " Write      ", " Device  ", " Go    ", "",
};
constexpr std::array<int, kTopItems> place = {1, 9, 22, 35, 48, 59};

// The constant pull-down tables; every opening of the bar works on a copy.
constexpr MenuList string1 = {" Load ", " Save ", " Quit ", "", "", "", "", "", ""};
constexpr MenuList string2 = {" All memory ", " ProgMemory ", " ID, Config ", " DataMemory ", "", "", "", "", ""};
constexpr MenuList string3 = {" All memory ", " Blank ?    ", "", "", "", "", "", "", ""};
constexpr MenuList string4 = {" All memory ", " ProgMemory ", " ID, Config ", " DataMemory ", " Erase      ",
                              "",           "",           "",           ""};
constexpr MenuList string5 = {" 16C83   ", " 16C84   ", " 16F83   ", " 16F84   ", " 16CE623 ",
                              " 16CE624 ", " 16CE625 ", " Other...", ""};
constexpr MenuList string6 = {" Go    ", " Reset ", "", "", "", "", "", "", ""};

constexpr const char* kHelpLine =
    "  Up  Down  Right  Left      Enter                                   Esc       ";

bool endOfList(const char* item) { return item == nullptr || *item == '\0'; }

// Items before the end marker.
int itemCount(const MenuList& str) {
    int n = 0;
    while (n < static_cast<int>(str.size()) && !endOfList(str[static_cast<std::size_t>(n)])) {
        ++n;
    }
    return n;
}

void writeAt(int col, int row, const char* text) {
    gotoxy(col, row);
    cprintf("%s", text);
}

void drawTop(int i, int attrText, int attrHot) {
    const char* text = string[static_cast<std::size_t>(i)];
    const int col = place[static_cast<std::size_t>(i)];
    textattr(attrText);
    writeAt(col, 1, text);
    textattr(attrHot);
    gotoxy(col + 1, 1);
    cprintf("%c", text[1]);
}

void drawBar() {
    textattr(kAttrBar);
    gotoxy(1, 1);
    clreol();
    for (int i = 0; i < kTopItems; ++i) {
        writeAt(place[static_cast<std::size_t>(i)], 1, string[static_cast<std::size_t>(i)]);
    }
    textattr(kAttrBarHot);
    for (int i = 0; i < kTopItems; ++i) {
        gotoxy(place[static_cast<std::size_t>(i)] + 1, 1);
        cprintf("%c", string[static_cast<std::size_t>(i)][1]);
    }
    textattr(kAttrBarHot);
    writeAt(1, kScreenRows, kHelpLine);
    textattr(kAttrBar);
    writeAt(75, kScreenRows, "Exit");
}

// The working tables for one opening of the bar, with the DataMemory rule applied.
MenuTables freshTables() {
    MenuTables t;
    t.lists = {string1, string2, string3, string4, string5, string6};
    t.lists[2][1] = tr(TextId::MenuBlankCheck);  // in the screen's language
    dataMemoryRule(t);
    return t;
}

int wrapPrev(int pos) { return pos == 0 ? kLastTop : pos - 1; }
int wrapNext(int pos) { return pos == kLastTop ? 0 : pos + 1; }

// The top item an Alt hot key selects, or -1.
int topOfAlt(int scan) {
    switch (scan) {
        case scan::kAltF: return 0;
        case scan::kAltR: return 1;
        case scan::kAltV: return 2;
        case scan::kAltW: return 3;
        case scan::kAltD: return 4;
        case scan::kAltG: return 5;
        default: return -1;
    }
}

// A code read after 0 in the bar; returns the new current item.
int barKey(int pos, int code) {
    switch (code) {
        case scan::kLeft: return wrapPrev(pos);
        case scan::kRight: return wrapNext(pos);
        case kPoppedLeft:
            ungetch(kEnter);
            return wrapPrev(pos);
        case kPoppedRight:
            ungetch(kEnter);
            return wrapNext(pos);
        default: break;
    }
    const int top = topOfAlt(code);
    if (top < 0) {
        return pos;
    }
    ungetch(kEnter);
    return top;
}

// A scan code read in a pull-down: the code that ends the list, or 0 to go on.
int popEndCode(int scan) {
    if (scan == scan::kLeft || scan == scan::kRight) {
        return 200 + scan;
    }
    if (topOfAlt(scan) >= 0) {
        return 100 + scan;
    }
    return 0;
}

std::unique_ptr<unsigned char[]> heapBuffer(std::size_t bytes) {
    try {
        return std::make_unique_for_overwrite<unsigned char[]>(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void dataMemoryRule(MenuTables& tables) {
    const bool shown = dataEnd() > kDataFirst;
    tables.lists[1][kDataMemoryEntry] = shown ? string2[kDataMemoryEntry] : "";
    tables.lists[3][kDataMemoryEntry] = shown ? string4[kDataMemoryEntry] : "";
}

int Menu_pop(const MenuList& str) { return Menu_pop(str, heapBuffer); }

int Menu_pop(const MenuList& str, SaveBufferFn obtain) {
    int x = wherex() - 2;
    int y = wherey() + 1;
    const int num = itemCount(str) - 1;
    if (num < 0) {
        return -1;
    }
    int maxlen = 0;
    for (int k = 0; k <= num; ++k) {
        maxlen = std::max(maxlen, static_cast<int>(std::strlen(str[static_cast<std::size_t>(k)])));
    }
    const std::size_t bytes = static_cast<std::size_t>(maxlen + 3) * static_cast<std::size_t>(num + 3) * 2U;
    std::unique_ptr<unsigned char[]> buf = obtain(bytes);
    if (!buf) {
        return -1;
    }
    if (x + maxlen + 2 > kScreenCols) {
        x = kScreenCols - 2 - maxlen;
    }
    if (y + num + 2 > kScreenRows - 1) {
        y = kScreenRows - 3 - num;
    }
    const int right = x + maxlen + 2;
    const int bottom = y + num + 2;
    gettext(x, y, right, bottom, buf.get());

    auto item = [&](int k, int attr) {
        textattr(attr);
        writeAt(x, y + k, str[static_cast<std::size_t>(k)]);
    };
    for (int k = 0; k <= num; ++k) {
        item(k, kAttrBar);
    }
    int pos = 0;
    int flag = -1;
    item(pos, kAttrCurrent);
    for (bool open = true; open;) {
        const int key = getch();
        if (key == kEnter) {
            flag = pos;
            open = false;
        } else if (key == kEsc) {
            open = false;
        } else if (key == 0) {
            item(pos, kAttrBar);
            const int scan = getch();
            if (scan == scan::kUp) {
                pos = pos == 0 ? num : pos - 1;
            } else if (scan == scan::kDown) {
                pos = pos == num ? 0 : pos + 1;
            } else if (const int end = popEndCode(scan); end != 0) {
                flag = end;
                open = false;
            }
            item(pos, kAttrCurrent);
        }
    }
    puttext(x, y, right, bottom, buf.get());
    return flag;
}

void Menu(MenuActionFn action) {
    MenuTables tables = freshTables();
    int pos = 0;
    int Key = 0;  // the last key read in the bar
    std::array<unsigned char, static_cast<std::size_t>(kScreenCols) * 2U> row1{};
    gettext(1, 1, kScreenCols, 1, row1.data());
    drawBar();
    drawTop(pos, kAttrCurrent, kAttrCurrentHot);

    while (Key != kEsc) {
        int result = -1;
        Key = getch();
        if (Key == kEnter) {
            result = Menu_pop(tables.lists[static_cast<std::size_t>(pos)]);
        }
        if (result > 100) {
            Key = 0;
            ungetch(result - 100);
        }
        const int anchor = place[static_cast<std::size_t>(pos)] + 2;
        gotoxy(anchor, 1);
        if (Key == 0) {
            // The code after 0 is kept apart from Key, so no scan code can pass for Esc.
            const int code = getch();
            drawTop(pos, kAttrBar, kAttrBarHot);
            pos = barKey(pos, code);
            drawTop(pos, kAttrCurrent, kAttrCurrentHot);
        }
        const int cx = wherex();
        const int cy = wherey();
        action(pos, result, tables);
        gotoxy(cx, cy);
    }
    puttext(1, 1, kScreenCols, 1, row1.data());
    textattr(kAttrLeave);
}

}  // namespace lptpic

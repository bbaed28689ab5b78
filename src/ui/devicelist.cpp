#include "ui/devicelist.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "image/image.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "ui/palette.h"

namespace lptpic {

namespace {

constexpr int kFirst = static_cast<int>(kOriginalDevices);
constexpr int kCount = kDeviceCount - kFirst;

// Under the Device item of the bar, where its pull-down opens: a column of
// items " PIC16F628A  800H " with a mark for more above or below, and a row
// below them for what has been typed.
constexpr int kLeft = 48;
constexpr int kTop = 2;
constexpr int kWidth = 20;
constexpr int kVisible = std::min(12, kCount);
constexpr int kRight = kLeft + kWidth - 1;
constexpr int kTypedRow = kTop + kVisible;
constexpr int kBottom = kTypedRow;
constexpr std::size_t kTypedMax = 10;

constexpr unsigned char kMoreAbove = 0x18;  // CP866 arrows
constexpr unsigned char kMoreBelow = 0x19;

using SaveBuffer = std::array<unsigned char, std::size_t{kWidth} * (kVisible + 1) * 2>;

struct ListState {
    int pos = 0;  // highlighted, 0 = the first device after the seven
    int top = 0;  // first item shown
    std::string typed;
};

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool holds(std::string_view name, const std::string& part) {
    return std::search(name.begin(), name.end(), part.begin(), part.end(),
                       [](char a, char b) { return upper(a) == upper(b); }) != name.end();
}

// The first device whose name holds `part`, or -1.
int findPart(const std::string& part) {
    for (int k = 0; k < kCount; ++k) {
        if (holds(deviceName(static_cast<std::uint8_t>(kFirst + k)), part)) {
            return k;
        }
    }
    return -1;
}

void drawItem(int k, int screenRow, bool highlighted) {
    const auto device = static_cast<std::uint8_t>(kFirst + k);
    char size[8];
    std::snprintf(size, sizeof size, "%XH", static_cast<unsigned>(progMemSize[device]));
    char text[kWidth + 1];
    std::snprintf(text, sizeof text, " %-10.10s %5s ", std::string(deviceName(device)).c_str(), size);
    textattr(highlighted ? palette::kBlackOnCyan : palette::kBlackOnGrey);
    gotoxy(kLeft, screenRow);
    cprintf("%s", text);
}

void draw(const ListState& st) {
    for (int r = 0; r < kVisible; ++r) {
        const int k = st.top + r;
        drawItem(k, kTop + r, k == st.pos);
        textattr(palette::kBlackOnGrey);
        gotoxy(kRight - 1, kTop + r);
        const bool above = r == 0 && st.top > 0;
        const bool below = r == kVisible - 1 && st.top + kVisible < kCount;
        cprintf("%c ", above ? kMoreAbove : below ? kMoreBelow : ' ');
    }
    textattr(palette::kBlueOnGrey);
    gotoxy(kLeft, kTypedRow);
    cprintf(" %-*s", kWidth - 1, st.typed.c_str());
}

void keepInView(ListState& st) {
    st.top = std::clamp(st.top, std::max(0, st.pos - kVisible + 1), st.pos);
}

// A scan code; the list moves.
void moveKey(ListState& st, int scan) {
    switch (scan) {
        case scan::kUp: st.pos = st.pos == 0 ? kCount - 1 : st.pos - 1; break;
        case scan::kDown: st.pos = st.pos == kCount - 1 ? 0 : st.pos + 1; break;
        case scan::kPgUp: st.pos = std::max(0, st.pos - kVisible); break;
        case scan::kPgDn: st.pos = std::min(kCount - 1, st.pos + kVisible); break;
        case scan::kHome: st.pos = 0; break;
        case scan::kEnd: st.pos = kCount - 1; break;
        default: return;  // other keys leave the typed part as it is
    }
    st.typed.clear();
}

// A typed character: the part of a name grows (or shrinks) and the list
// jumps to it; a letter that no name holds is not taken.
void typeKey(ListState& st, int key) {
    if (key == kKeyBackspace) {
        if (!st.typed.empty()) {
            st.typed.pop_back();
        }
        if (const int k = findPart(st.typed); !st.typed.empty() && k >= 0) {
            st.pos = k;
        }
        return;
    }
    if (key <= ' ' || key > '~' || st.typed.size() >= kTypedMax) {
        return;
    }
    const std::string longer = st.typed + static_cast<char>(key);
    if (const int k = findPart(longer); k >= 0) {
        st.typed = longer;
        st.pos = k;
    }
}

}  // namespace

int deviceList(std::uint8_t current) {
    SaveBuffer under{};
    gettext(kLeft, kTop, kRight, kBottom, under.data());
    ListState st;
    if (current >= kFirst) {
        st.pos = current - kFirst;
    }
    int chosen = -1;
    for (bool open = true; open;) {
        keepInView(st);
        draw(st);
        const int key = getch();
        if (key == kKeyEnter) {
            chosen = kFirst + st.pos;
            open = false;
        } else if (key == kKeyEsc) {
            open = false;
        } else if (key == 0) {
            moveKey(st, getch());
        } else {
            typeKey(st, key);
        }
    }
    puttext(kLeft, kTop, kRight, kBottom, under.data());
    return chosen;
}

}  // namespace lptpic

#include "ui/devicelist.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "ui/palette.h"

namespace lptpic {

namespace {

constexpr int kFirst = static_cast<int>(kOriginalDevices);
constexpr int kDevicesListed = kDeviceCount - kFirst;

// The family of each group of the list, as its heading names it.
std::string_view familyHeading(Family f) {
    switch (f) {
        case Family::F84A: return "16F84A";
        case Family::F62xA: return "16F627A-648A";
        case Family::F8x: return "16F87/88";
        case Family::F87xA: return "16F873A-877A";
        case Family::F629: return "12F629, 16F630";
        case Family::F88x: return "16F882-887";
        case Family::Enhanced: return "16F1xxx, 12F1xxx";
        case Family::Enhanced183xx: return "16F183xx";
        case Family::Baseline: return "10F/12F5xx/16F5x";
        case Family::Pic18F2xxx: return "18F2455-4620";
        case Family::Pic18Fxx2: return "18F242-452";
        case Family::Pic18Fx220: return "18F1220/1320";
        case Family::Pic18K50: return "18F13K50/14K50";
        case Family::Pic18K22: return "18F23K22-46K22";
        case Family::Wide188xx: return "16F188xx";
        case Family::Wide153xx: return "16F153xx";
        case Family::Wide152xx: return "16F152xx";
        case Family::Wide171xx: return "16F171xx";
        case Family::Pic18Q10: return "18F-Q10";
        case Family::Pic18Q43: return "18F-Q43";
        case Family::Pic18Q84: return "18F-Q84";
        default: return "";
    }
}

// A row of the list: a device, or (device -1) the heading of the family
// group below it, which cannot be chosen.
struct Row {
    int device;
    Family family;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> list = [] {
        std::vector<Row> out;
        for (int d = kFirst; d < kDeviceCount; ++d) {
            const Family f = kDevices.at(static_cast<std::size_t>(d)).family;
            if (out.empty() || out.back().family != f) {
                out.push_back({-1, f});
            }
            out.push_back({d, f});
        }
        return out;
    }();
    return list;
}

// Every device and one heading per family.
constexpr int countRows() {
    int n = 0;
    for (int d = kFirst; d < kDeviceCount; ++d) {
        n += d == kFirst || kDevices.at(static_cast<std::size_t>(d)).family !=
                                kDevices.at(static_cast<std::size_t>(d - 1)).family
                 ? 2
                 : 1;
    }
    return n;
}
constexpr int kCount = countRows();
static_assert(kDevicesListed > 0);

bool heading(int k) { return rows().at(static_cast<std::size_t>(k)).device < 0; }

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
    int pos = 1;  // highlighted row, 1 = the first device after the seven (row 0 its heading)
    int top = 0;  // first item shown
    std::string typed;
};

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool holds(std::string_view name, const std::string& part) {
    return std::search(name.begin(), name.end(), part.begin(), part.end(),
                       [](char a, char b) { return upper(a) == upper(b); }) != name.end();
}

// The row of the first device whose name holds `part`, or -1.
int findPart(const std::string& part) {
    for (int k = 0; k < kCount; ++k) {
        if (!heading(k) && holds(deviceName(static_cast<std::uint8_t>(rows().at(static_cast<std::size_t>(k)).device)),
                                 part)) {
            return k;
        }
    }
    return -1;
}

// The row of a device.
int rowOf(int device) {
    for (int k = 0; k < kCount; ++k) {
        if (rows().at(static_cast<std::size_t>(k)).device == device) {
            return k;
        }
    }
    return 1;
}

void drawItem(int k, int screenRow, bool highlighted) {
    const Row& r = rows().at(static_cast<std::size_t>(k));
    char text[kWidth + 1];
    if (r.device < 0) {
        std::snprintf(text, sizeof text, " %-17.17s", std::string(familyHeading(r.family)).c_str());
        textattr(palette::kBlueOnGrey);
        gotoxy(kLeft, screenRow);
        cprintf("%s", text);
        return;
    }
    const auto device = static_cast<std::uint8_t>(r.device);
    char size[8];
    std::snprintf(size, sizeof size, "%XH", static_cast<unsigned>(progMemSize[device]));
    // A name too long for its column goes without "PIC".
    std::string_view name = deviceName(device);
    if (name.size() > 10) {
        name.remove_prefix(3);
    }
    std::snprintf(text, sizeof text, " %-10.10s %5s ", std::string(name).c_str(), size);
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

// The highlighted device in view, with its group's heading when it is the
// group's first.
void keepInView(ListState& st) {
    const int first = st.pos > 0 && heading(st.pos - 1) ? st.pos - 1 : st.pos;
    st.top = std::clamp(st.top, std::max(0, st.pos - kVisible + 1), first);
}

// The nearest device row from `k` on in the direction `step`, within the list.
int deviceFrom(int k, int step) {
    k = std::clamp(k, 0, kCount - 1);
    while (heading(k)) {
        k += step;
        if (k < 0 || k >= kCount) {
            return deviceFrom(k < 0 ? 0 : kCount - 1, -step);
        }
    }
    return k;
}

// A scan code; the list moves, over the headings.
void moveKey(ListState& st, int scan) {
    switch (scan) {
        case scan::kUp: st.pos = st.pos == deviceFrom(0, 1) ? kCount - 1 : deviceFrom(st.pos - 1, -1); break;
        case scan::kDown: st.pos = st.pos == kCount - 1 ? deviceFrom(0, 1) : deviceFrom(st.pos + 1, 1); break;
        case scan::kPgUp: st.pos = deviceFrom(st.pos - kVisible, -1); break;
        case scan::kPgDn: st.pos = deviceFrom(st.pos + kVisible, 1); break;
        case scan::kHome: st.pos = deviceFrom(0, 1); break;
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
        st.pos = rowOf(current);
    }
    int chosen = -1;
    for (bool open = true; open;) {
        keepInView(st);
        draw(st);
        const int key = getch();
        if (key == kKeyEnter) {
            chosen = rows().at(static_cast<std::size_t>(st.pos)).device;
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

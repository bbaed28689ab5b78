#include "ui/configchooser.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "device/config_fields.h"
#include "image/image.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/texts.h"
#include "ui/palette.h"

namespace lptpic {

namespace {

// Rows 14-21 under the edit dialog (rows 12-13), within the rows an 80x24
// terminal shows: a title row, then seven items at a time.
constexpr int kLeft = 11;
constexpr int kTop = 14;
constexpr int kWidth = 60;
constexpr int kRows = 8;
constexpr int kVisible = kRows - 1;

constexpr unsigned char kMoreAbove = 0x18;  // CP866 arrows
constexpr unsigned char kMoreBelow = 0x19;

// The meaning in the screen's language, CP866.
std::string meaning(std::string_view en, std::string_view ru) {
    return utf8ToCp866(language() == Language::English ? en : ru);
}

// " NAME   = VALUE           meaning", cut to the box.
std::string fieldItem(const FieldSetting& s) {
    std::string value;
    if (s.value != nullptr) {
        value = s.value->name;
    } else {
        char bits[8];
        std::snprintf(bits, sizeof bits, isPic18(tippic) ? "0x%02X" : "0x%04X", static_cast<unsigned>(s.bits));
        value = bits;
    }
    char head[40];
    std::snprintf(head, sizeof head, " %-6.*s= %-15s ", static_cast<int>(s.field->name.size()), s.field->name.data(),
                  value.c_str());
    return head + meaning(s.field->en, s.field->ru);
}

std::string valueItem(const ConfigValue& v) {
    char head[24];
    std::snprintf(head, sizeof head, " %-15.*s ", static_cast<int>(v.name.size()), v.name.data());
    return head + meaning(v.en, v.ru);
}

// A list in the box under `title`; the index chosen by Enter, or -1 after Esc.
int chooseItem(const std::string& title, const std::vector<std::string>& items, int pos) {
    const int count = static_cast<int>(items.size());
    int top = 0;
    for (;;) {
        top = std::clamp(top, std::max(0, pos - kVisible + 1), pos);
        textattr(palette::kBlueOnGrey);
        gotoxy(kLeft, kTop);
        cprintf("%-*.*s", kWidth, kWidth, title.c_str());
        for (int r = 0; r < kVisible; ++r) {
            const int k = top + r;
            const std::string& item = k < count ? items[static_cast<std::size_t>(k)] : std::string();
            textattr(k == pos ? palette::kBlackOnCyan : palette::kBlackOnGrey);
            gotoxy(kLeft, kTop + 1 + r);
            cprintf("%-*.*s", kWidth - 2, kWidth - 2, item.c_str());
            textattr(palette::kBlackOnGrey);
            const bool above = r == 0 && top > 0;
            const bool below = r == kVisible - 1 && top + kVisible < count;
            cprintf("%c ", above ? kMoreAbove : below ? kMoreBelow : ' ');
        }
        const int key = getch();
        if (key == kKeyEnter) {
            return pos;
        }
        if (key == kKeyEsc) {
            return -1;
        }
        if (key != 0) {
            continue;
        }
        switch (getch()) {
            case scan::kUp: pos = pos == 0 ? count - 1 : pos - 1; break;
            case scan::kDown: pos = pos == count - 1 ? 0 : pos + 1; break;
            case scan::kPgUp: pos = std::max(0, pos - kVisible); break;
            case scan::kPgDn: pos = std::min(count - 1, pos + kVisible); break;
            case scan::kHome: pos = 0; break;
            case scan::kEnd: pos = count - 1; break;
            default: break;
        }
    }
}

// The value chosen for the field of `s`, or nullptr after Esc.
const ConfigValue* chooseValue(const FieldSetting& s) {
    const std::span<const ConfigValue> values = s.field->values;
    std::vector<std::string> items;
    int pos = 0;
    for (const ConfigValue& v : values) {
        if (&v == s.value) {
            pos = static_cast<int>(items.size());
        }
        items.push_back(valueItem(v));
    }
    const std::string title = " " + std::string(s.field->name) + ": " + tr(TextId::ChooseValue);
    const int chosen = chooseItem(title, items, pos);
    return chosen < 0 ? nullptr : &values[static_cast<std::size_t>(chosen)];
}

}  // namespace

std::uint16_t chooseConfigField(std::size_t word, std::uint16_t value) {
    const DecodedConfig decoded = decodeConfig(tippic, word, value);
    if (decoded.fields.empty()) {
        return value;
    }
    const ScreenModel under = screen();
    window(1, 1, kScreenCols, kScreenRows);
    _setcursortype(0);
    std::vector<std::string> items;
    for (const FieldSetting& s : decoded.fields) {
        items.push_back(fieldItem(s));
    }
    std::uint16_t chosenWord = value;
    for (int field = 0; field >= 0;) {
        field = chooseItem(tr(TextId::ChooseField), items, field);
        if (field < 0) {
            break;
        }
        const FieldSetting& s = decoded.fields[static_cast<std::size_t>(field)];
        if (const ConfigValue* v = chooseValue(s)) {
            chosenWord = static_cast<std::uint16_t>((value & ~s.field->mask) | v->bits);
            break;
        }
    }
    const std::uint64_t bells = screen().bells;
    screen() = under;
    screen().bells = bells;
    return chosenWord;
}

}  // namespace lptpic

#include "ui/hexentry.h"

#include <cctype>
#include <cstdio>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/keys.h"

namespace lptpic {

namespace {

// `digits` hexadecimal digits of `vvod` edited in place.
std::uint16_t hexEntry(std::uint16_t vvod, int digits, const WordChooser& choose) {
    int i = 0;
    char string[5];
    const char* const format = digits == 2 ? "%02X" : "%04X";
    const char* const back = digits == 2 ? "\b\b" : "\b\b\b\b";
    std::snprintf(string, sizeof string, format, static_cast<unsigned>(vvod));
    _setcursortype(1);
    outprintf("%s%s", string, back);
    int letter = 0;
    do {
        letter = getch();
        const bool extended = letter == 0;
        if (extended) {
            letter = getch();  // the scan code is taken like a typed code
        }
        if (extended && letter == scan::kDown && choose) {
            unsigned typed = 0;
            std::sscanf(string, "%x", &typed);
            std::snprintf(string, sizeof string, format, static_cast<unsigned>(choose(static_cast<std::uint16_t>(typed))));
            gotoxy(wherex() - i, wherey());
            outprintf("%s%s", string, back);
            i = 0;
        } else if (letter >= 0 && letter <= 127 && std::isxdigit(letter) != 0 && i < digits) {
            const char digit = static_cast<char>(std::toupper(letter));
            outprintf("%c", digit);
            string[i] = digit;
            ++i;
        } else if (letter == kKeyEnter) {
            // the loop ends
        } else if (letter == scan::kLeft) {
            if (i > 0) {
                outprintf("\b");
                --i;
            }
        } else if (letter == scan::kRight) {
            if (i < digits - 1) {
                gotoxy(wherex() + 1, wherey());
                ++i;
            }
        } else {
            outprintf("\a");
        }
    } while (letter != kKeyEnter);
    unsigned value = 0;
    std::sscanf(string, "%x", &value);  // always `digits` hex digits
    _setcursortype(0);
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::uint16_t vvod4Hex(std::uint16_t vvod) { return vvod4Hex(vvod, WordChooser{}); }

std::uint16_t vvod4Hex(std::uint16_t vvod, const WordChooser& choose) { return hexEntry(vvod, 4, choose); }

std::uint8_t vvod2Hex(std::uint8_t vvod, const WordChooser& choose) {
    return static_cast<std::uint8_t>(hexEntry(vvod, 2, choose));
}

}  // namespace lptpic

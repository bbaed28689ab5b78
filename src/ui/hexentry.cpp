#include "ui/hexentry.h"

#include <cctype>
#include <cstdio>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/keys.h"

namespace lptpic {

std::uint16_t vvod4Hex(std::uint16_t vvod) { return vvod4Hex(vvod, WordChooser{}); }

std::uint16_t vvod4Hex(std::uint16_t vvod, const WordChooser& choose) {
    int i = 0;
    char string[5];
    std::snprintf(string, sizeof string, "%04X", static_cast<unsigned>(vvod));
    _setcursortype(1);
    outprintf("%s\b\b\b\b", string);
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
            std::snprintf(string, sizeof string, "%04X", static_cast<unsigned>(choose(static_cast<std::uint16_t>(typed))));
            gotoxy(wherex() - i, wherey());
            outprintf("%s\b\b\b\b", string);
            i = 0;
        } else if (letter >= 0 && letter <= 127 && std::isxdigit(letter) != 0 && i < 4) {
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
            if (i < 3) {
                gotoxy(wherex() + 1, wherey());
                ++i;
            }
        } else {
            outprintf("\a");
        }
    } while (letter != kKeyEnter);
    unsigned value = 0;
    std::sscanf(string, "%x", &value);  // always four hex digits
    _setcursortype(0);
    return static_cast<std::uint16_t>(value);
}

}  // namespace lptpic

#include "term/presentation.h"

namespace lptpic {

std::string tooSmallMessage(int cols, int rows) {
    return "lptpic needs a terminal of 80x25, or 80x24 without the key help row; this one is " +
           std::to_string(cols) + "x" + std::to_string(rows) + ". Enlarge it, or press Ctrl-C to quit.";
}

MonoLook monoLook(unsigned char attr, bool canUnderline) {
    constexpr int kGreen = 2;
    constexpr int kCyan = 3;
    constexpr int kGrey = 7;
    constexpr int kDarkGrey = 8;
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4U) & 0x07;
    MonoLook look;
    if (bg == kCyan) {
        look.underline = canUnderline;
        look.reverse = !canUnderline;
    } else {
        look.reverse = bg == kGreen || bg == kGrey;
    }
    const bool light = bg == kGreen || bg == kCyan || bg == kGrey;
    // Bright text on the dark screen; on a light ground a coloured letter (hot
    // letters, key names) against black text. Dark grey is the dim one.
    look.bold = light ? (fg != 0 && fg != kDarkGrey) : fg > kDarkGrey;
    if (bg == kCyan && !canUnderline) {
        look.bold = true;
    }
    return look;
}

}  // namespace lptpic

// The PC keyboard's codes as the program reads them: a key with a character
// arrives as its code, a key without one as 0 followed by its scan code.
#pragma once

#include <array>
#include <cstddef>

namespace lptpic {

// One keystroke in those terms: a character code, or code 0 and a scan code.
// Both set: a character that may also be an Alt key (xterm's 8-bit meta); a
// text field takes the character, everything else the Alt key.
struct KeyStroke {
    unsigned char code = 0;
    unsigned char scan = 0;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// Character codes of the control keys.
inline constexpr unsigned char kKeyBackspace = 8;
inline constexpr unsigned char kKeyEnter = 13;
inline constexpr unsigned char kKeyEsc = 27;

namespace scan {

inline constexpr unsigned char kF1 = 0x3B;
inline constexpr unsigned char kF2 = 0x3C;
inline constexpr unsigned char kF3 = 0x3D;
inline constexpr unsigned char kF4 = 0x3E;
inline constexpr unsigned char kF5 = 0x3F;
inline constexpr unsigned char kF10 = 0x44;
inline constexpr unsigned char kF11 = 0x85;
inline constexpr unsigned char kF12 = 0x86;
inline constexpr unsigned char kHome = 0x47;
inline constexpr unsigned char kUp = 0x48;
inline constexpr unsigned char kPgUp = 0x49;
inline constexpr unsigned char kLeft = 0x4B;
inline constexpr unsigned char kRight = 0x4D;
inline constexpr unsigned char kEnd = 0x4F;
inline constexpr unsigned char kDown = 0x50;
inline constexpr unsigned char kPgDn = 0x51;
inline constexpr unsigned char kIns = 0x52;
inline constexpr unsigned char kDel = 0x53;

// Scan codes of the letter keys 'a' to 'z'; Alt with a letter arrives as 0
// and the letter key's scan code.
inline constexpr std::array<unsigned char, 26> kLetters = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// The scan code of a Latin letter key (either case), or 0 for any other character.
constexpr unsigned char letter(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        c = static_cast<unsigned char>(c - 'A' + 'a');
    }
    return c >= 'a' && c <= 'z' ? kLetters[static_cast<std::size_t>(c - 'a')] : 0;
}

inline constexpr unsigned char kAltW = letter('w');
inline constexpr unsigned char kAltR = letter('r');
inline constexpr unsigned char kAltD = letter('d');
inline constexpr unsigned char kAltF = letter('f');
inline constexpr unsigned char kAltG = letter('g');
inline constexpr unsigned char kAltV = letter('v');

}  // namespace scan

// The same as keystrokes, for the tests' scripts.
namespace keys {
inline constexpr KeyStroke kEnter{kKeyEnter, 0};
inline constexpr KeyStroke kEsc{kKeyEsc, 0};
inline constexpr KeyStroke kBackspace{kKeyBackspace, 0};
inline constexpr KeyStroke kF1{0, scan::kF1};
inline constexpr KeyStroke kF2{0, scan::kF2};
inline constexpr KeyStroke kF3{0, scan::kF3};
inline constexpr KeyStroke kF4{0, scan::kF4};
inline constexpr KeyStroke kF5{0, scan::kF5};
inline constexpr KeyStroke kF10{0, scan::kF10};
inline constexpr KeyStroke kUp{0, scan::kUp};
inline constexpr KeyStroke kPgUp{0, scan::kPgUp};
inline constexpr KeyStroke kLeft{0, scan::kLeft};
inline constexpr KeyStroke kRight{0, scan::kRight};
inline constexpr KeyStroke kDown{0, scan::kDown};
inline constexpr KeyStroke kPgDn{0, scan::kPgDn};
inline constexpr KeyStroke kAltW{0, scan::kAltW};
inline constexpr KeyStroke kAltR{0, scan::kAltR};
inline constexpr KeyStroke kAltD{0, scan::kAltD};
inline constexpr KeyStroke kAltF{0, scan::kAltF};
inline constexpr KeyStroke kAltG{0, scan::kAltG};
inline constexpr KeyStroke kAltV{0, scan::kAltV};
constexpr KeyStroke ch(char c) { return KeyStroke{static_cast<unsigned char>(c), 0}; }
}  // namespace keys

}  // namespace lptpic

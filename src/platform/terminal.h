// What the console needs of a terminal: show the screen model, deliver keys.
#pragma once

#include "platform/console.h"

namespace lptpic {

// One keystroke in the PC keyboard's terms: a character code, or code 0 and a scan code.
struct KeyStroke {
    unsigned char code = 0;
    unsigned char scan = 0;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

namespace keys {
inline constexpr KeyStroke kEnter{13, 0};
inline constexpr KeyStroke kEsc{27, 0};
inline constexpr KeyStroke kBackspace{8, 0};
inline constexpr KeyStroke kF1{0, 0x3B};
inline constexpr KeyStroke kF2{0, 0x3C};
inline constexpr KeyStroke kF3{0, 0x3D};
inline constexpr KeyStroke kF4{0, 0x3E};
inline constexpr KeyStroke kF5{0, 0x3F};
inline constexpr KeyStroke kF10{0, 0x44};
inline constexpr KeyStroke kUp{0, 0x48};
inline constexpr KeyStroke kPgUp{0, 0x49};
inline constexpr KeyStroke kLeft{0, 0x4B};
inline constexpr KeyStroke kRight{0, 0x4D};
inline constexpr KeyStroke kDown{0, 0x50};
inline constexpr KeyStroke kPgDn{0, 0x51};
inline constexpr KeyStroke kAltW{0, 0x11};
inline constexpr KeyStroke kAltR{0, 0x13};
inline constexpr KeyStroke kAltD{0, 0x20};
inline constexpr KeyStroke kAltF{0, 0x21};
inline constexpr KeyStroke kAltG{0, 0x22};
inline constexpr KeyStroke kAltV{0, 0x2F};
constexpr KeyStroke ch(char c) { return KeyStroke{static_cast<unsigned char>(c), 0}; }
}  // namespace keys

class Terminal {
public:
    Terminal() = default;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    virtual ~Terminal() = default;
    // Draw the model (and ring the bell if its count grew).
    virtual void present(const ScreenModel& model) = 0;
    // Show the model, then block until a keystroke arrives.
    virtual KeyStroke waitKey(const ScreenModel& model) = 0;
    // A keystroke is waiting (does not block).
    virtual bool keyWaiting() = 0;
    // Give the terminal back to the shell; safe to call twice.
    virtual void restore() {}
};

// The active terminal; a built-in one without keys when none was set.
Terminal& terminal();
void setTerminal(Terminal* term);

}  // namespace lptpic

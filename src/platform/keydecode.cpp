#include "platform/keydecode.h"

#include <array>
#include <string_view>

#include "platform/cp866.h"
#include "platform/keys.h"

namespace lptpic {

namespace {

constexpr unsigned char kEscByte = 0x1B;

// Longest parameter run of a sequence still worth reading; longer ones are junk.
constexpr std::size_t kMaxParams = 16;

// The Latin key under each Cyrillic letter а..я of the Russian layout, so that
// Alt works with either layout active, as it does on a PC.
constexpr std::string_view kRussianLayout = "f,dult;pbqrkvyjghcnea[wxio]sm'.z";

// The Alt scan code of a Latin letter key, or 0 for other keys.
constexpr unsigned char altScan(unsigned char c) { return scan::letter(c); }

// What Alt makes of a character: a letter its Alt key, a digit the F-key it
// stands in for (Alt-1 F1 ... Alt-0 F10); 0 for every other character.
constexpr unsigned char altOf(unsigned char c) {
    if (c >= '1' && c <= '9') {
        return static_cast<unsigned char>(scan::kF1 + (c - '1'));
    }
    return c == '0' ? scan::kF10 : altScan(c);
}

constexpr unsigned char altScanCyrillic(char32_t u) {
    if (u >= 0x0410 && u <= 0x042F) {
        u += 0x20;  // upper case to lower case
    }
    if (u >= 0x0430 && u <= 0x044F) {
        return altScan(static_cast<unsigned char>(kRussianLayout[u - 0x0430]));
    }
    return 0;
}

// Scan code of ESC [ n ~, or 0 when n means nothing here.
constexpr unsigned char tildeScan(int n) {
    switch (n) {
        case 1: case 7: return scan::kHome;
        case 2: return scan::kIns;
        case 3: return scan::kDel;
        case 4: case 8: return scan::kEnd;
        case 5: return scan::kPgUp;
        case 6: return scan::kPgDn;
        case 11: case 12: case 13: case 14: case 15:
            return static_cast<unsigned char>(scan::kF1 + (n - 11));
        case 17: case 18: case 19: case 20: case 21:
            return static_cast<unsigned char>(scan::kF1 + 5 + (n - 17));
        case 23: return scan::kF11;
        case 24: return scan::kF12;
        default: return 0;
    }
}

// Scan code of the final letter shared by ESC [ x and ESC O x, or 0.
constexpr unsigned char letterKeyScan(unsigned char final) {
    switch (final) {
        case 'A': return scan::kUp;
        case 'B': return scan::kDown;
        case 'C': return scan::kRight;
        case 'D': return scan::kLeft;
        case 'H': return scan::kHome;
        case 'F': return scan::kEnd;
        case 'P': case 'Q': case 'R': case 'S':
            return static_cast<unsigned char>(scan::kF1 + (final - 'P'));
        default: return 0;
    }
}

// Only digits and ';' make the parameters of a key; anything else is some
// other report (mouse, device status) that carries no key.
bool plainParams(std::string_view params) {
    return params.size() <= kMaxParams &&
           params.find_first_not_of("0123456789;") == std::string_view::npos;
}

int firstParam(std::string_view params) {
    int n = 0;
    for (const char c : params) {
        if (c == ';') {
            break;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

bool isContinuation(unsigned char b) { return (b & 0xC0U) == 0x80U; }

}  // namespace

void KeyDecoder::feed(unsigned char b) {
    switch (state_) {
        case State::Ground: ground(b); break;
        case State::Utf8: utf8Byte(b, false); break;
        case State::Esc: afterEsc(b); break;
        case State::EscUtf8: utf8Byte(b, true); break;
        case State::Csi:
        case State::Ss3:
        case State::Linux: sequenceByte(b); break;
    }
}

void KeyDecoder::flushTimeout() {
    if (state_ == State::Esc) {
        emit(KeyStroke{kKeyEsc, 0});
    } else if (state_ == State::Ss3 && params_.empty()) {
        emitScan(altScan('o'));  // ESC O alone was Alt-O, not the start of a sequence
    }
    state_ = State::Ground;
    params_.clear();
}

std::optional<KeyStroke> KeyDecoder::pop() {
    if (keys_.empty()) {
        return std::nullopt;
    }
    const KeyStroke k = keys_.front();
    keys_.pop_front();
    return k;
}

void KeyDecoder::reset() {
    keys_.clear();
    state_ = State::Ground;
    params_.clear();
}

void KeyDecoder::ground(unsigned char b) {
    if (b == kEscByte) {
        state_ = State::Esc;
    } else if (b == '\r' || b == '\n') {
        emit(KeyStroke{kKeyEnter, 0});
    } else if (b == 0x7F || b == 0x08) {
        emit(KeyStroke{kKeyBackspace, 0});
    } else if (b == 0) {
        // Ctrl-Space: as code 0 it would read as the start of an extended key.
    } else if (b < 0x80) {
        emit(KeyStroke{b, 0});
    } else if (singleByte_) {
        character((*singleByte_)[b - 0x80U], false, false);
    } else if (b >= 0xC2 && b <= 0xF4) {
        startUtf8(b, State::Utf8);
    }
    // Stray continuation bytes and bytes that never start UTF-8 are dropped.
}

void KeyDecoder::afterEsc(unsigned char b) {
    if (b == '[') {
        state_ = State::Csi;
        params_.clear();
    } else if (b == 'O') {
        state_ = State::Ss3;
        params_.clear();
    } else if (b == kEscByte) {
        emit(KeyStroke{kKeyEsc, 0});  // the first Esc was alone; the second may start a sequence
    } else if (const unsigned char scan = altOf(b); scan != 0) {
        emitScan(scan);
        state_ = State::Ground;
    } else if (singleByte_ && b >= 0x80) {
        state_ = State::Ground;
        character((*singleByte_)[b - 0x80U], true, false);
    } else if (b >= 0xC2 && b <= 0xF4) {
        startUtf8(b, State::EscUtf8);
    } else {
        // Only a letter or a digit makes an Alt key with Esc: Esc typed ahead of
        // Enter, Backspace or any other key is two keys.
        emit(KeyStroke{kKeyEsc, 0});
        state_ = State::Ground;
        ground(b);
    }
}

void KeyDecoder::startUtf8(unsigned char lead, State next) {
    if (lead >= 0xF0) {
        utf8Left_ = 3;
        cp_ = lead & 0x07U;
    } else if (lead >= 0xE0) {
        utf8Left_ = 2;
        cp_ = lead & 0x0FU;
    } else {
        utf8Left_ = 1;
        cp_ = lead & 0x1FU;
    }
    state_ = next;
}

void KeyDecoder::utf8Byte(unsigned char b, bool alt) {
    if (!isContinuation(b)) {
        // A broken character: drop it (not the Esc before it) and read the byte afresh.
        if (alt) {
            emit(KeyStroke{kKeyEsc, 0});
        }
        state_ = State::Ground;
        ground(b);
        return;
    }
    cp_ = (cp_ << 6U) | (b & 0x3FU);
    if (--utf8Left_ > 0) {
        return;
    }
    state_ = State::Ground;
    character(cp_, alt, true);
}

void KeyDecoder::character(char32_t u, bool alt, bool metaPossible) {
    if (alt) {
        if (const unsigned char scan = altScanCyrillic(u); scan != 0) {
            emitScan(scan);
            return;
        }
        emit(KeyStroke{kKeyEsc, 0});  // Esc and a character that is no letter: two keys
    }
    const int c = unicodeToCp866(u);
    // xterm's default 8-bit meta sends Alt-x as the character x + 0x80 (in UTF-8;
    // in a one-byte set that byte is a letter).
    const unsigned char meta =
        metaPossible && u >= 0xA0 && u <= 0xFF ? altOf(static_cast<unsigned char>(u - 0x80)) : 0;
    // Only characters of the code page reach the program; ASCII never comes this way.
    if (c >= 0x80) {
        emit(KeyStroke{static_cast<unsigned char>(c), meta});
    } else if (meta != 0) {
        emitScan(meta);
    }
}

void KeyDecoder::sequenceByte(unsigned char b) {
    if (b < 0x20 || b >= 0x7F) {
        // Not part of any sequence: drop what was read and take the byte afresh.
        if (state_ == State::Ss3 && params_.empty()) {
            emitScan(altScan('o'));  // ESC O was Alt-O
        }
        state_ = State::Ground;
        params_.clear();
        ground(b);
        return;
    }
    if (state_ == State::Linux) {
        if (b >= 'A' && b <= 'E') {
            emitScan(static_cast<unsigned char>(scan::kF1 + (b - 'A')));
        }
        state_ = State::Ground;
        return;
    }
    if (state_ == State::Csi && b == '[' && params_.empty()) {
        state_ = State::Linux;
        return;
    }
    if (b < 0x40) {
        if (params_.size() <= kMaxParams) {
            params_ += static_cast<char>(b);
        }
        return;
    }
    if (state_ == State::Csi) {
        finishCsi(b);
    } else {
        finishSs3(b);
    }
    state_ = State::Ground;
    params_.clear();
}

void KeyDecoder::finishCsi(unsigned char final) {
    if (!plainParams(params_)) {
        return;
    }
    // A letter key carries no number but its modifiers (ESC [ 1;5A); a report
    // such as a cursor position (ESC [ 12;40R) is no key.
    const int n = firstParam(params_);
    const unsigned char scan = final == '~' ? tildeScan(n) : (n <= 1 ? letterKeyScan(final) : 0);
    if (scan != 0) {
        emitScan(scan);
    }
}

void KeyDecoder::finishSs3(unsigned char final) {
    if (!plainParams(params_)) {
        return;
    }
    if (const unsigned char scan = letterKeyScan(final); scan != 0) {
        emitScan(scan);
    } else if (final == 'M') {
        emit(KeyStroke{kKeyEnter, 0});  // keypad Enter in application mode
    } else if (final >= 'j' && final <= 'y') {
        emit(KeyStroke{static_cast<unsigned char>(final - 0x40), 0});  // keypad * + , - . / 0-9
    }
}

}  // namespace lptpic

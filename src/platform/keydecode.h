// Turns the bytes a terminal sends (UTF-8 text or the text of a one-byte
// character set, and escape sequences) into
// keystrokes of the PC keyboard: characters as CP866 codes, keys without a
// character as code 0 and a PC scan code. No I/O: the caller reads the bytes
// and measures the pause that tells a lone Esc from the start of a sequence.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace lptpic {

// How long a lone Esc waits for the rest of a sequence before it counts as Esc.
inline constexpr int kEscTimeoutMs = 25;

class KeyDecoder {
public:
    // One byte from the terminal; completed keys are queued.
    void feed(unsigned char byte);
    void feed(std::string_view bytes) {
        for (const char c : bytes) {
            feed(static_cast<unsigned char>(c));
        }
    }
    // No further byte came within kEscTimeoutMs: settle what is half read
    // (a lone Esc becomes Esc, ESC O alone Alt-O, an unfinished sequence is dropped).
    void flushTimeout();
    // Bytes are held back waiting for more; the caller should time them out.
    [[nodiscard]] bool pending() const { return state_ != State::Ground; }
    [[nodiscard]] bool hasKey() const { return !keys_.empty(); }
    // The oldest decoded keystroke, if any.
    std::optional<KeyStroke> pop();
    // Forget queued keys and anything half read.
    void reset();
    // Take bytes 0x80-0xFF as the characters of a one-byte character set
    // (the Unicode character of each byte, 0 for none) instead of UTF-8.
    void useSingleByteCharset(const std::array<char32_t, 128>& high) { singleByte_ = high; }

private:
    enum class State {
        Ground,   // between keys
        Utf8,     // inside a multi-byte character
        Esc,      // after ESC
        EscUtf8,  // after ESC, inside a multi-byte character (Alt + Cyrillic letter)
        Csi,      // after ESC [
        Ss3,      // after ESC O
        Linux,    // after ESC [ [ (Linux console F1-F5)
    };

    void ground(unsigned char b);
    void afterEsc(unsigned char b);
    void utf8Byte(unsigned char b, bool alt);
    void sequenceByte(unsigned char b);
    void finishCsi(unsigned char final);
    void finishSs3(unsigned char final);
    void startUtf8(unsigned char lead, State next);
    void character(char32_t u, bool alt, bool metaPossible);
    void emit(KeyStroke k) { keys_.push_back(k); }
    void emitScan(unsigned char scan) { keys_.push_back(KeyStroke{0, scan}); }

    std::deque<KeyStroke> keys_;
    State state_ = State::Ground;
    std::string params_;   // parameter and intermediate bytes of a sequence
    char32_t cp_ = 0;      // code point being assembled
    int utf8Left_ = 0;     // continuation bytes still expected
    std::optional<std::array<char32_t, 128>> singleByte_;  // the high half of a one-byte set
};

}  // namespace lptpic

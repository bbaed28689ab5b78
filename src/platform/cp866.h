// Code page 866: the program's character set inside, like the screen cells.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace lptpic {

// Unicode code points of CP866 bytes 0x80..0xFF.
inline constexpr std::array<char32_t, 128> kCp866High = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A,
    0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425,
    0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430,
    0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442,
    0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D,
    0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// The Unicode character of a CP866 byte (control codes stand for themselves).
constexpr char32_t cp866ToUnicode(unsigned char c) {
    return c < 0x80 ? char32_t{c} : kCp866High[c - 0x80U];
}

// The CP866 byte of a Unicode character, or -1 when the code page has none.
constexpr int unicodeToCp866(char32_t u) {
    if (u < 0x80) {
        return static_cast<int>(u);
    }
    // The Russian letters directly: the texts, made at compile time, are
    // mostly these, and a search for each would run past a compiler's
    // step limit for constant evaluation.
    if (u >= 0x0410 && u <= 0x043F) {
        return static_cast<int>(0x80 + (u - 0x0410));
    }
    if (u >= 0x0440 && u <= 0x044F) {
        return static_cast<int>(0xE0 + (u - 0x0440));
    }
    for (std::size_t i = 0; i < kCp866High.size(); ++i) {
        if (kCp866High[i] == u) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// CP866 bytes to UTF-8 (for file names and the terminal).
std::string cp866ToUtf8(std::string_view cp866);
// UTF-8 to CP866; characters outside the code page become '?'.
std::string utf8ToCp866(std::string_view utf8);

// A CP866 text made at compile time from a UTF-8 literal: cp866("Выход").c_str().
template <std::size_t N>
struct Cp866Text {
    std::array<char, N> bytes{};
    [[nodiscard]] constexpr const char* c_str() const { return bytes.data(); }
};

template <std::size_t N>
consteval Cp866Text<N> cp866(const char (&utf8)[N]) {
    Cp866Text<N> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < N;) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t u = 0;
        if (b < 0x80) {
            u = b;
            i += 1;
        } else if ((b & 0xE0U) == 0xC0U) {
            u = ((b & 0x1FU) << 6U) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3FU);
            i += 2;
        } else if ((b & 0xF0U) == 0xE0U) {
            u = ((b & 0x0FU) << 12U) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3FU) << 6U) |
                (static_cast<unsigned char>(utf8[i + 2]) & 0x3FU);
            i += 3;
        } else {
            throw "character outside CP866";  // a compile-time error in a consteval call
        }
        const int c = unicodeToCp866(u);
        if (c < 0) {
            throw "character outside CP866";
        }
        out.bytes[o++] = static_cast<char>(c);
    }
    return out;
}

}  // namespace lptpic

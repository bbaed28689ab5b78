// The character set of the terminal: UTF-8, or one byte a character (KOI8-R,
// ISO-8859-5, CP1251, CP866, ...), and how each CP866 cell of the screen is
// drawn in it. No curses here.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace lptpic {

class Charset {
public:
    static Charset utf8() { return Charset{}; }
    // The one-byte character set iconv knows by `name`; nullopt when it knows
    // none or the set is not one byte a character with ASCII in its low half.
    static std::optional<Charset> singleByte(const std::string& name);

    [[nodiscard]] bool isUtf8() const { return !high_; }
    // The Unicode character of each byte 0x80-0xFF (0 for none); one-byte sets only.
    [[nodiscard]] const std::optional<std::array<char32_t, 128>>& highHalf() const { return high_; }
    [[nodiscard]] bool canShow(char32_t u) const;
    // Every letter of the Russian alphabet is in the set.
    [[nodiscard]] bool showsRussian() const;

private:
    std::optional<std::array<char32_t, 128>> high_;
};

// What to draw for a cell.
struct Glyph {
    char32_t ch = U' ';  // the character, or its ASCII look-alike when `lineDrawing` is set
    char lineDrawing = 0;  // the key of the terminal's line-drawing character to prefer ('q' a horizontal line, ...)
    friend bool operator==(const Glyph&, const Glyph&) = default;
};

// The character a CP866 cell shows, control codes as the PC shows them.
[[nodiscard]] char32_t cellCharacter(unsigned char cell);
// What stands in for `u` where it cannot be drawn: a line-drawing character
// with an ASCII look-alike, a look-alike alone, or '?' -- never another letter.
[[nodiscard]] Glyph standIn(char32_t u);
// How a CP866 cell is drawn in `charset`.
[[nodiscard]] Glyph glyphOf(unsigned char cell, const Charset& charset);

}  // namespace lptpic

// The terminal's character set: which cells a one-byte set shows as they are,
// what stands in for the rest, and typed text of such a set read as CP866.
#include "term/charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "platform/cp866.h"
#include "platform/keydecode.h"
#include "platform/keys.h"

namespace lptpic {

void PrintTo(const Glyph& g, std::ostream* os) {
    *os << "{U+" << std::hex << static_cast<std::uint32_t>(g.ch) << std::dec << ", line drawing '"
        << (g.lineDrawing != 0 ? g.lineDrawing : '-') << "'}";
}

namespace {

Charset named(const std::string& name) {
    const auto cs = Charset::singleByte(name);
    EXPECT_TRUE(cs.has_value()) << name;
    return cs.value_or(Charset::utf8());
}

// UTF-8 text in the character set `name`, as a terminal there sends it.
std::string encoded(const std::string& utf8, const std::string& name) {
    iconv_t cd = ::iconv_open(name.c_str(), "UTF-8");
    std::string in = utf8;
    std::string out(in.size() * 4, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    EXPECT_NE(::iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<std::size_t>(-1)) << name;
    ::iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

TEST(Charset, OneByteSetsThatCanShowRussian) {
    for (const char* name : {"KOI8-R", "KOI8-U", "ISO-8859-5", "CP1251", "IBM866"}) {
        EXPECT_TRUE(named(name).showsRussian()) << name;
    }
    EXPECT_FALSE(named("ISO-8859-1").showsRussian());
    EXPECT_FALSE(named("UTF-8").showsRussian()) << "not one byte a character";
    EXPECT_FALSE(Charset::singleByte("NO-SUCH-CHARSET").has_value());
    EXPECT_TRUE(Charset::utf8().showsRussian());
}

TEST(Charset, WhatEachSetShowsAndWhatStandsInForTheRest) {
    struct Case {
        const char* charset;  // nullptr: UTF-8
        unsigned char cell;
        Glyph glyph;
    };
    const Case cases[] = {
        {nullptr, 0xC4, {U'\u2500', 0}},
        {nullptr, 0x01, {U'\u263A', 0}},
        {"KOI8-R", 0xC4, {U'\u2500', 0}},        // KOI8-R has the lines
        {"KOI8-R", 0x86, {U'\u0416', 0}},        // Ж
        {"KOI8-R", 0xF2, {U'E', 0}},             // Є is not in KOI8-R
        {"KOI8-R", 0xFC, {U'N', 0}},             // nor №
        {"ISO-8859-5", 0xC4, {U'-', 'q'}},       // a line: the terminal's line-drawing set, else ASCII
        {"ISO-8859-5", 0xCE, {U'+', 'n'}},
        {"ISO-8859-5", 0xF2, {U'\u0404', 0}},
        {"ISO-8859-5", 0xF8, {U'o', 'f'}},       // °
        {"ISO-8859-5", 0x01, {U'?', 0}},         // a PC control glyph with no look-alike
        {"CP1251", 0xDA, {U'+', 'l'}},
        {"CP1251", 0xBA, {U'|', 'x'}},           // double lines as single ones
        {"CP1251", 0xB0, {U'#', 'a'}},
        {"CP1251", 0xF8, {U'\u00B0', 0}},
        {"IBM866", 0xB0, {U'\u2591', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.charset != nullptr ? c.charset : "UTF-8") + " " + std::to_string(c.cell));
        const Charset cs = c.charset != nullptr ? named(c.charset) : Charset::utf8();
        EXPECT_EQ(glyphOf(c.cell, cs), c.glyph);
    }
    // Never a wrong letter: every cell is itself, or an ASCII stand-in.
    for (const char* name : {"KOI8-R", "ISO-8859-5", "CP1251"}) {
        const Charset cs = named(name);
        for (int cell = 0; cell < 256; ++cell) {
            const Glyph g = glyphOf(static_cast<unsigned char>(cell), cs);
            const char32_t own = cellCharacter(static_cast<unsigned char>(cell));
            EXPECT_TRUE(g.ch == own ? cs.canShow(own) : g.ch < 0x80) << name << " " << cell;
        }
    }
}

TEST(Charset, TypedTextOfAOneByteSetReachesTheProgramAsCp866) {
    const std::string russian = "Жжёя";
    for (const char* name : {"KOI8-R", "ISO-8859-5", "CP1251", "IBM866"}) {
        SCOPED_TRACE(name);
        const Charset cs = named(name);
        const auto& high = cs.highHalf();
        ASSERT_TRUE(high.has_value());
        KeyDecoder d;
        d.useSingleByteCharset(*high);
        // Text; Esc and a letter: Alt with the key it is on; Esc and ё (no Alt key): two keys.
        d.feed(encoded(russian, name) + "\x1b" + encoded("ф", name) + "\x1b" + encoded("Я", name) + "\x1b" +
               encoded("ё", name));
        d.flushTimeout();
        std::vector<KeyStroke> keys;
        while (const auto k = d.pop()) {
            keys.push_back(*k);
        }
        EXPECT_EQ(keys, (std::vector<KeyStroke>{KeyStroke{0x86, 0}, KeyStroke{0xA6, 0}, KeyStroke{0xF1, 0},
                                                KeyStroke{0xEF, 0}, KeyStroke{0, scan::letter('a')},
                                                KeyStroke{0, scan::letter('z')}, keys::kEsc, KeyStroke{0xF1, 0}}));
    }
}

}  // namespace
}  // namespace lptpic

#include "platform/cp866.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lptpic {
namespace {

// The compile-time helper: Cyrillic to its CP866 bytes, Latin left alone.
constexpr auto kAllOk = cp866("  Все ОК!");
static_assert(std::string_view(kAllOk.c_str()) == "  \x82\xe1\xa5 \x8e\x8a!");
constexpr auto kBuffered = cp866("PIC c буфером");
static_assert(std::string_view(kBuffered.c_str()) == "PIC c \xa1\xe3\xe4\xa5\xe0\xae\xac");
constexpr auto kYo = cp866("Ёё№░╔═╗");
static_assert(std::string_view(kYo.c_str()) == "\xf0\xf1\xfc\xb0\xc9\xcd\xbb");
static_assert(std::string_view(cp866("%4d ошибок\n\r").c_str()) == "%4d \xae\xe8\xa8\xa1\xae\xaa\n\r");
static_assert(std::string_view(cp866("").c_str()).empty());

TEST(Cp866, EveryByteSurvivesTheRoundTripThroughUtf8) {
    std::string all;
    for (int c = 1; c < 256; ++c) {
        all += static_cast<char>(c);
    }
    const std::string utf8 = cp866ToUtf8(all);
    EXPECT_EQ(utf8ToCp866(utf8), all);
    // Each of the 128 upper bytes is a distinct character.
    for (int c = 0x80; c < 256; ++c) {
        EXPECT_EQ(unicodeToCp866(cp866ToUnicode(static_cast<unsigned char>(c))), c) << c;
    }
}

TEST(Cp866, KnownTextsBothWays) {
    struct Case {
        std::string_view cp866;
        std::string_view utf8;
    };
    const Case cases[] = {
        {"\x8f\xe0\xae\xa3\xe0\xa0\xac\xac\xa0", "Программа"},
        {"PIC c \xa1\xe3\xe4\xa5\xe0\xae\xac", "PIC c буфером"},
        {"\xf0\xf1 \xda\xc4\xbf \xdb", "Ёё ┌─┐ █"},
        {"plain.hex", "plain.hex"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp866ToUtf8(c.cp866), c.utf8);
        EXPECT_EQ(utf8ToCp866(c.utf8), c.cp866);
    }
}

TEST(Cp866, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(utf8ToCp866("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80!"), "caf? ? ?!");
    EXPECT_EQ(utf8ToCp866("a\x80z"), "a?z");    // stray continuation byte
    EXPECT_EQ(utf8ToCp866("ab\xd0"), "ab?");    // cut off at the end
    EXPECT_EQ(unicodeToCp866(U'\u00e9'), -1);
}

}  // namespace
}  // namespace lptpic

#include "platform/fsnames.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp866.h"
#include "support/locales.h"

namespace lptpic {
namespace {

// A name typed in CP866 goes to the file system in the set's own bytes and comes back the same.
TEST(FsNames, TypedNamesInEachCharacterSet) {
    struct Case {
        const char* charset;
        std::string name;  // тест.hex in the set
    };
    const Case cases[] = {
        {"UTF-8", "тест.hex"},
        {"KOI8-R", "\xD4\xC5\xD3\xD4.hex"},
        {"ISO-8859-5", "\xE2\xD5\xE1\xE2.hex"},
        {"CP1251", "\xF2\xE5\xF1\xF2.hex"},
        {"CP866", "\xE2\xA5\xE1\xE2.hex"},
    };
    const std::string typed = cp866("тест.hex").c_str();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(cp866ToName(typed, c.charset), c.name);
        EXPECT_EQ(nameToCp866(c.name, c.charset), typed);
        EXPECT_EQ(shownName(c.name, c.charset), typed);
    }
}

// What one side lacks is refused where a name is made or matched, and shown as '?'.
TEST(FsNames, CharactersTheOtherSideLacks) {
    EXPECT_EQ(cp866ToName(cp866("Єж").c_str(), "KOI8-R"), std::nullopt) << "KOI8-R has no Є";
    EXPECT_EQ(cp866ToName(cp866("═").c_str(), "ISO-8859-5"), std::nullopt) << "ISO-8859-5 has no lines";
    EXPECT_EQ(cp866ToName(cp866("═").c_str(), "KOI8-R"), "\xA0");
    EXPECT_EQ(cp866ToName("a", "NO-SUCH-SET"), std::nullopt);
    struct Case {
        const char* charset;
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"UTF-8", "caf\xC3\xA9.hex", "caf?.hex"},  // é: not in CP866
        {"UTF-8", "a\xFF" "b", "a?b"},            // not UTF-8 at all
        {"KOI8-R", "\x98\xD4", cp866("?т").c_str()},  // ≤ т
        {"CP1251", "\x98\xF2", cp866("?т").c_str()},  // 0x98 is no character of CP1251
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(nameToCp866(c.name, c.charset), std::nullopt);
        EXPECT_EQ(shownName(c.name, c.charset), c.shown);
    }
}

// The names' set follows the locale the environment names, as the screen does.
TEST(FsNames, CharsetOfTheLocale) {
    if (!testing::russianLocales().made()) {
        GTEST_SKIP() << "localedef cannot make the ru_RU locales here";
    }
    struct Case {
        const char* locale;
        const char* charset;
    };
    const Case cases[] = {
        {"ru_RU.KOI8-R", "KOI8-R"},
        {"ru_RU.ISO-8859-5", "ISO-8859-5"},
        {"C", "UTF-8"},
        {"C.UTF-8", "UTF-8"},
        {"xx_XX.KOI8-R", "UTF-8"},  // not installed: the program speaks UTF-8 there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const testing::LocaleEnv env(c.locale);
        EXPECT_EQ(nameCharset(), c.charset);
        const std::string name = cp866ToName(cp866("тест").c_str(), c.charset).value_or("");
        EXPECT_EQ(shownName(name), cp866("тест").c_str());
    }
}

}  // namespace
}  // namespace lptpic

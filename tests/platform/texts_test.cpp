// The table of the screens' words: every text in every language, each
// translation within the place its Russian text has on the screen.
#include "platform/texts.h"

#include <algorithm>
#include <string>

#include "support/platform_fixture.h"

namespace lptpic {
namespace {

class TextsTest : public testing::PlatformTest {
protected:
    void TearDown() override {
        setLanguage(Language::Russian);
        PlatformTest::TearDown();
    }

    // Where a text leaves the cursor when written in its place on a blank screen.
    struct Layout {
        int rows;      // rows moved down
        int endCol;    // column after its last character
        bool wrapped;  // it, or the cells that follow it, ran past the right edge
    };
    static Layout layOut(std::string_view text, const TextPlace& place) {
        resetScreen();
        window(1, 1, place.width, kScreenRows);
        gotoxy(place.column, 1);
        const auto put = [&place](const std::string& s) {
            if (place.output == Output::Window) {
                cprintf("%s", s.c_str());
            } else {
                outprintf("%s", s.c_str());
            }
        };
        put(std::string(text));
        Layout l{wherey() - 1, wherex(), false};
        put(std::string(static_cast<std::size_t>(place.tail), ' '));
        l.wrapped = wherey() - 1 > static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        return l;
    }
};

TEST_F(TextsTest, EveryTextHasEveryLanguageAndEachTranslationFitsItsPlace) {
    for (std::size_t i = 0; i < kTextCount; ++i) {
        const auto id = static_cast<TextId>(i);
        const TextPlace place = textPlace(id);
        const Layout russian = layOut(text(id, Language::Russian), place);
        for (const Language lang : kLanguages) {
            SCOPED_TRACE(::testing::Message() << "text " << i << " in " << languageCode(lang));
            const std::string_view t = text(id, lang);
            ASSERT_FALSE(t.empty()) << "no translation";
            if (lang == Language::Russian) {
                continue;
            }
            const Layout l = layOut(t, place);
            EXPECT_FALSE(l.wrapped) << "runs past column " << place.width << ": " << t;
            EXPECT_EQ(l.rows, russian.rows) << "takes other rows than the Russian text: " << t;
            if (place.sameEnd) {
                EXPECT_EQ(l.endCol, russian.endCol) << "ends elsewhere than the Russian text: " << t;
            }
        }
    }
}

TEST_F(TextsTest, EnglishIsPlainAsciiAndTheActiveLanguageIsServed) {
    for (std::size_t i = 0; i < kTextCount; ++i) {
        const auto id = static_cast<TextId>(i);
        const std::string_view t = text(id, Language::English);
        EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](char c) {
            return (c >= ' ' && c <= '~') || c == '\n' || c == '\r' || c == '\a';
        })) << i << ": " << t;
        // A failing report rings in every language.
        const std::string_view ru = text(id, Language::Russian);
        EXPECT_EQ(std::count(t.begin(), t.end(), '\a'), std::count(ru.begin(), ru.end(), '\a')) << i;
        for (const Language lang : kLanguages) {
            setLanguage(lang);
            EXPECT_EQ(std::string_view(tr(id)), text(id, lang)) << i;
        }
    }
    // The Russian text is the CP866 one the screens always showed.
    EXPECT_STREQ(text(TextId::AllOk, Language::Russian).data(), cp866("  Все ОК!\n\r").c_str());
}

TEST_F(TextsTest, LanguagesAreNamedByTheirCodesInAnyCase) {
    EXPECT_EQ(language(), Language::Russian) << "an unconfigured start is Russian";
    for (const Language lang : kLanguages) {
        EXPECT_EQ(languageNamed(languageCode(lang)), lang);
    }
    EXPECT_EQ(languageNamed("EN"), Language::English);
    EXPECT_EQ(languageNamed("Ru"), Language::Russian);
    for (const char* unknown : {"", "e", "eng", "en_US", "de", "ru "}) {
        EXPECT_EQ(languageNamed(unknown), std::nullopt) << unknown;
    }
}

}  // namespace
}  // namespace lptpic

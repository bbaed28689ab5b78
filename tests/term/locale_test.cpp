// The locale's own character set where it can show Russian: drawn in it, a
// character it lacks drawn with the terminal's line-drawing set (never as some
// other letter), and typed text read in it. The locales are made for the test.
#include <string>

#include "pty_terminal.h"
#include "support/locales.h"

namespace lptpic {
namespace {

using namespace std::chrono_literals;

class LocaleTerminal : public testing::PtyTerminal, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!testing::russianLocales().made()) {
            GTEST_SKIP() << "localedef cannot make the ru_RU locales here";
        }
        env_ = {{"LOCPATH", testing::russianLocales().path()}, {"LC_ALL", std::string("ru_RU.") + GetParam()}};
        PtyTerminal::SetUp();
    }
};

// The horizontal line in the terminal's line-drawing set: 'q' between ESC ( 0 and ESC ( B (xterm).
bool drawnAsLine(const std::string& out) {
    const std::size_t on = out.find("\x1b(0");
    const std::size_t off = out.find("\x1b(B", on);
    return on != std::string::npos && out.substr(on, off - on).find('q') != std::string::npos;
}

TEST_P(LocaleTerminal, DrawsAndReadsTheLocalesCharacterSet) {
    const bool koi8 = std::string(GetParam()) == "KOI8-R";
    ASSERT_TRUE(pumpFor(5s, "#")) << "the whole screen";
    EXPECT_NE(output_.find(koi8 ? "\xF7\xD3\xC5 \xEF\xEB" : "\xB2\xE1\xD5 \xBE\xBA"), std::string::npos)
        << "Все ОК in the set: " << ::testing::PrintToString(output_);
    EXPECT_EQ(output_.find("\xD0\x92"), std::string::npos) << "no UTF-8";
    if (koi8) {
        EXPECT_NE(output_.find('\x80'), std::string::npos) << "KOI8-R has the line itself";
    } else {
        EXPECT_TRUE(drawnAsLine(output_)) << ::testing::PrintToString(output_);
        EXPECT_EQ(output_.find('\xC4'), std::string::npos) << "the line drawn as the letter Ф";
    }
    type(koi8 ? "\xF6" : "\xB6");  // Ж
    ASSERT_TRUE(waitKeys(1));
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(keys_, (std::vector<KeyStroke>{KeyStroke{0x86, 0}, keys::ch('q')}));  // Ж in CP866
}

INSTANTIATE_TEST_SUITE_P(Charsets, LocaleTerminal, ::testing::Values("KOI8-R", "ISO-8859-5"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace lptpic

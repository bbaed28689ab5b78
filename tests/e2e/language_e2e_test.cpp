// The real binary in English: chosen by --lang or by LPTPIC_LANG, never by
// the locale; the same session in both languages puts the same bytes on the
// port; a language it does not speak is refused before the screen is taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tmux_driver.h"

namespace lptpic::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kRussianTitle = "Программатор контроллеров PIC16C/Fxxx";
const std::string kEnglishTitle = "    PIC16C/Fxxx microcontroller programmer (Vpp = 12...14 V)";

// True when the UTF-8 text holds a Cyrillic letter (U+0400..U+04FF).
bool hasCyrillic(const std::string& utf8) {
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0xD0 && b <= 0xD3) {
            return true;
        }
    }
    return false;
}

class LanguageE2E : public E2ETest {
protected:
    // The binary with `env` (NAME=VALUE words) in its environment, then `args`.
    static std::vector<std::string> withEnv(const std::vector<std::string>& env, std::vector<std::string> args) {
        std::vector<std::string> all = env;
        all.emplace_back(LPTPIC_BINARY);
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    static TmuxSession::Config envConfig() {
        TmuxSession::Config c;
        c.binary = "env";
        return c;
    }
    // The screen once `text` shows; a failure (and "") when it does not.
    static std::string waitScreen(TmuxSession& s, const std::string& text) {
        if (!s.waitFor(text)) {
            ADD_FAILURE() << "no \"" << text << "\":\n" << s.capture();
            return {};
        }
        return s.capture();
    }
    static void expectEnglish(const std::string& screen) {
        EXPECT_FALSE(hasCyrillic(screen)) << screen;
    }
};

// Load, Write All and Verify, then out through the exit dialog: in English
// every screen on the way is English, and the port sees what it sees in Russian.
TEST_F(LanguageE2E, WriteAllAndVerifyInEnglishPutTheRussianSessionsBytesOnThePort) {
    std::string traces[2];
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "en" : "ru");
        std::vector<std::string> args = {"--port=sim:F84,fast", "--trace=session.trace"};
        if (english) {
            args.emplace_back("--lang=en");
        }
        TmuxSession s(args);
        ASSERT_TRUE(ready(s));
        std::ofstream(s.dir() / "f84.hex", std::ios::binary)
            << readWholeFile(fs::path(LPTPIC_TEST_DATA) / "e2e" / "f84.hex");
        const std::string title = english ? kEnglishTitle : kRussianTitle;
        ASSERT_NE(waitScreen(s, title), "");

        s.keys({"F10", "M-f", "Enter"});
        const std::string prompt = english ? "  Load from file: " : "  Загрузить файл: ";
        const std::string load = waitScreen(s, prompt);
        s.text("f84");
        s.keys({"Enter"});
        ASSERT_TRUE(s.waitFor("0000:  2805 0000 3001 0086")) << s.capture();

        const std::string pressKey = english ? "Press any key" : "Нажмите любую клавишу";
        s.keys({"F10", "M-w", "Enter"});
        const std::string written = waitScreen(s, pressKey);
        s.keys({"x"});
        ASSERT_TRUE(s.waitGone(pressKey)) << s.capture();
        s.keys({"F10", "M-v", "Enter"});
        const std::string verified = waitScreen(s, pressKey);
        s.keys({"x"});
        ASSERT_TRUE(s.waitGone(pressKey)) << s.capture();
        s.keys({"Escape", "Escape"});
        const std::string leaving = waitScreen(s, english ? "Quit the program?" : "Выход из программы?");
        s.keys({"Enter"});
        const auto status = s.waitExit();
        ASSERT_TRUE(status.has_value()) << s.capture();
        EXPECT_EQ(*status, 0);
        traces[english ? 1 : 0] = readWholeFile(s.dir() / "session.trace");

        if (english) {
            for (const std::string* screen : {&load, &written, &verified, &leaving}) {
                expectEnglish(*screen);
            }
            EXPECT_NE(written.find("  Data memory:        0 errors"), std::string::npos) << written;
            EXPECT_NE(written.find("  All OK!"), std::string::npos) << written;
            EXPECT_NE(verified.find("  Comparing the PIC to the buffer"), std::string::npos) << verified;
            EXPECT_NE(verified.find("  All OK!"), std::string::npos) << verified;
        }
    }
    EXPECT_FALSE(traces[0].empty());
    EXPECT_TRUE(traces[0] == traces[1]) << "the language changed the port traffic";
}

TEST_F(LanguageE2E, TheEnvironmentChoosesEnglishAndTheLocaleDoesNot) {
    {
        TmuxSession s(withEnv({"LPTPIC_LANG=en"}, {"--port=sim:F84,fast"}), envConfig());
        ASSERT_TRUE(ready(s, kEnglishTitle));
        s.keys({"F1"});
        const std::string help = waitScreen(s, "Press any key");
        expectEnglish(help);
        EXPECT_NE(help.find("2100H - 213FH"), std::string::npos) << help;
        EXPECT_NE(help.find("INHX32"), std::string::npos) << help;
        s.keys({"x", "Escape"});
        expectEnglish(waitScreen(s, "Quit the program?"));
        s.keys({"Enter"});
        EXPECT_EQ(s.waitExit(), 0);
    }
    {
        // An English locale leaves the screens as they are.
        TmuxSession s(withEnv({"LANGUAGE=en", "LC_MESSAGES=C.UTF-8"}, {"--port=sim:F84,fast"}), envConfig());
        ASSERT_TRUE(ready(s, kRussianTitle));
    }
}

TEST(LanguageCommandLine, ALanguageItDoesNotSpeakIsOneLineAndStatusTwo) {
    struct Case {
        const char* command;
        const char* says;
    };
    const Case cases[] = {
        {"LPTPIC_LANG=de " LPTPIC_BINARY " --port=sim,fast", "lptpic: LPTPIC_LANG: unknown language 'de' (ru or en)\n"},
        {LPTPIC_BINARY " --lang=english --port=sim,fast", "lptpic: --lang: unknown language 'english' (ru or en)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CommandResult r = runCommand(std::string(c.command) + " </dev/null 2>&1");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.says);
    }
}

}  // namespace
}  // namespace lptpic::e2e

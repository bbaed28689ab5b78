// Saved settings: the files and environment variables under the command
// line, each error in one line that says where it is.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "device/device.h"
#include "support/scratch_dir.h"

namespace lptpic {
namespace {

using Env = std::map<std::string, std::string>;

// The returned function refers to env and hands out pointers into its strings, so the map must
// outlive it. A name that is not there gives null, as getenv does.
std::function<const char*(const char*)> lookup(const Env& env) {
    return [&env](const char* name) -> const char* {
        const auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
}

// The system's file, the user's, the environment, then the command line;
// false with the first error in `error`.
bool resolve(const std::string& system, const std::string& user, const Env& env,
             const std::vector<std::string>& args, Options& o, std::string& error) {
    // Rows are added from the weakest source to the strongest, and for the same setting a later
    // row wins.
    std::vector<SavedArg> saved;
    // The && stops at the first source that fails, so its message is not overwritten. The two file
    // names are labels for messages; the contents come from the arguments, and no file is read.
    return settingsRows("/etc/lptpic.conf", system, saved, error) && settingsRows("user.conf", user, saved, error) &&
           environmentSettings(lookup(env), saved, error) && parseOptions(args, o, error, saved) == ParseResult::Run;
}

// Takes a name that the device table has; the result of the lookup is dereferenced directly.
int device(const char* name) { return static_cast<int>(*deviceByName(name)); }

// Sources are merged setting by setting, not file by file: with port and slow in the system's file
// and port alone in the user's, the port becomes 2 while slow = 2 stays. The rows also cover
// blanks and tabs around "=", a CRLF ending and a last line without a newline.
TEST(SettingsTest, CommandLineOverEnvironmentOverTheUsersFileOverTheSystems) {
    struct Case {
        const char* system;
        const char* user;
        Env env;
        std::vector<std::string> args;
        const char* port;
        int device;
        unsigned slow;
    };
    const Case cases[] = {
        {"", "", {}, {}, "/dev/parport0", 6, 1},
        {"# the bench\n\n  port=1  \nslow = 2\n", "", {}, {}, "1", 6, 2},
        {"port = 1\nslow = 2\n", "port\t=\t2\r\n", {}, {}, "2", 6, 2},
        {"", "port = 2", {{"LPTPIC_PORT", "3"}}, {}, "3", 6, 1},
        {"", "port = 2", {{"LPTPIC_PORT", ""}}, {}, "2", 6, 1},  // empty: unset
        {"", "port = 2\nport = 5\n", {{"LPTPIC_PORT", "3"}}, {"--port=4"}, "4", 6, 1},
        {"device = F84", "device = C84", {}, {}, "/dev/parport0", 1, 1},
        {"", "device = C84", {{"LPTPIC_DEVICE", "16F628A"}}, {}, "/dev/parport0", device("16F628A"), 1},
        {"", "device = C84", {{"LPTPIC_DEVICE", "16F628A"}}, {"--device=F84"}, "/dev/parport0", 3, 1},
        // The simulated chip that the command line puts in the socket wins over a saved device.
        {"", "device = C84", {}, {"--port=sim:CE624"}, "sim:CE624", 5, 1},
        {"", "slow = 2", {}, {"--slow=3"}, "/dev/parport0", 6, 3},
        // A saved device names the device of an operation; the rules that
        // join settings are checked on what the command line leaves.
        {"", "device = 16F628A", {}, {"--blank"}, "/dev/parport0", device("16F628A"), 1},
        {"vpp = 14", "device = 16F88", {}, {"--device=F84", "--blank"}, "/dev/parport0", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " | " + c.user);
        Options o;
        std::string error;
        // The last table row passes only because joined rules wait for the final values: 14 V is
        // too much for the saved 16F88, but the command line puts an F84 in its place.
        ASSERT_TRUE(resolve(c.system, c.user, c.env, c.args, o, error)) << error;
        EXPECT_EQ(o.port.text, c.port);
        EXPECT_EQ(o.device, c.device);
        EXPECT_EQ(o.slow, c.slow);
    }
    // The board and the voltage are settings too.
    Options o;
    std::string error;
    // Settings from three sources meet in one result; the board is in two of them, and the
    // environment's wins.
    ASSERT_TRUE(resolve("board = AN589\nvpp = 9", "bit-delay = 5\nrealtime = no", {{"LPTPIC_BOARD", "my.board"}}, {},
                        o, error))
        << error;
    EXPECT_FALSE(o.realtime);
    EXPECT_EQ(o.board, "my.board");
    // The voltage is kept in tenths of a volt, so 9 becomes 90.
    EXPECT_EQ(o.vppTenths, 90);
    EXPECT_EQ(o.bitDelayUs, 5U);
}

// The variable beats the file: "lang = en" with "ru" set gives Russian. Without it, --lang beats
// the file by the usual order, and an operation such as --blank ends in English even with "lang =
// ru" saved.
TEST(SettingsTest, TheLanguageOfAFileComesUnderLptpicLang) {
    struct Case {
        const char* file;
        std::vector<std::string> args;
        // Handed straight to screenLanguage, not through the environment map, which stays empty
        // here; null means that the variable is not set.
        const char* env;
        Language lang;
    };
    const Case cases[] = {
        {"lang = en", {}, nullptr, Language::English},
        {"lang = en", {}, "ru", Language::Russian},
        {"lang = ru", {"--lang=en"}, nullptr, Language::English},
        // The command-line mode speaks English whatever is saved.
        {"lang = ru", {"--port=sim:F84,fast", "--blank"}, nullptr, Language::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Options o;
        std::string error;
        ASSERT_TRUE(resolve("", c.file, {}, c.args, o, error)) << error;
        EXPECT_EQ(screenLanguage(o, c.env, error), c.lang);
    }
}

// Each message starts with its source, a file and row or the name of a variable. Blank lines and
// comments count as rows, so "colour" after a comment and an empty line is reported at row 3.
TEST(SettingsTest, ARowThatIsNoSettingIsRefusedByFileAndRow) {
    struct Case {
        const char* user;
        Env env;
        const char* error;  // the whole line, or its start
    };
    const Case cases[] = {
        {"port = 1\nslow\n", {}, "user.conf:2: not 'option = value': 'slow'"},
        {" = 2", {}, "user.conf:1: not 'option = value': '= 2'"},
        {"# a\n\ncolour = red", {}, "user.conf:3: unknown setting 'colour' (port, board, device, lang, slow, "
                                    "bit-delay, vpp, realtime: an option's name without --)"},
        {"--port = 1", {}, "user.conf:1: unknown setting '--port'"},
        {"write = a.hex", {}, "user.conf:1: 'write' goes on the command line only: a setting would apply it to "
                              "every run"},
        {"force = 1", {}, "user.conf:1: 'force' goes on the command line only"},
        {"serial = 0x2000,1", {}, "user.conf:1: 'serial' goes on the command line only"},
        {"\nerase =", {}, "user.conf:2: 'erase' goes on the command line only"},
        {"device = Auto", {}, "user.conf:1: device auto goes on the command line only"},
        // A value goes through the command line's checks, with their words.
        {"slow = 2\nslow = 99", {}, "user.conf:2: --slow=N: N from 1 to 10, not '99'"},
        {"device = 16F999", {}, "user.conf:1: unknown device '16F999'"},
        {"port =", {}, "user.conf:1: --port: "},
        {"lang = de", {}, "user.conf:1: --lang: unknown language 'de' (ru or en)"},
        {"", {{"LPTPIC_DEVICE", "16F999"}}, "LPTPIC_DEVICE: unknown device '16F999'"},
        {"", {{"LPTPIC_DEVICE", "auto"}}, "LPTPIC_DEVICE: device auto goes on the command line only"},
        {"", {{"LPTPIC_PORT", "sim:XYZ"}}, "LPTPIC_PORT: --port: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        Options o;
        std::string error;
        // The command line is valid by itself and names its own device, yet "device = 16F999" is
        // still refused: a bad saved value is not hidden by a good one that would override it.
        EXPECT_FALSE(resolve("", c.user, c.env, {"--device=F84", "--blank"}, o, error));
        // rfind with position 0 can match at the start alone, so this asks whether the message
        // begins with the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0U) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    // The saved settings that do not go together, and are left so, are the command line's error.
    Options o16;
    std::string why;
    // Each row is fine alone, and the clash shows once they are joined: 14.0 V against a limit of
    // 13.5 V. No single row is to blame, so the message names none.
    EXPECT_FALSE(resolve("vpp = 14", "device = 16F88", {}, {"--blank"}, o16, why));
    EXPECT_EQ(why, "the board is declared to give 14.0 V (--vpp); the PIC16F88 takes 8.5-13.5 V on MCLR");
    // Help and the version are had whatever is saved.
    std::vector<SavedArg> saved = {{"--slow=99", "user.conf:1"}};
    Options o;
    std::string error;
    // The saved --slow=99 would be refused in an ordinary run. Help has to come before that check,
    // or a broken settings file would keep the user from it.
    EXPECT_EQ(parseOptions({"--help"}, o, error, saved), ParseResult::Help);
}

// The system's file comes first, as the weakest. A relative XDG_CONFIG_HOME is passed over for
// HOME, a home given by the caller wins over HOME=/root, and with none of them only the system's
// path is left.
TEST(SettingsTest, WhereTheFilesAre) {
    struct Case {
        Env env;
        std::optional<std::string> home;  // under sudo: the user's, from the password database
        std::vector<std::string> paths;
    };
    const std::string sys = "/etc/lptpic.conf";
    const Case cases[] = {
        {{{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}, std::nullopt, {sys, "/x/lptpic/lptpic.conf"}},
        {{{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}}, std::nullopt, {sys, "/h/.config/lptpic/lptpic.conf"}},
        {{{"HOME", "/root"}}, "/home/u", {sys, "/home/u/.config/lptpic/lptpic.conf"}},
        {{}, std::nullopt, {sys}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settingsPaths(lookup(c.env), c.home), c.paths);
    }
    // The scan stops at "--", because what follows is an operand even if it looks like an option.
    EXPECT_TRUE(noConfigAsked({"--port=1", "--no-config"}));
    EXPECT_FALSE(noConfigAsked({"--", "--no-config"}));  // a file of that name
    Options o;
    std::string error;
    // The parser has to accept the option as well, though the scan above is what acts on it;
    // otherwise it would be refused as unknown.
    EXPECT_EQ(parseOptions({"--no-config"}, o, error), ParseResult::Run) << error;
}

TEST(SettingsTest, FilesAreReadInOrderAndNothingButARegularFileOfAtMost64K) {
    const testing::ScratchDir dir;
    std::ofstream(dir.file("system")) << "port = 1\nslow = 2\n";
    std::ofstream(dir.file("user")) << "port = 2\n";
    std::vector<SavedArg> saved;
    std::string error;
    // A file that is not there is passed over without an error, so the three rows are two from the
    // system's file and one from the user's.
    ASSERT_TRUE(readSettingsFiles({dir.file("system"), dir.file("missing"), dir.file("user")}, saved, error))
        << error;
    // ASSERT, because the next lines index the third row.
    ASSERT_EQ(saved.size(), 3U);
    EXPECT_EQ(saved[2].arg, "--port=2");
    EXPECT_EQ(saved[2].origin, dir.file("user") + ":1");

    // Nobody writes to this FIFO, so an ordinary blocking open for reading would hang; it has to
    // be refused as not a regular file.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // One byte over the limit, and all of it a comment, so the size is the sole reason to refuse
    // it.
    std::ofstream(dir.file("large")) << std::string(kMaxSettingsBytes + 1, '#');
    std::ofstream(dir.file("bad")) << "\n\nslow\n";
    const std::pair<std::string, std::string> refused[] = {
        {dir.file("fifo"), dir.file("fifo") + ": not a regular file"},
        {dir.str(), dir.str() + ": Is a directory"},
        {dir.file("large"), dir.file("large") + ": larger than 64 KB: no settings file"},
        {dir.file("bad"), dir.file("bad") + ":3: not 'option = value': 'slow'"},
    };
    for (const auto& [path, line] : refused) {
        std::vector<SavedArg> none;
        // A good file stands first in the list, to show that one readable file does not make up
        // for a bad one after it.
        EXPECT_FALSE(readSettingsFiles({dir.file("system"), path}, none, error));
        EXPECT_EQ(error, line);
    }
    // Exactly the limit is still accepted, which together with the file one byte larger fixes the
    // boundary.
    std::ofstream(dir.file("full")) << std::string(kMaxSettingsBytes, '#');
    EXPECT_TRUE(readSettingsFiles({dir.file("full")}, saved, error)) << error;
}

}  // namespace
}  // namespace lptpic

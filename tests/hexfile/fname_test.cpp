#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hex_fixture.h"
#include "platform/keys.h"
#include "support/locales.h"

namespace lptpic::testing {
namespace {

namespace fs = std::filesystem;

using K = std::vector<KeyStroke>;
const KeyStroke L = keys::kLeft;
const KeyStroke R = keys::kRight;
const KeyStroke BS = keys::kBackspace;
const KeyStroke Tab = keys::ch('\t');
constexpr KeyStroke kHome{0, scan::kHome};
constexpr KeyStroke kEnd{0, scan::kEnd};
constexpr KeyStroke kDel{0, scan::kDel};

// Runs pathName in `cwd`, names in UTF-8 unless a test says otherwise.
class FnameTest : public HexFileTest {
protected:
    void SetUp() override {
        HexFileTest::SetUp();
        saved_ = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(saved_);
        HexFileTest::TearDown();
    }
    void type(const std::vector<KeyStroke>& ks) {
        for (const KeyStroke k : ks) {
            term.push(k);
        }
    }
    static std::string cwd() { return fs::current_path().string() + "/"; }
    // The text of the field's 11 cells, right behind the directory on row 1.
    static std::string field() { return row(1, static_cast<int>(cwd().size()) + 1, 11); }
    // The cursor's place in the field.
    static int cursorInField() { return screen().curX - static_cast<int>(cwd().size()) - 1; }

    LocaleEnv utf8_{"C", false};
    fs::path saved_;
};

struct NameCase {
    const char* name;
    std::string typed;             // plain characters
    std::vector<KeyStroke> after;  // then these keys; Enter ends the entry
    const char* file;              // filename behind the directory
    const char* echo;              // what the field shows
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class FnameEntry : public FnameTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FnameEntry, BuildsTheNameAndShowsTheField) {
    const NameCase& c = GetParam();
    term.type(c.typed);
    type(c.after);
    term.push(keys::kEnter);
    EXPECT_EQ(pathName(), 13);
    EXPECT_EQ(filename, cwd() + c.file);
    // The directory stands at the cursor and the field right behind it.
    const std::string shown = screenText();
    ASSERT_EQ(shown.substr(0, cwd().size()), cwd().substr(0, std::min<std::size_t>(cwd().size(), 80)));
    std::string f = shown.substr(cwd().size());
    f.erase(f.find_last_not_of(' ') + 1);
    EXPECT_EQ(f, c.echo);
    EXPECT_EQ(screen().cursorShape, 0);
    EXPECT_EQ(term.left(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FnameEntry,
    ::testing::Values(
        NameCase{"NameGetsHex", "PROG", {}, "PROG.hex", "PROG"},
        NameCase{"ShortExtension", "prog.h", {}, "prog.h", "prog.h"},
        NameCase{"LongNameWhole", "firmware-v2", {}, "firmware-v2.hex", "firmware-v2"},
        // Longer than the field: the end of the name stays in sight.
        NameCase{"LastDotsExtensionKept", "prog.v1.backup", {}, "prog.v1.backup", "g.v1.backup"},
        NameCase{"RelativePath", "../hex/f84cp", {}, "../hex/f84cp.hex", "./hex/f84cp"},
        NameCase{"DotInADirectoryIsNoExtension", "sub.d/prog", {}, "sub.d/prog.hex", "sub.d/prog"},
        NameCase{"LeadingDotIsNoExtension", ".hidden", {}, ".hidden.hex", ".hidden"},
        NameCase{"HiddenNameWithExtension", ".hidden.v1", {}, ".hidden.v1", ".hidden.v1"},
        NameCase{"DotAloneIsTheExtension", "prog.", {}, "prog.", "prog."},
        NameCase{"EnterAtOnce", "", {}, ".hex", ""},
        NameCase{"SpaceRefused", "a b", {}, "ab.hex", "ab"},
        // K and M are letters; the arrows arrive as 0 and their scan codes.
        NameCase{"UpperKAndMAreLetters", "PROGRAM1.HEX", {}, "PROGRAM1.HEX", "ROGRAM1.HEX"},
        NameCase{"TypingInsertsAtTheCursor", "ABD", {L, keys::ch('C')}, "ABCD.hex", "ABCD"},
        NameCase{"BackspaceTakesTheCharacterBefore", "ABCD", {L, L, BS}, "ACD.hex", "ACD"},
        NameCase{"DelTakesTheCharacterUnder", "ABCD", {kHome, kDel}, "BCD.hex", "BCD"},
        NameCase{"HomeAndEnd", "BC", {kHome, keys::ch('A'), kEnd, keys::ch('D')}, "ABCD.hex", "ABCD"},
        NameCase{"RightStopsAtTheEnd", "AB", {R, R, keys::ch('C')}, "ABC.hex", "ABC"},
        NameCase{"LeftAndBackspaceStopAtZero", "", {L, BS, keys::ch('A')}, "A.hex", "A"},
        // Other keys without a character do nothing: F1's scan code is no ';'.
        NameCase{"ControlCodesAndOtherKeysIgnored", "\x01" "A\x7f", {keys::kF1, keys::kUp, keys::kPgDn}, "A.hex", "A"},
        NameCase{"ColonIsPartOfTheName", "C:X", {}, "C:X.hex", "C:X"},
        NameCase{"CyrillicBecomesUtf8", cp866("Ф1").c_str(), {}, "Ф1.hex", "Ф1"},
        // xterm's 8-bit meta: the degree sign is Alt-0 elsewhere, a character here.
        NameCase{"MetaCharacterStaysACharacter", "A", {KeyStroke{0xF8, keys::kF10.scan}}, "A°.hex", "A°"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A name longer than the field scrolls within its 11 cells: the cursor stays
// on them, just behind the last character at the end of the text.
TEST_F(FnameTest, LongNameScrollsWithTheCursor) {
    struct Case {
        const char* name;
        std::vector<KeyStroke> keys;  // after "abcdefghijklmnopqrst"
        const char* shown;
        int cursor;
    };
    const std::vector<KeyStroke> elevenLeft(11, L);
    const std::vector<KeyStroke> twelveLeft(12, L);
    const Case cases[] = {
        {"AtTheEnd", {}, "jklmnopqrst", 11},
        {"OneLeft", {L}, "jklmnopqrst", 10},
        {"ElevenLeft", elevenLeft, "jklmnopqrst", 0},
        {"TwelveLeft", twelveLeft, "ijklmnopqrs", 0},
        {"Home", {kHome}, "abcdefghijk", 0},
        {"HomeThenEnd", {kHome, kEnd}, "jklmnopqrst", 11},
        {"ShortenedToFit", K(10, BS), "abcdefghij ", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreen();
        term.type("abcdefghijklmnopqrst");
        type(c.keys);
        std::string shown;
        int cursor = -1;
        term.onExhausted([&] {
            shown = field();
            cursor = cursorInField();
            return keys::kEnter;
        });
        EXPECT_EQ(pathName(), 13);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(cursor, c.cursor);
        EXPECT_EQ(row(1, static_cast<int>(cwd().size()) + 12, 1), " ") << "nothing beyond the field";
    }
    EXPECT_EQ(filename, cwd() + "abcdefghij.hex");
}

TEST_F(FnameTest, AbsoluteAndHomePaths) {
    const std::optional<std::string> home =
        std::getenv("HOME") != nullptr ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    ::setenv("HOME", (dir / "home").c_str(), 1);
    struct Case {
        std::string typed;
        std::string file;
    };
    const Case cases[] = {
        {"/x/prog", "/x/prog.hex"},
        {"/prog.v2", "/prog.v2"},
        {"~/prog", (dir / "home" / "prog.hex").string()},
        {"~user/prog", cwd() + "~user/prog.hex"},  // only the user's own home
        {"a~/prog", cwd() + "a~/prog.hex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        term.type(c.typed);
        term.push(keys::kEnter);
        EXPECT_EQ(pathName(), 13);
        EXPECT_EQ(filename, c.file);
    }
    if (home) {
        ::setenv("HOME", home->c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

// The field takes a path up to the longest the system knows; the character
// that would go beyond is refused with a bell.
TEST_F(FnameTest, PathUpToTheSystemsLimit) {
    const std::size_t room = PATH_MAX - 1 - cwd().size() - 4;  // behind it ".hex"
    term.type(std::string(room + 1, 'a'));
    term.push(keys::kEnter);
    EXPECT_EQ(pathName(), 13);
    EXPECT_EQ(filename, cwd() + std::string(room, 'a') + ".hex");
    EXPECT_EQ(filename.size(), static_cast<std::size_t>(PATH_MAX - 1));
    EXPECT_EQ(screen().bells, 1U);
}

// Tab completes the last component before the cursor against the entries
// of its directory, as a shell does: a bell when nothing or several match
// and nothing more is common to them.
TEST_F(FnameTest, TabCompletesFromTheDirectory) {
    for (const char* name : {"prog.hex", "program.hex", "single.hex", "space name.hex", ".hidden.hex"}) {
        std::ofstream(dir / name) << "x";
    }
    fs::create_directory(dir / "sub");
    std::ofstream(dir / "sub" / "inner.hex") << "x";
    struct Case {
        std::string typed;
        std::vector<KeyStroke> keys;
        std::string file;  // behind the directory, unless absolute
        unsigned bells;
    };
    const std::string abs = cwd();
    const Case cases[] = {
        {"si", {Tab}, "single.hex", 0},
        {"su", {Tab}, "sub/.hex", 0},  // a directory gets its '/'
        {"su", {Tab, keys::ch('i'), Tab}, "sub/inner.hex", 0},
        {"pro", {Tab}, "prog.hex", 0},  // prog.hex and program.hex have "prog" in common
        {"pro", {Tab, Tab}, "prog.hex", 1},
        {"x", {Tab}, "x.hex", 1},
        {"", {Tab}, ".hex", 1},        // several, nothing in common
        {".", {Tab}, ".hidden.hex", 0},  // hidden names only for a dot typed
        {"sp", {Tab}, "space name.hex", 0},
        {"prog.hex", {Tab}, "prog.hex", 0},  // complete already
        {abs + "si", {Tab}, abs + "single.hex", 0},
        {"sx", {L, Tab}, "sx.hex", 1},  // "s" before the cursor: several
        {"ix", {L, Tab}, "ix.hex", 1},
        {"../" + dir.filename().string() + "/si", {Tab}, "../" + dir.filename().string() + "/single.hex", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        resetScreen();
        term.type(c.typed);
        type(c.keys);
        term.push(keys::kEnter);
        EXPECT_EQ(pathName(), 13);
        EXPECT_EQ(filename, c.file.starts_with('/') ? c.file : cwd() + c.file);
        EXPECT_EQ(screen().bells, c.bells);
    }
}

TEST_F(FnameTest, EscLeavesTheNameAsItWas) {
    filename = "/srv/hex/old.hex";
    term.type("AB");
    term.push(keys::kEsc);
    EXPECT_EQ(pathName(), 27);
    EXPECT_EQ(filename, "/srv/hex/old.hex");
}

TEST_F(FnameTest, RootDirectoryGetsNoSecondSlash) {
    fs::current_path("/");
    term.type("PROG");
    term.push(keys::kEnter);
    EXPECT_EQ(pathName(), 13);
    EXPECT_EQ(filename, "/PROG.hex");
    EXPECT_EQ(row(1), "/PROG" + std::string(75, ' '));
}

TEST_F(FnameTest, LongDirectoryIsShownByItsEndAndTheFieldStaysOnTheRow) {
    fs::path deep = dir;
    for (int i = 0; i < 6; ++i) {
        deep /= std::string(30, static_cast<char>('a' + i));
    }
    fs::create_directories(deep);
    fs::current_path(deep);
    gotoxy(1, 11);
    outprintf("  Load: ");
    term.type("PROGRAMMING.v2");
    term.push(keys::kEnter);
    EXPECT_EQ(pathName(), 13);
    EXPECT_EQ(filename, deep.string() + "/PROGRAMMING.v2") << "the name is built from the whole directory";
    const std::string shown = row(11);
    EXPECT_EQ(shown.substr(0, 11), "  Load: ...");
    EXPECT_EQ(shown.substr(61, 19), "ffffff/GRAMMING.v2 ") << "the directory's end and the field fit the row";
    EXPECT_EQ(row(12), std::string(80, ' ')) << "nothing wraps below the prompt";
}

TEST_F(FnameTest, FieldStartsEmptyEveryTime) {
    term.type("OLD");
    term.push(keys::kEnter);
    pathName();
    term.type("N");
    term.push(keys::kEnter);
    pathName();
    EXPECT_EQ(filename, cwd() + "N.hex");
}

TEST_F(FnameTest, CursorIsShownWhileTyping) {
    std::string text;
    int shapeWhileTyping = -1;
    term.type("A");
    term.onExhausted([&] {
        shapeWhileTyping = screen().cursorShape;
        return keys::kEnter;
    });
    EXPECT_EQ(vvodFname(text, NamePlace{cwd(), "UTF-8"}), 13);
    EXPECT_EQ(shapeWhileTyping, 2);
    EXPECT_EQ(screen().cursorShape, 0);
    EXPECT_EQ(text, "A");
}

// In a KOI8-R locale names are KOI8-R on disk: typed, completed and shown so.
TEST_F(FnameTest, NamesInTheLocalesCharacterSet) {
    if (!russianLocales().made()) {
        GTEST_SKIP() << "localedef cannot make the ru_RU locales here";
    }
    const LocaleEnv koi8("ru_RU.KOI8-R");
    const std::string folder = "\xD0\xC1\xD0\xCB\xC1";  // папка
    fs::create_directory(dir / folder);
    fs::current_path(dir / folder);
    std::ofstream(dir / folder / "\xD4\xC5\xD3\xD4\xCF\xD7\xD9\xCA.hex") << "x";  // тестовый.hex
    struct Case {
        std::string typed;
        std::vector<KeyStroke> keys;
        std::string file;  // KOI8-R
        unsigned bells;
    };
    const Case cases[] = {
        {cp866("тест").c_str(), {}, "\xD4\xC5\xD3\xD4.hex", 0},
        {cp866("тес").c_str(), {Tab}, "\xD4\xC5\xD3\xD4\xCF\xD7\xD9\xCA.hex", 0},
        {cp866("Єж").c_str(), {}, "\xD6.hex", 1},  // KOI8-R has no Є
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        resetScreen();
        term.type(c.typed);
        type(c.keys);
        term.push(keys::kEnter);
        EXPECT_EQ(pathName(), 13);
        EXPECT_EQ(filename, cwd() + c.file);
        EXPECT_EQ(screen().bells, c.bells);
        EXPECT_NE(row(1).find("/папка/"), std::string::npos) << row(1);
    }
    EXPECT_EQ(cp866ToUtf8(shownFilename(0)).substr(cwd().size() - 6), "папка/ж.hex");
}

// Every message that names the file keeps to its one row, however long the
// path: shortened at the front, so it cannot wrap out of the file box.
TEST_F(FnameTest, MessagesWithALongPathKeepToTheirRow) {
    fs::path deep = dir;
    for (int i = 0; i < 4; ++i) {
        deep /= std::string(50, static_cast<char>('a' + i));
    }
    fs::create_directories(deep);
    std::ofstream(deep / "old.hex") << "old\r\n";
    struct Case {
        const char* name;
        fs::path file;
        std::function<char()> run;
        std::string start;  // the message row up to the path
        std::string end;    // and after it
    };
    const std::vector<Case> cases = {
        {"load", deep / "prog.hex", [] { return readihex(); }, "  Could not open input file ...", ""},
        {"save over", deep / "old.hex", [] { return writePIC(); }, cp866("  Файл ...").c_str(),
         cp866(" существует. Переписать? (Enter)").c_str()},
        {"save", deep / "none" / "prog.hex", [] { return writePIC(); }, "  Could not open output file ...", ""},
    };
    term.push(keys::ch('n'));  // the overwrite question declined
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreen();
        filename = c.file.string();
        EXPECT_EQ(c.run(), 1);
        const std::string message = screen().text(2, 1, kScreenCols);
        EXPECT_EQ(message.substr(0, c.start.size()), c.start);
        std::string trimmed = message;
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        EXPECT_LE(trimmed.size(), static_cast<std::size_t>(kScreenCols - 1));
        const std::string shownEnd = filename.substr(filename.size() - 20) + c.end;
        ASSERT_GE(trimmed.size(), shownEnd.size());
        EXPECT_EQ(trimmed.substr(trimmed.size() - shownEnd.size()), shownEnd);
        EXPECT_EQ(screen().text(3, 1, kScreenCols), std::string(kScreenCols, ' ')) << "nothing wrapped below";
    }
    EXPECT_EQ(term.left(), 0U);
}

}  // namespace
}  // namespace lptpic::testing

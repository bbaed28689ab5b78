#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hex_fixture.h"

namespace lptpic::testing {
namespace {

namespace fs = std::filesystem;

// Runs pathName in `cwd` and gives the part of `filename` behind the directory.
class FnameTest : public HexFileTest {
protected:
    void SetUp() override {
        HexFileTest::SetUp();
        saved_ = fs::current_path();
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
    fs::path saved_;
};

struct NameCase {
    const char* name;
    std::string typed;             // plain characters
    std::vector<KeyStroke> after;  // then these keys; Enter ends the entry
    const char* file;              // filename behind the directory
    const char* echo;              // what the field shows
};

class FnameEntry : public FnameTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FnameEntry, BuildsTheNameAndShowsTheField) {
    const NameCase& c = GetParam();
    fs::current_path(dir);
    term.type(c.typed);
    type(c.after);
    term.push(keys::kEnter);
    EXPECT_EQ(pathName(), 13);
    const std::string cwd = fs::current_path().string() + "/";
    EXPECT_EQ(filename, cwd + c.file);
    // The directory stands at the cursor and the field right behind it.
    const std::string shown = screenText();
    ASSERT_EQ(shown.substr(0, cwd.size()), cwd.substr(0, std::min<std::size_t>(cwd.size(), 80)));
    std::string field = shown.substr(cwd.size());
    field.erase(field.find_last_not_of(' ') + 1);
    EXPECT_EQ(field, c.echo);
    EXPECT_EQ(screen().cursorShape, 0);
    EXPECT_EQ(term.left(), 0U);
}

using K = std::vector<KeyStroke>;
const KeyStroke L = keys::kLeft;
const KeyStroke R = keys::kRight;
const KeyStroke BS = keys::kBackspace;

INSTANTIATE_TEST_SUITE_P(
    Names, FnameEntry,
    ::testing::Values(
        NameCase{"NameGetsHex", "PROG", {}, "PROG.hex", "PROG"},
        NameCase{"ShortExtension", "prog.h", {}, "prog.h", "prog.h"},
        NameCase{"SecondDotBelongsToExtension", "A.B.C", {}, "A.B.C", "A.B.C"},
        NameCase{"NameCutToEight", "ABCDEFGHIJ", {}, "ABCDEFGH.hex", "ABCDEFGHIJ"},
        NameCase{"DotAloneIsTheExtension", "ABCDEFGHIJ.", {}, "ABCDEFGH.", "ABCDEFGHIJ."},
        NameCase{"FieldTakesEleven", "PROGRAX1.HEX", {}, "PROGRAX1.HE", "PROGRAX1.HE"},
        // An upper-case M is the Right arrow's scan code, even inside a name.
        NameCase{"UpperMInsideAName", "PROGRAM1.HEX", {}, "PROGRA.hex", "PROGRA 1.HE"},
        NameCase{"ExtensionCutToThree", "a.abcd", {}, "a.abc", "a.abcd"},
        NameCase{"EnterAtOnce", "", {}, ".hex", ""},
        NameCase{"SpaceRefused", "a b", {}, "ab.hex", "ab"},
        NameCase{"LowerKAndMEntered", "km", {}, "km.hex", "km"},
        NameCase{"UpperKAndMMove", "ABCK", {keys::ch('M'), keys::ch('D')}, "ABCD.hex", "ABCD"},
        NameCase{"RightLeavesAGap", "AB", {R, keys::ch('C')}, "AB.hex", "AB C"},
        NameCase{"BackspaceClearsOneByte", "ABCD", {L, L, BS}, "A.hex", "A CD"},
        NameCase{"TypingOverTheClearedByte", "ABCD", {L, L, BS, keys::ch('X')}, "AXCD.hex", "AXCD"},
        NameCase{"RightStopsAtTen", "", {R, R, R, R, R, R, R, R, R, R, R, R, keys::ch('Z')}, ".hex", "          Z"},
        NameCase{"LeftAndBackspaceStopAtZero", "", {L, BS, keys::ch('A')}, "A.hex", "A"},
        // The 0 of a function key is ignored, its scan code (F1: ';') typed like a character.
        NameCase{"ControlCodesIgnored", "\t\x01" "A\x7f", {keys::kF1}, "A;.hex", "A;"},
        NameCase{"ColonIsPartOfTheName", "C:X", {}, "C:X.hex", "C:X"},
        NameCase{"CyrillicBecomesUtf8", cp866("Ф1").c_str(), {}, "Ф1.hex", "Ф1"},
        // xterm's 8-bit meta: the degree sign is Alt-0 elsewhere, a character here.
        NameCase{"MetaCharacterStaysACharacter", "A", {KeyStroke{0xF8, keys::kF10.scan}}, "A°.hex", "A°"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST_F(FnameTest, EscEndsTheEntryAndStillBuildsTheName) {
    fs::current_path(dir);
    term.type("AB");
    term.push(keys::kEsc);
    EXPECT_EQ(pathName(), 27);
    EXPECT_EQ(filename, fs::current_path().string() + "/AB.hex");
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
    term.type("PROG");
    term.push(keys::kEnter);
    EXPECT_EQ(pathName(), 13);
    EXPECT_EQ(filename, deep.string() + "/PROG.hex") << "the name is built from the whole directory";
    const std::string shown = row(11);
    EXPECT_EQ(shown.substr(0, 11), "  Load: ...");
    EXPECT_EQ(shown.substr(61, 19), "ffffff/PROG        ") << "the directory's end and the field fit the row";
    EXPECT_EQ(row(12), std::string(80, ' ')) << "nothing wraps below the prompt";
}

TEST_F(FnameTest, FieldStartsEmptyEveryTime) {
    fs::current_path(dir);
    term.type("OLD");
    term.push(keys::kEnter);
    pathName();
    term.type("N");
    term.push(keys::kEnter);
    pathName();
    EXPECT_EQ(filename, fs::current_path().string() + "/N.hex");
}

TEST_F(FnameTest, CursorIsShownWhileTyping) {
    std::array<unsigned char, 13> buf{};
    int shapeWhileTyping = -1;
    term.type("A");
    term.onExhausted([&] {
        shapeWhileTyping = screen().cursorShape;
        return keys::kEnter;
    });
    EXPECT_EQ(vvodFname(buf), 13);
    EXPECT_EQ(shapeWhileTyping, 2);
    EXPECT_EQ(screen().cursorShape, 0);
    EXPECT_EQ(buf[0], 'A');
    EXPECT_EQ(buf[1], 0);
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

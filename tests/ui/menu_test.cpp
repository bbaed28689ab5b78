// The menu bar and its pull-downs, driven by scripted keys on the screen model.
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "platform/texts.h"
#include "support/platform_fixture.h"

namespace lptpic {
namespace {

using namespace lptpic::keys;

constexpr std::array<int, 6> kPlace = {1, 9, 22, 35, 48, 59};
constexpr std::array<int, 6> kTopLen = {6, 12, 12, 12, 9, 7};

struct Call {
    int pos;
    int choice;
    friend bool operator==(const Call&, const Call&) = default;
};
void PrintTo(const Call& c, std::ostream* os) { *os << "{pos " << c.pos << ", choice " << c.choice << "}"; }
std::vector<Call> g_calls;

void recordAction(int pos, int choice, MenuTables& /*tables*/) { g_calls.push_back({pos, choice}); }

// Every cell its own character and attribute, so any stray write or wrong restore shows.
void fillPattern() {
    for (int r = 1; r <= kScreenRows; ++r) {
        for (int c = 1; c <= kScreenCols; ++c) {
            screen().at(c, r) = Cell{static_cast<unsigned char>(33 + (c * 5 + r * 11) % 90),
                                     static_cast<unsigned char>((c + r * 3) % 256)};
        }
    }
}

// A save buffer source that remembers what it handed out.
unsigned char* g_lastBuffer = nullptr;
std::size_t g_lastBytes = 0;
std::unique_ptr<unsigned char[]> recordingBuffer(std::size_t bytes) {
    auto buf = std::make_unique<unsigned char[]>(bytes);
    g_lastBuffer = buf.get();
    g_lastBytes = bytes;
    return buf;
}
std::unique_ptr<unsigned char[]> noBuffer(std::size_t /*bytes*/) { return nullptr; }

std::string toString(const MenuList& list) {
    std::string s;
    for (const char* item : list) {
        if (item == nullptr || *item == '\0') {
            break;
        }
        s += item;
        s += '|';
    }
    return s;
}

class MenuTest : public testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
        g_calls.clear();
    }
    void TearDown() override {
        setLanguage(Language::Russian);
        PlatformTest::TearDown();
    }

    // Runs the bar on the keys; false when it was still open as they ran out.
    bool runMenu(std::initializer_list<KeyStroke> ks, MenuActionFn action = recordAction) {
        term.push(ks);
        try {
            Menu(action);
            return true;
        } catch (const ScriptExhausted&) {
            return false;
        }
    }

    // The top item drawn as current, or -1.
    static int currentTop() {
        int found = -1;
        for (int i = 0; i < 6; ++i) {
            if (allAttr(1, kPlace[i], 1, 48) && attrAt(kPlace[i] + 1, 1) == 49) {
                if (found >= 0) {
                    return -2;  // two highlighted: a fault
                }
                found = i;
            }
        }
        return found;
    }
    // The top item whose pull-down is open (its column on row 2 drawn as a list), or -1.
    static int openPull() {
        for (int i = 0; i < 6; ++i) {
            const int a = attrAt(kPlace[i], 2);
            if (a == 112 || a == 48) {
                return i;
            }
        }
        return -1;
    }
    // The highlighted row of the open pull-down, 0-based, or -1.
    static int pullItem(int top) {
        for (int r = 2; r <= 24; ++r) {
            if (attrAt(kPlace[top], r) == 48) {
                return r - 2;
            }
        }
        return -1;
    }
};

TEST_F(MenuTest, BarAndHelpLineAreDrawnInTheirColours) {
    screen().at(80, 25) = Cell{'#', 5};
    EXPECT_FALSE(runMenu({}));
    std::string bar(80, ' ');
    const char* const texts[] = {" File ", " Read       ", " Verify     ", " Write      ", " Device  ", " Go    "};
    for (int i = 0; i < 6; ++i) {
        bar.replace(static_cast<std::size_t>(kPlace[i] - 1), std::strlen(texts[i]), texts[i]);
    }
    EXPECT_EQ(row(1), bar);
    EXPECT_EQ(row(25, 1, 79), "  Up  Down  Right  Left      Enter                                   Esc  Exit ");
    EXPECT_EQ(screen().at(80, 25), (Cell{'#', 5}));
    // File current: text 48, hot letter 49; the others 112 with hot letter 113.
    EXPECT_TRUE(allAttr(1, 1, 1, 48));
    EXPECT_EQ(attrAt(2, 1), 49);
    EXPECT_TRUE(allAttr(1, 3, 4, 48));
    EXPECT_TRUE(allAttr(1, 7, 2, 112));
    for (int i = 1; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(allAttr(1, kPlace[i], 1, 112));
        EXPECT_EQ(attrAt(kPlace[i] + 1, 1), 113);
        EXPECT_TRUE(allAttr(1, kPlace[i] + 2, kTopLen[i] - 2, 112));
    }
    EXPECT_TRUE(allAttr(1, 66, 15, 112));
    EXPECT_TRUE(allAttr(25, 1, 74, 113));
    EXPECT_TRUE(allAttr(25, 75, 4, 112));
    EXPECT_EQ(attrAt(79, 25), 113);
    EXPECT_EQ(screen().curX, 3);
    EXPECT_EQ(screen().curY, 1);
}

struct NavCase {
    const char* name;
    std::vector<KeyStroke> keys;
    int top;       // highlighted top item
    int pull;      // open pull-down, -1 none
    int pullItem;  // highlighted item in it
};
void PrintTo(const NavCase& c, std::ostream* os) { *os << c.name; }

class MenuNavTest : public MenuTest, public ::testing::WithParamInterface<NavCase> {};

TEST_P(MenuNavTest, KeysMoveTheHighlightAndOpenPullDowns) {
    const NavCase& c = GetParam();
    for (const KeyStroke& k : c.keys) {
        term.push(k);
    }
    EXPECT_FALSE(runMenu({}));
    EXPECT_EQ(currentTop(), c.top);
    EXPECT_EQ(openPull(), c.pull);
    if (c.pull >= 0) {
        EXPECT_EQ(pullItem(c.pull), c.pullItem);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuNavTest,
    ::testing::Values(
        NavCase{"StartsOnFile", {}, 0, -1, 0}, NavCase{"LeftOnFileWrapsToGo", {kLeft}, 5, -1, 0},
        NavCase{"RightOnGoWrapsToFile", {kLeft, kRight}, 0, -1, 0},
        NavCase{"RightMovesOnly", {kRight, kRight}, 2, -1, 0},
        NavCase{"OtherKeysInBarDoNothing", {kUp, kDown, ch('f'), ch('x'), kF1, kF10, kPgDn}, 0, -1, 0},
        NavCase{"EnterOpensCurrent", {kRight, kEnter}, 1, 1, 0},
        NavCase{"UpOnFirstWrapsToLast", {kEnter, kUp}, 0, 0, 2},
        NavCase{"DownOnLastWrapsToFirst", {kEnter, kDown, kDown, kDown}, 0, 0, 0},
        NavCase{"OtherKeysInPullDownDoNothing", {kEnter, kDown, ch('x'), kF1, kPgUp}, 0, 0, 1},
        NavCase{"RightInGoOpensFile", {kLeft, kEnter, kRight}, 0, 0, 0},
        NavCase{"LeftInFileOpensGo", {kEnter, kLeft}, 5, 5, 0},
        NavCase{"AltVInFileOpensVerify", {kEnter, kAltV}, 2, 2, 0},
        NavCase{"AltInBarOpens", {kAltD}, 4, 4, 0}, NavCase{"AltGInBar", {kAltG}, 5, 5, 0},
        NavCase{"AltFInBar", {kRight, kAltF}, 0, 0, 0}, NavCase{"AltRInBar", {kAltR}, 1, 1, 0},
        NavCase{"AltWInPullDown", {kAltD, kAltW}, 3, 3, 0},
        NavCase{"EscClosesOnlyThePullDown", {kAltW, kDown, kEsc}, 3, -1, 0},
        NavCase{"ReopenedListStartsOnFirstItem", {kAltW, kDown, kEsc, kEnter}, 3, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChoiceCase {
    const char* name;
    std::vector<KeyStroke> keys;
    std::vector<Call> calls;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class MenuChoiceTest : public MenuTest, public ::testing::WithParamInterface<ChoiceCase> {};

// The action sees every pass: the current top item and the pull-down result.
TEST_P(MenuChoiceTest, ActionIsCalledOncePerPass) {
    const ChoiceCase& c = GetParam();
    tippic = 3;  // 16F84: Write offers Erase
    for (const KeyStroke& k : c.keys) {
        term.push(k);
    }
    EXPECT_TRUE(runMenu({}));
    EXPECT_EQ(g_calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuChoiceTest,
    ::testing::Values(
        ChoiceCase{"EscAtOnce", {kEsc}, {{0, -1}}},
        ChoiceCase{"Load", {kEnter, kEnter, kEsc}, {{0, 0}, {0, -1}}},
        ChoiceCase{"Quit", {kEnter, kDown, kDown, kEnter, kEsc}, {{0, 2}, {0, -1}}},
        ChoiceCase{"DeviceOtherByUp", {kAltD, kUp, kEnter, kEsc}, {{4, -1}, {4, 7}, {4, -1}}},
        ChoiceCase{"Reset", {kLeft, kEnter, kDown, kEnter, kEsc}, {{5, -1}, {5, 1}, {5, -1}}},
        ChoiceCase{"EscInPullDown", {kEnter, kEsc, kEsc}, {{0, -1}, {0, -1}}},
        // Left in a pull-down: the action gets the code with the new top item, then the next list opens.
        ChoiceCase{"LeftInPullDown", {kEnter, kLeft, kEsc, kEsc}, {{5, 275}, {5, -1}, {5, -1}}},
        ChoiceCase{"RightInPullDown", {kEnter, kRight, kEnter, kEsc}, {{1, 277}, {1, 0}, {1, -1}}},
        ChoiceCase{"AltGInPullDown", {kEnter, kAltG, kDown, kEnter, kEsc}, {{5, 134}, {5, 1}, {5, -1}}},
        ChoiceCase{"WriteErase", {kAltW, kDown, kDown, kDown, kDown, kEnter, kEsc}, {{3, -1}, {3, 4}, {3, -1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, EscInBarRestoresRowOneAndLeavesAttributeSeven) {
    fillPattern();
    const ScreenModel before = screen();
    EXPECT_TRUE(runMenu({kAltD, kDown, kEsc, kRight, kEsc}));
    for (int r = 1; r <= 24; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(screen().text(r), before.text(r));
        EXPECT_EQ(screen().attrs(r), before.attrs(r));
    }
    EXPECT_EQ(row(25, 1, 79), "  Up  Down  Right  Left      Enter                                   Esc  Exit ");
    EXPECT_EQ(screen().attr, 7);
}

TEST_F(MenuTest, EveryCallStartsOnFileWithFreshTables) {
    tippic = 3;
    // An action that cuts the working Read table short.
    auto spoil = [](int /*pos*/, int /*choice*/, MenuTables& t) { t.lists[1][1] = ""; };
    EXPECT_FALSE(runMenu({kAltR}, spoil));
    EXPECT_EQ(openPull(), 1);
    EXPECT_NE(row(3, 9, 12), " ProgMemory ");
    resetKeyboard();
    resetScreen();
    EXPECT_FALSE(runMenu({kAltR}));
    EXPECT_EQ(currentTop(), 1);
    EXPECT_EQ(openPull(), 1);
    EXPECT_EQ(row(3, 9, 12), " ProgMemory ");
    EXPECT_EQ(row(5, 9, 12), " DataMemory ");
    resetKeyboard();
    EXPECT_FALSE(runMenu({}));
    EXPECT_EQ(currentTop(), 0);
}

// The tables each opening of the bar starts from, as the action sees them.
MenuTables g_seen;
void keepTables(int /*pos*/, int /*choice*/, MenuTables& t) { g_seen = t; }

TEST_F(MenuTest, DataMemoryItemsFollowTheDevice) {
    struct Case {
        std::uint8_t device;
        const char* read;
        const char* write;
    };
    const Case cases[] = {
        {3, " All memory | ProgMemory | ID, Config | DataMemory |",
         " All memory | ProgMemory | ID, Config | DataMemory | Erase      |"},
        {0, " All memory | ProgMemory | ID, Config | DataMemory |",
         " All memory | ProgMemory | ID, Config | DataMemory | Erase      |"},
        {4, " All memory | ProgMemory | ID, Config |", " All memory | ProgMemory | ID, Config |"},
        {6, " All memory | ProgMemory | ID, Config |", " All memory | ProgMemory | ID, Config |"},
        {9, " All memory | ProgMemory | ID, Config | DataMemory |",  // 16F628A
         " All memory | ProgMemory | ID, Config | DataMemory | Erase      |"},
        {25, " All memory | ProgMemory | ID, Config | DataMemory |",  // 16F887
         " All memory | ProgMemory | ID, Config | DataMemory | Erase      |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.device));
        tippic = c.device;
        resetKeyboard();
        EXPECT_TRUE(runMenu({kEsc}, keepTables));
        EXPECT_EQ(toString(g_seen.lists[1]), c.read);
        EXPECT_EQ(toString(g_seen.lists[3]), c.write);
        EXPECT_EQ(toString(g_seen.lists[0]), " Load | Save | Quit |");
        EXPECT_EQ(toString(g_seen.lists[2]), " All memory | Blank ?    |");
        EXPECT_EQ(toString(g_seen.lists[4]),
                  " 16C83   | 16C84   | 16F83   | 16F84   | 16CE623 | 16CE624 | 16CE625 | Other...|");
        EXPECT_EQ(toString(g_seen.lists[5]), " Go    | Reset |");
    }
}

TEST_F(MenuTest, TheBlankCheckIsNamedInTheScreensLanguageAndKeepsItsIndex) {
    for (const auto& [lang, item] : {std::pair{Language::Russian, " Blank ?    "},
                                     std::pair{Language::English, " Blank check"}}) {
        SCOPED_TRACE(languageCode(lang));
        setLanguage(lang);
        resetScreen();
        resetKeyboard();
        g_calls.clear();
        EXPECT_FALSE(runMenu({kAltV, kDown}));
        EXPECT_EQ(row(3, 22, 12), item);
        EXPECT_TRUE(allAttr(3, 22, 12, 48));
        resetKeyboard();
        g_calls.clear();
        EXPECT_TRUE(runMenu({kAltV, kDown, kEnter, kEsc}));
        EXPECT_EQ(g_calls, (std::vector<Call>{{2, -1}, {2, 1}, {2, -1}}));
    }
}

TEST_F(MenuTest, WithoutDataMemoryReadAndWriteShowThreeItemsAndKeepIndices) {
    tippic = 5;  // 16CE624
    EXPECT_FALSE(runMenu({kAltW}));
    EXPECT_EQ(row(4, 35, 12), " ID, Config ");
    EXPECT_EQ(row(5, 35, 12), std::string(12, ' '));
    EXPECT_EQ(attrAt(35, 5), 7);
    resetKeyboard();
    g_calls.clear();
    EXPECT_TRUE(runMenu({kAltW, kDown, kDown, kEnter, kAltR, kUp, kEnter, kEsc}));
    EXPECT_EQ(g_calls, (std::vector<Call>{{3, -1}, {3, 2}, {1, -1}, {1, 2}, {1, -1}}));
}

class MenuPopTest : public MenuTest {
protected:
    int pop(const MenuList& list, int col, int row, std::initializer_list<KeyStroke> ks,
            SaveBufferFn obtain = recordingBuffer) {
        gotoxy(col, row);
        term.push(ks);
        return Menu_pop(list, obtain);
    }
};

constexpr MenuList kFile = {" Load ", " Save ", " Quit ", ""};
constexpr MenuList kDevice = {" 16C83   ", " 16C84   ", " 16F83   ", " 16F84   ",
                              " 16CE623 ", " 16CE624 ", " 16CE625 ", ""};

TEST_F(MenuPopTest, KeysGiveTheirResults) {
    struct Case {
        const char* name;
        std::vector<KeyStroke> keys;
        int result;
    };
    const Case cases[] = {
        {"Enter", {kEnter}, 0},        {"DownEnter", {kDown, kEnter}, 1},
        {"UpEnter", {kUp, kEnter}, 6}, {"Esc", {kEsc}, -1},
        {"Left", {kLeft}, 275},        {"Right", {kDown, kRight}, 277},
        {"AltW", {kAltW}, 117},        {"AltR", {kAltR}, 119},
        {"AltD", {kAltD}, 132},        {"AltF", {kAltF}, 133},
        {"AltG", {kAltG}, 134},        {"AltV", {kAltV}, 147},
        {"Ignored", {ch('a'), kF1, kPgUp, ch('\b'), kDown, kEnter}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetKeyboard();
        for (const KeyStroke& k : c.keys) {
            term.push(k);
        }
        EXPECT_EQ(pop(kDevice, 50, 1, {}), c.result);
        EXPECT_EQ(term.left(), 0U);
    }
}

// The rectangle saved (checked through the buffer's contents) and the items' place.
TEST_F(MenuPopTest, OpensUnderTheAnchorAndStaysOnScreen) {
    struct Case {
        const char* name;
        const MenuList* list;
        int col, row;                       // cursor when the list opens
        int left, top, right, bottom;       // saved rectangle
    };
    const Case cases[] = {
        {"File", &kFile, 3, 1, 1, 2, 9, 6},
        {"Device", &kDevice, 50, 1, 48, 2, 59, 10},
        {"PastColumn80", &kDevice, 75, 1, 69, 2, 80, 10},
        {"EdgeAtColumn80", &kDevice, 71, 1, 69, 2, 80, 10},
        {"PastRow24", &kDevice, 20, 20, 18, 16, 29, 24},
        {"EdgeAtRow24", &kFile, 20, 19, 18, 20, 26, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetKeyboard();
        fillPattern();
        const ScreenModel before = screen();
        bool checked = false;
        term.onExhausted([&] {
            const int w = c.right - c.left + 1;
            const int h = c.bottom - c.top + 1;
            EXPECT_EQ(g_lastBytes, static_cast<std::size_t>(w * h * 2));
            bool same = true;
            for (int i = 0; i < w * h; ++i) {
                const Cell& cell = before.at(c.left + i % w, c.top + i / w);
                same = same && g_lastBuffer[2 * i] == cell.ch && g_lastBuffer[2 * i + 1] == cell.attr;
            }
            EXPECT_TRUE(same);
            const int items = c.list == &kFile ? 3 : 7;
            const int len = c.list == &kFile ? 6 : 9;
            for (int k = 0; k < items; ++k) {
                EXPECT_EQ(screen().text(c.top + k, c.left, len), (*c.list)[static_cast<std::size_t>(k)]);
                EXPECT_TRUE(allAttr(c.top + k, c.left, len, k == 0 ? 48 : 112));
            }
            // Nothing drawn outside the item block.
            EXPECT_EQ(screen().at(c.left + len, c.top), before.at(c.left + len, c.top));
            EXPECT_EQ(screen().text(25), before.text(25));
            checked = true;
            return kEsc;
        });
        EXPECT_EQ(pop(*c.list, c.col, c.row, {}), -1);
        EXPECT_TRUE(checked);
        EXPECT_TRUE(screen().cells == before.cells);
    }
}

TEST_F(MenuPopTest, WithoutABufferNothingIsDrawnAndNoKeyRead) {
    fillPattern();
    const ScreenModel before = screen();
    EXPECT_EQ(pop(kFile, 3, 1, {kEnter}, noBuffer), -1);
    EXPECT_TRUE(screen().cells == before.cells);
    EXPECT_EQ(term.left(), 1U);
}

TEST_F(MenuPopTest, ThePlainFormUsesTheHeap) {
    gotoxy(3, 1);
    term.push({kDown, kEnter});
    EXPECT_EQ(Menu_pop(kFile), 1);
}

}  // namespace
}  // namespace lptpic

/*
 * Drives the main screen's key loop and the start-up sequence with scripted keys, then checks the
 * text screen, the page address, the chosen view and the image buffer. Keys are queued on the
 * fixture's terminal or handed out by a handler once the queue is empty, and a test normally ends
 * when a wait for a key throws ScriptExhausted. Whole screens are compared with a fresh drawing
 * made by expectedView from the same global state. The view, device, image and language are
 * globals shared with the code under test, so they are set up before the keys run and put back
 * around each test. The start-up tests add a clock that advances without real waiting and keeps a
 * picture of the screen at each wait.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/mainscreen.h"
#include "device/device.h"
#include "image/image.h"
#include "sim/sim.h"
#include "support/platform_fixture.h"
#include "support/scratch_dir.h"
#include "ui/boardnote.h"
#include "ui/views.h"

namespace lptpic {
namespace {

using testing::ProgramExited;

// What the screen showed at a moment of interest.
struct Snap {
    ScreenModel model;
    std::string label;
};

// A clock that remembers the screen at every wait (the six-second warning).
class SnapshotClock final : public Clock {
public:
    // Time moves only inside waitUs, so reading the clock in a polling loop does not advance it.
    std::uint64_t nowUs() override { return now_; }
    // One duration and one screen are appended per call, so waits[i] and screens[i] belong to the
    // same moment: the screen as it stood when wait i was asked for. Clear both vectors together
    // or the indexes no longer match.
    void waitUs(std::uint64_t us) override {
        now_ += us;
        waits.push_back(us);
        screens.push_back(screen());
    }
    std::vector<std::uint64_t> waits;
    std::vector<ScreenModel> screens;

private:
    std::uint64_t now_ = 0;
};

// The menu bar stand-in: records the call and can change the view or device.
int g_menuCalls = 0;
// An empty optional leaves the global as it is, which differs from setting it to 0: a test passes
// 0 on purpose to try a value that is no view.
std::optional<std::uint8_t> g_menuSetsView;
std::optional<std::uint8_t> g_menuSetsDevice;
// Besides the optional changes, it leaves a blank screen with attribute 7. A loop that forgot to
// redraw the view or to restore its attribute after the menu would therefore fail the whole-screen
// comparison.
void stubMenu() {
    ++g_menuCalls;
    if (g_menuSetsView) {
        oblmem = View{*g_menuSetsView};
    }
    if (g_menuSetsDevice) {
        tippic = *g_menuSetsDevice;
    }
    window(1, 1, 80, 25);
    textattr(7);
    clrscr();
}

// Runs the real keyLoop with stubMenu in place of the menu bar. The screen starts as the program
// view at address 0, and st carries the page address from one call of the loop to the next within
// a test.
class MainScreenTest : public testing::PlatformTest {
protected:
    // The base SetUp comes first because the lines after it use the platform it prepares. The
    // attribute is set before clrscr so that the blank cells take it, and Dump then draws the
    // first page over them.
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
        g_menuCalls = 0;
        g_menuSetsView.reset();
        g_menuSetsDevice.reset();
        // The main screen as start-up leaves it.
        textattr(30);
        clrscr();
        Dump(0, View::Program);
    }
    void TearDown() override {
        // The language is global, and several tests switch to English without switching back.
        // Without this a later test that expects Russian text would depend on the order of the
        // tests.
        setLanguage(Language::Russian);
        PlatformTest::TearDown();
    }
    // Feed keys to the loop until they run out.
    void run(std::initializer_list<KeyStroke> ks) {
        term.push(ks);
        EXPECT_THROW(keyLoop(st, stubMenu), ScriptExhausted);
    }
    // Keys handed out one by one when the loop waits; kSnap records the
    // screen at that moment instead of being a key. Ends with ScriptExhausted.
    void script(std::vector<KeyStroke> steps) {
        // The handler keeps its own copy of the steps and its own index, so it stays usable after
        // script returns. Once the steps are used up it throws on each further call, which lets a
        // later run() in the same test end in the usual way.
        term.onExhausted([this, steps, i = std::size_t{0}]() mutable -> KeyStroke {
            // Snapshots are taken when a key is being asked for, so they show the finished drawing
            // after the previous key. Several kSnap steps in a row would each record the same
            // screen.
            while (i < steps.size() && steps[i] == kSnap) {
                snaps.push_back(screen());
                ++i;
            }
            if (i < steps.size()) {
                return steps[i++];
            }
            throw ScriptExhausted{};
        });
        EXPECT_THROW(keyLoop(st, stubMenu), ScriptExhausted);
    }
    // A marker compared by value, so this pair of codes cannot be sent as a real key through
    // script.
    static constexpr KeyStroke kSnap{0xFF, 0xFF};
    // The screen holds CP866 bytes, one per cell, so the row is cut out by columns first and
    // converted afterwards. Cutting the UTF-8 text instead could split a Cyrillic letter.
    static std::string text(const ScreenModel& m, int r, int col = 1, int len = kScreenCols) {
        return cp866ToUtf8(m.text(r, col, len));
    }
    // `s` (UTF-8) followed by blanks up to `width` characters.
    static std::string padded(const std::string& s, int width) {
        // The length is measured in CP866, where one byte is one column; Cyrillic letters take two
        // bytes in UTF-8 and would get too few blanks. The text must not be longer than width,
        // because the subtraction is unsigned.
        return cp866ToUtf8(utf8ToCp866(s) + std::string(static_cast<std::size_t>(width) - utf8ToCp866(s).size(), ' '));
    }
    // Covers the columns col to col + len - 1 of one row. Note the argument order: at() takes the
    // column first, while text() takes the row first.
    static bool attrs(const ScreenModel& m, int r, int col, int len, int a) {
        for (int c = col; c < col + len; ++c) {
            if (m.at(c, r).attr != a) {
                return false;
            }
        }
        return true;
    }
    // A fresh drawing of a view, to compare whole screens with.
    static ScreenModel expectedView(std::uint16_t beg, std::uint8_t view) {
        // Draws on the real screen and then puts the saved model back, so a test can call this in
        // the middle of its checks. The image and the device are not parameters: the drawing uses
        // their current values, so call it while they still hold what the tested screen should
        // show.
        const ScreenModel saved = screen();
        textattr(30);
        window(1, 1, 80, 25);
        clrscr();
        Dump(beg, View{view});
        ScreenModel out = screen();
        screen() = saved;
        return out;
    }
    MainState st;
    // script appends to this vector, so a test that calls script more than once has to clear it in
    // between for the indexes to start at 0 again.
    std::vector<ScreenModel> snaps;
};

TEST_F(MainScreenTest, ViewKeysSwitchAndRedrawOnBlue) {
    // A device with a data view is needed here, as F4 is ignored for some kinds.
    tippic = 3;
    struct Case {
        KeyStroke key;
        std::uint8_t view;
        std::uint16_t addr;
    };
    // The order matters, since each case starts from the view the one before left. Together they
    // go from program to ID, to data, to program and straight to data again.
    const Case cases[] = {{keys::kF3, 2, 0x2000}, {keys::kF4, 3, 0x2100}, {keys::kF2, 1, 0}, {keys::kF4, 3, 0x2100}};
    for (const Case& c : cases) {
        run({c.key});
        EXPECT_EQ(oblmem, View{c.view});
        EXPECT_EQ(st.Addr, c.addr);
        EXPECT_EQ(screen().cells, expectedView(c.addr, c.view).cells);
    }
}

TEST_F(MainScreenTest, F4IsIgnoredForTheEpromKind) {
    for (std::uint8_t dev : {4, 5, 6}) {
        tippic = dev;
        // F3 first puts a view other than program on the screen, so an F4 that wrongly fell back
        // to the program view would be noticed as well as one that opened the data view.
        run({keys::kF3});
        const ScreenModel before = screen();
        run({keys::kF4});
        EXPECT_EQ(oblmem, View::IdConfig);
        EXPECT_EQ(screen().cells, before.cells);
        // The key is ignored silently: the bell counter must not move either.
        EXPECT_EQ(screen().bells, before.bells);
    }
}

TEST_F(MainScreenTest, PagingStaysWithinTheProgramRange) {
    struct Case {
        const char* what;
        std::vector<KeyStroke> keys;
        std::uint16_t addr;
    };
    // A page is 0x80 words, so 0x2000 words make 64 pages and 63 presses reach the last one at 63
    // * 0x80 = 0x1F80. The other seven presses must change nothing.
    const std::vector<KeyStroke> toEnd(70, keys::kPgDn);
    // If the presses past the end were counted somewhere, one PgUp would not be enough to leave
    // the last page. It has to land on 0x1F00 at once.
    std::vector<KeyStroke> endThenUp = toEnd;
    endThenUp.push_back(keys::kPgUp);
    const Case cases[] = {
        {"PgUp on the first page", {keys::kPgUp}, 0},
        {"PgDn", {keys::kPgDn}, 0x80},
        {"PgDn then PgUp", {keys::kPgDn, keys::kPgDn, keys::kPgUp}, 0x80},
        {"PgDn past the last page", toEnd, 0x1F80},
        {"PgUp from the last page", endThenUp, 0x1F00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state puts the page address back to 0, so each case counts its pages from the
        // start.
        st = MainState{};
        for (const KeyStroke& k : c.keys) {
            term.push(k);
        }
        EXPECT_THROW(keyLoop(st, stubMenu), ScriptExhausted);
        EXPECT_EQ(st.Addr, c.addr);
        EXPECT_EQ(screen().cells, expectedView(c.addr, 1).cells);
    }
}

TEST_F(MainScreenTest, PagingAndF5OutsideTheirViewsDoNothing) {
    tippic = 0;
    run({keys::kF4});
    const ScreenModel dataView = screen();
    // Paging and the address dialog belong to other views, and the remaining keys have no meaning
    // to the loop. If F5 did open a dialog, the keys after it would be typed into it and the cells
    // or the address would show it.
    run({keys::kPgDn, keys::kPgUp, keys::kF5, keys::kUp, keys::ch('a'), keys::kEnter, keys::ch(' ')});
    EXPECT_EQ(screen().cells, dataView.cells);
    EXPECT_EQ(st.Addr, 0x2100);
    EXPECT_EQ(screen().bells, 0U);
    // The ID view has a single page too: PgDn must not move it on from 0x2000.
    run({keys::kF3, keys::kPgDn});
    EXPECT_EQ(st.Addr, 0x2000);
}

TEST_F(MainScreenTest, AddressDialogLayout) {
    script({keys::kF5, kSnap, keys::kEnter});
    ASSERT_EQ(snaps.size(), 1U);
    const ScreenModel& m = snaps[0];
    EXPECT_EQ(text(m, 25), std::string(68, ' ') + "Enter  Exit ");
    // The 68 blanks and the text fill the row's 80 columns, with Enter in columns 69 to 73. The
    // attribute changes right after it, covers columns 74 to 79 with Exit, and changes back for
    // the last column.
    EXPECT_TRUE(attrs(m, 25, 1, 73, 113));
    EXPECT_TRUE(attrs(m, 25, 74, 6, 112));
    EXPECT_TRUE(attrs(m, 25, 80, 1, 113));
    // The box covers columns 28 to 56. Checking that columns 27 and 57 still have the view's
    // attribute fixes its width from both sides.
    for (int r = 10; r <= 12; ++r) {
        EXPECT_TRUE(attrs(m, r, 28, 29, 112)) << r;
        EXPECT_TRUE(attrs(m, r, 27, 1, 30)) << r;
        EXPECT_TRUE(attrs(m, r, 57, 1, 30)) << r;
    }
    EXPECT_EQ(text(m, 10, 28, 29), std::string(29, ' '));
    EXPECT_EQ(text(m, 11, 28, 29), "       Address: 0000         ");
    EXPECT_EQ(text(m, 12, 28, 29), std::string(29, ' '));
    // The field starts after seven blanks, the eight characters of the label and one more blank:
    // 28 + 7 + 8 + 1 = 44.
    EXPECT_EQ(m.curX, 44);
    EXPECT_EQ(m.curY, 11);
    EXPECT_EQ(m.cursorShape, 1);
    EXPECT_EQ(text(m, 6, 15, 7), " 0000: ") << "the view stays behind the box";
    // The cursor is shown only while the dialog takes digits. After Enter it must be hidden again
    // and the view redrawn without a trace of the box.
    EXPECT_EQ(screen().cursorShape, 0);
    EXPECT_EQ(screen().cells, expectedView(0, 1).cells);
}

TEST_F(MainScreenTest, AddressDialogGoesToThePageOfTheTypedAddress) {
    struct Case {
        const char* typed;
        std::uint16_t page;
    };
    // An address is rounded down to its page of 0x80 words, so 007F gives 0000 and 0080 gives
    // 0080. Addresses above the range, such as 2000 and FFFF, go to the last page, 1F80. An empty
    // entry keeps the page the test started from, 0x0200.
    const Case cases[] = {{"0123", 0x0100}, {"0080", 0x0080}, {"1F80", 0x1F80}, {"1FFF", 0x1F80},
                          {"2000", 0x1F80}, {"FFFF", 0x1F80}, {"007F", 0x0000}, {"", 0x0200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        st.Addr = 0x0200;  // Enter alone keeps the current page
        term.push(keys::kF5);
        term.type(c.typed);
        term.push(keys::kEnter);
        EXPECT_THROW(keyLoop(st, stubMenu), ScriptExhausted);
        EXPECT_EQ(st.Addr, c.page);
        EXPECT_EQ(screen().cells, expectedView(c.page, 1).cells);
    }
}

TEST_F(MainScreenTest, IdConfigurationDialogEditsFiveWordsInTheirColumns) {
    // Three cells get distinct values: the first ID word, a word the dialog must pass over, and
    // the configuration word. The other ID words stay erased and read 3FFF.
    progbuf[0x2000] = 0x0001;
    progbuf[0x2005] = 0x0505;
    progbuf[0x2007] = 0x3FF1;
    run({keys::kF3});
    std::vector<KeyStroke> steps{keys::kF5, kSnap};
    // One entry per ID word. The empty one is a bare Enter and keeps 3FFF; the lower-case one must
    // be taken as hexadecimal and shown as ABCD.
    for (const char* w : {"1234", "", "abcd", "0000"}) {
        for (const char* p = w; *p != '\0'; ++p) {
            steps.push_back(keys::ch(*p));
        }
        steps.push_back(keys::kEnter);
    }
    // The second snapshot is taken when the cursor has reached the configuration word, before its
    // digit is typed. Only one digit follows, so the other three have to survive.
    steps.insert(steps.end(), {kSnap, keys::ch('2'), keys::kEnter});
    script(steps);
    ASSERT_EQ(snaps.size(), 2U);

    const ScreenModel& first = snaps[0];
    EXPECT_EQ(text(first, 25), std::string(68, ' ') + "Enter  Exit ");
    for (int r = 12; r <= 13; ++r) {
        EXPECT_TRUE(attrs(first, r, 14, 50, 112)) << r;
        EXPECT_TRUE(attrs(first, r, 13, 1, 30)) << r;
        EXPECT_TRUE(attrs(first, r, 64, 1, 30)) << r;
    }
    EXPECT_EQ(text(first, 12, 14, 50), std::string(12, ' ') + "Редактирование (xxxx, Enter)" + std::string(10, ' '));
    // The words after the first are still blank: the dialog fills its row in as the cursor gets to
    // them. The second snapshot shows the row complete.
    EXPECT_EQ(text(first, 13, 14, 50), "  2000:  0001" + std::string(37, ' '));
    // The row begins in column 14 with two blanks, the five characters of "2000:" and two more
    // blanks, which puts the first digit in column 14 + 9 = 23.
    EXPECT_EQ(first.curX, 23);
    EXPECT_EQ(first.curY, 13);
    EXPECT_EQ(text(first, 10, 15, 48), " 2000:  0001 3FFF 3FFF 3FFF ---- ---- ---- 3FF1 ")
        << "the view row stays three rows above, same columns";

    const ScreenModel& config = snaps[1];
    EXPECT_EQ(text(config, 13, 14, 50), "  2000:  1234 3FFF ABCD 0000 ---- ---- ---- 3FF1  ");
    EXPECT_TRUE(attrs(config, 13, 14, 50, 112));
    // Columns are five apart and the configuration word is the eighth, so it starts at 23 + 7 * 5
    // = 58. The three dashed columns between are skipped by the cursor but keep their place.
    EXPECT_EQ(config.curX, 58);

    EXPECT_EQ(progbuf[0x2000], 0x1234);
    EXPECT_EQ(progbuf[0x2001], 0x3FFF);
    EXPECT_EQ(progbuf[0x2002], 0xABCD);
    EXPECT_EQ(progbuf[0x2003], 0x0000);
    EXPECT_EQ(progbuf[0x2005], 0x0505) << "the unused words are not touched";
    // Typing overwrites digits from the left: 3FF1 with a single 2 becomes 2FF1.
    EXPECT_EQ(progbuf[0x2007], 0x2FF1);
    EXPECT_EQ(st.Addr, 0x2000);
    EXPECT_EQ(screen().cells, expectedView(0x2000, 2).cells);
    EXPECT_EQ(screen().cursorShape, 0);
}

// The newer devices page over their own program memory; the original
// seven keep paging over the whole range (above).
TEST_F(MainScreenTest, PagingAndTheAddressDialogStayWithinTheNewerDevicesSize) {
    struct Case {
        std::uint8_t device;
        std::uint16_t last;
    };
    const std::vector<KeyStroke> toEnd(70, keys::kPgDn);
    // The last page is the memory size less one page: 0x0800 words end with page 0x0780, 0x0400
    // words with 0x0380. Device 3 is one of those that page over the whole range whatever their
    // own size.
    for (const Case& c : {Case{9, 0x0780}, Case{18, 0x0380}, Case{25, 0x1F80}, Case{3, 0x1F80}}) {
        SCOPED_TRACE(static_cast<int>(c.device));
        tippic = c.device;
        st = MainState{};
        term.push(std::initializer_list<KeyStroke>{keys::kF2});
        for (const KeyStroke& k : toEnd) {
            term.push(k);
        }
        EXPECT_THROW(keyLoop(st, stubMenu), ScriptExhausted);
        EXPECT_EQ(st.Addr, c.last);
        // A step back from the end again proves that the surplus PgDn presses were not remembered.
        run({keys::kPgUp});
        EXPECT_EQ(st.Addr, c.last - 0x80);
        // 1FFF lies beyond the smaller devices' memory and is brought back to their last page. For
        // a full range of 0x2000 words it is simply rounded down to 0x1F80.
        run({keys::kF5, keys::ch('1'), keys::ch('F'), keys::ch('F'), keys::ch('F'), keys::kEnter});
        EXPECT_EQ(st.Addr, c.last);
        EXPECT_EQ(screen().cells, expectedView(c.last, 1).cells);
    }
}

TEST_F(MainScreenTest, F4ShowsTheDataViewOfEveryDeviceWithDataMemory) {
    for (std::uint8_t dev : {7, 9, 10, 18, 25}) {
        SCOPED_TRACE(static_cast<int>(dev));
        tippic = dev;
        // F2 comes first because the previous device left the data view open. Without it F4 would
        // not have to change the view, and a device that ignored F4 could pass.
        run({keys::kF2, keys::kF4});
        EXPECT_EQ(oblmem, View::Data);
        EXPECT_EQ(screen().cells, expectedView(0x2100, 3).cells);
    }
}

// A second configuration word is edited in its column after the first; the
// device ID and the calibration are not offered.
TEST_F(MainScreenTest, IdConfigurationDialogEditsTheSecondConfigurationWord) {
    // The device with two configuration words. The words at 0x2006 and 0x2007 are given values of
    // their own so that an edit going to the wrong cell would show.
    tippic = 12;  // 16F88
    progbuf[0x2006] = 0x0765;
    progbuf[0x2007] = 0x3FF1;
    progbuf[0x2008] = 0x3FFC;
    run({keys::kF3});
    std::vector<KeyStroke> steps{keys::kF5, kSnap};
    // Five times Enter passes the four ID words and the first configuration word unchanged, which
    // leaves the cursor on the second one.
    for (int k = 0; k < 5; ++k) {
        steps.push_back(keys::kEnter);
    }
    steps.insert(steps.end(), {kSnap, keys::ch('1'), keys::ch('2'), keys::ch('3'), keys::kEnter});
    script(steps);
    ASSERT_EQ(snaps.size(), 2U);
    const ScreenModel& first = snaps[0];
    // The box is one column of five wider than for a single configuration word: 55 instead of 50,
    // so it ends in column 68.
    for (int r = 12; r <= 13; ++r) {
        EXPECT_TRUE(attrs(first, r, 14, 55, 112)) << r;
        EXPECT_TRUE(attrs(first, r, 69, 1, 30)) << r;
    }
    const ScreenModel& second = snaps[1];
    EXPECT_EQ(text(second, 13, 14, 55), "  2000:  3FFF 3FFF 3FFF 3FFF ---- ---- ---- 3FF1 3FFC  ");
    EXPECT_EQ(second.curX, 63);
    EXPECT_EQ(text(second, 10, 63, 5), "3FFC ") << "the same column as in the view";
    // Three digits typed over 3FFC leave the last one, C, in place.
    EXPECT_EQ(progbuf[0x2008], 0x123C);
    EXPECT_EQ(progbuf[0x2006], 0x0765);
    EXPECT_EQ(screen().cells, expectedView(0x2000, 2).cells);

    // One configuration word: the dialog of the original seven.
    tippic = 9;
    run({keys::kF3});
    // The snapshots of the first part are still in the vector; without clearing it snaps[0] would
    // be the wide dialog.
    snaps.clear();
    steps = {keys::kF5};
    for (int k = 0; k < 4; ++k) {
        steps.push_back(keys::kEnter);
    }
    steps.insert(steps.end(), {kSnap, keys::kEnter});
    script(steps);
    ASSERT_EQ(snaps.size(), 1U);
    // Column 64 belongs to the view again, so the narrow box is back. The cell at 0x2008 still
    // holds the first part's value, and the last check shows that this device's dialog did not
    // touch it.
    EXPECT_TRUE(attrs(snaps[0], 13, 64, 1, 30));
    EXPECT_EQ(snaps[0].curX, 58);
    EXPECT_EQ(progbuf[0x2008], 0x123C);
}

// Down on a configuration word opens its fields under the dialog (rows
// 14-21, shown at 80x24 too): the arrows choose a field, Enter its values,
// Enter sets one and the word's digits show it; the field ends with Enter as
// ever. Esc goes back from the values, Esc again leaves the word as it was.
TEST_F(MainScreenTest, DownOnAConfigurationWordChoosesAFieldAndItsValue) {
    tippic = 9;  // 16F628A
    progbuf[0x2007] = 0x3F70;
    run({keys::kF3});
    // One Enter for each of the four ID words, which are kept as they are.
    const std::vector<KeyStroke> toConfig(4, keys::kEnter);
    std::vector<KeyStroke> steps{keys::kF5};
    // The snapshots fall on the configuration word, the list of fields, the values of the second
    // field and the word after the value is set. The final Enter closes the dialog and stores the
    // word.
    steps.insert(steps.end(), toConfig.begin(), toConfig.end());
    steps.insert(steps.end(), {kSnap, keys::kDown, kSnap, keys::kDown, keys::kEnter, kSnap, keys::kDown, keys::kEnter,
                               kSnap, keys::kEnter});
    script(steps);
    ASSERT_EQ(snaps.size(), 4U);
    const ScreenModel& fields = snaps[1];
    EXPECT_EQ(text(fields, 14, 11, 60), padded(" Поле: стрелки - выбор, Enter - значения, Esc - отмена", 60));
    EXPECT_EQ(text(fields, 15, 11, 60), padded(" FOSC  = INTOSCIO        генератор", 60));
    EXPECT_TRUE(attrs(fields, 15, 11, 58, 48)) << "the first field is chosen";
    // The box has a heading and seven rows for fields. The last two columns are kept free of the
    // highlight, which is 58 wide, and hold the arrow that tells of further fields.
    EXPECT_EQ(text(fields, 21, 11, 60), padded(" CPD   = OFF             защита данных EEPROM", 58) + "\x19 ") << "more below";
    EXPECT_TRUE(attrs(fields, 21, 11, 58, 112));
    for (int r = 14; r <= 21; ++r) {
        EXPECT_TRUE(attrs(fields, r, 10, 1, 30) && attrs(fields, r, 71, 1, 30)) << "the box ends at columns 11-70";
    }
    EXPECT_EQ(text(fields, 22), std::string(80, ' '));
    EXPECT_EQ(fields.cursorShape, 0);
    const ScreenModel& values = snaps[2];
    EXPECT_EQ(text(values, 14, 11, 60), padded(" WDTE: стрелки - выбор, Enter - установить, Esc - назад", 60));
    EXPECT_EQ(text(values, 15, 11, 58), padded(" OFF             выключен", 58));
    EXPECT_TRUE(attrs(values, 15, 11, 58, 48)) << "the word's own value is chosen first";
    EXPECT_EQ(text(values, 16, 11, 58), padded(" ON              включён", 58));
    const ScreenModel& set = snaps[3];
    // Setting WDTE from OFF to ON changes bit 2 alone, so 3F70 becomes 3F74. The word in the
    // dialog shows it before the dialog is closed.
    EXPECT_EQ(text(set, 13, 14, 50), "  2000:  3FFF 3FFF 3FFF 3FFF ---- ---- ---- 3F74  ");
    EXPECT_EQ(text(set, 15), text(snaps[0], 15)) << "the box is gone, the screen as it was";
    EXPECT_EQ(set.curX, 58) << "on the word's first digit";
    EXPECT_EQ(set.cursorShape, 1);
    EXPECT_EQ(progbuf[0x2007], 0x3F74);
    EXPECT_EQ(text(screen(), 18, 1, 37), " 2007: FOSC=INTOSCIO WDTE=ON PWRTE=ON");

    // Esc from the values back to the fields, Esc there: nothing set; the
    // digits still take their keys. Down on an ID word rings the bell.
    snaps.clear();
    setLanguage(Language::English);
    // The first Down is pressed on an ID word, which has no fields and only rings the bell. One
    // Enter from toConfig is left out because the next insert begins with the fourth, so the
    // cursor still ends on the configuration word.
    steps = {keys::kF5, keys::kDown};
    steps.insert(steps.end(), toConfig.begin() + 1, toConfig.end());
    steps.insert(steps.end(), {keys::kEnter, kSnap, keys::kDown, keys::kEnter, keys::kEsc, kSnap, keys::kEsc, kSnap,
                               keys::ch('1'), keys::kEnter});
    // The counter runs on over the whole test, so the new ring is measured against its value just
    // before the script.
    const std::uint64_t bells = screen().bells;
    script(steps);
    ASSERT_EQ(snaps.size(), 3U);
    EXPECT_EQ(snaps[0].bells, bells + 1);
    EXPECT_EQ(text(snaps[1], 14, 11, 60), padded(" Field: arrows choose, Enter: its values, Esc: cancel", 60));
    EXPECT_EQ(text(snaps[1], 15, 11, 58), padded(" FOSC  = INTOSCIO        oscillator", 58));
    EXPECT_TRUE(attrs(snaps[1], 15, 11, 58, 48)) << "back on the field whose values were open";
    // Leaving the fields with Esc puts back both the cells under the box and the cursor, so the
    // digit typed next goes to the first position and 3F74 becomes 1F74.
    EXPECT_EQ(snaps[2].cells, snaps[0].cells);
    EXPECT_EQ(snaps[2].curX, snaps[0].curX);
    EXPECT_EQ(progbuf[0x2007], 0x1F74);
}

// The second configuration word has its own fields.
TEST_F(MainScreenTest, TheSecondConfigurationWordChoosesAmongItsOwnFields) {
    tippic = 12;  // 16F88
    progbuf[0x2008] = 0x3FFF;
    setLanguage(Language::English);
    run({keys::kF3});
    // F5 replaces the first of the six, which leaves five times Enter: four ID words and the first
    // configuration word.
    std::vector<KeyStroke> steps(6, keys::kEnter);
    steps.front() = keys::kF5;
    steps.insert(steps.end(), {keys::kDown, kSnap, keys::kUp, keys::kEnter, keys::kDown, keys::kEnter, keys::kEnter});
    script(steps);
    ASSERT_EQ(snaps.size(), 1U);
    EXPECT_EQ(text(snaps[0], 15, 11, 58), padded(" FCMEN = ON              fail-safe clock monitor", 58));
    // Only two fields are listed, in rows 15 and 16, so none of the first word's fields has
    // slipped in.
    EXPECT_EQ(text(snaps[0], 17, 11, 58), std::string(58, ' '));
    // Turning IESO off clears bit 1, so 3FFF becomes 3FFD.
    EXPECT_EQ(progbuf[0x2008], 0x3FFD) << "Up wraps to IESO, Down from ON to OFF";
}

// The enhanced mid-range: the IDs and each configuration word edited in
// their columns of the view's 0x8000 row, the device ID passed over, the
// image's cells reached through the map.
TEST_F(MainScreenTest, IdConfigurationDialogOfTheEnhancedMidRange) {
    // The device has to be chosen before any cell is looked up: regionCell takes only a region and
    // an index and finds the place from the current device.
    tippic = static_cast<std::uint8_t>(*deviceByName("16F1827"));
    eraseImage();
    *regionCell(RegionKind::DeviceId, 0) = 0x27A1;
    // Copied after the device ID is written and before any key is handled, so the later comparison
    // covers the whole buffer against the state the dialog started from.
    const Image before = progbuf;
    run({keys::kF3});
    std::vector<KeyStroke> steps{keys::kF5};
    for (int k = 0; k < 4; ++k) {
        steps.push_back(keys::kEnter);
    }
    // The first configuration word gets three digits over 3FFF and becomes 123F; the second is
    // passed with a bare Enter and must stay 3FFF.
    steps.insert(steps.end(), {kSnap, keys::ch('1'), keys::ch('2'), keys::ch('3'), keys::kEnter, kSnap, keys::kEnter});
    script(steps);
    ASSERT_EQ(snaps.size(), 2U);
    EXPECT_EQ(snaps[0].curX, 58) << "the first configuration word's column in the view";
    EXPECT_EQ(snaps[1].curX, 63);
    EXPECT_EQ(*regionCell(RegionKind::Config, 0), 0x123F);
    EXPECT_EQ(*regionCell(RegionKind::Config, 1), 0x3FFF);
    EXPECT_EQ(*regionCell(RegionKind::DeviceId, 0), 0x27A1);
    Image expected = before;
    // regionCell gives a pointer into progbuf, and the distance from the buffer's first element
    // turns it into an index for the copy. Only this one cell is allowed to differ.
    expected[static_cast<std::size_t>(regionCell(RegionKind::Config, 0) - &progbuf[0])] = 0x123F;
    EXPECT_EQ(progbuf, expected) << "no other cell changed";
    EXPECT_EQ(screen().cells, expectedView(0x2000, 2).cells);
}

// A PIC18F's eight ID bytes and its configuration bytes, two digits each in
// the view's columns, the registers it lacks passed over; Down on a
// configuration byte chooses among that byte's fields.
TEST_F(MainScreenTest, IdConfigurationDialogOfThePic18ChoosesAByteField) {
    tippic = static_cast<std::uint8_t>(*deviceByName("18F2550"));
    eraseImage();
    setLanguage(Language::English);
    run({keys::kF3});
    // Bytes take two digits each, so 42 and Enter complete the first ID byte.
    std::vector<KeyStroke> steps{keys::kF5, keys::ch('4'), keys::ch('2'), keys::kEnter};
    steps.insert(steps.end(), 7, keys::kEnter);  // the other IDs
    // The snapshots are taken on the first configuration byte, on the second, in its fields, in
    // the values of FOSC, after a value is set, and on the third byte.
    steps.insert(steps.end(), {kSnap, keys::kEnter, kSnap, keys::kDown, kSnap, keys::kEnter, kSnap, keys::kDown,
                               keys::kEnter, kSnap, keys::kEnter, kSnap});
    steps.insert(steps.end(), 10, keys::kEnter);  // 300002 ... 30000D but the missing 300004 and 300007
    script(steps);
    ASSERT_EQ(snaps.size(), 6U);
    EXPECT_EQ(text(snaps[0], 11, 14, 66), padded("            Editing (xx, Enter)", 66));
    EXPECT_EQ(text(snaps[0], 12, 14, 66), padded("  200000:  42 FF FF FF FF FF FF FF", 66));
    EXPECT_EQ(text(snaps[0], 13, 14, 66), padded("  300000:  FF", 66));
    // Two blanks, the seven characters of "200000:" and two blanks put the first byte in column 14
    // + 11 = 25. Bytes are three columns apart, which gives 28 and 31 for the next two.
    EXPECT_EQ(snaps[0].curX, 25) << "CONFIG1L under its column of the view";
    EXPECT_EQ(snaps[1].curX, 28);
    const ScreenModel& fields = snaps[2];
    EXPECT_EQ(text(fields, 14, 11, 60), padded(" Field: arrows choose, Enter: its values, Esc: cancel", 60));
    // The field is the low four bits of the byte. Their value F has no name for this device, so
    // the number itself is shown.
    EXPECT_EQ(text(fields, 15, 11, 58), padded(" FOSC  = 0x0F            oscillator", 58)) << "FF names no oscillator";
    EXPECT_EQ(text(fields, 16, 11, 58), padded(" FCMEN = ON              fail-safe clock monitor", 58));
    EXPECT_EQ(text(fields, 17, 11, 58), padded(" IESO  = ON              internal/external switchover", 58));
    EXPECT_EQ(text(fields, 18, 11, 58), std::string(58, ' ')) << "CONFIG1H's fields alone";
    // With no named value to match, the list opens on its first entry. One Down and Enter then
    // choose the second, which replaces the low four bits: FF becomes F2.
    EXPECT_EQ(text(snaps[3], 15, 11, 58), padded(" XT_XT           XT crystal", 58));
    EXPECT_EQ(text(snaps[4], 13, 14, 20), "  300000:  FF F2    ") << "XTPLL_XT, one Down from the first";
    EXPECT_EQ(snaps[5].curX, 31);
    EXPECT_EQ(*regionCell(RegionKind::UserId, 0), 0x42);
    EXPECT_EQ(*regionCell(RegionKind::Config, 1), 0xF2);
    EXPECT_EQ(*regionCell(RegionKind::Config, 0), 0xFF);
    EXPECT_EQ(screen().cells, expectedView(kIdFirst, 2).cells);
    EXPECT_EQ(text(screen(), 11, 15, 22), " 300000:  FF F2 FF FF ");
    // Comparing the found position with 0 demands that the row begins with this text and leaves
    // the rest of it open.
    EXPECT_EQ(text(screen(), 17, 1, 60).find(" PLLDIV=12 CPUDIV=OSC4_PLL6 USBDIV=2 FOSC=XTPLL_XT FCMEN=ON"), 0U)
        << text(screen(), 17);
}

TEST_F(MainScreenTest, HelpWindowFillsEighteenRowsAndPutsTheScreenBack) {
    const ScreenModel before = screen();
    script({keys::kF1, kSnap, keys::ch('x')});
    ASSERT_EQ(snaps.size(), 1U);
    const ScreenModel& m = snaps[0];
    // The window covers columns 10 to 70 of eighteen rows. The text on both sides is compared with
    // the earlier screen, so a window that is too wide or shifted is caught in each row.
    for (int r = 4; r <= 21; ++r) {
        EXPECT_TRUE(attrs(m, r, 10, 61, 48)) << r;
        EXPECT_EQ(m.text(r, 1, 9), before.text(r, 1, 9)) << r;
        EXPECT_EQ(m.text(r, 71, 10), before.text(r, 71, 10)) << r;
    }
    EXPECT_EQ(text(m, 4, 10, 61), std::string(61, ' '));
    EXPECT_EQ(text(m, 5, 10, 61), padded("       Программатор PIC контроллеров версия 2 (24.05.99)", 61));
    EXPECT_EQ(text(m, 6, 10, 61), std::string(61, ' '));
    EXPECT_EQ(text(m, 7, 10, 61), padded("     Программатор, собранный  по схеме  AN589  (DS00589A by", 61));
    EXPECT_EQ(text(m, 11, 10, 61), padded("  ID location ............. 2000H - 2003H,", 61));
    EXPECT_EQ(text(m, 19, 10, 61), padded("  командной строке.", 61));
    EXPECT_EQ(text(m, 20, 10, 61), std::string(61, ' '));
    EXPECT_EQ(text(m, 21, 10, 61), "                     Нажмите любую клавишу" + std::string(19, ' '));
    EXPECT_EQ(screen().cells, before.cells);
    // The attribute for later writing has to be restored as well as the cells, or the next output
    // of the loop would come out in the window's colours.
    EXPECT_EQ(screen().attr, 30);
}

// The help's data memory row names the chosen device's range, in both
// languages; the English heading names every family the program takes.
TEST_F(MainScreenTest, HelpShowsTheChosenDevicesDataMemory) {
    struct Case {
        const char* device;
        Language lang;
        const char* range;
    };
    // The end of the range follows from the size: 64 bytes run from 2100H to 213FH, 128 to 217FH
    // and 256 to 21FFH. A device without data memory gets a word in the current language instead.
    const Case cases[] = {
        {"F84", Language::Russian, "2100H - 213FH."},  {"F84", Language::English, "2100H - 213FH."},
        {"16F628A", Language::Russian, "2100H - 217FH."}, {"16F648A", Language::English, "2100H - 21FFH."},
        {"CE625", Language::Russian, "нет."},            {"CE625", Language::English, "none."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.device << " " << languageCode(c.lang));
        setLanguage(c.lang);
        tippic = static_cast<std::uint8_t>(*deviceByName(c.device));
        snaps.clear();
        script({keys::kF1, kSnap, keys::ch('x')});
        ASSERT_EQ(snaps.size(), 1U);
        EXPECT_EQ(text(snaps[0], 13, 10, 61), padded(std::string("  Data Memory ............. ") + c.range, 61));
        if (c.lang == Language::English) {
            EXPECT_EQ(text(snaps[0], 5, 10, 61), padded("       lptpic, the PIC12F/16F and PIC16C/CE programmer", 61));
        }
    }
}

TEST_F(MainScreenTest, HelpClosedByF1DoesNotReopenAndIgnoresKeysTypedAhead) {
    const ScreenModel before = screen();
    // 'x' was typed ahead of the help window: it is dropped, not taken as the answer.
    term.setTypedAhead(true);
    // The queue holds the key that opens the window and the one typed ahead. The script's keys
    // come only after the queue is empty, so the snapshot shows the window still open although 'x'
    // was already waiting.
    term.push({keys::kF1, keys::ch('x')});
    // The F1 that closes the window must be used up by it. If the loop saw it too, the help would
    // open again and the final screen would differ.
    script({kSnap, keys::kF1});
    ASSERT_EQ(snaps.size(), 1U);
    EXPECT_EQ(text(snaps[0], 21, 31, 21), "Нажмите любую клавишу");
    EXPECT_EQ(screen().cells, before.cells);
}

TEST_F(MainScreenTest, EscOpensTheExitDialogAndAnotherKeyCarriesOn) {
    const ScreenModel before = screen();
    script({keys::kEsc, kSnap, keys::kF1, kSnap, keys::ch('n')});
    ASSERT_EQ(snaps.size(), 2U);
    EXPECT_EQ(text(snaps[0], 10, 30, 24), "   Выход из программы?  ");
    EXPECT_EQ(snaps[1].cells, before.cells) << "F1's scan code closes the dialog and is then ignored";
    EXPECT_EQ(screen().cells, before.cells);
    EXPECT_EQ(screen().attr, 30);
}

TEST_F(MainScreenTest, EscThenEnterEndsWithStatusZero) {
    // Enter confirms the exit dialog. The fixture turns the end of the program into a
    // ProgramExited exception, so the status and the final screen can still be examined.
    term.push({keys::kEsc, keys::kEnter});
    try {
        keyLoop(st, stubMenu);
        FAIL() << "the loop went on";
    } catch (const ProgramExited& e) {
        EXPECT_EQ(e.status, 0);
    }
    // On the way out the screen is given back blank in attribute 7, from the first row to the
    // last, with the cursor visible again.
    EXPECT_TRUE(allAttr(1, 1, 80, 7));
    EXPECT_TRUE(allAttr(25, 1, 80, 7));
    EXPECT_EQ(screen().cursorShape, 2);
}

TEST_F(MainScreenTest, AfterTheMenuTheCurrentViewIsRedrawn) {
    struct Case {
        const char* what;
        std::vector<KeyStroke> before;  // keys that set the view up
        std::optional<std::uint8_t> setsView;
        std::optional<std::uint8_t> setsDevice;
        std::uint8_t view;
        std::uint16_t addr;
    };
    // The two optionals tell the stub what to change, and the last two values are the view and
    // page expected afterwards. The program view loses its page, 0x100 after two PgDn, and
    // restarts at 0. Device 6 ignores F4, yet a data view already open stays. The value 0 is no
    // view and falls back to the program view.
    const Case cases[] = {
        {"the program view comes back at word 0", {keys::kPgDn, keys::kPgDn}, {}, {}, 1, 0},
        {"the ID view stays", {keys::kF3}, {}, {}, 2, 0x2000},
        {"the data view stays after an EPROM device is chosen", {keys::kF4}, {}, 6, 3, 0x2100},
        {"a read action may change the view", {}, 3, {}, 3, 0x2100},
        {"any other view value becomes the program view", {keys::kF3}, 0, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetImageState();
        // A device whose data view F4 opens; the cases before may have left another one behind.
        tippic = 1;
        st = MainState{};
        g_menuCalls = 0;
        g_menuSetsView.reset();
        g_menuSetsDevice.reset();
        for (const KeyStroke& k : c.before) {
            term.push(k);
        }
        // The set-up keys get a run of their own, so the call count and the redraw checked below
        // come from the F10 pressed afterwards.
        EXPECT_THROW(keyLoop(st, stubMenu), ScriptExhausted);
        g_menuSetsView = c.setsView;
        g_menuSetsDevice = c.setsDevice;
        run({keys::kF10});
        EXPECT_EQ(g_menuCalls, 1);
        EXPECT_EQ(oblmem, View{c.view});
        EXPECT_EQ(st.Addr, c.addr);
        EXPECT_EQ(screen().cells, expectedView(c.addr, c.view).cells);
        EXPECT_EQ(screen().attr, 30);
    }
}

class StartUpTest : public MainScreenTest {
protected:
    void SetUp() override {
        // The ready-made main screen is wiped again, because startUp has to draw it by itself. Its
        // waits go to snapClock, so the six seconds take no real time and leave a record.
        MainScreenTest::SetUp();
        resetScreen();
        setClock(&snapClock);
    }
    [[nodiscard]] std::string writeFile(const std::string& name, const std::string& body) const {
        std::string path = scratch.file(name);
        // Binary mode keeps the \r\n of the records byte for byte. The temporary stream is
        // destroyed at the end of the statement, so the file is complete and closed before its
        // path is returned.
        std::ofstream(path, std::ios::binary) << body;
        return path;
    }
    SnapshotClock snapClock;
    testing::ScratchDir scratch{"startup"};
};

TEST_F(StartUpTest, WithoutProgrammerWarnsForSixSecondsThenShowsTheProgramView) {
    // Any value other than the erased one will do; it shows that startUp clears what was in the
    // buffer.
    progbuf[5] = 0x1234;
    startUp(st, std::nullopt);
    EXPECT_NE(demo, 0);
    EXPECT_EQ(progbuf[5], kErased) << "the image is erased first";
    // The vector's size stands for "not found", as no index can equal it. The loop lets the last
    // long wait win, and the check below rejects the case where there was none.
    std::size_t longWait = snapClock.waits.size();
    for (std::size_t i = 0; i < snapClock.waits.size(); ++i) {
        if (snapClock.waits[i] >= 6'000'000U) {
            longWait = i;
        }
    }
    ASSERT_LT(longWait, snapClock.waits.size()) << "no six-second wait";
    EXPECT_EQ(snapClock.waits[longWait], 6'000'000U);
    // The same index gives the screen at that wait, with the warning still on it. After startUp
    // returns it has been replaced by the program view.
    const ScreenModel& m = snapClock.screens[longWait];
    EXPECT_EQ(text(m, 1), std::string(80, ' '));
    EXPECT_EQ(text(m, 2), padded("К порту LPT1 не подключен программатор!", 80));
    EXPECT_EQ(text(m, 3), padded("Ждите, через несколько секунд DEMO режим...", 80));
    EXPECT_EQ(text(m, 4), padded("no port in tests", 80)) << "the reason stands under the warning";
    EXPECT_TRUE(attrs(m, 2, 1, 80, 7));
    EXPECT_EQ(screen().cells, expectedView(0, 1).cells);
    EXPECT_EQ(screen().cursorShape, 0);
    EXPECT_EQ(st.Addr, 0);
}

TEST_F(StartUpTest, TheReasonUnderTheWarningSaysWhyInOneRow) {
    SimPort sim(SimOptions{}, snapClock);
    sim.setNoProgrammer(true);  // the port opens, nothing answers
    // The hundred letters make the reason longer than the row of 80 columns, which forces it to be
    // shortened.
    const std::string reason = "/dev/" + std::string(100, 'p') + ": no access; its group is root, so only root may use it";
    AbsentPort locked(reason);
    struct Case {
        PrinterPort* port;
        std::string row4;
        std::string row5;  // what the status lines suggest, when the port could be had
    };
    // The status bytes b0 and 90 differ only in bit 5, which a parallel port gives to paper-end on
    // pin 12, so the second row names that pin. The reason that is too long keeps its last 76
    // characters behind three dots, 79 in all, because its end says why the port cannot be used.
    for (const Case& c :
         {Case{&sim, "no programmer answers (status byte b0; a programmer gives 90)",
               "status pins unlike a board's: 12 PAPER-END high; check cable and supply"},
          Case{&locked, "..." + reason.substr(reason.size() - 76), ""}}) {
        setPrinterPort(c.port);
        // Both records start empty for each port, so that back() refers to this start-up. The
        // warning is the last thing startUp waits for.
        snapClock.waits.clear();
        snapClock.screens.clear();
        startUp(st, std::nullopt);
        ASSERT_FALSE(snapClock.waits.empty());
        ASSERT_EQ(snapClock.waits.back(), 6'000'000U);
        const ScreenModel& m = snapClock.screens.back();
        EXPECT_EQ(text(m, 4), padded(c.row4, 80));
        EXPECT_EQ(text(m, 5), padded(c.row5, 80));
        EXPECT_EQ(text(m, 6), std::string(80, ' ')) << "one row each";
    }
    // sim and locked are local to this test, so the port is set back before they are destroyed.
    setPrinterPort(&noPort);
}

TEST_F(StartUpTest, WithAProgrammerThereIsNoWarning) {
    SimPort sim(SimOptions{}, snapClock);
    setPrinterPort(&sim);
    startUp(st, std::nullopt);
    setPrinterPort(&noPort);
    EXPECT_EQ(demo, 0);
    // The simulated port may cause short waits of its own, so the test looks for the absence of
    // the long one and not for an empty list.
    for (std::uint64_t w : snapClock.waits) {
        EXPECT_LT(w, 6'000'000U);
    }
    EXPECT_EQ(screen().cells, expectedView(0, 1).cells);
}

TEST_F(StartUpTest, LoadsTheFileNamedOnTheCommandLine) {
    // Two data bytes at address 0, low byte first: FF 00 is the word 00FF. The bytes add up to 101
    // hex, and the checksum FF brings the low byte of the sum to 0.
    const std::string path = writeFile("cmdline_ok.hex", ":02000000FF00FF\r\n:00000001FF\r\n");
    startUp(st, path);
    EXPECT_EQ(filename, path);
    EXPECT_EQ(progbuf[0], 0x00FF);
    EXPECT_EQ(progbuf[1], kErased);
    EXPECT_EQ(screen().cells, expectedView(0, 1).cells);
    // The file name is shown in row 24 after 22 columns of other text. The path has no fixed
    // length, so the part to read is worked out from it.
    EXPECT_EQ(row(24, 1, 22 + static_cast<int>(path.size())).substr(22), path);
}

TEST_F(StartUpTest, AFileThatCannotBeReadIsReportedAndForgotten) {
    std::vector<ScreenModel> seen;
    // The handler answers each wait with a blank, so startUp can go on. It keeps the screens as
    // well, and their number is the number of keys that were waited for.
    term.onExhausted([&seen] {
        seen.push_back(screen());
        return keys::ch(' ');
    });
    startUp(st, scratch.file("no_such_file.hex"));
    ASSERT_EQ(seen.size(), 1U) << "one key is awaited";
    int r = 1;
    // The message has no fixed row here, so the rows are searched for one that begins with it.
    // Reaching 25 means that it was not found.
    while (r < 25 && text(seen[0], r).rfind("Ошибка чтения HEX файла из командной строки.", 0) != 0) {
        ++r;
    }
    ASSERT_LT(r, 25) << "no start-up error message";
    EXPECT_EQ(text(seen[0], r + 1, 1, 21), "Нажмите любую клавишу");
    EXPECT_TRUE(filename.empty());
    EXPECT_EQ(screen().cells, expectedView(0, 1).cells);
}

// A device given on the command line (--device, --port=sim:DEV) gets the
// board note once, over the main screen, as choosing it in the menu does.
TEST_F(StartUpTest, ADeviceThatNeedsSomethingOfTheBoardIsToldOnceOverTheMainScreen) {
    setLanguage(Language::English);
    // Notes are given once per device and remembered globally, so an earlier test could have used
    // this one up.
    resetBoardNotes();
    tippic = static_cast<std::uint8_t>(*deviceByName("16F628A"));
    std::vector<ScreenModel> seen;
    term.onExhausted([&seen] {
        seen.push_back(screen());
        return keys::ch(' ');
    });
    startUp(st, std::nullopt);
    ASSERT_EQ(seen.size(), 1U) << "one key closes the note";
    const ScreenModel view = expectedView(0, 1);
    EXPECT_EQ(text(seen[0], 10, 1, 37), "  PIC16F628A on an AN589 board needs:");
    EXPECT_EQ(text(seen[0], 12, 3, 42), "- a programming voltage of at most 13.5 V ");
    // Rows 8 and 24 lie outside the note and must match the finished view, which shows that the
    // main screen was drawn before the note and not after it.
    EXPECT_EQ(seen[0].text(8, 1, 80), view.text(8, 1, 80)) << "over the main screen";
    EXPECT_EQ(seen[0].text(24, 1, 80), view.text(24, 1, 80));
    EXPECT_EQ(screen().cells, view.cells);

    // Chosen again in the menu it is not told again; nor is the default device.
    term.onExhausted(nullptr);
    boardNoteOnce(tippic);
    // The memory of given notes is cleared again. If device 6 stays silent now, it is because it
    // has no note to give at start-up, not because it was already told.
    resetBoardNotes();
    tippic = 6;
    startUp(st, std::nullopt);
    EXPECT_EQ(screen().cells, expectedView(0, 1).cells);
}

// One data record of `words` at word address `addr`, with its checksum.
std::string hexRecord(unsigned addr, const std::vector<std::uint16_t>& words) {
    std::array<char, 8> b{};
    std::string out = ":";
    unsigned sum = 0;
    // Adds one byte to the text and to the sum together, so the checksum covers exactly what was
    // written. Higher bits are cut off, which lets the callers pass whole words.
    const auto put = [&](unsigned v) {
        std::snprintf(b.data(), b.size(), "%02X", v & 0xFFU);
        out += b.data();
        sum += v & 0xFFU;
    };
    put(static_cast<unsigned>(words.size() * 2));
    // Records count in bytes, so the word address is doubled. The address goes high byte first,
    // while the data words below go low byte first.
    put((addr * 2) >> 8U);
    put(addr * 2);
    put(0);
    for (const std::uint16_t w : words) {
        put(w);
        put(w >> 8U);
    }
    // The checksum brings the sum of all bytes to a multiple of 0x100. For the word 2805 at
    // address 0x800 the bytes are 02 10 00 00 05 28, their sum is 3F and the checksum C1. A sum
    // ending in 00 gives 0x100, which put cuts to 00.
    put(0x100U - (sum & 0xFFU));
    return out + "\r\n";
}

// A file for another device is refused where it leaves this one's memory:
// nothing of the lines before stays, the buffer is blank and unnamed.
TEST_F(StartUpTest, ACommandLineFileRefusedPartWayLeavesTheBufferBlank) {
    tippic = static_cast<std::uint8_t>(*deviceByName("16F628A"));
    std::string body;
    // 138 records of eight words fill 0x450 words, well inside the device's 0x800. They are all
    // accepted, so there is something to clear away when the next record fails.
    for (unsigned line = 0; line < 138; ++line) {
        body += hexRecord(line * 8, std::vector<std::uint16_t>(8, 0x2805));
    }
    body += hexRecord(0x800, {0x2805}) + ":00000001FF\r\n";
    const std::string path = writeFile("cmdline_628a.hex", body);
    std::string message;
    term.onExhausted([&message] {
        // The error is looked for by one of its words, as its row is not fixed. The blank returned
        // below also answers any other wait for a key, and a screen without the word leaves the
        // stored message alone.
        for (int r = 1; r <= 25; ++r) {
            if (row(r).find("outside") != std::string::npos) {
                message = row(r);
            }
        }
        return keys::ch(' ');
    });
    startUp(st, path);
    EXPECT_NE(message.find("Got 0800H outside the PIC16F628A at line 139"), std::string::npos) << message;
    // The whole buffer is checked, including the 0x450 words that were read before the refusal.
    EXPECT_TRUE(std::all_of(progbuf.begin(), progbuf.end(), [](std::uint16_t w) { return w == kErased; }));
    EXPECT_TRUE(filename.empty());
    EXPECT_EQ(screen().cells, expectedView(0, 1).cells);
}

TEST_F(StartUpTest, TheWholeProgramEndsThroughTheExitDialog) {
    // Exactly the keys needed: if start-up or the loop waited for one more, Enter would not reach
    // the exit dialog.
    term.push({keys::kF3, keys::kEsc, keys::kEnter});
    try {
        lptpicMain(std::nullopt);
    } catch (const ProgramExited& e) {
        EXPECT_EQ(e.status, 0);
    }
    // The view is global and outlives the program's run, so it shows that F3 was handled by the
    // loop before the exit.
    EXPECT_EQ(oblmem, View::IdConfig);
    EXPECT_TRUE(allAttr(12, 1, 80, 7));
}

}  // namespace
}  // namespace lptpic

// The menu actions on the simulated programmer: what the chip ends up
// holding, what the screen shows and the order of the chip commands.
#include "app/actions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "link/link.h"
#include "port/bios_printer.h"
#include "sim/board.h"
#include "sim/sim.h"
#include "support/command_log.h"
#include "support/fake_scheduler.h"
#include "support/platform_fixture.h"
#include "support/scratch_dir.h"
#include "support/wide_fake_chip.h"
#include "hexfile/hexfile.h"
#include "ui/boardnote.h"
#include "ui/views.h"

namespace lptpic {
namespace {

using namespace lptpic::keys;
namespace fs = std::filesystem;

using testing::CommandLog;
using Cmd = testing::SentCommand;

// Drops each command's data and time, so a whole session can be compared with a plain list of
// codes. The bare 6 in the expected lists of this file is such a code too, one address increment.
std::vector<int> codes(const std::vector<Cmd>& cmds) {
    std::vector<int> c;
    c.reserve(cmds.size());
    for (const Cmd& x : cmds) {
        c.push_back(x.code);
    }
    return c;
}

// Only the power pseudo-commands, with the count of reads between them: "P" prog mode,
// "O" off, "R" run, "p<n>" n program reads, "d<n>" n data reads, "w<n>" n loads.
std::string outline(const std::vector<Cmd>& cmds) {
    // Each token starts with a blank, so the tests can check the first two characters for " P" and
    // the last two for " O". A full read of a 1024-word part with 64 data bytes comes out as " P
    // p1029 P d64 O": 1024 program words, four IDs and the configuration word, then the data
    // bytes.
    std::string s;
    int prog = 0;
    int data = 0;
    int loads = 0;
    // Writes the counts gathered since the last power command and clears them. Within one stretch
    // the order is p, d, w whatever order the commands came in, and a count of zero leaves no
    // token.
    auto flush = [&] {
        if (prog > 0) s += " p" + std::to_string(prog);
        if (data > 0) s += " d" + std::to_string(data);
        if (loads > 0) s += " w" + std::to_string(loads);
        prog = data = loads = 0;
    };
    for (const Cmd& c : cmds) {
        switch (c.code) {
            case cmdProgMode: flush(); s += " P"; break;
            case cmdPowerOff: flush(); s += " O"; break;
            case cmdRun: flush(); s += " R"; break;
            case cmdReadProgData: ++prog; break;
            case cmdReadDataMem: ++data; break;
            // Loads for program and data memory share one count, so "w" does not tell which memory
            // was written; tests that need to know look at the codes themselves.
            case cmdLoadProgData:
            case cmdLoadDataMem: ++loads; break;
            // Increments, Load Configuration and the programming commands leave no trace here. ID
            // and configuration words are read with the program read command, so they add to "p".
            default: break;
        }
    }
    // Counts after the last power command would be lost without this flush.
    flush();
    return s;
}

// The index in the list is the `choice` given to Menu_action, and an empty string is an entry that
// is not offered. The Write list has one item more, Erase at 4.
constexpr MenuList kRead = {" All memory ", " ProgMemory ", " ID, Config ", " DataMemory ", "", "", "", ""};
constexpr MenuList kWrite = {" All memory ", " ProgMemory ", " ID, Config ", " DataMemory ", " Erase      ",
                             "",           "",           ""};

// Gives each cell a visible character from 33 to 122, none of them a blank. Column 1 of row 1 gets
// 33 + 20 = 53. Neighbours differ by 7 along a row and by 13 down a column (modulo 90), so a box
// put back one cell off, or not at all, shows in a comparison of the cells.
void fillPattern() {
    for (int r = 1; r <= kScreenRows; ++r) {
        for (int c = 1; c <= kScreenCols; ++c) {
            screen().at(c, r) = Cell{static_cast<unsigned char>(33 + (c * 7 + r * 13) % 90), 30};
        }
    }
}

// Runs menu actions against a simulated chip. An action reaches the global printer port, which is
// the CommandLog; that records the traffic and passes it to the SimPort behind it. The image, the
// selected device, the file name and the demonstration flag are globals, so SetUp puts them into a
// known state before each test.
class ActionsTest : public testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
        demo = 0;
        useDevice(3);
        tables.lists[1] = kRead;
        tables.lists[3] = kWrite;
    }
    void TearDown() override {
        // The global port points at an object this fixture owns, so it is detached before the
        // members are destroyed.
        setPrinterPort(nullptr);
        PlatformTest::TearDown();
    }

    // Puts a fresh chip with an empty command log on the port and selects the same device in the
    // program. A test that wants another chip in the socket than the selected one changes `tippic`
    // afterwards.
    void useDevice(int device) {
        // The order matters: first the port lets go of the log, then the log goes, and then the
        // simulator the log refers to may be replaced.
        setPrinterPort(&noPort);
        rec.reset();
        SimOptions options;
        options.device = device;
        options.fast = true;
        sim = std::make_unique<SimPort>(options, vclock);
        rec = std::make_unique<CommandLog>(*sim, vclock);
        setPrinterPort(rec.get());
        tippic = static_cast<std::uint8_t>(device);
    }

    // `pos` is the menu on the bar, from 0: File, Read, Verify with the blank check, Write,
    // Device, Go. `choice` is the item in it, also from 0.
    void act(int pos, int choice) { Menu_action(pos, choice, tables); }
    // The reference points into the current log, so it does not outlive the next useDevice.
    const std::vector<Cmd>& cmds() const { return rec->sent; }
    // The chip commands after the device-ID read that every erase and write
    // opens with (checked here): programming mode, Load Configuration, six
    // increments, a read.
    std::vector<Cmd> afterIdRead() const {
        const std::vector<int> idRead = {cmdProgMode, cmdLoadConfig, 6, 6, 6, 6, 6, 6, cmdReadProgData};
        const std::vector<Cmd>& all = cmds();
        // A log shorter than the nine commands is cut at its own end: the expectation then fails
        // and the rest is empty, instead of the iterators running past the end.
        const auto n = static_cast<std::ptrdiff_t>(std::min(all.size(), idRead.size()));
        EXPECT_EQ(codes({all.begin(), all.begin() + n}), idRead);
        return {all.begin() + n, all.end()};
    }

    // The key the next read would deliver after the action: a pushed-back one, or the sentinel.
    int nextKey() {
        // The sentinel goes behind whatever the action pushed back. If '#' comes first, nothing
        // was pushed back and the bar stays open; a 27 (Esc) in front of it is the key that makes
        // the bar close.
        term.push(ch('#'));
        const int k = getch();
        if (k != '#') {
            getch();  // the sentinel, so that no key is left over
        }
        return k;
    }

    // A screen row as UTF-8 with trailing blanks dropped.
    static std::string line(int r, int col = 1, int len = kScreenCols) {
        std::string s = row(r, col, len);
        // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // string is erased and the result is empty.
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    // A chip and an image with some words of every memory.
    void sampleImage() {
        // The factor 37 makes neighbouring words differ, so a slip by one address is noticed: word
        // 5 holds 190, word 7 holds 264. The first address where the formula gives 0x3FFF is 6642,
        // so in smaller devices no program word looks erased. The range follows `tippic`, which
        // must be set before.
        for (unsigned a = 0; a < progMemSize[tippic]; ++a) {
            progbuf[a] = static_cast<std::uint16_t>((a * 37 + 5) & 0x3FFF);
        }
        // The four ID words hold their own addresses, 0x2000 to 0x2003.
        for (unsigned a = 0x2000; a < 0x2004; ++a) {
            progbuf[a] = static_cast<std::uint16_t>(a & 0x3FFF);
        }
        // Of the 14 bits only bit 3 is clear, so a configuration word that was written differs
        // from a blank one.
        progbuf[0x2007] = 0x3FF7;
        if (eepromKind()) {
            // The 64 data bytes hold the low byte of their address, 0x00 to 0x3F, and are left
            // alone for a device without data memory.
            for (unsigned a = 0x2100; a < 0x2140; ++a) {
                progbuf[a] = static_cast<std::uint16_t>(a & 0xFF);
            }
        }
    }
    void chipFromImage() {
        // Sets the simulator's cells directly, past the log, so preparing a chip adds no commands
        // to those a test checks. It copies what sampleImage fills and needs the image to be
        // filled first.
        for (unsigned a = 0; a < progMemSize[tippic]; ++a) sim->setWord(a, progbuf[a]);
        for (unsigned a = 0x2000; a < 0x2004; ++a) sim->setWord(a, progbuf[a]);
        sim->setWord(0x2007, progbuf[0x2007]);
        if (eepromKind()) {
            for (unsigned a = 0x2100; a < 0x2140; ++a) sim->setWord(a, progbuf[a]);
        }
    }
    bool chipHoldsImage() const {
        // Compares the areas sampleImage fills and stops at the first difference. The addresses
        // 0x2004 to 0x2006 are not looked at.
        for (unsigned a = 0; a < progMemSize[tippic]; ++a) {
            if (sim->word(a) != progbuf[a]) return false;
        }
        for (unsigned a = 0x2000; a < 0x2004; ++a) {
            if (sim->word(a) != progbuf[a]) return false;
        }
        if (sim->word(0x2007) != progbuf[0x2007]) return false;
        if (eepromKind()) {
            for (unsigned a = 0x2100; a < 0x2140; ++a) {
                // A data cell has eight bits, so anything above them in either word is left out of
                // the comparison.
                if ((sim->word(a) & 0xFF) != (progbuf[a] & 0xFF)) return false;
            }
        }
        return true;
    }

    // Handed to Menu_action by act, which changes the DataMemory entries in it when the device
    // changes.
    MenuTables tables;
    std::unique_ptr<SimPort> sim;
    // Declared after `sim` because it refers to it: members are destroyed in reverse order, so the
    // log goes first.
    std::unique_ptr<CommandLog> rec;
};

// ---- dispatch -----------------------------------------------------------

TEST_F(ActionsTest, DemonstrationModeRefusesEveryChipCommandSilently) {
    // Any value but 0 counts as demonstration mode for the status line; other tests here use 1.
    demo = 0x10;
    fillPattern();
    const ScreenModel before = screen();
    // The thirteen items that touch the chip: four of Read, two of Verify, five of Write and two
    // of Go. File and Device are left out, since they work without the chip.
    const std::pair<int, int> chipItems[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {3, 0},
                                             {3, 1}, {3, 2}, {3, 3}, {3, 4}, {5, 0}, {5, 1}};
    for (const auto& [pos, choice] : chipItems) {
        SCOPED_TRACE(::testing::Message() << pos << "," << choice);
        act(pos, choice);
        EXPECT_TRUE(rec->writes.empty());
        EXPECT_TRUE(screen().cells == before.cells);
        EXPECT_EQ(nextKey(), '#');
    }
}

TEST_F(ActionsTest, NonItemsDoNothing) {
    fillPattern();
    const ScreenModel before = screen();
    // Choices below the first item, past the last one or far outside, an empty entry ({1, 4} and
    // {3, 5}), and menus that do not exist ({6, 0} and {-1, 0}).
    const std::pair<int, int> others[] = {{0, -1}, {0, 3}, {0, 133}, {1, -1}, {1, 4}, {1, 275}, {2, 2},
                                          {2, 147}, {3, 5}, {3, -1}, {4, 8}, {4, -1}, {4, 132}, {5, 2},
                                          {5, 277}, {6, 0}, {-1, 0}};
    for (const auto& [pos, choice] : others) {
        SCOPED_TRACE(::testing::Message() << pos << "," << choice);
        act(pos, choice);
        EXPECT_TRUE(rec->writes.empty());
        EXPECT_TRUE(screen().cells == before.cells);
        // A choice outside the Device list must not be taken for a device number.
        EXPECT_EQ(tippic, 3);
        EXPECT_EQ(nextKey(), '#');
    }
}

// ---- Read -----------------------------------------------------------------

TEST_F(ActionsTest, ReadFillsTheImageAndNamesTheView) {
    // The expected outlines follow from the sizes: 1024 + 4 IDs + 1 configuration word = 1029
    // reads, 2048 + 5 = 2053 for the larger part, and 5 for ID and configuration alone. The data
    // bytes come after a second entry into programming mode.
    struct Case {
        const char* name;
        int device;
        int choice;
        const char* outline;
        int view;
        bool prog, id, data;  // regions read
    };
    const Case cases[] = {
        {"AllF84", 3, 0, " P p1029 P d64 O", 1, true, true, true},
        {"AllCE625", 6, 0, " P p2053 O", 1, true, true, false},
        {"ProgF84", 3, 1, " P p1024 O", 1, true, false, false},
        {"IdCE623", 4, 2, " P p5 O", 2, false, true, false},
        {"DataC84", 1, 3, " P d64 O", 3, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetImageState();
        resetKeyboard();
        useDevice(c.device);
        sampleImage();
        chipFromImage();
        // The image is emptied after the chip got its copy, so a word that matches afterwards can
        // only have come from the read.
        eraseImage();
        // A starting view that the program and data reads have to change.
        oblmem = View::IdConfig;
        act(1, c.choice);
        EXPECT_EQ(outline(cmds()), c.outline);
        EXPECT_EQ(oblmem, static_cast<View>(c.view));
        // The comparison must come out equal to the flag, so it checks both ways: a region asked
        // for is read, and one not asked for stays as it was.
        EXPECT_EQ(progbuf[5] == sim->word(5), c.prog);
        // The last program word catches a read that ends one word early.
        EXPECT_EQ(progbuf[progMemSize[tippic] - 1] == sim->word(progMemSize[tippic] - 1U), c.prog);
        EXPECT_EQ(progbuf[progMemSize[tippic]], kErased);  // nothing read past the device
        EXPECT_EQ(progbuf[0x2003] == sim->word(0x2003) && progbuf[0x2007] == sim->word(0x2007), c.id);
        EXPECT_EQ(progbuf[0x2101] == (sim->word(0x2101) & 0xFF) && progbuf[0x213F] == (sim->word(0x213F) & 0xFF),
                  c.data);
        // A read leaves its box on the screen, on rows 14-17 from column 26, so it can be examined
        // after the action; the boxes of verify and write are gone by then.
        EXPECT_EQ(line(15, 26, 28), "   Чтение PIC в буфер ОЗУ");
        EXPECT_TRUE(allAttr(14, 26, 28, 112) && allAttr(17, 26, 28, 112));
        // The window is the whole screen again; otherwise later output would be placed relative to
        // the box.
        EXPECT_EQ(screen().winLeft, 1);
        EXPECT_EQ(screen().winBottom, 25);
        EXPECT_FALSE(sim->powered());
        // The Esc a read pushes back closes the bar, so that the view it chose can be seen.
        EXPECT_EQ(nextKey(), 27);
    }
}

TEST_F(ActionsTest, ReadAllSendsTheChipCommandsInOrder) {
    // One device with data memory and one without, since the second part of the session depends on
    // it.
    for (const int device : {3, 6}) {
        SCOPED_TRACE(device);
        resetKeyboard();
        useDevice(device);
        act(1, 0);
        // The expected session is built by the rule rather than listed: for a 1024-word part, the
        // program memory alone gives 2048 commands, a read and an increment for each word.
        std::vector<int> expected{cmdProgMode};
        for (unsigned a = 0; a < progMemSize[tippic]; ++a) {
            expected.insert(expected.end(), {cmdReadProgData, cmdIncAddress});
        }
        // Load Configuration moves the address to 0x2000, where the four ID words begin.
        expected.push_back(cmdLoadConfig);
        for (int k = 0; k < 4; ++k) {
            expected.insert(expected.end(), {cmdReadProgData, cmdIncAddress});
        }
        // The ID reads leave the address at 0x2004; three increments more bring it to 0x2007, the
        // configuration word.
        expected.insert(expected.end(), {cmdIncAddress, cmdIncAddress, cmdIncAddress, cmdReadProgData});
        if (eepromKind(static_cast<std::uint8_t>(device))) {
            // By now the address stands at 0x2007, so programming mode is entered afresh to count
            // the data memory from its start.
            expected.push_back(cmdProgMode);
            for (int k = 0; k < 64; ++k) {
                expected.insert(expected.end(), {cmdReadDataMem, cmdIncAddress});
            }
        }
        expected.push_back(cmdPowerOff);
        EXPECT_EQ(codes(cmds()), expected);
    }
}

// ---- Verify and blank check ----------------------------------------------

TEST_F(ActionsTest, VerifyAndBlankCheckReportAndWaitForAKey) {
    struct Case {
        const char* name;
        int device;
        int choice;
        bool chipBlank;
        const char* verdict;
        int verdictRow;  // window row of the verdict
    };
    const Case cases[] = {
        {"VerifyEqual", 3, 0, false, "  Все ОК!", 5},
        {"VerifyDiffers", 3, 0, true, "  Несовпадение данных!", 5},
        {"BlankOnBlank", 3, 1, true, "  ПЗУ чисто", 5},
        {"BlankOnWritten", 6, 1, false, "  ПЗУ не стерто!", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetImageState();
        resetKeyboard();
        useDevice(c.device);
        sampleImage();
        // With the chip left blank the sample image serves as the difference for verify and as
        // proof that the blank check looks at the chip and not at the buffer.
        if (!c.chipBlank) {
            chipFromImage();
        }
        fillPattern();
        const ScreenModel before = screen();
        std::string verdict;
        std::string prompt;
        // The callback runs when the scripted keys are used up, which is when the action waits for
        // a key. The box is still on the screen then and has to be read here; the 'x' it returns
        // ends the wait.
        term.onExhausted([&] {
            // The box's window starts on screen row 14, so window row 5 is screen row 18, and the
            // prompt stands two rows below, on row 20.
            verdict = line(14 + c.verdictRow - 1, 23, 34);
            prompt = line(14 + c.verdictRow + 1, 23, 34);
            return ch('x');
        });
        act(2, c.choice);
        EXPECT_EQ(verdict, c.verdict);
        EXPECT_EQ(prompt, "      Нажмите любую клавишу");
        const std::string o = outline(cmds());
        // Whatever the verdict, the session starts by entering programming mode and ends with the
        // power off.
        EXPECT_EQ(o.substr(0, 2), " P");
        EXPECT_EQ(o.substr(o.size() - 2), " O");
        EXPECT_FALSE(sim->powered());
        EXPECT_TRUE(screen().cells == before.cells);  // the box is gone
        EXPECT_EQ(nextKey(), '#');                     // the bar stays open
        // The callback refers to variables of this round, so it is taken away before they go out
        // of scope.
        term.onExhausted(nullptr);
    }
}

// ---- Write ------------------------------------------------------------------

TEST_F(ActionsTest, WriteOfOneMemoryProgramsItAndClosesWithoutAKeyWait) {
    struct Case {
        const char* name;
        int device;
        int choice;
    };
    const Case cases[] = {{"ProgF84", 3, 1}, {"IdF84", 3, 2}, {"DataF83", 2, 3}, {"ProgCE624", 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetImageState();
        resetKeyboard();
        useDevice(c.device);
        sampleImage();
        fillPattern();
        const ScreenModel before = screen();
        // No key is scripted and no callback set, so an action that waited for a key here would
        // run out of keys and fail the test.
        act(3, c.choice);
        // Each comparison must be true for the chosen memory and false for the others, so a write
        // that spills into another memory fails as well.
        EXPECT_EQ(sim->word(7) == progbuf[7], c.choice == 1);
        EXPECT_EQ(sim->word(0x2007) == progbuf[0x2007], c.choice == 2);
        // Devices without data memory have no sample bytes there to compare.
        if (eepromKind(static_cast<std::uint8_t>(c.device))) {
            EXPECT_EQ(sim->word(0x2101) == progbuf[0x2101], c.choice == 3);
        }
        const std::string o = outline(cmds());
        EXPECT_EQ(o.substr(0, 2), " P");
        EXPECT_EQ(o.substr(o.size() - 2), " O");
        EXPECT_FALSE(sim->powered());
        EXPECT_TRUE(screen().cells == before.cells);
        EXPECT_EQ(nextKey(), '#');
    }
}

// The simulated chip's state file that cannot be written when an operation
// switches the chip off: a box says so with the reason once the operation
// is over, and a key puts the screen back.
TEST_F(ActionsTest, AStateFileThatCannotBeKeptIsSaidInABox) {
    // mkdtemp replaces the X's in the string itself, so the name has to be a writable string and
    // not a literal.
    std::string tmpl = ::testing::TempDir() + "stXXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::string state = tmpl + "/c.txt";
    SimOptions options;
    options.device = 3;
    options.fast = true;
    options.stateFile = state;
    // This simulator goes onto the port directly, without a log. `rec` still belongs to the one
    // before, so this test checks the chip through `sim` and leaves the log alone.
    setPrinterPort(&noPort);
    sim = std::make_unique<SimPort>(options, vclock);
    setPrinterPort(sim.get());
    // While the directory exists the state file is no problem, so the failure met later comes from
    // the power-off at the end of the write.
    ASSERT_EQ(sim->failure(), "");
    fs::remove_all(tmpl);  // the directory gone under the running program
    sampleImage();
    for (const Language lang : kLanguages) {
        SCOPED_TRACE(static_cast<int>(lang));
        setLanguage(lang);
        fillPattern();
        const ScreenModel before = screen();
        std::vector<std::string> box;
        term.onExhausted([&] {
            // Rows 10-15 hold the box with its blank rows at top and bottom. The rows are
            // appended, so a second wait for a key would make the list twelve long and fail the
            // comparison.
            for (int r = 10; r <= 15; ++r) box.push_back(line(r));
            return ch('x');
        });
        act(3, 1);  // program memory: no key wait of its own
        term.onExhausted(nullptr);
        EXPECT_EQ(sim->word(7), progbuf[7]) << "the chip is written all the same";
        const std::string title = lang == Language::Russian
                                      ? "  Файл состояния симулятора не записан: чип в нём не сохранён."
                                      : "  The simulator's state file was not written: the chip is not kept.";
        const std::string key = lang == Language::Russian ? "  Нажмите любую клавишу" : "  Press any key";
        EXPECT_EQ(box, (std::vector<std::string>{"", title, "  " + state + ": No such file or directory", "", key, ""}));
        // The pattern was drawn before the write, so both the write's own box and this one must
        // have been removed.
        EXPECT_TRUE(screen().cells == before.cells);
        EXPECT_EQ(nextKey(), '#');
    }
    // The language is global, and the other tests expect the Russian texts.
    setLanguage(Language::Russian);
}

// The power must be off before the user is asked for a key, because that wait has no limit. The
// state is therefore sampled inside the callback; after the action it would be off in either
// order.
TEST_F(ActionsTest, FailedWriteIsReportedAndPoweredOffBeforeTheKeyWait) {
    sampleImage();
    sim->failWord(0x12);
    // Starts as true, so the test also fails when the action never waits and the callback does not
    // run.
    bool poweredAtWait = true;
    std::string report;
    term.onExhausted([&] {
        poweredAtWait = sim->powered();
        for (int r = 14; r <= 20; ++r) {
            // The row of the error message is searched for, not assumed, as it depends on how many
            // lines the operation printed before it.
            if (line(r, 23, 34).find("Ошибка") != std::string::npos) report = line(r, 23, 34);
        }
        return ch('x');
    });
    act(3, 1);
    EXPECT_FALSE(poweredAtWait);
    EXPECT_EQ(report, "  Ошибка по адресу  0012");
    EXPECT_EQ(nextKey(), '#');
}

// Each stage is a session of its own, so the number of power-offs tells how many stages ran: four
// with data memory, three without.
TEST_F(ActionsTest, WriteAllRunsTheStagesInOrderAndVerifies) {
    struct Case {
        const char* name;
        int device;
        int stages;
    };
    const Case cases[] = {
        {"F84", 3, 4},    // program, data, ID/config, verify
        {"CE623", 4, 3},  // program, ID/config, verify
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetImageState();
        resetKeyboard();
        useDevice(c.device);
        sampleImage();
        std::string verdict;
        term.onExhausted([&] {
            for (int r = 14; r <= 20; ++r) {
                if (line(r, 23, 34).find("ОК") != std::string::npos) verdict = line(r, 23, 34);
            }
            return ch('x');
        });
        act(3, 0);
        EXPECT_TRUE(chipHoldsImage());
        EXPECT_EQ(verdict, "  Все ОК!");
        // Every stage ends powered off and the next starts with a fresh programming mode.
        const std::vector<int> all = codes(afterIdRead());
        // The device-ID read is already cut off here. It does not switch the chip off itself, so
        // it adds nothing to this count.
        int offs = 0;
        bool dataLoads = false;
        for (std::size_t i = 0; i < all.size(); ++i) {
            dataLoads = dataLoads || all[i] == cmdLoadDataMem;
            if (all[i] == cmdPowerOff) {
                ++offs;
                // A power-off is either the last command or followed by an entry into programming
                // mode, so no command is sent to an unpowered chip between stages.
                EXPECT_TRUE(i + 1 == all.size() || all[i + 1] == cmdProgMode) << i;
            }
        }
        EXPECT_EQ(all.front(), cmdProgMode);
        EXPECT_EQ(all.back(), cmdPowerOff);
        EXPECT_EQ(offs, c.stages);
        // Program memory first, then data memory, then ID and configuration.
        const auto first = [&](int code) { return std::find(all.begin(), all.end(), code) - all.begin(); };
        // Gives the index after the last occurrence, or 0 when there is none: with ten commands
        // and the last match at index 6 the result is 7. `first` gives the length of the list when
        // nothing matches, so a missing load cannot pass as the earlier one.
        const auto last = [&](int code) { return all.rend() - std::find(all.rbegin(), all.rend(), code); };
        EXPECT_LT(first(cmdLoadProgData), first(cmdLoadConfig));
        if (eepromKind(static_cast<std::uint8_t>(c.device))) {
            EXPECT_LT(first(cmdLoadProgData), first(cmdLoadDataMem));
            // The last data load comes before the first Load Configuration, so the two stages do
            // not overlap.
            EXPECT_LT(last(cmdLoadDataMem), first(cmdLoadConfig));
        }
        // A device without data memory must get no data loads at all.
        EXPECT_EQ(dataLoads, eepromKind(static_cast<std::uint8_t>(c.device)));
        EXPECT_FALSE(sim->powered());
        EXPECT_EQ(nextKey(), '#');
        term.onExhausted(nullptr);
    }
}

// One bad word in each of the three writing stages. The stage with the error still ends with the
// power off, and the later ones, the verify among them, do not start, so the power-offs number 1,
// 2 and 3.
TEST_F(ActionsTest, WriteAllStopsAtTheFirstFailingStage) {
    struct Case {
        const char* name;
        // The address in the simulator's numbering. The message shows a data address from 0, so
        // 0x2105 is reported as 0005, while an ID address is reported as it stands, 2002.
        unsigned failAt;
        int offs;  // stages that ran, each ending powered off
        const char* message;
    };
    const Case cases[] = {
        {"Program", 0x20, 1, "  Ошибка по адресу  0020"},
        {"Data", 0x2105, 2, "  Ошибка по адресу  0005"},
        {"Id", 0x2002, 3, "  Ошибка по адресу  2002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetImageState();
        resetKeyboard();
        useDevice(3);
        sampleImage();
        sim->failWord(c.failAt);
        int keyWaits = 0;
        std::string message;
        term.onExhausted([&] {
            ++keyWaits;
            for (int r = 14; r <= 20; ++r) {
                if (line(r, 23, 34).find("Ошибка") != std::string::npos) message = line(r, 23, 34);
            }
            return ch('x');
        });
        act(3, 0);
        // One message and one wait: the stages that are skipped must not report anything.
        EXPECT_EQ(keyWaits, 1);
        EXPECT_EQ(message, c.message);
        int offs = 0;
        bool idTouched = false;
        for (const Cmd& x : afterIdRead()) {
            offs += x.code == cmdPowerOff ? 1 : 0;
            // Load Configuration opens the ID stage, so its absence shows that the stage was not
            // entered.
            idTouched = idTouched || x.code == cmdLoadConfig;
        }
        EXPECT_EQ(offs, c.offs);
        EXPECT_EQ(idTouched, c.offs == 3);
        if (c.offs < 3) {
            // The sample image holds 0x2001 at this address, so a write would have changed the
            // erased word.
            EXPECT_EQ(sim->word(0x2001), kErased);  // ID not written
        }
        EXPECT_FALSE(sim->powered());
        term.onExhausted(nullptr);
    }
}

// Write All of an image that asks for code protection, on one of the seven
// and on a newer device. Answered N, the chip is written unprotected and the
// verify, which leaves the protection bits out, finds it as written; answered
// Y, every word was read back before the protection went on, and the report
// says the protected chip cannot be compared. The verify reads the chip the
// same either way.
TEST_F(ActionsTest, WriteAllOfAProtectingImageReportsWhatTheChipHolds) {
    struct Case {
        const char* name;
        int device;
        std::uint16_t config;
    };
    // The box's seven rows as they stand at the last wait for a key. The list for the protected
    // chip is shorter, since blank rows at the end are cut off before the comparison.
    const std::vector<std::string> allOk = {
        "     Сравнение PIC c буфером",   "  Program memory:     0 ошибок", "  ID, Config:         0 ошибок",
        "  Data memory:        0 ошибок", "  Все ОК!",                      "",
        "      Нажмите любую клавишу"};
    const std::vector<std::string> notCompared = {
        "     Сравнение PIC c буфером",     "  Защита установлена: PIC нельзя", "  сравнить с буфером. Все слова",
        "  проверены до установки защиты", "",                                "      Нажмите любую клавишу"};
    const int f628a = static_cast<int>(*deviceByName("16F628A"));
    // Protection is asked for by clearing bits: 0x3FE7 has bits 3 and 4 clear, 0x1F7F has bits 7
    // and 13 clear. Which of them protect the chip comes from the device's `protect` mask.
    for (const Case& c : {Case{"F84", 3, 0x3FE7}, Case{"16F628A", f628a, 0x1F7F}}) {
        std::array<std::string, 2> traffic;
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? " Y" : " N"));
            resetImageState();
            resetKeyboard();
            useDevice(c.device);
            sampleImage();
            progbuf[kConfigAddr] = c.config;
            // One key answers the question. The next wait finds no key and runs the callback, so
            // the rows collected are those of the final report and not of the question.
            term.push(ch(yes ? 'y' : 'n'));
            std::vector<std::string> box;
            term.onExhausted([&] {
                for (int r = 14; r <= 20; ++r) {
                    box.push_back(line(r, 23, 34));
                }
                return ch('x');
            });
            act(3, 0);
            term.onExhausted(nullptr);
            // Removes the blank rows below the report, so that each expected list can end with its
            // last text.
            while (!box.empty() && box.back().empty()) {
                box.pop_back();
            }
            EXPECT_EQ(box, yes ? notCompared : allOk);
            const std::uint16_t bits = device().protect[0];
            // With all bits of the mask set the chip is unprotected, which must be the case after
            // N and must not be after Y.
            EXPECT_EQ((sim->word(kConfigAddr) & bits) == bits, !yes) << std::hex << sim->word(kConfigAddr);
            EXPECT_EQ(nextKey(), '#');
            traffic.at(yes ? 1 : 0) = outline(cmds());
        }
        // Both answers give the same power commands with the same number of reads and loads
        // between them; the answer changes only what is written and what is reported.
        EXPECT_EQ(traffic[0], traffic[1]);
    }
}

// A configuration word that clears LVP on a chip the board enters by the
// low-voltage key alone (none of today's devices: the 16F628A's fields are
// taken so here) is asked about in the operation box; Y writes, any other
// key does nothing. Other words, and every word of a board that enters the
// chip otherwise, are not asked about.
TEST_F(ActionsTest, ALockOutIsAskedAboutBeforeTheConfigurationIsWritten) {
    useDevice(9);
    struct Case {
        Language lang;
        std::uint16_t word;
        bool lowVoltageKeyOnly;
        char key;
        bool agreed;
        std::vector<std::string> rows;  // the box's rows from its first
    };
    // The words 0x3F70 and 0x3FF0 differ in bit 7 alone, the LVP bit here. A `key` of 0 means that
    // no question is expected, so none is scripted.
    const Case cases[] = {
        {Language::Russian, 0x3F70, true, 'n', false,
         {"  Плата не войдет в PIC: LVP=OFF", "  Записать все равно? (Y/N)  N", "  Ничего не стерто и не записано"}},
        {Language::English, 0x3F70, true, 'y', true, {}},
        {Language::English, 0x3F70, true, 'q', false,
         {"  Board locked out by LVP=OFF", "  Write all the same? (Y/N)  N", "  Nothing erased or written"}},
        {Language::English, 0x3FF0, true, 0, true, {}},  // LVP on
        {Language::English, 0x3F70, false, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.word << " " << c.key);
        setLanguage(c.lang);
        progbuf[0x2007] = c.word;
        // The function writes into the current window, so the test opens one in the place of the
        // operation box: 34 columns by 7 rows.
        window(23, 14, 56, 20);
        textattr(112);
        // Clears the rows of the round before; without it the check for empty rows would find old
        // text.
        clrscr();
        if (c.key != 0) {
            term.push(ch(c.key));
        }
        EXPECT_EQ(lockOutAgreed(c.lowVoltageKeyOnly), c.agreed);
        // The sentinel must come next: a question that took no key would leave the scripted one in
        // front of it, and one asked without need would have no key to take.
        EXPECT_EQ(nextKey(), '#') << "one key read, or none";
        for (std::size_t r = 0; r < 4; ++r) {
            // Rows past the expected ones must be empty. After Y the list is empty, so the
            // question itself has to be gone from the box.
            EXPECT_EQ(line(14 + static_cast<int>(r), 23, 34), r < c.rows.size() ? c.rows[r] : "") << r;
        }
        window(1, 1, 80, 25);
    }
    setLanguage(Language::Russian);
    EXPECT_TRUE(cmds().empty()) << "the question comes before the chip is touched";
}

// The question before the board's undeclared voltage goes on a PIC18F that
// takes less: once a run for the device on its port; another device chosen
// (even the same one again after it) or another port asks again. A Y asked
// takes two keys (Y, then the blank check's key), one not asked only one.
TEST_F(ActionsTest, TheVoltageQuestionIsAskedOncePerDeviceAndPort) {
    const auto k252 = static_cast<int>(*deviceByName("18F252"));  // enters at the simulated board's 13.0 V
    // Two keys are scripted each time. When the question is asked, Y answers it and Enter ends the
    // blank check, leaving none. When it is not, the Y already ends the blank check and Enter is
    // left over.
    const auto blankCheck = [this](bool asked) {
        term.push({ch('y'), kEnter});
        act(2, 1);
        EXPECT_EQ(term.left(), asked ? 0U : 1U);
        // Takes the key left over, so that the next round starts with exactly two.
        while (term.left() != 0) {
            getch();
        }
    };
    useDevice(k252);
    blankCheck(true);
    blankCheck(false);
    blankCheck(false);
    // Choosing another device through the menu makes the program forget the answer, even though
    // the first device is selected again before the next operation.
    act(4, 3);  // the 16F84, then the 252 again
    tippic = static_cast<std::uint8_t>(k252);
    blankCheck(true);
    blankCheck(false);
    // If the first port were freed, the next one could be allocated at the same address and be
    // taken for it. Both objects are kept, and the simulator is declared first so that it outlives
    // the log that refers to it.
    const std::unique_ptr<SimPort> firstSim = std::move(sim);  // kept, so that the next port is another
    const std::unique_ptr<CommandLog> firstPort = std::move(rec);
    useDevice(k252);
    blankCheck(true);
    blankCheck(false);
}

// An 8-bit-command part in the full screen: Write All of its test image
// verifies, never with the programming voltage on; an image that clears
// LVP is asked about before the chip is touched.
TEST_F(ActionsTest, AnEightBitCommandPartIsWrittenFromTheMenu) {
    const std::size_t d = *deviceByName("16F18877");
    testing::WideFakeChip chip(d, kDevices[d].deviceId);
    // This chip takes the place of the fixture's simulator and log, so `sim` and `rec` see nothing
    // of this test.
    setPrinterPort(&chip);
    // The device has to be selected before the file is loaded, since the layout of the image
    // depends on it.
    tippic = static_cast<std::uint8_t>(d);
    HexError error;
    ASSERT_EQ(loadihex(std::string(LPTPIC_TEST_DATA) + "/wide/16f18877.hex", error), 0);
    std::string verdict;
    term.onExhausted([&] {
        for (int r = 14; r <= 20; ++r) {
            if (line(r, 23, 34).find("ОК") != std::string::npos) {
                verdict = line(r, 23, 34);
            }
        }
        return ch('x');
    });
    act(3, 0);
    EXPECT_EQ(verdict, "  Все ОК!");
    term.onExhausted(nullptr);
    // Looks at the bytes of the whole write, erase and verify included, so even a short pulse of
    // the programming voltage would be found.
    EXPECT_TRUE(std::none_of(chip.writes.begin(), chip.writes.end(), [](int b) { return (b & 0x08) != 0; }));

    *regionCell(RegionKind::Config, 3) = 0x1FFF;  // CONFIG4: LVP off
    // Forgets the frames of the first write, so that an empty list at the end speaks for the
    // second one alone.
    chip.frames.clear();
    std::vector<std::string> asked;
    term.push(ch('n'));
    term.onExhausted([&] {
        for (int r = 14; r <= 20; ++r) {
            asked.push_back(line(r, 23, 34));
        }
        return ch('x');
    });
    act(3, 0);
    term.onExhausted(nullptr);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "  Плата не войдет в PIC: LVP=OFF"), asked.end())
        << ::testing::PrintToString(asked);
    EXPECT_TRUE(chip.frames.empty()) << "nothing sent";
    // The chip is local to the test and is destroyed before TearDown runs, so the port must let go
    // of it here.
    setPrinterPort(nullptr);
}

TEST_F(ActionsTest, EraseSendsTheBulkEraseSequenceThenChecksBlank) {
    sampleImage();
    chipFromImage();
    // Erasing concerns the chip; the buffer has to come out of it unchanged.
    const auto imageBefore = progbuf;
    std::string verdict;
    term.onExhausted([&] {
        for (int r = 14; r <= 20; ++r) {
            if (line(r, 23, 34).find("ПЗУ") != std::string::npos) verdict = line(r, 23, 34);
        }
        return ch('x');
    });
    act(3, 4);
    const std::vector<Cmd> all = afterIdRead();
    const std::vector<int> allCodes = codes(all);
    // The fifteen commands are cut out by position, so the test stops here when there are fewer.
    ASSERT_GT(allCodes.size(), 15U);
    const std::vector<int> head(allCodes.begin(), allCodes.begin() + 15);
    // Seven increments lead from 0x2000 to 0x2007. The two setup commands are sent, programming
    // begins, and the same two are sent again to end the erase; the last entry into programming
    // mode already belongs to the blank check.
    EXPECT_EQ(head, (std::vector<int>{cmdProgMode, cmdLoadConfig, 6, 6, 6, 6, 6, 6, 6, cmdEraseSetup1,
                                      cmdEraseSetup2, cmdBeginProg, cmdEraseSetup1, cmdEraseSetup2,
                                      cmdProgMode}));
    EXPECT_EQ(all[1].data, 0x3FFF);
    // Between begin-programming and the next command: the 13 ms wait and the entry wait.
    EXPECT_GE(all[12].atUs - all[11].atUs, 13000U + 100U);
    // With the lower bound of 13100 us this leaves 400 us of room, so an additional wait of a
    // millisecond would be noticed.
    EXPECT_LT(all[12].atUs - all[11].atUs, 13500U);
    EXPECT_EQ(all.back().code, cmdPowerOff);
    EXPECT_EQ(verdict, "  ПЗУ чисто");
    EXPECT_EQ(sim->word(0x10), kErased);
    // A data cell has eight bits, so only the low byte is compared.
    EXPECT_EQ(sim->word(0x2120) & 0xFF, 0xFF);
    EXPECT_TRUE(progbuf == imageBefore);
    EXPECT_FALSE(sim->powered());
}

// Another known chip in the socket of one of the original seven: the write
// and the erase stop after the device-ID read, before anything is erased or
// written, and the box says what is there. A write waits for a key in its
// message; the erase in its own key wait.
TEST_F(ActionsTest, WriteAndEraseOfTheSevenRefuseAnotherChipInTheSocket) {
    struct Case {
        const char* socket;
        int selected;
        int choice;  // of the Write pull-down
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"12F675", 3, 0, {"  В панели PIC12F675 rev 1", "  Выбран PIC16F84", "  Ничего не стерто и не записано",
                          "      Нажмите любую клавишу"}},
        {"12F675", 3, 4, {"  В панели PIC12F675 rev 1", "  Выбран PIC16F84", "  Ничего не стерто и не записано",
                          "      Нажмите любую клавишу"}},
        {"16F628A", 6, 1, {"  В панели PIC16F628A rev 1", "  Выбран PIC16CE625", "  Ничего не стерто и не записано",
                           "      Нажмите любую клавишу"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.socket) + " " + std::to_string(c.choice));
        resetImageState();
        resetKeyboard();
        // This puts the chip into the socket and also selects it; the selection is changed two
        // lines below, after which the two differ.
        useDevice(static_cast<int>(*deviceByName(c.socket)));
        // A marker in the foreign chip: an erase would remove it and a write would replace it with
        // the sample word.
        sim->setWord(0x10, 0x1234);
        tippic = static_cast<std::uint8_t>(c.selected);
        // Filled after the selection, so the image has the size of the selected device and not of
        // the one in the socket.
        sampleImage();
        int keyWaits = 0;
        std::vector<std::string> rows;
        term.onExhausted([&] {
            ++keyWaits;
            rows.clear();
            for (int r = 14; r <= 20; ++r) {
                if (!line(r, 23, 34).empty()) {
                    rows.push_back(line(r, 23, 34));
                }
            }
            return ch('x');
        });
        act(3, c.choice);
        EXPECT_EQ(keyWaits, 1);
        EXPECT_EQ(rows, c.rows);
        // The device-ID read is followed by the power-off and nothing else: no load, no erase.
        EXPECT_EQ(codes(afterIdRead()), std::vector<int>{cmdPowerOff});
        EXPECT_EQ(sim->word(0x10), 0x1234);
        // Word 0 of the sample image is 5, so an erased word here means that nothing was
        // programmed.
        EXPECT_EQ(sim->word(0), kErased);
        if (std::string(c.socket) == "12F675") {
            // An erase would also take the calibration word in the chip's last program word, which
            // is not in the user's image.
            EXPECT_EQ(sim->word(0x3FF), 0x3454) << "its OSCCAL";
        }
        EXPECT_FALSE(sim->powered());
        EXPECT_EQ(nextKey(), '#');
        term.onExhausted(nullptr);
    }
}

// ---- Device and Go ---------------------------------------------------------

TEST_F(ActionsTest, DeviceChoiceFollowsDataMemoryInBothTables) {
    demo = 1;  // the device is chosen in demonstration mode as well
    // The devices alternate between those without data memory and those with it, so the entry has
    // to disappear and come back twice.
    const struct {
        int choice;
        const char* entry;
        const char* status;
    } cases[] = {{5, "", "PIC16CE624"}, {1, " DataMemory ", "PIC16C84"}, {4, "", "PIC16CE623"},
                 {3, " DataMemory ", "PIC16F84"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        resetScreen();
        act(4, c.choice);
        EXPECT_EQ(tippic, c.choice);
        EXPECT_STREQ(tables.lists[1][3], c.entry);
        EXPECT_STREQ(tables.lists[3][3], c.entry);
        // The Erase entry is left in place for each device; the menu itself decides how many items
        // it offers.
        EXPECT_STREQ(tables.lists[3][4], " Erase      ");
        bool shown = false;
        for (int r = 1; r <= 25; ++r) {
            shown = shown || row(r).find(c.status) != std::string::npos;
        }
        EXPECT_TRUE(shown);
        EXPECT_TRUE(rec->writes.empty());
    }
}

// The image follows the device while the layout stays; a device of the
// other layout (the enhanced mid-range's packed map) starts from an empty
// buffer without the file's name.
TEST_F(ActionsTest, ChoosingAnotherLayoutEmptiesTheBuffer) {
    demo = 1;
    resetBoardNotes();
    tippic = static_cast<std::uint8_t>(*deviceByName("16F628A"));
    eraseImage();
    progbuf[0] = 0x1234;
    filename = "prog.hex";
    // Types part of a device name into the list, takes the match with Enter and answers the board
    // note. A note that does not come would leave its key for the next choice.
    const auto choose = [this](const char* part) {
        for (const char* p = part; *p != '\0'; ++p) {
            term.push(ch(*p));
        }
        term.push(kEnter);
        term.push(ch('x'));  // the board note
        act(4, 7);
    };
    choose("648");
    EXPECT_EQ(progbuf[0], 0x1234) << "the same layout keeps the buffer";
    EXPECT_EQ(filename, "prog.hex");
    choose("1827");
    EXPECT_EQ(tippic, *deviceByName("16F1827"));
    // The buffer's size belongs to the layout, so it has to be that of the device now selected.
    EXPECT_EQ(progbuf.size(), memoryMap().imageCells);
    EXPECT_EQ(progbuf[0], 0x3FFF);
    // A blank data cell holds eight bits in this layout, 0x00FF, unlike a blank program word,
    // 0x3FFF.
    EXPECT_EQ(*regionCell(RegionKind::Data, 0), 0x00FF);
    EXPECT_EQ(filename, "");
    // Another size of the packed layout: the configuration word stays one.
    *regionCell(RegionKind::Config, 0) = 0x2A5C;
    choose("1939");
    EXPECT_EQ(progbuf.size(), memoryMap().imageCells);
    // The configuration word lies at another index in the larger image, so it has to be moved with
    // its region; staying at its old index would put it into program memory.
    EXPECT_EQ(*regionCell(RegionKind::Config, 0), 0x2A5C);
    EXPECT_EQ(progbuf[0x1000], 0x3FFF) << "where the 16F1827's configuration block was packed";
}

// " Other..." opens the list; a device chosen there is selected like one of
// the seven, and the board note comes the first time only.
TEST_F(ActionsTest, OtherDevicesAreChosenFromTheirListWithTheBoardNoteOnce) {
    demo = 1;
    resetBoardNotes();
    // The entries are emptied first, so finding them afterwards shows that the choice has put them
    // back.
    tables.lists[1][3] = "";
    tables.lists[3][3] = "";
    fillPattern();
    const ScreenModel before = screen();
    const auto statusShows = [](const char* text) { return row(24).rfind(text, 0) == 0; };
    // Compares the texts of the rows and leaves out row 24, the status line, which changes with
    // the device.
    const auto unchangedButStatus = [&before] {
        for (int r = 1; r <= kScreenRows; ++r) {
            if (r != 24 && screen().text(r) != before.text(r)) {
                return false;
            }
        }
        return true;
    };
    // The cases build on each other: Esc must leave the 18 chosen just before, and device 9 comes
    // without its note because the first case has shown it.
    const struct {
        const char* name;
        std::vector<KeyStroke> keys;  // in the list, then for the note
        int device;
        bool note;
    } cases[] = {
        {"ByMoving", {kDown, kDown, kEnter, ch('x')}, 9, true},
        {"ByName", {ch('6'), ch('7'), ch('5'), kEnter, ch('x')}, 18, true},
        {"EscKeepsTheDevice", {kDown, kEsc}, 18, false},
        {"NoteOnlyOnce", {ch('6'), ch('2'), ch('8'), kEnter}, 9, false},
        {"NothingToNote", {KeyStroke{0, scan::kHome}, kEnter}, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const KeyStroke& k : c.keys) {
            term.push(k);
        }
        act(4, 7);
        EXPECT_EQ(tippic, c.device);
        // The keys are scripted to fit: a note expected but not shown would leave its key over,
        // and an unexpected one would find none.
        EXPECT_EQ(term.left(), 0U) << "every key taken, the note's too";
        EXPECT_STREQ(tables.lists[1][3], " DataMemory ");
        EXPECT_STREQ(tables.lists[3][3], " DataMemory ");
        EXPECT_TRUE(unchangedButStatus()) << "the list and the note put the screen back";
        EXPECT_TRUE(statusShows(c.device == 9 ? "  PIC16F628A (800H)" : c.device == 18 ? "  PIC12F675 (400H)"
                                                                                   : "  PIC16F84A (400H)"));
        EXPECT_EQ(nextKey(), '#') << "the bar stays open";
    }
    // The note as it stands, in Russian, before its key.
    term.onExhausted([] {
        // Checked inside the callback, because the note is gone once its key is taken.
        EXPECT_EQ(row(10, 1, 36), "  PIC16F876A в программаторе AN589: ");
        EXPECT_EQ(row(11, 1, 32), "  - переходник на 28/40 выводов:");
        EXPECT_EQ(row(12, 1, 18), "  - резистор с PGM");
        return ch('x');
    });
    term.type("876");
    term.push(kEnter);
    act(4, 7);
    term.onExhausted(nullptr);
    EXPECT_EQ(tippic, 15);
    // One of the seven after an other device: no note, the DataMemory rule as ever.
    act(4, 5);
    EXPECT_EQ(tippic, 5);
    EXPECT_STREQ(tables.lists[1][3], "");
    EXPECT_TRUE(rec->writes.empty());
}

// Running leaves the chip powered after the action returns, unlike the other operations, until
// Reset switches it off. The log is not cleared between the two, so the second list holds both
// commands.
TEST_F(ActionsTest, GoRunsTheChipAndResetPowersItOff) {
    act(5, 0);
    EXPECT_EQ(codes(cmds()), (std::vector<int>{cmdRun}));
    EXPECT_TRUE(sim->powered());
    act(5, 1);
    EXPECT_EQ(codes(cmds()), (std::vector<int>{cmdRun, cmdPowerOff}));
    EXPECT_FALSE(sim->powered());
    EXPECT_EQ(nextKey(), '#');
}

// ---- A port that fails during an operation -----------------------------------

// The simulated board behind registers that fail at access `failAt` (counted
// from the start): that access only, or every one from there on when the
// device is gone. A failed access reaches nothing.
class FailingRegisters final : public LptRegisters {
public:
    FailingRegisters(std::unique_ptr<sim::Board> board, long failAt, bool gone)
        : board_(std::move(board)), failAt_(failAt), gone_(gone) {}
    void writeData(std::uint8_t value) override {
        // A byte refused here leaves the simulated lines as they were. This is why a board whose
        // port is gone stays powered: the switch-off does not arrive.
        if (pass()) board_->writeData(value);
    }
    void writeControl(std::uint8_t value) override {
        if (pass()) board_->writeControl(value);
    }
    std::uint8_t readStatus() override { return pass() ? board_->readStatus() : kRawStatusNone; }
    // Hands the text over and clears it, so one failure is reported once.
    std::string takeFailure() override { return std::exchange(failure_, {}); }

    [[nodiscard]] const sim::Board& board() const { return *board_; }
    long accesses = 0;

private:
    bool pass() {
        // Counted from 0, and failed accesses count as well: with `failAt_` at 2 the third access
        // fails. When the device is gone the later ones fail too; otherwise the fourth works again
        // and the lines can be switched off.
        const long n = accesses++;
        if (gone_ ? n >= failAt_ : n == failAt_) {
            failure_ = "reading the status lines failed: No such device";
            return false;
        }
        return true;
    }
    std::unique_ptr<sim::Board> board_;
    long failAt_;
    bool gone_;
    std::string failure_;
};

class PortFailureTest : public ActionsTest {
protected:
    // Replaces the fixture's port with the real BiosPrinter code over failing registers. It takes
    // the device from `tippic`, so useDevice comes first. The chip behind it is a new blank one,
    // and `sim` and `rec` see none of its traffic.
    void useFailingPort(long failAt, bool gone) {
        // Detaches the printer of an earlier round before it is replaced below.
        setPrinterPort(&noPort);
        SimOptions options;
        options.device = tippic;
        options.fast = true;
        auto registers = std::make_unique<FailingRegisters>(std::make_unique<sim::Board>(options, vclock), failAt, gone);
        // The printer takes ownership on the next line, so the plain pointer is kept for looking
        // at the board. It is valid as long as `printer` holds these registers.
        regs = registers.get();
        printer = std::make_unique<BiosPrinter>("fake0", std::move(registers), [] {});
        setPrinterPort(printer.get());
    }
    std::unique_ptr<BiosPrinter> printer;
    FailingRegisters* regs = nullptr;
};

// A key session of the enhanced mid-range ends the same way when the port
// fails in it: the box, the lines off, demonstration mode.
TEST_F(PortFailureTest, AKeySessionStopsAsTheOthersDo) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone);
        resetImageState();
        resetKeyboard();
        demo = 0;
        useDevice(static_cast<int>(*deviceByName("16F1827")));
        eraseImage();
        progbuf[0] = 0x3001;
        // Far enough into Write All that the session is under way when the port fails.
        useFailingPort(20000, gone);
        std::vector<std::string> box;
        term.onExhausted([&] {
            for (int r = 11; r <= 13; ++r) {
                box.push_back(line(r));
            }
            return ch('x');
        });
        act(3, 0);
        term.onExhausted(nullptr);
        EXPECT_EQ(box, (std::vector<std::string>{"  Ошибка порта: операция прервана, дальше DEMO режим.",
                                                 "  fake0: reading the status lines failed: No such device",
                                                 gone ? "  Выключите питание программатора!"
                                                      : "  Линии программатора выключены."}));
        // Switched off when only one access failed; still powered when the port took nothing more.
        EXPECT_EQ(regs->board().powered(), gone);
        EXPECT_NE(demo, 0);
        EXPECT_EQ(nextKey(), '#');
    }
}

TEST_F(PortFailureTest, StopsTheOperationSaysWhatFailedAndGoesOnInDemonstrationMode) {
    struct Case {
        const char* name;
        int pos, choice;
        // The number of the access that fails, small enough for the operation to reach it; Go
        // needs only a few, so there it is 2.
        long failAt;
        bool gone;
    };
    const Case cases[] = {
        {"verify, one status read fails", 2, 0, 5000, false},
        {"read, the device gone", 1, 0, 3000, true},
        {"write all, one access fails", 3, 0, 20000, false},
        {"write all, the device gone", 3, 0, 20000, true},
        {"go, one access fails", 5, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetImageState();
        resetKeyboard();
        demo = 0;
        useDevice(3);
        sampleImage();
        useFailingPort(c.failAt, c.gone);
        fillPattern();
        const ScreenModel before = screen();
        std::vector<std::string> box;
        // A value no count can have, so the comparison below fails if the box never waited for a
        // key.
        long accessesAtKey = -1;
        term.onExhausted([&] {
            for (int r = 10; r <= 15; ++r) box.push_back(line(r));
            accessesAtKey = regs->accesses;
            return ch('x');
        });
        act(c.pos, c.choice);
        term.onExhausted(nullptr);
        const char* linesState = c.gone ? "  Выключите питание программатора!" : "  Линии программатора выключены.";
        EXPECT_EQ(box, (std::vector<std::string>{"", "  Ошибка порта: операция прервана, дальше DEMO режим.",
                                                 "  fake0: reading the status lines failed: No such device",
                                                 linesState, "  Нажмите любую клавишу", ""}));
        // The failing access, the rest of its service (at most 3), one switch-off
        // (4), and nothing more reaches the port.
        EXPECT_LE(accessesAtKey, c.failAt + 1 + 3 + 4);
        // For a failure at access 5000 the count may stand at 5008 or less when the box waits, and
        // it must not move after that.
        EXPECT_EQ(regs->accesses, accessesAtKey);
        EXPECT_EQ(regs->board().powered(), c.gone) << "switched off where the port still took the byte";
        EXPECT_NE(demo, 0);
        EXPECT_TRUE(screen().cells == before.cells) << "the screen as it was before the operation";
        EXPECT_EQ(screen().winLeft, 1);
        EXPECT_EQ(screen().winBottom, 25);
        EXPECT_EQ(nextKey(), '#') << "the bar stays open";
        // Demonstration mode was switched on by the failure, so this verify must be refused
        // without a single access.
        act(2, 0);
        EXPECT_EQ(regs->accesses, accessesAtKey) << "demonstration mode from now on";
    }
}

// The operation runs at the real-time priority; the box that says the port
// failed waits for its key without it.
TEST_F(PortFailureTest, TheRealTimePriorityIsGivenUpBeforeTheBox) {
    // Declared before `rt`, which refers to it and must be destroyed first.
    testing::FakeScheduler sched;
    Realtime rt(sched, true);
    setChipSessions(&rt);
    demo = 0;
    useDevice(3);
    sampleImage();
    useFailingPort(20000, false);
    // Starts as true, so a box that never waits fails the test too.
    bool atBox = true;
    term.onExhausted([&] {
        atBox = sched.realtime();
        return ch('x');
    });
    act(3, 0);
    term.onExhausted(nullptr);
    // The sessions object is local, so the global pointer to it is cleared before the test ends.
    setChipSessions(nullptr);
    // Shows that the priority was raised at all; without this the checks for its absence would
    // prove nothing.
    EXPECT_EQ(sched.calls.front(), "policy 1 10");
    EXPECT_FALSE(atBox);
    EXPECT_FALSE(sched.realtime());
    EXPECT_FALSE(sched.locked);
}

// ---- The bar with the real actions -----------------------------------------------

class BarTest : public ActionsTest {
protected:
    // Runs the bar; true when it closed before the keys ran out.
    bool runBar(std::initializer_list<KeyStroke> ks) {
        // The bar reads on until something closes it. When the script ends first, the exception
        // leaves Menu with the screen as it stood, and the test can look at the open bar.
        term.push(ks);
        try {
            Menu(Menu_action);
            return true;
        } catch (const ScriptExhausted&) {
            return false;
        }
    }
    // Finds the open menu by its highlight: the first title on row 1 with attribute 48. The result
    // is the `pos` of that menu, or -1 when none is highlighted.
    static int currentTop() {
        constexpr int place[] = {1, 9, 22, 35, 48, 59};
        for (int i = 0; i < 6; ++i) {
            if (attrAt(place[i], 1) == 48) return i;
        }
        return -1;
    }
};

TEST_F(BarTest, DeviceChoiceChangesTheOpenBarsReadAndWriteLists) {
    // 16CE624: three items in Read and in Write (no DataMemory, no Erase).
    EXPECT_FALSE(runBar({kAltD, kDown, kDown, kDown, kDown, kDown, kEnter, kAltR}));
    EXPECT_EQ(tippic, 5);
    // The first item of a pull-down stands on row 2, so item 2 is on row 4, and row 5 would hold
    // DataMemory if the list still had it.
    EXPECT_EQ(row(4, 9, 12), " ID, Config ");
    EXPECT_NE(row(5, 9, 12), " DataMemory ");
    resetKeyboard();
    resetScreen();
    EXPECT_FALSE(runBar({kAltD, kDown, kDown, kDown, kDown, kDown, kEnter, kAltW, kUp}));
    EXPECT_EQ(attrAt(35, 4), 48) << "Up from the first item lands on ID, Config, the last";
    // 16C84 brings both back while the bar stays open.
    resetKeyboard();
    resetScreen();
    // Goes to the 16CE624 first and then to device 1, so the entries have to return in a bar that
    // has already dropped them.
    EXPECT_FALSE(runBar({kAltD, kDown, kDown, kDown, kDown, kDown, kEnter, kAltD, kDown, kEnter, kAltW, kUp}));
    EXPECT_EQ(tippic, 1);
    EXPECT_EQ(row(5, 35, 12), " DataMemory ");
    EXPECT_EQ(row(6, 35, 12), " Erase      ");
    EXPECT_EQ(attrAt(35, 6), 48);
    EXPECT_TRUE(rec->writes.empty());
}

TEST_F(BarTest, OtherDeviceFromTheOpenBarBringsDataMemoryBack) {
    resetBoardNotes();
    // Up from the first Device item goes round to the last, which opens the list of other devices;
    // the three digits pick the name, Enter takes it and 'x' answers the board note.
    EXPECT_FALSE(runBar({kAltD, kDown, kDown, kDown, kDown, kDown, kEnter, kAltD, kUp, kEnter, ch('8'), ch('7'),
                         ch('3'), kEnter, ch('x'), kAltW, kUp}));
    EXPECT_EQ(tippic, 13);
    EXPECT_EQ(row(24, 1, 21), "  PIC16F873A (1000H) ");
    EXPECT_EQ(row(5, 35, 12), " DataMemory ");
    EXPECT_EQ(attrAt(35, 6), 48) << "Up from the first item lands on Erase";
    EXPECT_EQ(currentTop(), 3);
    EXPECT_TRUE(rec->writes.empty());
}

// A read closes the bar through the Esc it pushes back. Writes, Go, a declined quit and an
// abandoned load push none, so the script ends with the bar still open on the menu last used.
TEST_F(BarTest, OnlyReadsAndSuccessfulFileCommandsCloseTheBar) {
    struct Case {
        const char* name;
        std::vector<KeyStroke> keys;
        bool closed;
        int top;  // highlighted when still open
        int view;
    };
    const Case cases[] = {
        {"ReadIdConfig", {kAltR, kDown, kDown, kEnter}, true, -1, 2},
        {"ReadDataMemory", {kAltR, kUp, kEnter}, true, -1, 3},
        {"WriteProgMemory", {kAltW, kDown, kEnter}, false, 3, 1},
        {"GoGoThenReset", {kAltG, kEnter, kAltG, kDown, kEnter}, false, 5, 1},
        {"QuitDeclined", {kEnter, kDown, kDown, kEnter, ch('n')}, false, 0, 1},
        {"LoadAbandoned", {kEnter, kEnter, ch('a'), kEsc}, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetImageState();
        resetKeyboard();
        resetScreen();
        useDevice(3);
        demo = 0;
        for (const KeyStroke& k : c.keys) {
            term.push(k);
        }
        // The keys were pushed one by one above, so the list given here is empty.
        EXPECT_EQ(runBar({}), c.closed);
        if (!c.closed) {
            EXPECT_EQ(currentTop(), c.top);
        }
        EXPECT_EQ(oblmem, static_cast<View>(c.view));
        EXPECT_FALSE(sim->powered());
    }
}

// ---- File ---------------------------------------------------------------------

class FileActionsTest : public ActionsTest {
protected:
    // The tests use plain file names, so the working directory is moved into a scratch directory.
    // TearDown moves it back before the scratch directory's owner is destroyed.
    void SetUp() override {
        ActionsTest::SetUp();
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        ActionsTest::TearDown();
    }
    static void writeFile(const std::string& name, const std::string& text) {
        // Binary mode keeps the "\r\n" of the test files as written.
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string readFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Types a name into the file box and ends it with `end`.
    void typeName(const std::string& name, KeyStroke end = kEnter) {
        term.type(name);
        term.push(end);
    }
    // Declared before `dir_`, which is initialised from it.
    testing::ScratchDir scratch_{"menu_actions"};
    fs::path dir_ = scratch_.path();
    fs::path old_;
};

// Bytes are stored low byte first, and a word's byte address is twice its own. The bytes 01 02 03
// 04 at 0 give the words 0x0201 and 0x0403; F7 3F at 0x400E gives 0x3FF7 at 0x2007, the
// configuration word.
constexpr const char* kSmallHex =
    ":0400000001020304F2\r\n"
    ":02400E00F73F7A\r\n"
    ":00000001FF\r\n";

TEST_F(FileActionsTest, LoadReadsTheFileOntoABlankImageAndClosesTheBar) {
    writeFile("prog.hex", kSmallHex);
    // A word the file does not mention: it must be erased by the load, so that nothing of the
    // earlier image is mixed in.
    progbuf[0x100] = 0x1234;
    fillPattern();
    const ScreenModel before = screen();
    // Typed without an extension; the name stored afterwards ends in ".hex".
    typeName("prog");
    act(0, 0);
    EXPECT_EQ(progbuf[0], 0x0201);
    EXPECT_EQ(progbuf[1], 0x0403);
    EXPECT_EQ(progbuf[0x2007], 0x3FF7);
    EXPECT_EQ(progbuf[0x100], kErased);
    EXPECT_EQ(fs::path(filename), dir_ / "prog.hex");
    EXPECT_TRUE(screen().cells == before.cells);
    EXPECT_EQ(nextKey(), 27);
    EXPECT_TRUE(rec->writes.empty());
}

TEST_F(FileActionsTest, LoadPromptStandsOnTheBoxSecondRow) {
    std::string prompt;
    bool boxDrawn = false;
    term.onExhausted([&] {
        // Nineteen columns reach just to the first character of the offered path, so the check
        // does not depend on where the scratch directory lies.
        prompt = row(11, 1, 19);
        boxDrawn = allAttr(10, 1, 80, 112) && allAttr(12, 1, 80, 112);
        return kEsc;
    });
    act(0, 0);
    EXPECT_EQ(prompt, "  Загрузить файл: /");
    EXPECT_TRUE(boxDrawn);
    resetKeyboard();
    resetScreen();
    act(0, 1);
    EXPECT_EQ(prompt, "  Сохранить файл: /");
}

// A mistyped name (or one the reader refuses) must not wipe an image read
// from a chip or edited by hand, nor the name of the file it came from.
TEST_F(FileActionsTest, LoadOfAFileThatCannotBeOpenedLeavesTheImageAndTheName) {
    fs::create_directory("sub.hex");
    // Opening a named pipe for reading waits until somebody writes to it, so a reader that did not
    // refuse it would hang here.
    ASSERT_EQ(mkfifo("pipe.hex", 0600), 0);
    for (const char* name : {"nosuch", "sub", "pipe"}) {
        SCOPED_TRACE(name);
        resetKeyboard();
        sampleImage();
        // Stands for an edit made by hand, which no file could bring back.
        progbuf[0x2001] = 0x1234;
        filename = (dir_ / "earlier.hex").string();
        const auto imageBefore = progbuf;
        std::string message;
        term.type(name);
        term.push(kEnter);
        term.onExhausted([&] {
            for (int r = 10; r <= 12; ++r) {
                if (row(r).find("Could not open input file") != std::string::npos) message = line(r);
            }
            return ch('x');
        });
        act(0, 0);
        EXPECT_FALSE(message.empty());
        EXPECT_TRUE(progbuf == imageBefore);
        EXPECT_EQ(fs::path(filename), dir_ / "earlier.hex");
        EXPECT_EQ(nextKey(), '#');
        term.onExhausted(nullptr);
    }
}

// A file that fails part-way leaves everything as the last good load left
// it: the image (so Write All programs that one), the name and the screen.
TEST_F(FileActionsTest, LoadThatFailsPartWayLeavesImageNameAndScreenAsTheyWere) {
    writeFile("prog.hex", kSmallHex);
    typeName("prog");
    // A good load comes first, so the buffer and the name have contents that the failing loads
    // could damage.
    act(0, 0);
    ASSERT_EQ(progbuf[0], 0x0201);
    const auto image = progbuf;
    const std::string name = filename;
    struct Case {
        const char* name;
        const char* content;
        const char* message;
    };
    const Case cases[] = {
        {"checksum on line 2", ":0400000005060708E2\r\n:04000800050607088E\r\n:00000001FF\r\n",
         "  Got 8eH want daH at line 2"},
        {"field that is no number", ":0400000001020304F2\r\n:04000800050607X8E2\r\n:00000001FF\r\n", "at line 2"},
        {"no end record", ":0400000005060708E2\r\n", "  Colon missing in line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetKeyboard();
        writeFile("bad.hex", c.content);
        fillPattern();
        const ScreenModel before = screen();
        std::string message;
        typeName("bad");
        term.onExhausted([&] {
            for (int r = 10; r <= 12; ++r) {
                if (line(r).find("at line") != std::string::npos || line(r).find("in line") != std::string::npos) {
                    message = line(r);
                }
            }
            return ch('x');
        });
        act(0, 0);
        term.onExhausted(nullptr);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_TRUE(progbuf == image);
        EXPECT_EQ(filename, name);
        EXPECT_TRUE(screen().cells == before.cells);
        EXPECT_EQ(nextKey(), '#') << "the bar stays open";
    }
    std::string verdict;
    term.onExhausted([&] {
        for (int r = 14; r <= 20; ++r) {
            if (line(r, 23, 34).find("ОК") != std::string::npos) {
                verdict = line(r, 23, 34);
            }
        }
        return ch('x');
    });
    act(3, 0);
    EXPECT_EQ(verdict, "  Все ОК!");
    EXPECT_EQ(sim->word(0), 0x0201);
    // The second lines of the bad files address byte 8, which is word 4.
    EXPECT_EQ(sim->word(4), kErased) << "nothing of the bad files";
    EXPECT_TRUE(chipHoldsImage());
}

TEST_F(FileActionsTest, LoadEndedWithEscReadsNothing) {
    writeFile("prog.hex", kSmallHex);
    sampleImage();
    const auto imageBefore = progbuf;
    // The name is complete and the file exists; only the key that ends the input differs from a
    // load.
    typeName("prog", kEsc);
    act(0, 0);
    EXPECT_TRUE(progbuf == imageBefore);
    EXPECT_EQ(nextKey(), '#');
}

TEST_F(FileActionsTest, SaveWritesTheImageAndClosesTheBar) {
    sampleImage();
    typeName("out");
    act(0, 1);
    EXPECT_EQ(nextKey(), 27);
    EXPECT_EQ(fs::path(filename), dir_ / "out.hex");
    const std::string text = readFile("out.hex");
    EXPECT_EQ(text.substr(0, 1), ":");
    EXPECT_NE(text.find(":00000001FF"), std::string::npos);
    // Loading it back gives the same image.
    const auto saved = progbuf;
    // Zero is not the erased value, so the reload has to restore the blank words as well as the
    // written ones.
    progbuf.fill(0);
    resetKeyboard();
    typeName("out");
    act(0, 0);
    EXPECT_TRUE(progbuf == saved);
}

TEST_F(FileActionsTest, SaveOntoAnExistingFileAsksFirst) {
    struct Case {
        const char* name;
        KeyStroke answer;
        bool written;
    };
    // The declined case comes first, while the file name is still empty; the accepted one then
    // sets it.
    const Case cases[] = {{"Declined", ch('n'), false}, {"Accepted", kEnter, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetKeyboard();
        writeFile("old.hex", "keep\r\n");
        typeName("old");
        term.push(c.answer);
        act(0, 1);
        // The file must still hold its old text after N and something else after the overwrite.
        EXPECT_EQ(readFile("old.hex") != "keep\r\n", c.written);
        EXPECT_EQ(filename.empty(), !c.written);
        EXPECT_EQ(term.left(), 0U);  // declining costs no extra key
        EXPECT_EQ(nextKey(), c.written ? 27 : '#');
    }
}

// The buffer's file name changes only with a load or a save that succeeds:
// after a prompt left with Esc, a declined overwrite or a save that fails the
// status line still names what the buffer holds.
TEST_F(FileActionsTest, TheFileNameChangesOnlyWithASuccess) {
    struct Case {
        const char* name;
        int choice;
        const char* typed;
        std::vector<KeyStroke> keys;
    };
    const Case cases[] = {
        {"LoadLeftWithEsc", 0, "prog", {kEsc}},
        {"SaveLeftWithEsc", 1, "prog", {kEsc}},
        {"OverwriteDeclined", 1, "old", {kEnter, ch('n')}},
        {"SaveFailed", 1, "nodir/prog", {kEnter, ch('x')}},  // a key after the message
    };
    // The file exists, so leaving the load with Esc is what keeps it from being read, not a
    // missing file.
    writeFile("prog.hex", kSmallHex);
    const std::string held = (dir_ / "held.hex").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetKeyboard();
        // Written afresh each round, so the check of its contents does not depend on the case
        // before.
        writeFile("old.hex", "keep\r\n");
        filename = held;
        term.type(c.typed);
        for (const KeyStroke& k : c.keys) {
            term.push(k);
        }
        act(0, c.choice);
        EXPECT_EQ(filename, held);
        EXPECT_EQ(readFile("old.hex"), "keep\r\n");
        EXPECT_EQ(term.left(), 0U);
        EXPECT_EQ(nextKey(), '#') << "the bar stays open";
        pechatPic();
        // The size is shown in hex, 1024 words as 400H. The text before the name takes 20 cells of
        // 79 and one blank ends it, which leaves 58 for the name; a longer path would be shortened
        // at the front and not match.
        EXPECT_EQ(line(24), "  PIC16F84 (400H)   " + held);
    }
}

TEST_F(FileActionsTest, QuitAsksAndEndsOnEnter) {
    term.push(ch('n'));
    act(0, 2);
    EXPECT_EQ(nextKey(), '#');
    term.push(kEnter);
    // In the tests the end of the program arrives as an exception with the exit status. Returning
    // normally means that it did not end, which is reported as a failure.
    try {
        act(0, 2);
        ADD_FAILURE() << "the program did not end";
    } catch (const testing::ProgramExited& e) {
        EXPECT_EQ(e.status, 0);
    }
}

}  // namespace
}  // namespace lptpic

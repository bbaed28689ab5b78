// Every screen and dialog of the full-screen program drawn twice, in Russian
// and in English, from the same state and keys: the English one has no
// Cyrillic, the same colours in every cell, and the same characters outside
// the places of its texts (the title and the open box).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/exit_dialog.h"
#include "app/mainscreen.h"
#include "image/image.h"
#include "platform/texts.h"
#include "port/port.h"
#include "sim/sim.h"
#include "support/command_log.h"
#include "support/platform_fixture.h"
#include "support/scratch_dir.h"
#include "ui/boardnote.h"
#include "ui/views.h"

namespace lptpic {
namespace {

using namespace lptpic::keys;
namespace fs = std::filesystem;

// Cells in absolute coordinates, bounds included.
struct Area {
    int left, top, right, bottom;
    [[nodiscard]] bool holds(int c, int r) const { return c >= left && c <= right && r >= top && r <= bottom; }
};
constexpr Area kTitle{10, 1, 70, 1};
constexpr Area kFileBox{1, 10, 80, 12};
constexpr Area kReadBox{26, 14, 53, 17};
constexpr Area kOperationBox{23, 14, 56, 20};
constexpr Area kFailureBox{1, 10, 80, 15};
constexpr Area kIdHeading{23, 8, 58, 8};

bool cyrillic(unsigned char c) { return (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF7); }

// A clock that stops the program at the demonstration warning's six seconds.
class StopAtLongWait final : public Clock {
public:
    explicit StopAtLongWait(Clock& inner) : inner_(inner) {}
    std::uint64_t nowUs() override { return inner_.nowUs(); }
    void waitUs(std::uint64_t us) override {
        if (us >= 6'000'000U) {
            throw ScriptExhausted{};
        }
        inner_.waitUs(us);
    }

private:
    Clock& inner_;
};

// A port that fails at call `failAt` of the service: that call only, or every
// one from there on when the device is gone.
class FailingPort final : public PrinterPort {
public:
    FailingPort(PrinterPort& inner, long failAt, bool gone) : inner_(inner), failAt_(failAt), gone_(gone) {}
    int biosprint(int cmd, int byte) override {
        const long n = calls_++;
        if (gone_ ? n >= failAt_ : n == failAt_) {
            throw PortFailure("fake0: reading the status lines failed: No such device");
        }
        return inner_.biosprint(cmd, byte);
    }

private:
    PrinterPort& inner_;
    long failAt_;
    bool gone_;
    long calls_ = 0;
};

class EnglishScreensTest : public testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        setLanguage(Language::Russian);
        setPrinterPort(nullptr);
        fs::current_path(old_);
        PlatformTest::TearDown();
    }

    // A blank F84 on the simulated programmer, an empty image, a blank screen.
    void freshState() {
        resetScreen();
        resetKeyboard();
        resetImageState();
        setPrinterPort(&noPort);
        failing.reset();
        log.reset();
        SimOptions options;
        options.device = 3;
        options.fast = true;
        sim = std::make_unique<SimPort>(options, vclock);
        sim->fillBlank();
        log = std::make_unique<testing::CommandLog>(*sim, vclock);
        setPrinterPort(log.get());
        tippic = 3;
        demo = 0;
        st = MainState{};
    }
    // What the screen shows when `show` first waits for a key that is not
    // there (or when it ends), in `lang`.
    ScreenModel shown(Language lang, const std::function<void()>& show) {
        setLanguage(lang);
        freshState();
        try {
            show();
        } catch (const ScriptExhausted&) {
        }
        return screen();
    }

    static void mainScreen(std::uint16_t addr, std::uint8_t view) {
        textattr(30);
        clrscr();
        oblmem = View{view};
        Dump(addr, View{view});
    }
    // The background the menu actions draw their boxes on.
    static void pattern() {
        for (int r = 1; r <= kScreenRows; ++r) {
            for (int c = 1; c <= kScreenCols; ++c) {
                screen().at(c, r) = Cell{static_cast<unsigned char>(33 + (c * 7 + r * 13) % 90), 30};
            }
        }
    }
    void act(int pos, int choice) {
        pattern();
        Menu_action(pos, choice, tables);
    }
    // The sample fills the first 64 data bytes, what every device with data memory has.
    static constexpr unsigned kSampleDataEnd = kDataFirst + 64;
    void sampleImage() {
        for (unsigned a = 0; a < progMemSize[tippic]; ++a) {
            progbuf[a] = static_cast<std::uint16_t>((a * 37 + 5) & 0x3FFF);
        }
        for (unsigned a = kIdFirst; a <= kIdLast; ++a) {
            progbuf[a] = static_cast<std::uint16_t>(a & 0x3FFF);
        }
        progbuf[kConfigAddr] = 0x3FF7;
        for (unsigned a = kDataFirst; a < kSampleDataEnd; ++a) {
            progbuf[a] = static_cast<std::uint16_t>(a & 0xFF);
        }
    }
    void chipFromImage() {
        for (unsigned a = 0; a < kSampleDataEnd; ++a) {
            if (a < progMemSize[tippic] || (a >= kIdFirst && a <= kConfigAddr) || a >= kDataFirst) {
                sim->setWord(a, progbuf[a]);
            }
        }
    }

    // Verify on a port that fails part of the way through.
    void verifyOnAFailingPort(bool gone) {
        sampleImage();
        failing = std::make_unique<FailingPort>(*log, 3000, gone);
        setPrinterPort(failing.get());
        act(2, 0);
    }

    MenuTables tables;
    MainState st;
    std::unique_ptr<SimPort> sim;
    std::unique_ptr<testing::CommandLog> log;
    std::unique_ptr<FailingPort> failing;
    testing::ScratchDir scratch_{"english_screens"};
    fs::path dir_ = scratch_.path();
    fs::path old_;
};

struct Scenario {
    const char* name;
    std::vector<Area> texts;  // where the two languages may differ
    std::function<void()> show;
};

// The English screen against the Russian one: the first cells that differ wrongly, a line each.
std::string differences(const ScreenModel& ru, const ScreenModel& en, const std::vector<Area>& texts) {
    std::ostringstream out;
    int found = 0;
    const auto wrong = [&](int c, int r, const std::string& what) {
        if (++found <= 12) {
            out << what << " at " << c << "," << r << "\n";
        }
    };
    bool ruCyrillic = false;
    bool changed = false;
    for (int r = 1; r <= kScreenRows; ++r) {
        for (int c = 1; c <= kScreenCols; ++c) {
            const Cell& a = ru.at(c, r);
            const Cell& b = en.at(c, r);
            const bool inText = std::any_of(texts.begin(), texts.end(), [&](const Area& t) { return t.holds(c, r); });
            ruCyrillic = ruCyrillic || (inText && cyrillic(a.ch));
            changed = changed || a.ch != b.ch;
            if (cyrillic(b.ch)) {
                wrong(c, r, "Cyrillic");
            }
            // A text may be longer or shorter than the Russian one: a blank
            // against a character of it shows only the background.
            const bool blankBeside = inText && (a.ch == ' ' || b.ch == ' ') && (a.attr >> 4) == (b.attr >> 4);
            if (a.attr != b.attr && !blankBeside) {
                wrong(c, r, "colour " + std::to_string(b.attr) + " instead of " + std::to_string(a.attr));
            }
            if (!inText && a.ch != b.ch) {
                wrong(c, r, std::string("'") + static_cast<char>(b.ch) + "' instead of '" + static_cast<char>(a.ch) +
                                "' outside the texts");
            }
        }
    }
    if (!texts.empty() && (!ruCyrillic || !changed)) {
        out << "the Russian texts did not show, or nothing was translated\n";
    }
    return out.str();
}

std::string rows(const ScreenModel& m) {
    std::string s;
    for (int r = 1; r <= kScreenRows; ++r) {
        s += cp866ToUtf8(m.text(r)) + "\n";
    }
    return s;
}

TEST_F(EnglishScreensTest, EveryScreenAndDialogIsEnglishWithinTheRussianLayout) {
    const std::vector<Scenario> scenarios = {
        // The main screen and its views.
        {"program view", {kTitle}, [] { mainScreen(0, 1); }},
        {"ID/configuration view", {kTitle, kIdHeading}, [] { mainScreen(kIdFirst, 2); }},
        {"data view", {kTitle}, [] { mainScreen(kDataFirst, 3); }},
        {"menu bar with a pull-down", {},
         [this] {
             mainScreen(0, 1);
             term.push(kAltW);
             Menu(Menu_action);
         }},

        {"address dialog", {kTitle},
         [this] {
             mainScreen(0, 1);
             addressDialog(st);
         }},
        {"ID/configuration editing", {kTitle, kIdHeading, {14, 12, 63, 13}},
         [this] {
             mainScreen(kIdFirst, 2);
             idConfigDialog(st);
         }},
        {"help", {kTitle, {10, 4, 70, 21}},
         [] {
             mainScreen(0, 1);
             helpPrg();
         }},
        {"exit dialog", {kTitle, {30, 9, 53, 12}},
         [] {
             mainScreen(0, 1);
             vihod();
         }},
        // Start-up.
        {"demonstration warning", {{1, 1, 80, 3}},
         [this] {
             setPrinterPort(&noPort);
             StopAtLongWait clock(vclock);
             setClock(&clock);
             try {
                 startUp(st, std::nullopt);
             } catch (const ScriptExhausted&) {
             }
             setClock(&vclock);
         }},
        {"file on the command line not read", {{1, 1, 80, 6}},
         [this] { startUp(st, (dir_ / "missing.hex").string()); }},
        // The boxes of the menu actions and their questions.
        {"File Load", {kFileBox}, [this] { act(0, 0); }},
        {"File Save", {kFileBox}, [this] { act(0, 1); }},
        {"File Save over a file", {kFileBox},
         [this] {
             std::ofstream("old.hex") << "keep\r\n";
             term.type("old");
             term.push(kEnter);
             act(0, 1);
         }},
        {"File Quit", {{30, 9, 53, 12}}, [this] { act(0, 2); }},
        {"Read", {kReadBox},
         [this] {
             act(1, 0);
         }},
        {"Read, no chip answers for the selected 16F628A", {kReadBox, kOperationBox},
         [this] {
             tippic = 9;
             act(1, 0);
         }},
        {"Verify, equal", {kOperationBox},
         [this] {
             sampleImage();
             chipFromImage();
             act(2, 0);
         }},
        {"Verify, different", {kOperationBox},
         [this] {
             sampleImage();
             act(2, 0);
         }},
        {"Blank check, blank", {kOperationBox}, [this] { act(2, 1); }},
        {"Blank check, written", {kOperationBox},
         [this] {
             sampleImage();
             chipFromImage();
             act(2, 1);
         }},
        {"Erase", {kOperationBox}, [this] { act(3, 4); }},
        {"Write All, its verify report", {kOperationBox},
         [this] {
             sampleImage();
             act(3, 0);
         }},
        {"Write All, the report of the chip it protected", {kOperationBox},
         [this] {
             sampleImage();
             progbuf[kConfigAddr] = 0x3FE7;
             term.push(ch('y'));
             act(3, 0);
         }},
        {"Write ProgMemory, a word that fails", {kOperationBox},
         [this] {
             sampleImage();
             sim->failWord(0x12);
             act(3, 1);
         }},
        {"Write ProgMemory, its check fails", {kOperationBox},
         [this] {
             // The check's first read: the device ID and every word of a blank image read once before.
             log->corruptRead = 1 + 1024;
             act(3, 1);
         }},
        {"Write DataMemory, a byte that fails", {kOperationBox},
         [this] {
             sampleImage();
             sim->failWord(0x2105);
             act(3, 3);
         }},
        {"Write ID/Config, a word that fails", {kOperationBox},
         [this] {
             sampleImage();
             sim->failWord(0x2002);
             act(3, 2);
         }},
        {"Write ID/Config, the protection question", {kOperationBox},
         [this] {
             sampleImage();
             progbuf[kConfigAddr] = 0x3FEF;
             act(3, 2);
         }},
        // The newer devices: their words in the ID/configuration view, the
        // list of them and the board note.
        {"ID/configuration view, calibration word", {kTitle, kIdHeading, {29, 15, 80, 16}},
         [] {
             tippic = 25;  // 16F887
             progbuf[kDeviceIdAddr] = 0x2083;
             mainScreen(kIdFirst, 2);
         }},
        {"ID/configuration view, OSCCAL and band-gap", {kTitle, kIdHeading, {29, 15, 80, 17}},
         [] {
             tippic = 18;  // 12F675, its device ID not read
             mainScreen(kIdFirst, 2);
         }},
        {"ID/configuration view, a part refused", {kTitle, kIdHeading, {29, 15, 80, 15}},
         [] {
             tippic = 9;
             progbuf[kDeviceIdAddr] = 0x07C3;
             mainScreen(kIdFirst, 2);
         }},
        {"the list of the other devices", {}, [this] { act(4, 7); }},
        {"the board note", {{1, 9, 80, 16}},
         [this] {
             resetBoardNotes();
             term.push(kEnter);
             act(4, 7);  // 16F84A needs nothing; the list again, for the 16F887
             term.type("887");
             term.push(kEnter);
             act(4, 7);
         }},
        {"the port fails during an operation", {kFailureBox}, [this] { verifyOnAFailingPort(false); }},
        {"the port is gone during an operation", {kFailureBox}, [this] { verifyOnAFailingPort(true); }},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        const ScreenModel ru = shown(Language::Russian, s.show);
        const ScreenModel en = shown(Language::English, s.show);
        EXPECT_EQ(differences(ru, en, s.texts), "") << "Russian:\n" << rows(ru) << "English:\n" << rows(en);
    }
}

}  // namespace
}  // namespace lptpic

// The menu bar of the real binary on the simulated programmer: loading,
// writing, verifying, erasing, reading back and saving, for both chip kinds,
// saving over a file, and the demonstration mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/scratch_dir.h"
#include "support/trace_cut.h"
#include "tmux_driver.h"

namespace lptpic::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kPressKey = "Нажмите любую клавишу";
const std::string kAllOk = "  Все ОК!";
const std::string kBlank = "  ПЗУ чисто";
const std::string kLoadPrompt = "  Загрузить файл: ";
const std::string kSavePrompt = "  Сохранить файл: ";

std::string fixture(const std::string& name) { return readWholeFile(fs::path(LPTPIC_TEST_DATA) / "e2e" / name); }

// The first screen row holding `needle`, or "".
std::string rowWith(const std::string& screen, const std::string& needle) {
    std::istringstream in(screen);
    std::string l;
    while (std::getline(in, l)) {
        if (l.find(needle) != std::string::npos) {
            return l;
        }
    }
    return {};
}

class MenuE2E : public E2ETest {
protected:
    static void put(TmuxSession& s, const std::string& name, const std::string& text) {
        std::ofstream(s.dir() / name, std::ios::binary) << text;
    }
    // Copies the HEX fixture `name` into the session's directory as `as`; its text.
    static std::string putFixture(TmuxSession& s, const std::string& name, const std::string& as) {
        std::string text = fixture(name);
        put(s, as, text);
        return text;
    }
    // F10 (ignored when the bar is already open), the item's Alt key, `downs` times Down, Enter.
    static void choose(TmuxSession& s, const std::string& alt, int downs) {
        s.keys({"F10", alt});
        for (int i = 0; i < downs; ++i) {
            s.keys({"Down"});
        }
        s.keys({"Enter"});
    }
    // File Load or Save of `name`, typed into the file box.
    static void file(TmuxSession& s, bool save, const std::string& name) {
        choose(s, "M-f", save ? 1 : 0);
        ASSERT_TRUE(s.waitFor(save ? kSavePrompt : kLoadPrompt)) << s.capture();
        s.text(name);
        s.keys({"Enter"});
    }
    static void loadAndWait(TmuxSession& s, const std::string& name) {
        file(s, false, name);
        ASSERT_TRUE(s.waitGone(kLoadPrompt)) << s.capture();
        ASSERT_TRUE(s.waitFor("Program Memory")) << s.capture();
    }
    // File Save as `name`, back at the menu bar once the box is gone.
    static void saveAndWait(TmuxSession& s, const std::string& name) {
        file(s, true, name);
        ASSERT_TRUE(s.waitGone(kSavePrompt)) << s.capture();
        ASSERT_TRUE(s.waitFor("Программатор контроллеров")) << s.capture();
    }
    // Runs a chip command whose report ends in the key prompt; the screen of the report.
    static std::string report(TmuxSession& s, const std::string& alt, int downs, const std::string& verdict) {
        choose(s, alt, downs);
        EXPECT_TRUE(s.waitFor(verdict)) << s.capture();
        EXPECT_TRUE(s.waitFor(kPressKey)) << s.capture();
        const std::string screen = s.capture();
        s.keys({"x"});
        EXPECT_TRUE(s.waitGone(kPressKey)) << s.capture();
        return screen;
    }
    static void readAll(TmuxSession& s) {
        choose(s, "M-r", 0);
        // The bar closes after every Read: row 1 is the title again.
        EXPECT_TRUE(s.waitFor("Программатор контроллеров")) << s.capture();
    }
    // Write All of a file that asks for code protection, the question answered
    // `answer`; the screen of its verify report.
    static std::string writeAllAnswering(TmuxSession& s, const std::string& answer) {
        s.keys({"F10", "M-w", "Enter"});
        EXPECT_TRUE(s.waitFor("Защиту устанавливать? (Y/N)")) << s.capture();
        s.keys({answer});
        EXPECT_TRUE(s.waitFor(kPressKey)) << s.capture();
        std::string screen = s.capture();
        s.keys({"x"});
        EXPECT_TRUE(s.waitGone(kPressKey)) << s.capture();
        return screen;
    }
};

TEST_F(MenuE2E, F84LoadWriteVerifyReadBackSaveEraseBlankCheck) {
    TmuxSession s({"--port=sim:F84,fast", "--device=F84"});
    ASSERT_TRUE(ready(s));
    const std::string original = putFixture(s, "f84.hex", "f84.hex");
    put(s, "empty.hex", ":00000001FF\r\n");

    loadAndWait(s, "f84");
    ASSERT_TRUE(s.waitFor("0000:  2805 0000 3001 0086")) << s.capture();

    std::string r = report(s, "M-w", 0, kAllOk);  // Write All ends with its own verify report
    EXPECT_NE(rowWith(r, "Data memory:").find("0 ошибок"), std::string::npos) << r;
    r = report(s, "M-v", 0, kAllOk);
    EXPECT_NE(rowWith(r, "Сравнение PIC c буфером"), "") << r;

    // A blank image, then everything back from the chip, then saved.
    s.keys({"Escape"});
    loadAndWait(s, "empty");
    ASSERT_TRUE(s.waitFor("0000:  3FFF 3FFF")) << s.capture();
    readAll(s);
    ASSERT_TRUE(s.waitFor("0000:  2805 0000 3001 0086")) << s.capture();
    ASSERT_NO_FATAL_FAILURE(saveAndWait(s, "copy"));
    EXPECT_EQ(readWholeFile(s.dir() / "copy.hex"), original);

    // Erase checks the chip blank itself; the separate blank check agrees.
    r = report(s, "M-w", 4, kBlank);
    EXPECT_NE(rowWith(r, "Проверка PIC на чистоту"), "") << r;
    r = report(s, "M-v", 1, kBlank);
    EXPECT_NE(rowWith(r, "Data memory:").find("0 ошибок"), std::string::npos) << r;
    readAll(s);
    EXPECT_TRUE(s.waitFor("0000:  3FFF 3FFF 3FFF 3FFF")) << s.capture();
}

// The enhanced mid-range from a gpasm-built image (f1827.asm beside it):
// the board note once at start, Write All and Verify by the low-voltage key,
// every memory read back, the erase blank.
TEST_F(MenuE2E, F1827WriteVerifyReadBackEraseFromAnAssemblersImage) {
    TmuxSession s({"--port=sim:16F1827,fast", "--device=16F1827"});
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitFor("AN589")) << s.capture();  // the board note, over the main screen
    EXPECT_NE(s.capture().find("LVP=1"), std::string::npos) << s.capture();
    s.keys({"x"});
    ASSERT_TRUE(s.waitGone("AN589")) << s.capture();
    putFixture(s, "f1827.hex", "f1827.hex");
    put(s, "empty.hex", ":00000001FF\r\n");

    loadAndWait(s, "f1827");
    ASSERT_TRUE(s.waitFor("0000:  2805 3FFF 3FFF 3FFF 0009 3055 008D 2805")) << s.capture();
    std::string r = report(s, "M-w", 0, kAllOk);
    EXPECT_NE(rowWith(r, "Data memory:").find("0 ошибок"), std::string::npos) << r;
    report(s, "M-v", 0, kAllOk);

    s.keys({"Escape"});
    loadAndWait(s, "empty");
    readAll(s);
    ASSERT_TRUE(s.waitFor("0000:  2805 3FFF 3FFF 3FFF 0009 3055 008D 2805")) << s.capture();
    s.keys({"F3"});
    ASSERT_TRUE(s.waitFor("8000:  0001 0002 0003 0004")) << s.capture();
    s.keys({"F4"});
    ASSERT_TRUE(s.waitFor("11 22 33 FF")) << s.capture();

    r = report(s, "M-w", 4, kBlank);
    EXPECT_NE(rowWith(r, "Проверка PIC на чистоту"), "") << r;
}

// The 8-bit-command parts from the full screen: a PIC16 and a PIC18-Q test
// image written (by the key, MSb first) and verified, then erased blank.
TEST_F(MenuE2E, EightBitCommandPartsWriteVerifyAndEraseFromTheMenu) {
    for (const char* part : {"16F18877", "18F47Q43"}) {
        SCOPED_TRACE(part);
        std::string lower(part);
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        TmuxSession s({std::string("--port=sim:") + part + ",fast", std::string("--device=") + part});
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.waitFor("AN589")) << s.capture();  // the board note, over the main screen
        s.keys({"x"});
        ASSERT_TRUE(s.waitGone("AN589")) << s.capture();
        put(s, "image.hex", readWholeFile(fs::path(LPTPIC_TEST_DATA) / "wide" / (lower + ".hex")));
        loadAndWait(s, "image");
        report(s, "M-w", 0, kAllOk);
        report(s, "M-v", 0, kAllOk);
        report(s, "M-w", 4, kBlank);
    }
}

TEST_F(MenuE2E, CE625HasNoDataMemoryAndNoErase) {
    TmuxSession s({"--port=sim:CE625,fast"});
    ASSERT_TRUE(ready(s, "PIC16CE625"));
    const std::string original = putFixture(s, "ce625.hex", "ce625.hex");
    put(s, "empty.hex", ":00000001FF\r\n");
    loadAndWait(s, "ce625");

    for (const char* alt : {"M-r", "M-w"}) {
        SCOPED_TRACE(alt);
        s.keys({"F10", alt});
        ASSERT_TRUE(s.waitFor(" ID, Config")) << s.capture();
        EXPECT_EQ(s.capture().find("DataMemory"), std::string::npos) << s.capture();
        EXPECT_EQ(s.capture().find("Erase"), std::string::npos) << s.capture();
        s.keys({"Escape"});
        ASSERT_TRUE(s.waitGone(" ID, Config")) << s.capture();
        s.keys({"Escape"});
    }

    std::string r = report(s, "M-w", 0, kAllOk);
    EXPECT_EQ(rowWith(r, "Data memory:"), "") << r;
    report(s, "M-v", 0, kAllOk);
    r = report(s, "M-v", 1, "  ПЗУ не стерто!");
    EXPECT_EQ(rowWith(r, "Data memory:"), "") << r;

    s.keys({"Escape"});
    loadAndWait(s, "empty");
    readAll(s);
    ASSERT_TRUE(s.waitFor("0000:  2805 0000 3001 0086")) << s.capture();
    ASSERT_NO_FATAL_FAILURE(saveAndWait(s, "copy"));
    EXPECT_EQ(readWholeFile(s.dir() / "copy.hex"), original);
}

// Answered N, Write All leaves the protection bits out of its verify, which
// finds the chip as written; a plain Verify compares every bit and sees the
// configuration word differ; program memory still reads.
TEST_F(MenuE2E, ProtectionQuestionAnsweredNoLeavesTheChipReadable) {
    TmuxSession s({"--port=sim:F84,fast", "--device=F84"});
    ASSERT_TRUE(ready(s));
    putFixture(s, "protect84.hex", "prot.hex");
    loadAndWait(s, "prot");

    std::string r = writeAllAnswering(s, "n");
    EXPECT_NE(rowWith(r, "ID, Config:").find("   0 ошибок"), std::string::npos) << r;
    EXPECT_NE(rowWith(r, kAllOk), "") << r;
    r = report(s, "M-v", 0, "  Несовпадение данных!");
    EXPECT_NE(rowWith(r, "Program memory:").find("   0 ошибок"), std::string::npos) << r;
    EXPECT_NE(rowWith(r, "ID, Config:").find("   1 ошибок"), std::string::npos) << r;
    choose(s, "M-r", 2);
    ASSERT_TRUE(s.waitFor("ID Location and Configuration Word")) << s.capture();
    EXPECT_TRUE(s.waitFor(" 2000:  3FFF 3FFF 3FFF 3FFF ---- ---- ---- 3FF7")) << s.capture();
}

// Answered Y, the report says that the protected chip cannot be compared
// instead of counting what it reads; the chip reads its program memory as 0.
TEST_F(MenuE2E, ProtectionQuestionAnsweredYesSaysTheChipCannotBeCompared) {
    TmuxSession s({"--port=sim:F84,fast", "--device=F84"});
    ASSERT_TRUE(ready(s));
    putFixture(s, "protect84.hex", "prot.hex");
    loadAndWait(s, "prot");

    const std::string r = writeAllAnswering(s, "y");
    EXPECT_NE(rowWith(r, "Сравнение PIC c буфером"), "") << r;
    EXPECT_NE(rowWith(r, "  Защита установлена: PIC нельзя"), "") << r;
    EXPECT_EQ(rowWith(r, "ошибок"), "") << r;
    EXPECT_EQ(rowWith(r, "Несовпадение"), "") << r;
    readAll(s);
    EXPECT_TRUE(s.waitFor("0000:  0000 0000 0000 0000")) << s.capture();
}

// A whole session on each chip kind puts exactly the recorded bytes on the
// port, at exactly the recorded virtual times, and saves the recorded file:
// a change of structure must not change a single line byte or wait. The
// write and the erase open with a device-ID read; without it (and its time)
// the trace is still the one recorded before there was one.
TEST_F(MenuE2E, ScriptedSessionKeepsItsRecordedTraceAndSavedFile) {
    struct Case {
        const char* device;
        const char* hex;
        bool eeprom;
        std::size_t traceLines;
        const char* traceSha256;
        int idReads;              // Write All, and the erase
        std::size_t linesBefore;  // the trace recorded before the ID reads
        const char* sha256Before;
    };
    const Case cases[] = {
        {"F84", "f84.hex", true, 484289, "d9afd72759068a63eef78a740ba0dd27e3d8532a6355b057c14851553a1e3fb5",  //
         2, 483917, "0a12db5b9c2a93fc1b5057ce4628419737ae8cb66ff4e9bb565bead67c4c7ddc"},
        {"CE625", "ce625.hex", false, 913066, "6a8404dcbc70b6edb690ebd0cff53b1270914585cfc07fe6934c4b5dd588f7fd",  //
         1, 912880, "d0488fe112a1a0c1820794e87d4981ad73dd21eb85fa386c3f4bcd6d9e222c0d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const std::string dev = c.device;
        TmuxSession s({"--port=sim:" + dev + ",fast", "--device=" + dev, "--trace=session.trace"});
        ASSERT_TRUE(ready(s));
        const std::string original = putFixture(s, c.hex, "chip.hex");
        put(s, "empty.hex", ":00000001FF\r\n");

        loadAndWait(s, "chip");
        report(s, "M-w", 0, kAllOk);  // write all
        report(s, "M-v", 0, kAllOk);  // verify
        s.keys({"Escape"});
        loadAndWait(s, "empty");
        readAll(s);
        ASSERT_TRUE(s.waitFor("0000:  2805 0000 3001 0086")) << s.capture();
        ASSERT_NO_FATAL_FAILURE(saveAndWait(s, "copy"));
        if (c.eeprom) {
            report(s, "M-w", 4, kBlank);  // erase
        } else {
            report(s, "M-v", 1, "  ПЗУ не стерто!");  // blank check
        }
        s.keys({"Escape"});
        s.keys({"Escape"});
        ASSERT_TRUE(s.waitFor("Enter")) << s.capture();
        s.keys({"Enter"});
        ASSERT_EQ(s.waitExit(), 0);

        EXPECT_EQ(readWholeFile(s.dir() / "copy.hex"), original);
        const auto linesAndSum = [](const fs::path& file) {
            const CommandResult lines = runCommand("wc -l < " + shellQuote(file.string()));
            const CommandResult sum = runCommand("sha256sum < " + shellQuote(file.string()));
            return std::pair{std::stoul(lines.out), sum.out.substr(0, 64)};
        };
        const std::string trace = readWholeFile(s.dir() / "session.trace");
        EXPECT_EQ(linesAndSum(s.dir() / "session.trace"), std::pair(c.traceLines, std::string(c.traceSha256)));
        ASSERT_EQ(lptpic::testing::formatTrace(lptpic::testing::parseTrace(trace)), trace);
        const lptpic::testing::CutTrace before = lptpic::testing::cutIdReads(trace);
        EXPECT_EQ(before.cut, c.idReads);
        std::ofstream(s.dir() / "before.trace", std::ios::binary) << before.text;
        EXPECT_EQ(linesAndSum(s.dir() / "before.trace"), std::pair(c.linesBefore, std::string(c.sha256Before)));
    }
}

// The full screen keeps its screens while its trace cannot be written: the
// loss is said at the exit, once the chip is off and the terminal is back.
TEST_F(MenuE2E, ATraceCutShortIsSaidAtTheExitWithStatusFour) {
    const testing::ScratchDir outside("lptpic-e2e-limited");
    const fs::path wrapper = outside.path() / "lptpic";
    std::ofstream(wrapper) << "ulimit -f 8\nexec " << shellQuote(LPTPIC_BINARY) << " \"$@\"\n";
    fs::permissions(wrapper, fs::perms::owner_all);
    TmuxSession::Config limited;
    limited.binary = wrapper.string();
    TmuxSession s({"--port=sim:F84,fast", "--device=F84", "--trace=t.log"}, limited);
    ASSERT_TRUE(ready(s));
    readAll(s);  // far more calls than 4 KB of trace hold
    ASSERT_TRUE(s.waitFor("0000:  3FFF 3FFF")) << s.capture();
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitFor("Выход из программы?")) << s.capture();
    s.keys({"Enter"});
    const auto status = s.waitExit();
    ASSERT_TRUE(status.has_value()) << s.capture();
    EXPECT_EQ(*status, 4);
    EXPECT_EQ(s.stderrText(), "lptpic: --trace=t.log: File too large; the trace is incomplete and the chip is off\n");
    EXPECT_NE(s.sttyAfterExit().find(" icanon"), std::string::npos);
    const std::string trace = readWholeFile(s.dir() / "t.log");
    EXPECT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n');
}

// The command line's --write puts on the port exactly what loading the file
// and Write All (protection declined) put there in the full screen: every
// call, every byte, and the same wait before each.
TEST_F(MenuE2E, CommandLineWriteHasTheTraceOfWriteAll) {
    struct Case {
        const char* device;
        const char* hex;
        bool asks;  // the file's configuration word asks for protection
    };
    for (const Case& c : {Case{"F84", "protect84.hex", true}, Case{"CE625", "ce625.hex", false}}) {
        SCOPED_TRACE(c.device);
        const std::string dev = c.device;
        TmuxSession s({"--port=sim:" + dev + ",fast", "--device=" + dev, "--trace=screen.trace"});
        ASSERT_TRUE(ready(s));
        putFixture(s, c.hex, "chip.hex");
        ASSERT_NO_FATAL_FAILURE(loadAndWait(s, "chip"));
        choose(s, "M-w", 0);
        if (c.asks) {
            ASSERT_TRUE(s.waitFor("Защиту устанавливать? (Y/N)")) << s.capture();
            s.keys({"n"});
        }
        ASSERT_TRUE(s.waitFor(kPressKey)) << s.capture();
        s.keys({"x", "Escape", "Escape"});
        ASSERT_TRUE(s.waitFor("(Enter)")) << s.capture();
        s.keys({"Enter"});
        ASSERT_EQ(s.waitExit(), 0);

        const CommandResult batch = runCommand("cd " + shellQuote(s.dir().string()) + " && " + LPTPIC_BINARY +
                                               " --port=sim:" + dev + ",fast --device=" + dev +
                                               " --trace=batch.trace --write=chip.hex 2>&1");
        EXPECT_EQ(batch.status, 0) << batch.out;
        const std::string screenTrace = readWholeFile(s.dir() / "screen.trace");
        EXPECT_GT(screenTrace.size(), 100000U);
        EXPECT_TRUE(screenTrace == readWholeFile(s.dir() / "batch.trace"));
    }
}

TEST_F(MenuE2E, SaveOntoAnExistingFileDeclinedThenAccepted) {
    TmuxSession s({"--port=sim:F84,fast", "--device=F84"});
    ASSERT_TRUE(ready(s));
    const std::string original = putFixture(s, "f84.hex", "f84.hex");
    put(s, "old.hex", "keep me\r\n");
    loadAndWait(s, "f84");

    file(s, true, "old");
    ASSERT_TRUE(s.waitFor("существует. Переписать? (Enter)")) << s.capture();
    s.keys({"n"});
    ASSERT_TRUE(s.waitGone("Переписать?")) << s.capture();
    EXPECT_EQ(s.line(1).substr(0, 11), " File    Re") << "the bar stays open";
    EXPECT_EQ(readWholeFile(s.dir() / "old.hex"), "keep me\r\n");

    file(s, true, "old");
    ASSERT_TRUE(s.waitFor("существует. Переписать? (Enter)")) << s.capture();
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("Программатор контроллеров")) << s.capture();
    EXPECT_EQ(readWholeFile(s.dir() / "old.hex"), original);
}

// Whole names in the file box: Tab completes them, a name longer than 8.3
// loads and saves the file it names, and a prompt left with Esc keeps the
// status line's name.
TEST_F(MenuE2E, WholeNamesTabAndEscInTheFileBox) {
    TmuxSession s({"--port=sim:F84,fast", "--device=F84"});
    ASSERT_TRUE(ready(s));
    putFixture(s, "f84.hex", "firmware.hex");
    put(s, "firmware-v2.hex", ":020000003412B8\r\n:00000001FF\r\n");

    choose(s, "M-f", 0);
    ASSERT_TRUE(s.waitFor(kLoadPrompt)) << s.capture();
    s.text("fi");
    s.keys({"Tab"});  // firmware.hex and firmware-v2.hex: "firmware"
    s.text("-v");
    s.keys({"Tab", "Enter"});
    ASSERT_TRUE(s.waitGone(kLoadPrompt)) << s.capture();
    ASSERT_TRUE(s.waitFor("0000:  1234 3FFF")) << s.capture();
    EXPECT_TRUE(rowWith(s.capture(), "PIC16F84 (400H)").ends_with("/firmware-v2.hex")) << s.capture();

    ASSERT_NO_FATAL_FAILURE(saveAndWait(s, "prog.v1.backup"));
    EXPECT_TRUE(fs::exists(s.dir() / "prog.v1.backup"));

    choose(s, "M-f", 0);
    ASSERT_TRUE(s.waitFor(kLoadPrompt)) << s.capture();
    s.text("other");
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone(kLoadPrompt)) << s.capture();
    s.keys({"Escape"});  // the bar closes, the main screen is drawn anew
    ASSERT_TRUE(s.waitFor("Программатор контроллеров")) << s.capture();
    EXPECT_TRUE(rowWith(s.capture(), "PIC16F84 (400H)").ends_with("/prog.v1.backup")) << s.capture();
}

TEST_F(MenuE2E, DemonstrationModeLeavesChipCommandsSilent) {
    TmuxSession s({"--port=/dev/lptpic-e2e-no-such-port"});
    ASSERT_TRUE(ready(s, "Program Memory", 20s));
    s.keys({"F10"});
    ASSERT_TRUE(s.waitFor("Esc  Exit")) << s.capture();
    const std::string bar = s.capture();
    const struct {
        const char* alt;
        int downs;
    } items[] = {{"M-r", 0}, {"M-r", 2}, {"M-v", 0}, {"M-v", 1}, {"M-w", 0}, {"M-w", 1}, {"M-g", 0}, {"M-g", 1}};
    for (const auto& item : items) {
        SCOPED_TRACE(std::string(item.alt) + " " + std::to_string(item.downs));
        choose(s, item.alt, item.downs);
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(s.capture(), bar);  // no box, no message, the bar still open
    }
    // The device is chosen all the same.
    choose(s, "M-d", 3);
    EXPECT_TRUE(s.waitFor("  PIC16F84 (400H)")) << s.capture();
}

}  // namespace
}  // namespace lptpic::e2e

// The command-line mode of the real binary on the simulated programmer:
// exit statuses, a chip kept in a state file between runs, a production run,
// a signal in the middle of a write, and the progress bars on a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>
#include <string>
#include <thread>

#include "tmux_driver.h"

namespace lptpic::e2e {
namespace {

namespace fs = std::filesystem;

class BatchE2E : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lptpic-batch-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        fs::copy_file(fs::path(LPTPIC_TEST_DATA) / "e2e" / "f84.hex", dir / "f84.hex");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The binary run in the test's directory with `args` (shell words), stdin from `input`.
    CommandResult lptpic(const std::string& args, const std::string& input = "") const {
        std::ofstream(dir / "input") << input;
        return runCommand("cd " + shellQuote(dir.string()) + " && " + LPTPIC_BINARY + " " + args + " <input 2>&1");
    }
    // A shell command line in the test's directory, `lptpic` standing for the binary.
    CommandResult shell(const std::string& line) const {
        std::string cmd = line;
        const std::string binary = LPTPIC_BINARY;
        for (std::size_t at = cmd.find("lptpic "); at != std::string::npos;
             at = cmd.find("lptpic ", at + binary.size())) {
            cmd.replace(at, 6, binary);
        }
        return runCommand("cd " + shellQuote(dir.string()) + " && " + cmd);
    }
    fs::path dir;
};

// A program of ten words, IDs, a configuration word and two data bytes for
// a PIC16F84, none of them blank, as an assembler writes such a file.
constexpr const char* kNoBlankWords =
    ":100000000528000001308600831600308500831229\n"
    ":040010006400082858\n"
    ":084000000100020003000400AE\n"
    ":02400E00F33F7E\n"
    ":0442000003000A00AD\n"
    ":00000001FF\n";

TEST_F(BatchE2E, EachOutcomeHasItsExitStatus) {
    struct Case {
        const char* args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"--port=sim:F84,fast --write=f84.hex", 0, "verify: 0 errors"},
        {"--port=sim:F84,fast --verify=f84.hex", 1, "verify: 39 errors; first at 0x0000: chip 0x3FFF, file 0x2805"},
        {"--port=sim:F84,fast --blank --erase -q", 0, ""},
        {"--port=/dev/lptpic-e2e-none --device=F84 --blank", 3, "no programmer answers: /dev/lptpic-e2e-none"},
        {"--port=sim:F84,fast --write=none.hex", 4, "Could not open input file none.hex"},
        {"--port=sim:F84,fast --read=f84.hex", 4, "exists; --force replaces it"},
        {"--write=f84.hex", 2, "--device=NAME"},
        {"--port=sim:CE625,fast --erase", 2, "cannot be erased"},
        {"--port=sim:F84,fast --write=f84.hex --log=/dev/full", 4,
         "lptpic: --log=/dev/full: No space left on device; chip 1 not logged"},
        {"--port=sim:F84,fast --blank --log=no-dir/run.log", 4,
         "lptpic: --log=no-dir/run.log: No such file or directory"},
        // What a new user tries first: help, never the full screen on a file named -h.
        {"-h", 0, "Usage: lptpic"},
        {"-?", 0, "Usage: lptpic"},
        {"-V", 0, "lptpic 1.0.0"},
        {"--port=sim:F84,fast --device=16F682A --blank", 2, "lptpic: unknown device '16F682A': did you mean 16F628A?"},
        {"--port=sim:F84,fast --device=PIC16F628 --blank", 2,
         "lptpic: --device=PIC16F628: the PIC16F628 needs another algorithm: not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandResult r = lptpic(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

// A PIC18F2550 image as gpasm writes it: code, two IDs, configuration, EEPROM.
constexpr const char* kPic18Image =
    ":020000040000FA\n:0400000080EF00F09D\n:06010000550E816EFDD7D3\n:047FF0003412785679\n"
    ":020000040020DA\n:0100000001FE\n:0100070008F0\n:020000040030CA\n:04000000000C1F1EB3\n"
    ":020005008181F7\n:060008000FC00FE00F40E5\n:0200000400F00A\n:040000004142112246\n:00000001FF\n";

// The PIC18F on the simulated board: the board's undeclared voltage asked
// for (batch mode: refused without --force), a declared one taken, the
// image written and read back; the K22 by its key without any.
TEST_F(BatchE2E, Pic18PartsTakeTheBoardsVoltageOnlyWhenItSuitsThem) {
    std::ofstream(dir / "p18.hex") << kPic18Image;
    struct Case {
        const char* args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"--port=sim:18F2550,fast --blank", 1,
         "lptpic: the PIC18F2550 takes at most 12.5 V on MCLR and the board may give up to 14 V: declare what it "
         "gives with --vpp=VOLTS, or --force"},
        {"--port=sim:18F2550,fast --force --blank", 1,
         "note: the board's programming voltage goes on the PIC18F2550, which takes at most 12.5 V (--force)"},
        {"--port=sim:18F2550,fast --vpp=12.0 --write=p18.hex --read=back.hex", 0, "verify: 0 errors"},
        {"--port=sim:18F45K22,fast --erase --blank", 0, "blank: ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandResult r = lptpic(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    const std::string back = readWholeFile(dir / "back.hex");
    EXPECT_NE(back.find(":06010000550E816EFDD7D3"), std::string::npos) << back;
    EXPECT_NE(back.find(":040000004142112246"), std::string::npos) << back;
}

// Saved settings in a scratch home: the user's file gives the port and the
// device, the environment and the command line come over it, a row that is
// no setting stops the run before the port is opened, --no-config leaves
// the file unread; --device=auto takes the device the chip's ID names.
TEST_F(BatchE2E, SavedSettingsAndTheDeviceTheChipNames) {
    fs::create_directories(dir / "home" / ".config" / "lptpic");
    const fs::path conf = dir / "home" / ".config" / "lptpic" / "lptpic.conf";
    struct Case {
        const char* file;
        const char* env;
        const char* args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"# the bench\nport = sim:F84,fast\ndevice = F84\n", "", "--blank", 0, "blank: ok\n"},
        {"port = sim:16F628A,fast\n", "", "--device=auto --blank", 0, "device: PIC16F628A revision 1, by its ID\n"},
        {"port = sim:16F628A,fast\n", "LPTPIC_PORT=sim:F84,fast", "--device=auto --blank", 1,
         "lptpic: --device=auto: the device ID reads blank (0x3FFF)"},
        {"port = sim:16F628A,fast\n", "", "--port=sim:F84,fast --device=auto --blank -q", 1, "have no ID"},
        {"port = sim:F84,fast\n\nerase = yes\n", "", "--device=F84 --blank", 2,
         "lptpic: " + conf.string() + ":3: 'erase' goes on the command line only: a setting would apply it to every "
         "run\n"},
        {"port = sim:F84,fast\nslow = 0\n", "", "--device=F84 --blank", 2,
         "lptpic: " + conf.string() + ":2: --slow=N: N from 1 to 10, not '0'\n"},
        {"erase\n", "LPTPIC_PORT=sim:F84,fast", "--no-config --device=F84 --blank", 0, "blank: ok\n"},
        {"port = sim:F84,fast\n", "", "--device=auto", 2, "lptpic: --device=auto goes with an operation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::ofstream(conf) << c.file;
        const CommandResult r = runCommand("cd " + shellQuote(dir.string()) + " && env -u XDG_CONFIG_HOME -u " +
                                           "LPTPIC_PORT -u LPTPIC_DEVICE -u LPTPIC_BOARD HOME=" +
                                           shellQuote((dir / "home").string()) + " " + c.env + " " + LPTPIC_BINARY +
                                           " " + c.args + " </dev/null 2>&1");
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    // XDG_CONFIG_HOME, when set, holds the user's file instead.
    fs::create_directories(dir / "xdg" / "lptpic");
    std::ofstream(dir / "xdg" / "lptpic" / "lptpic.conf") << "port = sim:16F628A,fast\n";
    const CommandResult r = runCommand("cd " + shellQuote(dir.string()) + " && env -u LPTPIC_PORT -u LPTPIC_DEVICE XDG_CONFIG_HOME=" +
                                       shellQuote((dir / "xdg").string()) + " " + LPTPIC_BINARY +
                                       " --device=auto --blank </dev/null 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("device: PIC16F628A"), std::string::npos) << r.out;
}

// What a new user trips over: a fault the chip cannot take is a bad command
// line, the environment's language never stops a run, a malformed state or
// HEX file is a file error that says what is wrong, and a port that fails
// in use (portfail@N) ends the run with status 3.
TEST_F(BatchE2E, WhatANewUserTripsOverEndsWithItsStatusAndSaysWhy) {
    std::ofstream(dir / "empty.hex") << "";
    std::ofstream(dir / "empty.txt") << "";
    std::ofstream(dir / "nul.txt", std::ios::binary) << std::string("device F84\n0000: 3F\0F\n", 22);
    struct Case {
        const char* env;
        const char* args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"", "--port=sim,fast,fault=never@1FFF --device=F84 --blank", 2,
         "lptpic: --port: simulator fault 'never@1FFF': no address 1FFF in a PIC16F84\n"},
        {"", "--port=sim,fast,fault=pulses:3@10 --device=F84 --blank", 2, "take pulses, not the PIC16F84\n"},
        {"LPTPIC_LANG=xx", "--port=sim:F84,fast --blank", 0, "blank: ok\n"},
        {"LPTPIC_LANG=ru", "--port=sim:F84,fast --blank", 0, "blank: ok\n"},
        {"", "-Q --port=sim:F84,fast --blank", 2, "lptpic: unknown option '-Q'"},
        {"", "--port=sim:F84,fast --write=empty.hex", 4, "lptpic: empty.hex: the file is empty\n"},
        {"", "--port=sim:F84,fast,state=nul.txt --blank", 4, "lptpic: nul.txt:2: bad word '3F?F'\n"},
        {"", "--port=sim,fast,state=empty.txt --device=F84 --blank", 4,
         "lptpic: empty.txt: empty (a state file begins with 'device NAME')\n"},
        {"", "--port=sim:F84,fast,fault=portfail@500 --write=f84.hex", 3,
         "lptpic: the port failed: sim: the port failed after 500 calls (fault=portfail@500); switch the "
         "programmer's power off\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandResult r = runCommand("cd " + shellQuote(dir.string()) + " && env " + c.env + " " +
                                           LPTPIC_BINARY + " " + c.args + " </dev/null 2>&1");
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

// Files that may grow no further (ulimit -f: 2 KB in sh's 512-byte blocks,
// 4 KB in bash's): a save says why, a trace cut short ends the run once the
// operation is over with the chip off; either way status 4, never a kill.
TEST_F(BatchE2E, AFileThatCannotBeWrittenInFullEndsWithStatusFour) {
    struct Case {
        const char* args;
        const char* says;
        const char* notSaid;
    };
    const Case cases[] = {
        {"--port=sim:F84,fast --read-all=out.hex", "lptpic: Could not write output file out.hex: File too large\n",
         "read: saved"},
        {"--port=sim:F84,fast --trace=t.log --blank --go",
         "blank: ok\nhint: every word reads blank: an empty socket or a chip without power reads the same\n"
         "lptpic: --trace=t.log: File too large; the trace is incomplete and the chip is off\n", "go:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandResult r = runCommand("cd " + shellQuote(dir.string()) + " && ulimit -f 4 && " + LPTPIC_BINARY +
                                           " " + c.args + " </dev/null 2>&1");
        EXPECT_EQ(r.status, 4) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(c.notSaid), std::string::npos) << r.out;
    }
    EXPECT_FALSE(fs::exists(dir / "out.hex"));
    const std::string trace = readWholeFile(dir / "t.log");
    EXPECT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n');
}

// Code protection is never applied silently: without --protect the chip is
// written unprotected with a warning, and it still reads back (not protected).
TEST_F(BatchE2E, ProtectionOnlyWithProtect) {
    fs::copy_file(fs::path(LPTPIC_TEST_DATA) / "e2e" / "protect84.hex", dir / "prot.hex");
    const CommandResult r = lptpic("--port=sim:F84,fast,state=chip.txt --write=prot.hex");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("warning: prot.hex asks for code protection; the chip was written without it"),
              std::string::npos)
        << r.out;
    const CommandResult back = lptpic("--port=sim:F84,fast,state=chip.txt --read=back.hex --memory=program");
    EXPECT_EQ(back.status, 0) << back.out;
    EXPECT_NE(readWholeFile(dir / "back.hex").find(":10000000052800000130"), std::string::npos)
        << "program memory still reads";
    const CommandResult yes = lptpic("--port=sim:F84,fast,state=chip.txt --write=prot.hex --protect");
    EXPECT_EQ(yes.status, 0) << yes.out;
    EXPECT_EQ(yes.out.find("warning:"), std::string::npos) << yes.out;
}

// --detect needs no device: the chip says what it is. The simulated 16F84
// has no ID; the state file puts a 16F628A's in its place.
TEST_F(BatchE2E, DetectPrintsTheChipAndSaysByItsStatus) {
    std::ofstream(dir / "628a.txt") << "device F84\n2006: 1063\n";
    const CommandResult known = lptpic("--port=sim,fast,state=628a.txt --detect");
    EXPECT_EQ(known.status, 0) << known.out;
    EXPECT_NE(known.out.find("detect: PIC16F628A revision 3"), std::string::npos) << known.out;
    const CommandResult none = lptpic("--port=sim,fast --detect");
    EXPECT_EQ(none.status, 1) << none.out;
    EXPECT_NE(none.out.find("detect: no chip (or no power): 0x3FFF"), std::string::npos) << none.out;
}

TEST_F(BatchE2E, ChipKeptInAStateFileBetweenRuns) {
    ASSERT_EQ(lptpic("--port=sim:F84,state=chip.txt --write=f84.hex -q").status, 0);
    const CommandResult again = lptpic("--port=sim:F84,fast,state=chip.txt --verify=f84.hex --read-all=back.hex");
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(readWholeFile(dir / "back.hex"), readWholeFile(dir / "f84.hex"));
}

// Two programmers at once, one of them failing: each chip kept in its state
// file, the lines prefixed by their port, the worst status; a port given
// twice is refused before anything runs.
TEST_F(BatchE2E, SeveralPortsAtOnce) {
    const CommandResult r = lptpic(
        "--port=sim:F84,fast,state=a.txt --port=sim:F84,fast,state=b.txt,fault=never@5 --write=f84.hex --log=log -q");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out, "[sim:F84,fast,state=b.txt,fault=never@5] write: failed at 0x0005: chip 0x3FFF, file 0x3000\n");
    const CommandResult a = lptpic("--port=sim:F84,fast,state=a.txt --verify=f84.hex -q");
    EXPECT_EQ(a.status, 0) << a.out;
    const std::string log = readWholeFile(dir / "log");
    EXPECT_NE(log.find(" ok - sim:F84,fast,state=a.txt\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" failed 0x0005 sim:F84,fast,state=b.txt,fault=never@5\n"), std::string::npos) << log;
    const CommandResult twice = lptpic("--port=sim:F84,fast --port=sim:F84,fast --blank");
    EXPECT_EQ(twice.status, 2) << twice.out;
}

// A file read back compares equal with the file written, as another tool
// compares them: --read leaves out the words that read blank, which the
// file never held; --read-all keeps them, and so differs.
TEST_F(BatchE2E, AFileReadBackComparesEqualWithTheFileWritten) {
    if (runCommand("command -v srec_cmp >/dev/null 2>&1").status != 0) {
        GTEST_SKIP() << "srecord is not installed";
    }
    std::ofstream(dir / "prog.hex") << kNoBlankWords;
    const CommandResult r =
        lptpic("--port=sim:F84,fast,state=chip.txt --write=prog.hex --read=back.hex --read-all=all.hex");
    ASSERT_EQ(r.status, 0) << r.out;
    const CommandResult same = shell("srec_cmp prog.hex -intel back.hex -intel 2>&1");
    EXPECT_EQ(same.status, 0) << same.out;
    EXPECT_NE(shell("srec_cmp prog.hex -intel all.hex -intel 2>&1").status, 0);
}

// "-" for a file: the standard input of --write and --verify, read once for
// both, and the standard output of --read, the messages staying on stderr.
TEST_F(BatchE2E, DashReadsTheStandardInputAndWritesTheStandardOutput) {
    std::ofstream(dir / "prog.hex") << kNoBlankWords;
    const CommandResult r = shell("lptpic --port=sim:F84,fast --write=- --verify=- --read=- <prog.hex >out.hex "
                                  "2>err.txt; echo $?");
    EXPECT_EQ(r.out, "0\n");
    const std::string err = readWholeFile(dir / "err.txt");
    EXPECT_NE(err.find("write: ok\nverify: 0 errors\n"), std::string::npos) << err;
    EXPECT_NE(err.find("verify: 0 errors\nread: written to standard output\n"), std::string::npos) << err;
    EXPECT_EQ(err.find(':'), err.find(": ")) << "no record on stderr: " << err;
    const std::string out = readWholeFile(dir / "out.hex");
    EXPECT_EQ(out, ":100000000528000001308600831600308500831229\r\n"
                   ":040010006400082858\r\n"
                   ":084000000100020003000400AE\r\n"
                   ":02400E00F33F7E\r\n"
                   ":0442000003000A00AD\r\n"
                   ":00000001FF\r\n");
    EXPECT_FALSE(fs::exists(dir / "-"));

    // /dev/stdout is the standard output too: into a pipe, with no --force.
    const CommandResult piped =
        shell("{ lptpic --port=sim:F84,fast --read-all=/dev/stdout 2>err.txt; echo $? >rc.txt; } | cat >piped.hex");
    EXPECT_EQ(readWholeFile(dir / "rc.txt"), "0\n") << readWholeFile(dir / "err.txt");
    const std::string all = readWholeFile(dir / "piped.hex");
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 139) << all;

    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"lptpic --port=sim:F84,fast --write=- </dev/zero",
         "lptpic: standard input: more than 1 MB, larger than any HEX file of these devices\n"},
        {"lptpic --port=sim:F84,fast --verify=- </dev/null", "lptpic: standard input: the file is empty\n"},
        {"lptpic --port=sim:F84,fast --read=- >/dev/full",
         "lptpic: Could not write to standard output: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandResult failed = shell("{ " + std::string(c.line) + "; } 2>&1");
        EXPECT_EQ(failed.status, 4) << failed.out;
        EXPECT_NE(failed.out.find(c.says), std::string::npos) << failed.out;
    }
}

// A disk that fills as the state file is made: told as the file, with
// nothing left behind, and not as a programmer that does not answer.
TEST_F(BatchE2E, StateFileOnAFullDiskIsAFileError) {
    const CommandResult r =
        runCommand("cd " + shellQuote(dir.string()) + " && ulimit -f 0 && " + LPTPIC_BINARY +
                   " --port=sim:F84,fast,state=chip.txt --blank </dev/null 2>&1");
    EXPECT_EQ(r.status, 4) << r.out;
    EXPECT_EQ(r.out, "lptpic: chip.txt: File too large\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"f84.hex"});
}

// A FIFO named for a file ends in an error at once, never a wait: only the
// traces and the log take one, and only with a reader.
TEST_F(BatchE2E, AFifoForAFileNeverMakesTheProgramWait) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"--port=sim:F84,fast,state=fifo --blank", 4, "lptpic: fifo: not a regular file"},
        {"--port=sim:F84,fast --board=fifo --blank", 2, "--board: fifo: not a regular file"},
        {"--port=sim:F84,fast --trace=fifo --blank", 2, "--trace: fifo: a FIFO that no process reads"},
        {"--port=sim:F84,fast --trace-raw=fifo --blank", 2, "--trace-raw: fifo: a FIFO that no process reads"},
        {"--port=sim:F84,fast --log=fifo --blank", 4, "--log=fifo: a FIFO that no process reads"},
    };
    // Ended after a while if it waits after all (status 124).
    const auto within = [this](const std::string& args) {
        return runCommand("cd " + shellQuote(dir.string()) + " && timeout 20 " + LPTPIC_BINARY + " " + args +
                          " </dev/null 2>&1");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandResult r = within(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    // With a reader, the log goes to it.
    const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const CommandResult r = within("--port=sim:F84,fast --blank --log=fifo");
    EXPECT_EQ(r.status, 0) << r.out;
    std::array<char, 256> buf{};
    const ssize_t n = ::read(reader, buf.data(), buf.size());
    ::close(reader);
    const std::string got(buf.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_NE(got.find(" PIC16F84 - 0x"), std::string::npos) << got;
    EXPECT_TRUE(got.ends_with(" blank ok -\n")) << got;
}

// Started through sudo, the program reads the state file named on the
// command line only as the user: a file that only root may read is no
// device to go by, only a file error.
TEST_F(BatchE2E, UnderSudoTheStateFileIsReadOnlyAsTheUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(dir / "root-only");
    fs::permissions(dir / "root-only", fs::perms::owner_all);
    std::ofstream(dir / "root-only" / "chip.txt") << "device CE625\n";
    const auto run = [this](const std::string& env) {
        return runCommand("cd " + shellQuote(dir.string()) + " && env -u SUDO_UID -u SUDO_GID " + env + " " +
                          LPTPIC_BINARY + " --port=sim,fast,state=root-only/chip.txt --erase </dev/null 2>&1");
    };
    const CommandResult r = run("");
    EXPECT_EQ(r.status, 2) << "as root, the device is read from the file: " << r.out;
    const CommandResult asUser = run("SUDO_UID=65534 SUDO_GID=65534");
    EXPECT_EQ(asUser.status, 4) << asUser.out;
    EXPECT_EQ(asUser.out, "lptpic: root-only/chip.txt: Permission denied\n");
}

TEST_F(BatchE2E, ProductionRunOfThreeChipsWithItsLog) {
    const CommandResult r = lptpic("--port=sim:F84,fast --write=f84.hex --go --repeat --log=run.log", "\n\nq\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("chip 3: passed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3 chips: 3 passed, 0 failed"), std::string::npos) << r.out;
    const std::string log = readWholeFile(dir / "run.log");
    std::size_t lines = 0;
    for (std::size_t at = log.find(" PIC16F84 f84.hex 0x"); at != std::string::npos;
         at = log.find(" PIC16F84 f84.hex 0x", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 3U) << log;
    EXPECT_NE(log.find(" write,go ok -\n"), std::string::npos) << log;
}

// Serial numbers 1, 2, 3 on three chips, kept in the log and the serial
// file; the next run takes 4, and --serial without a write is refused.
TEST_F(BatchE2E, SerialNumbersGoOnFromRunToRun) {
    const std::string args =
        "--port=sim:F84,fast,state=chip.txt --write=f84.hex --serial=0x3F0,1 --log=run.log --serial-file=next.txt";
    const CommandResult r = lptpic(args + " --repeat", "\n\nq\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("serial: 3 at 0x03F0\n"), std::string::npos) << r.out;
    const std::string log = readWholeFile(dir / "run.log");
    for (const char* chip : {" 1 PIC16F84 f84.hex 0x5BBC write ok - 1\n", " 2 PIC16F84 f84.hex 0x5BBD write ok - 2\n",
                             " 3 PIC16F84 f84.hex 0x5BBE write ok - 3\n"}) {
        EXPECT_NE(log.find(chip), std::string::npos) << chip << log;
    }
    EXPECT_EQ(readWholeFile(dir / "next.txt"), "4\n");
    EXPECT_NE(readWholeFile(dir / "chip.txt").find("\n03F0: 3403 3FFF"), std::string::npos);

    const CommandResult again = lptpic(args + " -q");
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_NE(readWholeFile(dir / "chip.txt").find("\n03F0: 3404 3FFF"), std::string::npos);
    EXPECT_EQ(readWholeFile(dir / "next.txt"), "5\n");

    const CommandResult alone = lptpic("--port=sim:F84,fast --verify=f84.hex --serial=0x3F0,1");
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.out,
              "lptpic: --serial goes with --write=FILE: the number is put in the file's image before the chip is "
              "written\n");
}

// A signal in the middle of a write at the real speed: the chip is switched
// off and the status tells the signal.
TEST_F(BatchE2E, SignalDuringAWriteSwitchesTheChipOff) {
    const std::string cmd = std::string(LPTPIC_BINARY) + " --port=sim:CE625 --device=CE625 --trace=t.trace " +
                            "--write=f84.hex -q 2>err.txt";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir(dir.c_str()) == 0) {
            ::execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ::kill(pid, SIGTERM);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st)) << st;  // the shell shows it as 128 + 15
    EXPECT_EQ(WTERMSIG(st), SIGTERM);
    const std::string trace = readWholeFile(dir / "t.trace");
    ASSERT_GT(trace.size(), 20U);
    const std::string last = trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
    EXPECT_NE(last.find(" 0 34 "), std::string::npos) << last;
    // Once the chip is off, one line says what was interrupted, even with -q.
    EXPECT_EQ(readWholeFile(dir / "err.txt"), "lptpic: interrupted during write; the chip is off\n");
}

// A production run's question after --go: the chip runs on, and the line says so.
TEST_F(BatchE2E, SignalAtTheNextChipQuestionSaysWhetherTheChipRuns) {
    std::array<int, 2> answer{};  // the question's standard input, never answered
    ASSERT_EQ(::pipe(answer.data()), 0);
    const std::string cmd = std::string(LPTPIC_BINARY) + " --port=sim:F84,fast --write=f84.hex --go --repeat -q " +
                            "--trace=t.trace 2>err.txt";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(answer[0], STDIN_FILENO);
        ::close(answer[1]);
        if (::chdir(dir.c_str()) == 0) {
            ::execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    ::close(answer[0]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (readWholeFile(dir / "err.txt").find("Next chip") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGTERM);
    int st = 0;
    ::waitpid(pid, &st, 0);
    ::close(answer[1]);
    ASSERT_TRUE(WIFSIGNALED(st)) << st;
    const std::string err = readWholeFile(dir / "err.txt");
    EXPECT_TRUE(err.ends_with("Next chip: Enter; quit: q and Enter\n"
                              "lptpic: interrupted at the next-chip question; the chip runs\n"))
        << err;
    const std::string trace = readWholeFile(dir / "t.trace");
    EXPECT_NE(trace.substr(trace.rfind('\n', trace.size() - 2) + 1).find(" 0 24 "), std::string::npos)
        << "the run byte stays";
}

// --slow and --bit-delay change only the time between the bytes: the trace
// holds the same calls and bytes, at later times, and the chip still verifies.
TEST_F(BatchE2E, TimingMarginsOnlyStretchTheTrace) {
    const auto run = [this](const std::string& margin, const char* trace) {
        const CommandResult r = lptpic("--port=sim:F84,fast --write=f84.hex -q --trace=" + std::string(trace) + " " +
                                       margin);
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<std::pair<std::uint64_t, std::string>> calls;
        std::istringstream in(readWholeFile(dir / trace));
        for (std::string line; std::getline(in, line);) {
            const std::size_t space = line.find(' ');
            calls.emplace_back(std::stoull(line.substr(0, space)), line.substr(space));
        }
        return calls;
    };
    const auto plain = run("", "plain.trace");
    const auto slow = run("--slow=3 --bit-delay=20", "slow.trace");
    ASSERT_EQ(slow.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(slow[i].second, plain[i].second) << "call " << i;
    }
    EXPECT_GE(slow.back().first, 3 * plain.back().first);
}

TEST_F(BatchE2E, ProgressBarsOnATerminal) {
    if (runCommand("tmux -V >/dev/null 2>&1").status != 0) {
        GTEST_SKIP() << "tmux is not installed";
    }
    // The pane's stderr goes to a file; this run's goes to the pane's terminal.
    TmuxSession::Config shell;
    shell.binary = "/bin/sh";
    TmuxSession s({"-c", std::string(LPTPIC_BINARY) + " --port=sim:F84,fast --write=" +
                             shellQuote((dir / "f84.hex").string()) + " 2>/dev/tty"},
                  shell);
    ASSERT_TRUE(s.started());
    ASSERT_EQ(s.waitExit(), 0) << s.capture();
    const std::string screen = s.capture();
    // The labels in one column, as wide as the widest ("Blank-checking ID and configuration").
    EXPECT_NE(screen.find("Writing program memory              | ######"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Verifying ID and configuration      | ######"), std::string::npos) << screen;
    EXPECT_NE(screen.find("| 100% "), std::string::npos) << screen;
    EXPECT_NE(screen.find("verify: 0 errors"), std::string::npos) << screen;
}

}  // namespace
}  // namespace lptpic::e2e

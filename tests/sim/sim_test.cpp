// The simulator's arg string, its line decoding at the port, and the state
// file that keeps a chip between runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "device/device.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "sim/sim.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace lptpic {
namespace {

// One accepted port argument and the options it must give. `device` is a device number, and
// `deviceGiven` tells a named chip from the default: "sim" and "sim:F84" both give 3, but only the
// second counts as asked for. The difference matters later, since a state file may choose the chip
// only when the port names none.
struct PortArgCase {
    const char* arg;
    int device;
    bool deviceGiven;
    const char* state;
    bool fast;
};

class SimPortGood : public ::testing::TestWithParam<PortArgCase> {};

// Each case starts from fresh options, so a field the argument doesn't mention is checked at its
// default. A refused argument stops the case at the ASSERT, before fields that mean nothing are
// compared.
TEST_P(SimPortGood, Parses) {
    const auto& c = GetParam();
    SimOptions o;
    std::string error;
    ASSERT_TRUE(parseSimPort(c.arg, o, error)) << error;
    EXPECT_EQ(o.device, c.device);
    EXPECT_EQ(o.deviceGiven, c.deviceGiven);
    EXPECT_EQ(o.stateFile, c.state);
    EXPECT_EQ(o.fast, c.fast);
}

// Names match in either case, with or without PIC in front, and options come in any order, with or
// without a device. An option's value runs from its first '=' to the next comma, so
// `state=a=b.txt` gives the file name a=b.txt.
INSTANTIATE_TEST_SUITE_P(PortArgs, SimPortGood,
                         ::testing::Values(PortArgCase{"sim", 3, false, "", false},
                                           PortArgCase{"sim:F84", 3, true, "", false},
                                           PortArgCase{"sim:c83", 0, true, "", false},
                                           PortArgCase{"sim:CE625,state=chip.txt,fast", 6, true, "chip.txt", true},
                                           PortArgCase{"sim,fast", 3, false, "", true},
                                           PortArgCase{"sim:ce623,fast,state=a=b.txt", 4, true, "a=b.txt", true},
                                           PortArgCase{"sim:PIC16F84", 3, true, "", false},
                                           PortArgCase{"sim:16F628A,fast", 9, true, "", true},
                                           PortArgCase{"sim:pic12f675", 18, true, "", false},
                                           PortArgCase{"sim:16f887", 25, true, "", false}));

// A refused port argument with a piece of the message it must give. Matching only a piece lets a
// row pin the words that matter and leave out the rest, such as the full list of devices.
struct BadPortArg {
    const char* arg;
    const char* reason;  // part of the message
};

class SimPortBad : public ::testing::TestWithParam<BadPortArg> {};

// `fast` is set beforehand to a value that differs from the default. A parser that reset the
// options before finding the error would turn it back to false and fail the last check.
TEST_P(SimPortBad, GivesAReason) {
    SimOptions o;
    o.fast = true;
    std::string error;
    EXPECT_FALSE(parseSimPort(GetParam().arg, o, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_TRUE(o.fast);  // left alone on error
}

// Empty parts are refused like wrong ones: "sim:" has an empty device name and "sim," an empty
// option. Addresses are hexadecimal, so 12345 is refused by its form, while 0x400 is well formed
// but one past the F84's last program word, 0x3FF. Pulse counts are decimal, which is why 0x5 is
// refused there, and both ends are tried with 0 and 1001. A stuck mask must lie within the 14 bits
// of a word, so 4000 is the first value too high.
INSTANTIATE_TEST_SUITE_P(PortArgs, SimPortBad,
                         ::testing::Values(BadPortArg{"sim:F85", "unknown simulated device 'F85'"},
                                           BadPortArg{"sim:", "unknown simulated device ''"},
                                           BadPortArg{"sim:PIC16F85", "one of C83 C84 F83 F84 CE623 CE624 CE625 16F84A"},
                                           BadPortArg{"sim,slow", "unknown simulator option 'slow'"},
                                           BadPortArg{"sim,state=", "needs a file name"},
                                           BadPortArg{"sim,", "unknown simulator option ''"},
                                           BadPortArg{"simx", "bad simulator port"},
                                           BadPortArg{"io:0x378", "not a simulator port"},
                                           BadPortArg{"sim,fault=", "bad simulator fault '' (never@ADDR, pulses:N@ADDR"},
                                           BadPortArg{"sim,fault=never", "bad simulator fault 'never'"},
                                           BadPortArg{"sim,fault=empty@5", "bad simulator fault 'empty@5'"},
                                           BadPortArg{"sim,fault=pulses@5", "bad simulator fault 'pulses@5'"},
                                           BadPortArg{"sim,fault=stuck2:1@5", "bad simulator fault 'stuck2:1@5'"},
                                           BadPortArg{"sim,fault=never@0x", "'never@0x': bad address '0x'"},
                                           BadPortArg{"sim,fault=never@12345", "bad address '12345'"},
                                           BadPortArg{"sim,fault=never@-1", "bad address '-1'"},
                                           BadPortArg{"sim:F84,fault=never@0x400", "no address 0400 in a PIC16F84"},
                                           // Every 16-bit word address is in some row since the 128 KB PIC18-Q
                                           // parts: the address is refused for the chip named.
                                           BadPortArg{"sim:16F877A,fault=never@9000", "no address 9000 in a PIC16F877A"},
                                           BadPortArg{"sim:12F675,fault=never@2008", "no address 2008 in a PIC12F675"},
                                           BadPortArg{"sim:CE625,fault=stuck1:1@2100", "no address 2100 in a PIC16CE625"},
                                           BadPortArg{"sim:CE625,fault=pulses:0@5", "a count from 1 to 1000"},
                                           BadPortArg{"sim:CE625,fault=pulses:1001@5", "a count from 1 to 1000"},
                                           BadPortArg{"sim:CE625,fault=pulses:0x5@5", "a count from 1 to 1000"},
                                           BadPortArg{"sim:F84,fault=pulses:3@5", "only the EPROM parts"},
                                           BadPortArg{"sim,fault=stuck0:0@5", "bad mask '0' (hexadecimal, 1 to 3FFF)"},
                                           BadPortArg{"sim,fault=stuck1:4000@5", "bad mask '4000'"},
                                           BadPortArg{"sim,fault=portfail", "bad simulator fault 'portfail'"},
                                           BadPortArg{"sim,fault=portfail@x", "the calls are a count from 0 to"},
                                           BadPortArg{"sim,fault=portfail@1000000000", "a count from 0 to"}));

// `value` depends on the kind: the pulse count, the stuck mask, the calls let through, or 0 where
// the form has no number. Its base differs too: 25 in pulses:25 and 250 in portfail@250 are
// decimal, while the mask and the address are hexadecimal with or without 0x. `text` keeps the
// fault as it was typed, so a later message can quote it.
TEST(SimPortFaults, ParseEveryForm) {
    using Kind = SimFault::Kind;
    struct Case {
        const char* arg;
        std::vector<SimFault> faults;
    };
    // Without a device in the port, a fault is held only to what some chip could take: 7FF is
    // beyond the F84 and pulses don't suit it, yet both parse here. Several faults in one argument
    // are kept in the order given, with other options allowed between them.
    const Case cases[] = {
        {"sim,fault=never@0x10", {{Kind::Never, 0x10, 0, "never@0x10"}}},
        {"sim,fault=never@10", {{Kind::Never, 0x10, 0, "never@10"}}},  // hexadecimal, as on the screen
        {"sim:CE625,fault=pulses:25@0x20", {{Kind::Pulses, 0x20, 25, "pulses:25@0x20"}}},
        {"sim,fault=stuck0:0x2000@0x5", {{Kind::Stuck0, 5, 0x2000, "stuck0:0x2000@0x5"}}},
        {"sim,fault=stuck1:3@2007", {{Kind::Stuck1, 0x2007, 3, "stuck1:3@2007"}}},
        {"sim,fault=never@7ff", {{Kind::Never, 0x7FF, 0, "never@7ff"}}},  // some chip has it
        {"sim,fault=pulses:3@10", {{Kind::Pulses, 0x10, 3, "pulses:3@10"}}},  // the chip is known later
        {"sim,fault=empty,fast", {{Kind::Empty, 0, 0, "empty"}}},
        {"sim,fault=portfail@250", {{Kind::PortFail, 0, 250, "portfail@250"}}},  // calls, in decimal
        {"sim,fault=portfail@0", {{Kind::PortFail, 0, 0, "portfail@0"}}},
        {"sim:F84,fault=never@213F,state=s.txt,fault=noprogrammer",
         {{Kind::Never, 0x213F, 0, "never@213F"}, {Kind::NoProgrammer, 0, 0, "noprogrammer"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        SimOptions o;
        std::string error;
        ASSERT_TRUE(parseSimPort(c.arg, o, error)) << error;
        // The sizes must agree before the loop, which indexes both lists by the expected length; a
        // shorter result would otherwise be read past its end.
        ASSERT_EQ(o.faults.size(), c.faults.size());
        for (std::size_t i = 0; i < c.faults.size(); ++i) {
            EXPECT_EQ(o.faults[i].kind, c.faults[i].kind) << i;
            EXPECT_EQ(o.faults[i].addr, c.faults[i].addr) << i;
            EXPECT_EQ(o.faults[i].value, c.faults[i].value) << i;
            EXPECT_EQ(o.faults[i].text, c.faults[i].text) << i;
        }
    }
}

// A fault is checked against the chip it goes on, once that chip is known.
TEST(SimPortFaults, FitTheChipTheyGoOn) {
    // The numbers 3 and 6 are positions in the device list and must follow it if it is reordered;
    // the 16F877A is looked up by name instead.
    const int f84 = 3;
    const int ce625 = 6;
    const auto f877a = static_cast<int>(*deviceByName("16F877A"));
    struct Case {
        const char* arg;
        int device;
        const char* refused;  // "" when they fit
    };
    // The same argument passes or fails by the chip alone: 1FFF is outside the F84 but inside the
    // 16F877A. The 2100 rows turn on data memory, which the F84 has and the CE625 lacks. In the
    // last row the first fault fits and the second doesn't, so the message must name the one at
    // fault rather than the first in the list.
    const Case cases[] = {
        {"sim,fault=never@1FFF", f84, "simulator fault 'never@1FFF': no address 1FFF in a PIC16F84"},
        {"sim,fault=never@1FFF", f877a, ""},
        {"sim,fault=pulses:3@10", f84,
         "simulator fault 'pulses:3@10': only the EPROM parts (CE623 CE624 CE625) take pulses, not the PIC16F84"},
        {"sim,fault=pulses:3@10", ce625, ""},
        {"sim,fault=stuck1:1@2100,fault=empty,fault=portfail@5", f84, ""},
        {"sim,fault=never@5,fault=stuck1:1@2100", ce625, "simulator fault 'stuck1:1@2100': no address 2100 in a "
                                                         "PIC16CE625"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.arg) + " " + std::to_string(c.device));
        SimOptions o;
        std::string error;
        ASSERT_TRUE(parseSimPort(c.arg, o, error)) << error;
        // An empty `refused` expects the faults to fit. The error is compared in that case as
        // well, so a successful check has to leave the string empty.
        EXPECT_EQ(simFaultsFit(o, c.device, error), *c.refused == '\0');
        EXPECT_EQ(error, c.refused);
    }
}

// A scratch directory and a virtual clock for each test. `path` is built from `dir`, so `dir` has
// to stay declared before it: members are initialised in the order of their declaration. Naming
// the path creates no file, so a test starts without one unless it writes it.
class SimPortTest : public ::testing::Test {
protected:
    // The F84 unless another number is passed, marked as asked for, so a state file of another
    // chip is an error. Tests that want the file to choose the chip clear `deviceGiven`
    // themselves.
    SimOptions options(int device = 3) const {
        SimOptions o;
        o.device = device;
        o.deviceGiven = true;
        o.stateFile = path;
        return o;
    }
    // A file that can't be opened gives an empty string, the same as an empty file. A check that
    // some text is absent therefore also passes when the file is missing.
    static std::string slurp(const std::string& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The stream is a temporary and closes at the end of the statement, so the text is written out
    // before the next line opens the file. Old content is replaced, and NUL bytes in the string
    // are written like others.
    static void spit(const std::string& p, const std::string& text) { std::ofstream(p) << text; }

    VirtualClock clock;
    testing::ScratchDir dir{"simchip"};
    std::string path = dir.file("chip.txt");
};

// The steps share one port, so each status answers to the lines left by the last write. 0x08
// drives the data line low and reads 0xD0, which is 0x90 with bit 6 set; 0x09 drives it high and
// reads 0x90. 0x0C also has its data bit at 0, but bit 2 releases the line, so it floats high and
// reads 0x90 again.
TEST_F(SimPortTest, StatusFollowsTheDataLine) {
    SimPort sim(SimOptions{}, clock);
    struct Step {
        int cmd;
        int byte;
        int status;
    };
    // Released lines float high (bit 6 clear); a driven line shows inverted.
    for (const Step s : {Step{kPrinterInit, 0, 0x90}, Step{kPrinterStatus, 0, 0x90}, Step{kPrinterWrite, 0x34, 0x90},
                         Step{kPrinterWrite, 0x08, 0xD0}, Step{kPrinterWrite, 0x09, 0x90},
                         Step{kPrinterWrite, 0x0C, 0x90}, Step{kPrinterWrite, 0x24, 0x90}}) {
        EXPECT_EQ(sim.biosprint(s.cmd, s.byte), s.status) << s.cmd << " " << std::hex << s.byte;
    }
    sim.setNoProgrammer(true);
    EXPECT_EQ(sim.biosprint(kPrinterInit, 0), 0xB0);  // an open port: "out of paper"
}

// The board at the register level: the control register means nothing to
// it, and its raw status is what the BIOS turns into the statuses above.
TEST_F(SimPortTest, BoardIgnoresTheControlRegister) {
    // The data lines are first put where the status differs from the idle 0x90, so a control write
    // that disturbed them would show in the 0xD0 check after the loop.
    sim::Board board(SimOptions{}, clock);
    const auto status = [&board] { return biosStatusFromRaw(board.readStatus()); };
    board.writeData(0x08);
    EXPECT_EQ(status(), 0xD0);
    // The counter is an int because a uint8_t would wrap from 0xFF to 0 and never reach 0x100.
    for (int control = 0; control < 0x100; ++control) {
        board.writeControl(static_cast<std::uint8_t>(control));
    }
    EXPECT_TRUE(board.powered());
    EXPECT_EQ(status(), 0xD0);
    board.writeData(0x09);
    EXPECT_EQ(status(), 0x90);
    board.setNoProgrammer(true);
    EXPECT_EQ(status(), 0xB0);
}

TEST_F(SimPortTest, LinesDecideThePower) {
    SimPort sim(SimOptions{}, clock);
    struct Step {
        int byte;
        bool powered;
    };
    // Bit 4 decides in these steps: 0x34 and 0x10 have it set and cut the power, while 0x24, which
    // is 0x34 without that bit, leaves the chip powered. 0x00 is powered too, so power doesn't
    // depend on the programming voltage being on.
    for (const Step s : {Step{0x34, false}, Step{0x10, false}, Step{0x08, true}, Step{0x0E, true},
                         Step{0x34, false}, Step{0x24, true}, Step{0x00, true}}) {
        sim.biosprint(kPrinterWrite, s.byte);
        EXPECT_EQ(sim.powered(), s.powered) << std::hex << s.byte;
    }
}

// The words chosen are the first and last of program memory, an ID word, the configuration word
// and the last data byte, so a range saved or loaded one short would show. The inner scope ends
// the first port before the file is read and a second port is made from it.
TEST_F(SimPortTest, StateSurvivesARestart) {
    {
        SimPort sim(options(), clock);
        sim.setWord(0, 0x1234);
        sim.setWord(0x3FF, 0x0001);
        sim.setWord(0x2003, 0x0ABC);
        sim.setWord(0x2007, 0x3FF1);
        sim.setWord(0x213F, 0x7E);
    }
    const std::string text = slurp(path);
    EXPECT_NE(text.find("device F84\n"), std::string::npos);
    // Program words go eight to a line in four digits, data bytes sixteen to a line in two. The
    // byte at 213F is thus the last on the line for 2130. Searching with the leading line break
    // ties each match to the start of a line.
    EXPECT_NE(text.find("\n0000: 1234 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n2000: 3FFF 3FFF 3FFF 0ABC 3FFF 3FFF 3FFF 3FF1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n2130: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 7E\n"), std::string::npos) << text;
    SimOptions o = options();
    o.deviceGiven = false;
    o.device = 0;  // the file's device wins when none is named
    SimPort again(o, clock);
    EXPECT_EQ(again.failure(), "");
    EXPECT_EQ(again.device(), 3);
    EXPECT_EQ(again.word(0), 0x1234);
    EXPECT_EQ(again.word(0x3FF), 0x0001);
    EXPECT_EQ(again.word(0x2003), 0x0ABC);
    EXPECT_EQ(again.word(0x2007), 0x3FF1);
    EXPECT_EQ(again.word(0x213F), 0x7E);
    EXPECT_EQ(again.word(0x2100), 0xFF);
}

// A PIC18F chip is kept by its state file too, by byte address; a file
// of another part fails the board with the reason.
TEST_F(SimPortTest, Pic18ChipSurvivesARestart) {
    // The program byte, the configuration byte and the EEPROM byte are set through the chip's own
    // calls, the EEPROM by its own offset rather than by a program address.
    const int k50 = static_cast<int>(*deviceByName("18F13K50"));
    {
        sim::Board board(options(k50), clock);
        ASSERT_EQ(board.failure(), "");
        EXPECT_NE(slurp(path).find("device 18F13K50\n"), std::string::npos) << "made at once";
        board.pic18()->setByte(0x1FFF, 0x42);
        board.pic18()->setByte(0x30000B, 0xDF);
        board.pic18()->setEeprom(3, 0x5A);
        // The board is powered and then switched off while it still exists, and the file is read
        // inside the same scope. The saved line must therefore come from the switch-off and not
        // from the board being destroyed.
        board.writeData(0x08);
        board.writeData(0x34);  // switched off: kept then, as the mid-range chip is
        EXPECT_NE(slurp(path).find("\n001FF0: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 42\n"), std::string::npos);
    }
    sim::Board again(options(k50), clock);
    ASSERT_EQ(again.failure(), "");
    EXPECT_EQ(again.pic18()->byte(0x1FFF), 0x42);
    EXPECT_EQ(again.pic18()->byte(0x30000B), 0xDF);
    EXPECT_EQ(again.pic18()->eeprom(3), 0x5A);
    EXPECT_EQ(again.pic18()->byte(0x3FFFFF), 0x47) << "the device ID is the part's";

    // The 18F2550 is asked for by name, so the file can't change the device and the two disagree.
    // The message carries the path and both parts.
    const sim::Board other(options(static_cast<int>(*deviceByName("18F2550"))), clock);
    EXPECT_EQ(other.failure(), path + ": holds a PIC18F13K50, not the PIC18F2550 asked for");
}

TEST_F(SimPortTest, NewDeviceSurvivesARestart) {
    const int f887 = 25;
    {
        SimPort sim(options(f887), clock);
        sim.setWord(0x1FFF, 0x0001);
        sim.setWord(0x2008, 0x3EFF);
        sim.setWord(0x21FF, 0x7E);
    }
    EXPECT_NE(slurp(path).find("device 16F887\n"), std::string::npos);
    // These options still say device 3, but `deviceGiven` is cleared below, so the file's 16F887
    // has to win over that number.
    SimOptions o = options();
    o.deviceGiven = false;
    SimPort again(o, clock);
    EXPECT_EQ(again.failure(), "");
    EXPECT_EQ(again.device(), f887);
    EXPECT_EQ(again.word(0x1FFF), 0x0001);
    // The words at 2006 and 2009 were not set above. They belong to the chip itself and must still
    // be right after the restart, next to the 2008 word that was changed.
    EXPECT_EQ(again.word(0x2006), 0x2081);
    EXPECT_EQ(again.word(0x2008), 0x3EFF);
    EXPECT_EQ(again.word(0x2009), 0x2A5C);
    EXPECT_EQ(again.word(0x21FF), 0x7E);
}

// The CE625 has no data memory, so its file must have no line for 2100. The file is saved
// explicitly and read while the port is still alive. 0x7FF is the last program word and comes
// eighth on the line for 07F8.
TEST_F(SimPortTest, EpromChipFileHasNoDataMemory) {
    {
        SimPort sim(options(6), clock);
        sim.setWord(0x7FF, 0x0042);
        std::string error;
        ASSERT_TRUE(sim.saveState(error)) << error;
        const std::string text = slurp(path);
        EXPECT_NE(text.find("device CE625\n"), std::string::npos);
        EXPECT_NE(text.find("\n07F8: 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 0042\n"), std::string::npos);
        EXPECT_EQ(text.find("\n2100:"), std::string::npos);
    }
    SimPort again(options(6), clock);
    EXPECT_EQ(again.word(0x7FF), 0x0042);
}

// A state file that isn't there yet is no failure: the probe answers 0x90 as usual, where a port
// that failed to start answers 0.
TEST_F(SimPortTest, MissingFileIsABlankChip) {
    SimPort sim(options(), clock);
    EXPECT_EQ(sim.failure(), "");
    EXPECT_EQ(sim.word(5), 0x3FFF);
    EXPECT_EQ(sim.biosprint(kPrinterInit, 0), 0x90);
}

// The text is a std::string because some cases hold NUL bytes, at which a plain C string would
// end.
struct BadFile {
    std::string text;
    const char* reason;
};
// gtest finds this function through the type's namespace and uses it to show the parameter.
// Without it the object's raw bytes would be printed, pointers included; here the text appears
// with its control characters escaped.
void PrintTo(const BadFile& f, std::ostream* os) { *os << ::testing::PrintToString(std::string(f.text)); }

// Only the parameter interface is added, because SimPortTest already derives from ::testing::Test
// and TestWithParam would bring in a second copy of that base.
class SimStateBad : public SimPortTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SimStateBad, FailsWithTheReasonAndKeepsTheFile) {
    spit(path, GetParam().text);
    {
        // The port is built, probed and written to in its own scope, so its destruction is also
        // over when the file is compared. 0x08 would power a working board; here it must do
        // nothing, and none of these steps may replace the user's faulty file.
        SimPort sim(options(), clock);
        EXPECT_NE(sim.failure().find(path + ":"), std::string::npos) << sim.failure();
        EXPECT_NE(sim.failure().find(GetParam().reason), std::string::npos) << sim.failure();
        EXPECT_EQ(sim.biosprint(kPrinterInit, 0), 0);  // the probe fails
        sim.biosprint(kPrinterWrite, 0x08);
        EXPECT_FALSE(sim.powered());
    }
    EXPECT_EQ(slurp(path), GetParam().text);  // never overwritten
}

// Strings with a NUL are given their length, which must be recounted when the text changes:
// "device F", the NUL and "84" with its line break make 12. A two-byte UTF-8 letter shows as two
// question marks, and that expected text is split in two so that it can't be read as a trigraph.
// Line numbers count comment lines too, and a bad word is named by its own address: the second
// word on the line for 0000 is 0001.
INSTANTIATE_TEST_SUITE_P(
    Files, SimStateBad,
    ::testing::Values(BadFile{"0000: 3FFF\n", ":1: expected 'device NAME' first"},
                      BadFile{"", ": empty (a state file begins with 'device NAME')"},
                      BadFile{"\n  \r\n", ": empty (a state file begins with 'device NAME')"},
                      BadFile{"# chip\n", ":1: no 'device NAME' line"},
                      // What the file holds is shown in ASCII: a NUL or a byte beyond it as '?'.
                      BadFile{std::string("device F\0" "84\n", 12), ":1: unknown device 'F?84'"},
                      BadFile{std::string("device F84\n0000: 3F\0F\n", 22), ":2: bad word '3F?F'"},
                      BadFile{std::string("device F84\n0000: 3FFF \0\n", 24), ":2: bad word '?'"},
                      BadFile{std::string("device F84\n\0: 0000\n", 19), ":2: expected 'ADDR: WORD ...', got '?:'"},
                      BadFile{"device F84\n0000: 3F\xc3\xa9\n", ":2: bad word '3F?" "?'"},
                      BadFile{"device F84\n0000\x1b: 1\n", ":2: expected 'ADDR: WORD ...', got '0000?:'"},
                      BadFile{"device F99\n", ":1: unknown device 'F99'"},
                      BadFile{"device 18F452\n",
                              ":1: the state file of a PIC18F452 is read with the device in the port (sim:18F452,state=FILE)"},
                      BadFile{"device CE625\n", "holds a PIC16CE625, not the PIC16F84 asked for"},
                      BadFile{"# chip\ndevice F84\n0000: 3FFF 4000\n", ":3: word 0001 above 3FFF"},
                      BadFile{"device F84\n0000: 3FFF xyz\n", ":2: bad word 'xyz'"},
                      BadFile{"device F84\n0000: 123456\n", ":2: bad word '123456'"},
                      BadFile{"device F84\n0400: 0000\n", ":2: address 0400 is not in a PIC16F84"},
                      BadFile{"device F84\n2008: 0000\n", ":2: address 2008 is not in a PIC16F84"},
                      BadFile{"device F84\n2100: 100\n", ":2: data byte 2100 above FF"},
                      BadFile{"device F84\nzz 0000\n", ":2: expected 'ADDR: WORD ...', got 'zz'"},
                      BadFile{"device F84\n0000 0000\n", ":2: expected 'ADDR: WORD ...', got '0000'"}));

// portfail@N: N calls go through, then the port is gone for good: every
// call throws what a real port that fails throws, and nothing more reaches
// the board, a switch-off included.
TEST_F(SimPortTest, APortFaultLetsNCallsThroughThenFailsForGood) {
    SimOptions o;
    std::string error;
    ASSERT_TRUE(parseSimPort("sim:F84,fault=portfail@3", o, error)) << error;
    SimPort sim(o, clock);
    EXPECT_EQ(sim.biosprint(kPrinterInit, 0), 0x90);
    EXPECT_EQ(sim.biosprint(kPrinterWrite, 0x34), 0x90);
    EXPECT_EQ(sim.biosprint(kPrinterWrite, 0x08), 0xD0);
    // The failed port is tried with each command, so it must stay failed and not recover after the
    // first throw. The byte is 0x34, which would switch the chip off if it got through; the check
    // after the loop relies on that.
    for (const int cmd : {kPrinterWrite, kPrinterStatus, kPrinterInit}) {
        try {
            (void)sim.biosprint(cmd, 0x34);
            ADD_FAILURE() << "no PortFailure for cmd " << cmd;
        } catch (const PortFailure& failure) {
            EXPECT_STREQ(failure.what(), "sim: the port failed after 3 calls (fault=portfail@3)");
        }
    }
    EXPECT_TRUE(sim.powered()) << "the last byte that reached the board holds";

    // Posted writes count as calls too, and fail alike.
    ASSERT_TRUE(parseSimPort("sim:F84,fault=portfail@2", o, error)) << error;
    SimPort posted(o, clock);
    // Two posted writes use up the count and leave the chip powered. The third, 0x10, would cut
    // the power, so a chip still powered shows the byte was stopped before the board.
    posted.postWrite(0x34);
    posted.postWrite(0x08);
    EXPECT_THROW(posted.postWrite(0x10), PortFailure);
    EXPECT_TRUE(posted.powered()) << "the write after the failure never reached the board";

    // A count of 0 lets nothing through, so even the first call throws.
    ASSERT_TRUE(parseSimPort("sim,fault=portfail@0", o, error)) << error;
    SimPort gone(o, clock);
    EXPECT_THROW((void)gone.biosprint(kPrinterInit, 0), PortFailure) << "the probe's own call fails";
}

TEST_F(SimPortTest, HandWrittenFileWithCommentsLoads) {
    // A comment may fill a line or follow the data, blank lines are skipped, and a line may hold
    // fewer words than the port itself writes. What the file doesn't mention stays blank, as word
    // 0x12 does after the two words given for 0x10.
    spit(path, "# my test chip\n\ndevice f84   # lower case is fine\n0010: 0001 0002  # two words\n2100: 0A\n");
    SimPort sim(options(), clock);
    EXPECT_EQ(sim.failure(), "");
    EXPECT_EQ(sim.word(0x10), 0x0001);
    EXPECT_EQ(sim.word(0x11), 0x0002);
    EXPECT_EQ(sim.word(0x12), 0x3FFF);
    EXPECT_EQ(sim.word(0x2100), 0x0A);
}

// The bad path is found when the port is made, before a chip has been worked on that couldn't be
// kept. `failure()` goes on giving the reason, while `takeFileFailure()` hands it over once and is
// empty afterwards.
TEST_F(SimPortTest, UnwritableStateFileIsReportedAtOnce) {
    SimOptions o = options();
    o.stateFile = dir.file("no-such-dir/chip.txt");
    SimPort sim(o, clock);
    EXPECT_EQ(sim.failure(), o.stateFile + ": No such file or directory");
    EXPECT_EQ(sim.takeFileFailure(), sim.failure()) << "told as a file that failed too";
    EXPECT_EQ(sim.takeFileFailure(), "") << "once";
    EXPECT_EQ(sim.biosprint(kPrinterInit, 0), 0);
    std::string error;
    EXPECT_FALSE(sim.saveState(error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    // A path that names an existing directory fails with its own reason.
    o.stateFile = dir.str();
    EXPECT_EQ(SimPort(o, clock).failure(), o.stateFile + ": Is a directory");
}

// What is in the state file's directory beside it: its own temporary files.
std::vector<std::string> besideState(const std::string& path) {
    const std::filesystem::path p(path);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(p.parent_path())) {
        const std::string name = e.path().filename().string();
        // A temporary file is recognised by having the state file's name somewhere in its own; one
        // named quite differently would not be counted here.
        if (name != p.filename() && name.find(p.filename().string()) != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

// A disk that fills: at the start, nothing is left behind and the reason
// is told; during a run, the chip switched off is not kept, the old file
// stays whole, and the reason is told once.
TEST_F(SimPortTest, StateFileOnAFullDiskIsToldAndTheOldOneStaysWhole) {
    {
        // The limit is declared before the port, so it outlives it: anything the port tries to
        // write while being destroyed meets the full disk as well.
        const testing::FileSizeLimit full(0);
        SimPort sim(options(), clock);
        EXPECT_EQ(sim.failure(), path + ": File too large");
        EXPECT_EQ(sim.takeFileFailure(), path + ": File too large");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(besideState(path), std::vector<std::string>{});

    SimPort sim(options(), clock);
    const std::string before = slurp(path);
    ASSERT_NE(before.find("\n0000: 3FFF"), std::string::npos);
    {
        // Half the old size lets a save begin and then fail partway. Written straight over the
        // state file, it would leave a cut-off chip; the old text must instead be found whole,
        // with no partial file beside it.
        const testing::FileSizeLimit full(before.size() / 2);
        sim.biosprint(kPrinterWrite, 0x08);
        sim.setWord(0, 0x0000);
        sim.biosprint(kPrinterWrite, 0x34);  // switched off: kept, or not
        EXPECT_EQ(sim.takeFileFailure(), path + ": File too large");
        EXPECT_EQ(sim.takeFileFailure(), "");
    }
    EXPECT_EQ(slurp(path), before);
    EXPECT_EQ(besideState(path), std::vector<std::string>{});
    std::string error;
    // The failed save didn't lose the change in memory: once there is room, the same port can
    // still write word 0 as 0000.
    ASSERT_TRUE(sim.saveState(error)) << error;  // room again
    EXPECT_NE(slurp(path).find("\n0000: 0000 3FFF"), std::string::npos);
}

// Another program saving the same file at the same time writes its own
// temporary file: this one's never meets it.
TEST_F(SimPortTest, SavesNeverMeetAnotherProcesssTemporaryFile) {
    // The name is the state file's with .tmp added, the one a simple save would pick for itself.
    // The content differs from what this port saves, so an overwrite or a rename of that file
    // would show.
    const std::string theirs = path + ".tmp";
    spit(theirs, "device F84\n0000: 1111\n");
    {
        SimPort sim(options(), clock);
        sim.setWord(0, 0x2222);
        std::string error;
        ASSERT_TRUE(sim.saveState(error)) << error;
    }
    EXPECT_EQ(slurp(theirs), "device F84\n0000: 1111\n");
    EXPECT_NE(slurp(path).find("\n0000: 2222"), std::string::npos);
    std::remove(theirs.c_str());
}

// Only a regular file is a state file: a FIFO neither blocks the start nor
// a device feeds it for ever, and neither is ever replaced; a file beyond
// any chip's size is refused unread.
TEST_F(SimPortTest, StateFileThatIsNoRegularFileIsRefusedWithoutBlocking) {
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so the
    // kind of file has to be checked without such an open.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string big = path + ".big";
    std::ofstream(big).close();
    // 2L << 20 is 2097152 bytes, twice the limit of 1048576, and extending the empty file this way
    // takes almost no disk space.
    ASSERT_EQ(::truncate(big.c_str(), 2L << 20U), 0);  // sparse: 2 MB of nothing
    using Case = std::pair<std::string, std::string>;
    for (const Case& c : {Case{path, ": not a regular file"}, Case{"/dev/zero", ": not a regular file"},
                          Case{big, ": too large for a state file (more than 1048576 bytes)"}}) {
        const std::string& file = c.first;
        const std::string& reason = c.second;
        // The port is made in a child process, as it might block or read without end. A gtest
        // check failing in the child wouldn't count in the parent, so the child prints the reason
        // and reports by its return value, 0 for success.
        EXPECT_EQ(testing::inChild([&file, &reason, this] {
                      SimOptions o = options();
                      o.stateFile = file;
                      SimPort sim(o, clock);
                      if (sim.failure() != file + reason || sim.biosprint(kPrinterInit, 0) != 0) {
                          std::fprintf(stderr, "failure '%s'\n", sim.failure().c_str());
                          return 1;
                      }
                      return 0;
                  }),
                  0)
            << file;
    }
    EXPECT_EQ(std::filesystem::status(path).type(), std::filesystem::file_type::fifo);
    std::remove(big.c_str());
}

TEST_F(SimPortTest, ChipIsKeptWhenItIsSwitchedOff) {
    SimPort sim(options(), clock);
    EXPECT_EQ(slurp(path).find("\n0000: 0000"), std::string::npos);
    // Programming mode, then a cycle: load 0 into word 0, begin, wait, switch off.
    const auto send = [&](int cmd, int data) {
        sim.biosprint(kPrinterWrite, 0x08);
        for (int b = 0; b < 6; ++b) {
            const int bit = (cmd >> b) & 1;
            sim.biosprint(kPrinterWrite, 0x0A | bit);
            sim.biosprint(kPrinterWrite, 0x08 | bit);
        }
        if (data >= 0) {
            for (int b = -1; b < 15; ++b) {
                const int bit = b >= 0 && b < 14 ? (data >> b) & 1 : 0;
                sim.biosprint(kPrinterWrite, 0x0A | bit);
                sim.biosprint(kPrinterWrite, 0x08 | bit);
            }
        }
    };
    // Supply off, lines low, programming voltage: each given its settle time.
    for (const auto& [byte, waitUs] : {std::pair{0x34, kSupplyOffUs}, std::pair{0x10, kEntryLowUs},
                                      std::pair{0x08, kVppSettleUs}}) {
        sim.biosprint(kPrinterWrite, byte);
        clock.advance(waitUs);
    }
    // The word is loaded and the cycle started, and then its full time must pass before the supply
    // goes. The file afterwards shows word 0 as 0000 and its neighbour still blank, so what was
    // kept is what the chip was programmed with over the lines.
    send(2, 0x0000);
    send(8, -1);
    clock.advance(kEepromCycleUs);
    sim.biosprint(kPrinterWrite, 0x34);
    EXPECT_NE(slurp(path).find("\n0000: 0000 3FFF"), std::string::npos) << slurp(path);
}

// Emergency hooks are plain functions without arguments, so the port to switch off is reached
// through this pointer. While it is null the hook does nothing.
SimPort* g_emergencySim = nullptr;

void switchSimOff() {
    if (g_emergencySim != nullptr) {
        g_emergencySim->biosprint(kPrinterWrite, 0x34);
    }
}

// The emergency switch-off runs in a signal handler: no file is written then.
TEST_F(SimPortTest, EmergencySwitchOffLeavesTheFileAlone) {
    SimPort sim(options(), clock);
    // The file is read before the chip is changed, so it holds the blank chip. The change is then
    // made with the power on, leaving something unsaved for the switch-off to keep or not.
    const std::string before = slurp(path);
    sim.biosprint(kPrinterWrite, 0x34);
    sim.biosprint(kPrinterWrite, 0x08);
    sim.setWord(0, 0x0000);  // a changed chip, powered
    g_emergencySim = &sim;
    addEmergencyHook(&switchSimOff);
    runEmergencyHooks();
    // The port is local to the test; clearing the pointer keeps a later run of the hooks from
    // reaching it after it is gone.
    g_emergencySim = nullptr;
    EXPECT_FALSE(sim.powered());
    EXPECT_EQ(slurp(path), before);
    // The same 0x34 byte that left the file alone inside the hook must save outside it. The word
    // changed before the emergency is still in the chip, so it reaches the file now.
    sim.biosprint(kPrinterWrite, 0x08);
    sim.biosprint(kPrinterWrite, 0x34);  // an ordinary switch-off keeps the chip
    EXPECT_NE(slurp(path).find("\n0000: 0000 3FFF"), std::string::npos) << slurp(path);
}

}  // namespace
}  // namespace lptpic

// The line bytes, waits and results of ser_pic16 and the probe, against a
// port and a clock that log every call in one sequence.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>
#include <string>
#include <vector>

#include "link/link.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/terminal.h"
#include "port/port.h"
#include "platform/process.h"
#include "link_log.h"
#include "support/scripted_terminal.h"

namespace lptpic {
namespace {

// The two writes of one bit period for each bit of `bits`, as the chip's
// command table lists them ("010000" is code 2).
Log sendBits(const std::string& bits) {
    Log out;
    for (const char b : bits) {
        out.push_back(b == '1' ? "0B" : "0A");
        out.push_back(b == '1' ? "09" : "08");
    }
    return out;
}

// Timing margins for long cables: the same bytes in the same order, every
// prescribed wait N times as long, and the bit delay after every line change
// of a frame (a load frame's 45 writes, a read frame's 46), nowhere else.
TEST_F(LinkTest, TimingMarginsStretchTheWaitsAndKeepTheBytes) {
    const auto session = [this] {
        log.clear();
        ser_pic16(cmdProgMode, 0);
        ser_pic16(cmdLoadProgData, 0x1234);
        ser_pic16(cmdReadProgData, 0);
        ser_pic16(cmdPowerOff, 0);
        return writes();
    };
    const Log plainWrites = session();
    const Log plain = log;
    setTimingMargin(3, 7);
    const Log slowWrites = session();
    const Log slow = log;
    setTimingMargin(1, 0);
    EXPECT_EQ(slowWrites, plainWrites);
    Log stretched;
    for (const std::string& e : plain) {
        stretched.push_back(e.rfind("wait ", 0) == 0 ? "wait " + std::to_string(3 * std::stoul(e.substr(5))) : e);
    }
    Log withoutBitDelays;
    int bitDelays = 0;
    for (const std::string& e : slow) {
        if (e == "wait 7") {
            ++bitDelays;
        } else {
            withoutBitDelays.push_back(e);
        }
    }
    EXPECT_EQ(withoutBitDelays, stretched);
    EXPECT_EQ(bitDelays, 45 + 46);
}

struct ProbeCase {
    int status;
    int demo;
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << "status 0x" << std::hex << c.status; }

class ProbeTest : public LinkTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, InitialisesOnceAndTestsFourStatusBits) {
    port.initStatus = GetParam().status;
    EXPECT_EQ(probePic(), GetParam().demo);
    EXPECT_EQ(log, (Log{"init"}));  // no line byte is written
}

INSTANTIATE_TEST_SUITE_P(Statuses, ProbeTest,
                         ::testing::Values(ProbeCase{0x90, 0}, ProbeCase{0xD0, 0}, ProbeCase{0x91, 0},
                                           ProbeCase{0x96, 0}, ProbeCase{0x10, 0x80}, ProbeCase{0x98, 0x08},
                                           ProbeCase{0xB0, 0x20}, ProbeCase{0x80, 0x10}, ProbeCase{0x00, 0x90},
                                           ProbeCase{0xFF, 0x28}));

// A port that fails (throws) for every call after the first `works` of them
// while it is broken, logging what it was asked all the same. Like the BIOS
// printer it never throws while the emergency hooks run.
class FailingPort final : public PrinterPort {
public:
    FailingPort(Log& log, int works) : log_(log), works_(works) {}
    int biosprint(int cmd, int byte) override {
        log_.push_back(cmd == kPrinterWrite ? hex2(byte) : "init");
        if (works_-- <= 0 && broken && !emergencyRunning()) {
            throw PortFailure("/dev/parport0: writing the data lines failed: No such device");
        }
        return 0x90;
    }
    bool broken = true;

private:
    Log& log_;
    int works_;
};

// What the status lines suggest: nothing for a board's levels, the cause for
// lines that all float or all read low, and the lines that differ otherwise.
TEST(StatusHint, SaysWhatTheStatusLinesSuggest) {
    struct Case {
        int status;  // as the BIOS gives it
        const char* hint;
    };
    const Case cases[] = {
        {0x90, ""},
        {0xD0, ""},  // the chip's data line on ACK says nothing about the board
        {0x30, "every status line floats high: no board on the cable, or the cable is not plugged in"},
        {0x88, "every status line reads low: the board has no power"},
        {0xB0, "status pins unlike a board's: 12 PAPER-END high; check cable and supply"},
        {0x80, "status pins unlike a board's: 13 SELECT low; check cable and supply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(statusHint(c.status), c.hint);
    }
}

TEST_F(LinkTest, ProbeFailureSaysWhyThereIsNoProgrammer) {
    port.portName = "/dev/parport0";
    struct Case {
        int status;
        std::string why;
    };
    for (const Case& c : {Case{0x90, ""}, Case{0xD0, ""},
                          Case{0x87, "/dev/parport0: no programmer answers (status byte 87; a programmer gives 90)"},
                          Case{0x00, "/dev/parport0: no programmer answers (status byte 00; a programmer gives 90)"}}) {
        port.initStatus = c.status;
        probePic();
        EXPECT_EQ(probeFailure(), c.why) << std::hex << c.status;
    }
    // A port that cannot be had says so itself; one that fails during the probe is no programmer either.
    AbsentPort absent("/dev/parport0: the port is in use by another program");
    setPrinterPort(&absent);
    EXPECT_NE(probePic(), 0);
    EXPECT_EQ(probeFailure(), "/dev/parport0: the port is in use by another program");
    FailingPort failing(log, 0);
    setPrinterPort(&failing);
    EXPECT_NE(probePic(), 0);
    EXPECT_EQ(probeFailure(), "/dev/parport0: writing the data lines failed: No such device");
}

TEST_F(LinkTest, AfterAFailureTheLinesGoOffIfThePortStillTakesAByte) {
    for (const bool recovered : {false, true}) {
        FailingPort failing(log, 1);  // the first write works, then the port fails
        setPrinterPort(&failing);
        log.clear();
        EXPECT_THROW(ser_pic16(cmdReadProgData, 0), PortFailure);
        EXPECT_EQ(log, (Log{"wait 100", "08", "0A"})) << "the command stops at the failure";
        failing.broken = !recovered;
        log.clear();
        EXPECT_EQ(switchOffAfterFailure(), recovered);
        EXPECT_EQ(log, Log{"34"});
        log.clear();
        runEmergencyHooks();
        // Lines that did not go off are tried once more when a signal ends the program.
        EXPECT_EQ(log, recovered ? Log{} : Log{"34"}) << recovered;
    }
}

struct PowerCase {
    int cmd;
    Log events;
    int result;
};
void PrintTo(const PowerCase& c, std::ostream* os) { *os << "command " << c.cmd; }

class PowerTest : public LinkTest, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(PowerTest, WritesItsBytesWithTheirWaits) {
    port.writeStatus = 0x5A;
    EXPECT_EQ(ser_pic16(GetParam().cmd, 0x1234), GetParam().result);
    EXPECT_EQ(log, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    PseudoCommands, PowerTest,
    ::testing::Values(
        // cmdPowerOff returns the status of its write of linesOff.
        PowerCase{cmdPowerOff, {"wait 100", "34", "wait 10000"}, 0x5A},
        PowerCase{cmdProgMode, {"wait 100", "34", "wait 10000", "10", "wait 100", "08", "wait 10000"}, 0},
        PowerCase{cmdRun, {"wait 100", "34", "wait 10000", "24"}, 0},
        PowerCase{67, {"wait 100"}, -2}, PowerCase{1000, {"wait 100"}, -2}));

// The newer families' entries: the programming voltage before the supply
// (0x18, both off but Vpp), or the supply before it (0x00, MCLR held low),
// each held 100 us before both are on.
TEST_F(LinkTest, TheTwoOrderedEntriesPutOneStepBetweenOffAndProgramming) {
    progModeVppFirst();
    EXPECT_EQ(log, (Log{"wait 100", "34", "wait 10000", "18", "wait 100", "08", "wait 10000"}));
    log.clear();
    progModeSupplyFirst();
    EXPECT_EQ(log, (Log{"wait 100", "34", "wait 10000", "00", "wait 100", "08", "wait 10000"}));
}

struct CommandCase {
    int cmd;
    int data;
    std::string bits;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << "command " << c.cmd << ", data " << c.data; }

class CommandOnlyTest : public LinkTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandOnlyTest, SendsSixBitsAfterTheLeadingByte) {
    EXPECT_EQ(ser_pic16(GetParam().cmd, GetParam().data), 0);
    EXPECT_EQ(log, concat({{"wait 100", "08"}, sendBits(GetParam().bits)}));
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandOnlyTest,
                         ::testing::Values(CommandCase{cmdEraseSetup1, 0, "100000"},
                                           CommandCase{cmdIncAddress, 0x3FFF, "011000"},
                                           CommandCase{cmdEraseSetup2, -1, "111000"},
                                           CommandCase{cmdBeginProg, 0x1234, "000100"},
                                           CommandCase{cmdEndProg, 0, "011100"},
                                           CommandCase{63, 0, "111111"}));

TEST_F(LinkTest, IncrementWritesTheThirteenBytesOfItsFrame) {
    EXPECT_EQ(ser_pic16(cmdIncAddress, 0), 0);
    EXPECT_EQ(writes(), (Log{"08", "0A", "08", "0B", "09", "0B", "09", "0A", "08", "0A", "08", "0A", "08"}));
}

struct LoadCase {
    int cmd;
    int data;
    std::string cmdBits;
    std::string dataBits;  // bit 0 first
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << "command " << c.cmd << ", data 0x" << std::hex << c.data; }

class LoadTest : public LinkTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, SendsCommandThenSixteenClockFrame) {
    const auto& c = GetParam();
    EXPECT_EQ(ser_pic16(c.cmd, c.data), 0);
    const Log expected = concat({{"wait 100", "08"}, sendBits(c.cmdBits), sendBits("0" + c.dataBits + "0")});
    EXPECT_EQ(log, expected);  // the pause between command and frame neither waits nor touches the port
    EXPECT_EQ(expected.size(), 46U);
}

INSTANTIATE_TEST_SUITE_P(
    Loads, LoadTest,
    ::testing::Values(LoadCase{cmdLoadProgData, 0x3FFF, "010000", "11111111111111"},
                      LoadCase{cmdLoadProgData, 0xFFFF, "010000", "11111111111111"},  // bits 14-15 dropped
                      LoadCase{cmdLoadConfig, 0x3FFF, "000000", "11111111111111"},
                      LoadCase{cmdLoadProgData, 0x2001, "010000", "10000000000001"},
                      LoadCase{cmdLoadDataMem, 0x00A5, "110000", "10100101000000"},
                      LoadCase{cmdLoadProgData, 0, "010000", "00000000000000"}));

struct ReadCase {
    std::vector<int> bit6;  // status bit 6 at the 14 samples
    int result;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << "status bit 6 " << ::testing::PrintToString(c.bit6); }

class ReadTest : public LinkTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, SamplesInvertedBit6AfterEachFallingClock) {
    for (const int cmd : {cmdReadProgData, cmdReadDataMem}) {
        log.clear();
        for (const int b : GetParam().bit6) {
            // Bits other than 6 must not count.
            port.reads.push_back((cmd == cmdReadProgData ? 0x90 : 0x2F) | (b != 0 ? 0x40 : 0));
        }
        EXPECT_EQ(ser_pic16(cmd, 0x3FFF), GetParam().result);
        Log frame{"0C", "0E", "0C"};  // release, start clock
        for (int i = 0; i < 14; ++i) {
            frame.insert(frame.end(), {"0E", "0C", "read"});
        }
        frame.insert(frame.end(), {"0E", "0C"});  // stop clock
        EXPECT_EQ(log, concat({{"wait 100", "08"}, sendBits(cmd == cmdReadProgData ? "001000" : "101000"), frame}));
    }
}

std::vector<int> bitsWith(int value, int others) {
    std::vector<int> v(14, others);
    v[static_cast<std::size_t>(value)] = 1 - others;
    return v;
}

INSTANTIATE_TEST_SUITE_P(Frames, ReadTest,
                         ::testing::Values(ReadCase{std::vector<int>(14, 1), 0},
                                           ReadCase{std::vector<int>(14, 0), 0x3FFF},
                                           ReadCase{bitsWith(0, 1), 0x0001},      // 0 only at the first sample
                                           ReadCase{bitsWith(13, 1), 0x2000},     // 0 only at the last sample
                                           ReadCase{bitsWith(13, 0), 0x1FFF},
                                           ReadCase{{0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 0x2005}));

TEST_F(LinkTest, EmergencySwitchesOffOnlyWhileTheChipIsPowered) {
    struct Step {
        int cmd;
        Log emergency;
    };
    // A chip set running is left running, as a normal exit leaves it.
    for (const Step& s : {Step{cmdProgMode, {"34"}}, Step{cmdPowerOff, {}}, Step{cmdRun, {}},
                          Step{cmdReadProgData, {"34"}}, Step{67, {}}}) {
        ser_pic16(cmdPowerOff, 0);
        if (s.cmd != 67) {
            ser_pic16(s.cmd, 0);
        }
        log.clear();
        runEmergencyHooks();
        EXPECT_EQ(log, s.emergency) << "after command " << s.cmd;
        log.clear();
        runEmergencyHooks();
        EXPECT_EQ(log, Log{}) << "a second emergency after command " << s.cmd;
    }
}

// A signal that lands while linesOff is being written must still switch off.
TEST_F(LinkTest, EmergencyDuringTheSwitchOffWriteStillSwitchesOff) {
    class SignalInWritePort final : public PrinterPort {
    public:
        explicit SignalInWritePort(Log& log) : log_(log) {}
        int biosprint(int cmd, int byte) override {
            if (cmd == kPrinterWrite) {
                log_.push_back(hex2(byte));
                if (byte == linesOff && armed) {
                    armed = false;
                    runEmergencyHooks();
                }
            }
            return 0x90;
        }
        bool armed = false;

    private:
        Log& log_;
    };
    SignalInWritePort signalling(log);
    setPrinterPort(&signalling);
    ser_pic16(cmdProgMode, 0);
    log.clear();
    signalling.armed = true;
    ser_pic16(cmdPowerOff, 0);
    EXPECT_EQ(writes(), (Log{"34", "34"}));
}


TEST_F(LinkTest, ChipCommandsShowTheScreenWhenDueButNeverInsideAPulse) {
    ScriptedTerminal term;
    setTerminal(&term);
    const auto becomeDue = [] {
        present();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    };
    becomeDue();
    int shown = term.presents();
    ser_pic16(cmdEndProg, 0);
    EXPECT_EQ(term.presents(), shown) << "a redraw before the end of a pulse would stretch it";
    ser_pic16(cmdIncAddress, 0);
    EXPECT_EQ(term.presents(), shown + 1);
    becomeDue();
    shown = term.presents();
    ser_pic16(cmdReadProgData, 0);
    EXPECT_EQ(term.presents(), shown + 1);
    setTerminal(nullptr);
}

}  // namespace
}  // namespace lptpic

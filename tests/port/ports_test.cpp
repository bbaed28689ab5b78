// The BIOS printer over the registers, the hardware backends' error paths,
// and the trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"
#include "support/scripted_terminal.h"
#include "support/unprivileged.h"
#include "port/bios_printer.h"
#include "port/io_port.h"
#include "port/port.h"
#include "port/ppdev_port.h"
#include "port/trace_port.h"

namespace lptpic {
namespace {


std::string slurp(const std::string& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(BiosStatus, InvertsAckAndErrorAndClearsTheLowBits) {
    struct Case {
        int raw;
        int bios;
    };
    for (const Case c : {Case{0x00, 0x48}, Case{0xFF, 0xB0}, Case{0xDF, 0x90}, Case{0x9F, 0xD0}, Case{0x87, 0xC8},
                         Case{0x7F, 0x30}, Case{0x48, 0x00}}) {
        EXPECT_EQ(biosStatusFromRaw(c.raw), c.bios) << std::hex << c.raw;
    }
}

// Registers that log every access in one sequence with the init hold:
// "D 34" data, "C 0d" control, "S" a status read, "hold" the init hold.
class LoggedRegisters final : public LptRegisters {
public:
    explicit LoggedRegisters(std::vector<std::string>& log) : log_(log) {}
    void writeData(std::uint8_t value) override { log_.push_back("D " + hex2(value)); }
    void writeControl(std::uint8_t value) override { log_.push_back("C " + hex2(value)); }
    std::uint8_t readStatus() override {
        log_.push_back("S");
        return raw;
    }
    std::string takeFailure() override { return std::exchange(failure, {}); }
    std::uint8_t raw = 0xDF;
    std::string failure;  // reported once by the next service

private:
    static std::string hex2(unsigned v) {
        static constexpr char kHex[] = "0123456789abcdef";
        return {kHex[(v >> 4) & 0xF], kHex[v & 0xF]};
    }
    std::vector<std::string>& log_;
};

class BiosPrinterTest : public ::testing::Test {
protected:
    BiosPrinterTest() {
        auto registers = std::make_unique<LoggedRegisters>(log);
        regs = registers.get();
        printer = std::make_unique<BiosPrinter>(std::move(registers), [this] { log.emplace_back("hold"); });
    }
    std::vector<std::string> log;
    LoggedRegisters* regs = nullptr;
    std::unique_ptr<BiosPrinter> printer;
};

TEST_F(BiosPrinterTest, WritePutsTheByteOutAndPulsesTheStrobe) {
    EXPECT_EQ(printer->biosprint(kPrinterWrite, 0x34), 0x90);
    EXPECT_EQ(printer->biosprint(kPrinterWrite, 0x1FF), 0x90);  // only the low byte goes out
    EXPECT_EQ(log, (std::vector<std::string>{"D 34", "C 0d", "C 0c", "S", "D ff", "C 0d", "C 0c", "S"}));
}

TEST_F(BiosPrinterTest, InitHoldsTheInitLineLowAndLeavesTheDataAlone) {
    EXPECT_EQ(printer->biosprint(kPrinterInit, 0x34), 0x90);
    EXPECT_EQ(log, (std::vector<std::string>{"C 08", "hold", "C 0c", "S"}));
}

TEST_F(BiosPrinterTest, StatusOnlyReadsAndEveryServiceAnswersTheBiosStatus) {
    for (const int raw : {0x00, 0xFF, 0x9F, 0x87, int{kRawStatusNone}}) {
        regs->raw = static_cast<std::uint8_t>(raw);
        for (const int cmd : {kPrinterWrite, kPrinterInit, kPrinterStatus}) {
            EXPECT_EQ(printer->biosprint(cmd, 0), biosStatusFromRaw(raw)) << std::hex << raw << " cmd " << cmd;
        }
    }
    log.clear();
    printer->biosprint(kPrinterStatus, 0x34);
    EXPECT_EQ(log, (std::vector<std::string>{"S"}));
    EXPECT_EQ(biosStatusFromRaw(kRawStatusNone), 0) << "a status that cannot be read fails the probe";
}

BiosPrinter* g_emergencyPrinter = nullptr;
int g_emergencyStatus = -1;
void emergencyWrite() {
    if (g_emergencyPrinter != nullptr) {
        g_emergencyStatus = g_emergencyPrinter->biosprint(kPrinterWrite, 0x34);
    }
}

TEST(BiosPrinter, AFailedAccessThrowsOnceNamedAfterThePortButNeverInAnEmergency) {
    std::vector<std::string> log;
    auto registers = std::make_unique<LoggedRegisters>(log);
    LoggedRegisters* regs = registers.get();
    BiosPrinter printer("/dev/parport0", std::move(registers), [] {});
    EXPECT_EQ(printer.name(), "/dev/parport0");
    for (const int cmd : {kPrinterWrite, kPrinterInit, kPrinterStatus}) {
        regs->failure = "writing the data lines failed: No such device";
        try {
            printer.biosprint(cmd, 0x34);
            ADD_FAILURE() << "no PortFailure for cmd " << cmd;
        } catch (const PortFailure& failure) {
            EXPECT_STREQ(failure.what(), "/dev/parport0: writing the data lines failed: No such device");
        }
        EXPECT_EQ(printer.biosprint(cmd, 0x34), 0x90) << "the failure is told once";
    }
    // The switch-off in a signal handler gets the status and goes on.
    regs->failure = "reading the status lines failed: No such device";
    g_emergencyPrinter = &printer;
    addEmergencyHook(emergencyWrite);
    runEmergencyHooks();
    g_emergencyPrinter = nullptr;
    EXPECT_EQ(g_emergencyStatus, 0x90);
    EXPECT_EQ(log.back(), "S");
}

TEST(BiosPrinter, HoldsTheInitPulseInRealTimeWithoutTheProgramClock) {
    VirtualClock clock;
    setClock(&clock);
    std::vector<std::string> log;
    BiosPrinter printer(std::make_unique<LoggedRegisters>(log));
    const auto start = std::chrono::steady_clock::now();
    printer.biosprint(kPrinterInit, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(100));
    EXPECT_EQ(clock.nowUs(), 0U);
    EXPECT_TRUE(clock.waits().empty());
    setClock(nullptr);
}

TEST(PpdevPort, UnusablePortSaysWhyAndFailsTheProbe) {
    const testing::ScratchDir dir("ports");
    const std::string plain = dir.file("plain");
    std::ofstream(plain) << "x";
    struct Case {
        std::string path;
        std::string failure;
    };
    for (const Case& c : {Case{dir.file("missing"), dir.file("missing") + ": No such file or directory"},
                          Case{"/dev/null", "/dev/null: not a parallel port (Inappropriate ioctl for device)"},
                          Case{plain, plain + ": not a parallel port (Inappropriate ioctl for device)"},
                          Case{dir.str(), dir.str() + ": Is a directory"}}) {
        const auto port = openPpdevPort(c.path);
        EXPECT_EQ(port->failure(), c.failure);
        for (const int cmd : {kPrinterWrite, kPrinterInit, kPrinterStatus}) {
            EXPECT_EQ(port->biosprint(cmd, 0x34), 0) << c.path << " cmd " << cmd;
        }
    }
}

TEST(PpdevPort, DeviceWithoutPermissionSaysSo) {
    const testing::ScratchDir dir("ports");
    const std::string path = dir.file("locked");
    std::ofstream(path) << "x";
    ASSERT_EQ(chmod(path.c_str(), 0000), 0);  // closed to everyone but root, who is dropped
    testing::giveToUnprivileged(dir.path());
    EXPECT_THAT(testing::asUnprivileged([&] { return openPpdevPort(path)->failure(); }),
                ::testing::StartsWith(path + ": no access; "));
}

// Stands in for the kernel: a table of answers, and a log of every call
// ("open /dev/parport0 = 3", "3 Claim", "close 3").
class FakePpdev final : public PpdevSystem {
public:
    int open(const std::string& path) override {
        if (openErrno != 0) {
            errno = openErrno;
            return -1;
        }
        ++lastFd;
        log.push_back("open " + path + " = " + std::to_string(lastFd));
        exclusive[lastFd] = false;
        return lastFd;
    }
    void close(int fd) override { log.push_back("close " + std::to_string(fd)); }
    int request(int fd, PpdevRequest request, unsigned char* value) override {
        static constexpr const char* kNames[] = {"Exclusive", "Claim",        "Release",
                                                 "WriteData", "WriteControl", "ReadStatus"};
        std::string entry = std::to_string(fd) + " " + kNames[static_cast<int>(request)];
        if (request == PpdevRequest::WriteData || request == PpdevRequest::WriteControl) {
            entry += " " + std::to_string(*value);
        }
        log.push_back(entry);
        int err = 0;
        switch (request) {
            case PpdevRequest::Exclusive:
                exclusive[fd] = true;
                err = exclusiveErrno;
                break;
            case PpdevRequest::Claim: err = exclusive[fd] ? exclusiveClaimErrno : sharedClaimErrno; break;
            case PpdevRequest::ReadStatus:
                *value = 0x7F;
                err = statusErrno;
                break;
            case PpdevRequest::WriteData: err = dataErrno; break;
            default: break;
        }
        errno = err;
        return err == 0 ? 0 : -1;
    }
    bool exists(const std::string& path) override { return path == "/sys/module/ppdev" && ppdevLoaded; }
    std::string groupOf(const std::string& /*path*/) override { return group; }

    std::vector<std::string> log;
    int openErrno = 0, exclusiveErrno = 0, exclusiveClaimErrno = 0, sharedClaimErrno = 0;
    int dataErrno = 0, statusErrno = 0;
    bool ppdevLoaded = true;
    std::string group = "lp";

private:
    int lastFd = 2;
    std::map<int, bool> exclusive;
};

TEST(PpdevClaim, ClaimsExclusivelyOrSharesThePortWithAnotherDriver) {
    using Log = std::vector<std::string>;
    struct Case {
        const char* name;
        int exclusiveClaimErrno;
        Log calls;  // up to the first register access
    };
    const Case cases[] = {
        {"nothing else on the port", 0, {"open /dev/parport0 = 3", "3 Exclusive", "3 Claim", "3 WriteData 52"}},
        // lp registered on the port refuses the exclusive claim at once: the port is shared.
        {"lp loaded", ENXIO,
         {"open /dev/parport0 = 3", "3 Exclusive", "3 Claim", "close 3", "open /dev/parport0 = 4", "4 Claim",
          "4 WriteData 52"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePpdev kernel;
        kernel.exclusiveClaimErrno = c.exclusiveClaimErrno;
        std::string error;
        auto registers = openPpdevRegisters("/dev/parport0", error, kernel);
        ASSERT_TRUE(registers) << error;
        registers->writeData(0x34);
        EXPECT_EQ(kernel.log, c.calls);
        const std::string fd = c.calls.back().substr(0, 1);
        registers.reset();
        EXPECT_EQ(Log(kernel.log.end() - 2, kernel.log.end()), (Log{fd + " Release", "close " + fd}));
    }
}

TEST(PpdevOpen, EachReasonNamesThePortAndTheRemedyInOneRow) {
    struct Case {
        const char* name;
        std::string path;
        int openErrno, claimErrno;  // claimErrno refuses both claims
        bool ppdevLoaded;
        std::string group;
        std::string reason;
    };
    const std::string p0 = "/dev/parport0";
    const std::string noPpdev = p0 + ": the ppdev module is not loaded: sudo modprobe ppdev";
    const std::string noDriver = p0 + ": no parallel-port driver is bound to it: sudo modprobe parport_pc";
    const Case cases[] = {
        {"no ppdev", p0, ENOENT, 0, false, "", p0 + ": not found; the ppdev module is not loaded: sudo modprobe ppdev"},
        {"no such port", p0, ENOENT, 0, true, "",
         p0 + ": not found; no such port (ppdev is loaded; see ls /dev/parport*)"},
        {"mistyped", "/dev/partport0", ENOENT, 0, true, "", "/dev/partport0: No such file or directory"},
        {"not in group", p0, EACCES, 0, true, "lp", p0 + ": no access; join group lp: sudo adduser $USER lp, log in again"},
        {"root's group", p0, EACCES, 0, true, "root", p0 + ": no access; its group is root, so only root may use it"},
        {"group unknown", p0, EACCES, 0, true, "", p0 + ": no access; join the group that owns it, then log in again"},
        {"no driver at open", p0, ENXIO, 0, true, "", noDriver},
        {"no device", p0, ENODEV, 0, true, "", noDriver},
        {"static node, no ppdev", p0, ENXIO, 0, false, "", noPpdev},
        {"no port behind it", p0, 0, ENXIO, true, "", noDriver},
        {"held by a program", p0, 0, EINTR, true, "", p0 + ": the port is in use by another program"},
        {"USB cable", "/dev/usb/lp0", 0, 0, true, "",
         "/dev/usb/lp0: a USB printer cable cannot drive a programmer (needs a real port)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePpdev kernel;
        kernel.openErrno = c.openErrno;
        kernel.exclusiveClaimErrno = c.claimErrno;
        kernel.sharedClaimErrno = c.claimErrno;
        kernel.ppdevLoaded = c.ppdevLoaded;
        kernel.group = c.group;
        const auto port = openPpdevPort(c.path, kernel);
        EXPECT_EQ(port->failure(), c.reason);
        EXPECT_LT(port->failure().size(), 80U);
        EXPECT_EQ(port->biosprint(kPrinterInit, 0), 0);
        if (c.path.rfind("/dev/usb/", 0) == 0) {
            EXPECT_TRUE(kernel.log.empty()) << "a USB printer port is not even opened";
        }
    }
}

TEST(PpdevRegisters, AFailingAccessDuringUseThrowsFromTheBiosPrinter) {
    struct Case {
        int FakePpdev::*fails;
        const char* what;
    };
    for (const Case c : {Case{&FakePpdev::dataErrno, "/dev/parport0: writing the data lines failed: No such device"},
                         Case{&FakePpdev::statusErrno,
                              "/dev/parport0: reading the status lines failed: No such device"}}) {
        FakePpdev kernel;
        const auto port = openPpdevPort("/dev/parport0", kernel);
        ASSERT_EQ(port->failure(), "");
        EXPECT_EQ(port->biosprint(kPrinterWrite, 0x34), biosStatusFromRaw(0x7F));
        kernel.*c.fails = ENODEV;  // the device is gone
        try {
            port->biosprint(kPrinterWrite, 0x08);
            ADD_FAILURE() << "no PortFailure: " << c.what;
        } catch (const PortFailure& failure) {
            EXPECT_STREQ(failure.what(), c.what);
        }
        kernel.*c.fails = 0;
        EXPECT_EQ(port->biosprint(kPrinterWrite, 0x34), biosStatusFromRaw(0x7F)) << "a port that answers again works";
    }
}

TEST(IoPort, ParsesItsAddress) {
    struct Case {
        const char* arg;
        unsigned base;  // 0: refused
    };
    // Hexadecimal like every port address, 0x or not.
    for (const Case c : {Case{"io:0x378", 0x378}, Case{"io:0X278", 0x278}, Case{"io:378", 0x378}, Case{"io:888", 0x888},
                         Case{"io:0x3bc", 0x3BC}, Case{"io:3BC", 0x3BC}, Case{"io:100", 0x100}, Case{"io:fffd", 0xFFFD},
                         Case{"io:", 0}, Case{"io:0x", 0}, Case{"io:lpt1", 0}, Case{"io:0x378z", 0}, Case{"io:-1", 0},
                         Case{"io:+378", 0}, Case{"io: 378", 0}, Case{"io:0", 0}, Case{"io:ff", 0}, Case{"io:0xFFFE", 0},
                         Case{"io:10000", 0}, Case{"io:99999999999999999999", 0}, Case{"0x378", 0}}) {
        unsigned base = 7;
        std::string error;
        EXPECT_EQ(parseIoPort(c.arg, base, error), c.base != 0) << c.arg;
        if (c.base != 0) {
            EXPECT_EQ(base, c.base) << c.arg;
        } else {
            EXPECT_FALSE(error.empty()) << c.arg;
            EXPECT_EQ(base, 7U) << c.arg;
        }
    }
    std::string error;
    unsigned base = 0;
    EXPECT_FALSE(parseIoPort("io:ff", base, error));
    EXPECT_EQ(error, "I/O port address 'ff' is out of range (100 to fffd, e.g. io:378)");
    EXPECT_FALSE(parseIoPort("io:lpt1", base, error));
    EXPECT_EQ(error, "bad I/O port address 'lpt1' (hexadecimal, e.g. io:378)");
}

TEST(IoPort, WithoutPermissionSaysItNeedsRoot) {
    EXPECT_THAT(testing::asUnprivileged([] {
                    const auto port = openIoPort(0x378);
                    const std::string failure = port->failure();
                    return "[" + failure + "] " + std::to_string(port->biosprint(kPrinterInit, 0));
                }),
                // Sandboxed kernels refuse ioperm to everyone.
                ::testing::MatchesRegex("\\[io:0x378: (Operation not permitted \\(needs root: start it with sudo\\)|Function "
                                        "not implemented \\(this kernel gives no direct port I/O\\))\\] 0"));
}

TEST(TraceLine, FormatsTimeCommandByteAndStatus) {
    struct Case {
        std::uint64_t us;
        int cmd;
        int byte;
        int status;
        const char* line;
    };
    for (const Case c : {Case{0, kPrinterInit, 0, 0x90, "0 1 00 90\n"},
                         Case{123456789, kPrinterWrite, 0x34, 0xD0, "123456789 0 34 d0\n"},
                         Case{18446744073709551615ULL, kPrinterStatus, 0xFF, 0x0A, "18446744073709551615 2 ff 0a\n"}}) {
        EXPECT_EQ(traceLine(c.us, c.cmd, c.byte, c.status), c.line);
    }
}

class FixedPort final : public PrinterPort {
public:
    int biosprint(int cmd, int byte) override {
        last = byte;
        return cmd == kPrinterInit ? 0x90 : 0xD8;
    }
    [[nodiscard]] std::string failure() const override { return "inner reason"; }
    int last = -1;
};

TEST(TracePort, AppendsOneLinePerCallOnTheProgramClock) {
    const testing::ScratchDir dir("ports");
    const std::string path = dir.file("trace");
    std::ofstream(path) << "earlier run\n";
    VirtualClock clock;
    auto inner = std::make_unique<FixedPort>();
    FixedPort* raw = inner.get();
    std::string error;
    auto trace = TracePort::open(path, std::move(inner), clock, error);
    ASSERT_TRUE(trace) << error;
    EXPECT_EQ(trace->biosprint(kPrinterInit, 0), 0x90);
    clock.advance(100);
    EXPECT_EQ(trace->biosprint(kPrinterWrite, 0x34), 0xD8);
    EXPECT_EQ(raw->last, 0x34);
    clock.advance(10000);
    trace->biosprint(kPrinterStatus, 0);
    EXPECT_EQ(trace->failure(), "inner reason");
    // Gathered in memory, and out when the port goes: nothing lost.
    trace.reset();
    EXPECT_EQ(slurp(path), "earlier run\n0 1 00 90\n100 0 34 d8\n10100 2 00 d8\n");
}

// Waiting for a key is the moment the trace is brought up to date, so it
// can be read while the program waits.
TEST(TracePort, UpToDateWheneverTheProgramWaitsForAKey) {
    const testing::ScratchDir dir("ports");
    const std::string path = dir.file("trace-keys");
    VirtualClock clock;
    std::string error;
    auto trace = TracePort::open(path, std::make_unique<FixedPort>(), clock, error);
    ASSERT_TRUE(trace) << error;
    ScriptedTerminal term{keys::ch('x')};
    setTerminal(&term);
    trace->biosprint(kPrinterWrite, 0x24);
    EXPECT_EQ(slurp(path), "");
    EXPECT_EQ(getch(), 'x');
    EXPECT_EQ(slurp(path), "0 0 24 d8\n");
    setTerminal(nullptr);
    trace.reset();
}

// A signal or a crash runs the emergency hooks: what was gathered is written
// out there, and the switch-off written through the trace from a hook too.
TEST(TracePort, EmergencyWritesOutEverythingAtOnce) {
    const testing::ScratchDir dir("ports");
    const std::string path = dir.file("trace-emergency");
    VirtualClock clock;
    std::string error;
    auto trace = TracePort::open(path, std::make_unique<FixedPort>(), clock, error);
    ASSERT_TRUE(trace) << error;
    static TracePort* active = nullptr;
    active = trace.get();
    addEmergencyHook([] {
        if (active != nullptr) {
            active->biosprint(kPrinterWrite, 0x34);  // as the link's switch-off does
        }
    });
    trace->biosprint(kPrinterWrite, 0x08);
    runEmergencyHooks();
    EXPECT_EQ(slurp(path), "0 0 08 d8\n0 0 34 d8\n");
    active = nullptr;
    trace.reset();
}

// A write that fails (the file may grow no further) ends the file on its
// last whole line; nothing is written after it, even once there is room
// again, so the trace never has a hole in its middle. The failure is kept.
TEST(TracePort, AFailedWriteEndsOnAWholeLineAndStopsTheTrace) {
    const testing::ScratchDir dir("ports");
    const std::string path = dir.file("trace-full");
    VirtualClock clock;
    std::string error;
    auto trace = TracePort::open(path, std::make_unique<FixedPort>(), clock, error);
    ASSERT_TRUE(trace) << error;
    EXPECT_EQ(traceWriteFailure(), "");
    for (int i = 0; i < 200; ++i) {
        trace->biosprint(kPrinterWrite, i);
        clock.advance(100);
    }
    {
        const testing::FileSizeLimit limit(1000);
        trace->flush();
    }
    const std::string cut = slurp(path);
    ASSERT_FALSE(cut.empty());
    EXPECT_LE(cut.size(), 1000U);
    EXPECT_EQ(cut.back(), '\n');
    EXPECT_EQ(cut.substr(0, 10), "0 0 00 d8\n");
    trace->biosprint(kPrinterWrite, 0x34);
    EXPECT_EQ(traceWriteFailure(), "--trace=" + path + ": File too large");
    runEmergencyHooks();
    trace.reset();
    EXPECT_EQ(slurp(path), cut);
    EXPECT_EQ(traceWriteFailure(), "") << "gone with its port";
}

TEST(TracePort, UnopenableFileIsAnError) {
    VirtualClock clock;
    std::string error;
    const testing::ScratchDir dir("ports");
    const std::string path = dir.file("no-such-dir/trace");
    EXPECT_FALSE(TracePort::open(path, std::make_unique<FixedPort>(), clock, error));
    EXPECT_EQ(error, path + ": No such file or directory");
}

}  // namespace
}  // namespace lptpic

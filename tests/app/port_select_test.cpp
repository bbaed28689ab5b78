// The table of port kinds: parsing --port once, listing its forms, and
// opening the backend and the program's clock from the parsed value.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/port_select.h"
#include "platform/files.h"
#include "port/ftdi_port.h"
#include "sim/sim.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace lptpic {
namespace {

// Follows a --port text from parsing to an open link: parsePortArg fills a PortArg, openLink or
// openLinkAsUser turns it into a LinkSetup with a clock and a port, and the tests then call
// biosprint and failure() on that port. With openLink a backend or file that cannot be used still
// yields a port, which carries the reason in failure(); openLinkAsUser can also stop with a status
// and leave the port null. Tests that read a trace back end the link first, by closing its block.
// The start-up order test shares g_steps with its callbacks and clears it for each case.
std::string slurp(const std::string& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// For texts that must parse. The check is EXPECT rather than ASSERT because ASSERT cannot be used
// in a function that returns a value; after a failure the test goes on with whatever the parser
// left in arg.
PortArg parsed(const std::string& text) {
    PortArg arg;
    std::string error;
    EXPECT_TRUE(parsePortArg(text, arg, error)) << text << ": " << error;
    return arg;
}

// Runs accepted and refused texts through one table. Near misses sit beside the accepted forms:
// "0" names a port but "123" does not, and "io:378" passes while "io:ff" and "io:10000" are out of
// range.
TEST(PortArg, AcceptsEveryBackendAndExplainsTheRest) {
    struct Case {
        const char* arg;
        const char* kind;    // empty: refused
        const char* reason;  // for a refused one, part of the message
    };
    for (const Case c : {Case{"/dev/parport0", "ppdev", ""}, Case{"/dev/parport3", "ppdev", ""},
                         Case{"0", "ppdev", ""}, Case{"parport1", "ppdev", ""},
                         Case{"io:0x378", "io", ""}, Case{"io:378", "io", ""}, Case{"sim", "sim", ""},
                         Case{"sim:ce625,state=chip.txt,fast", "sim", ""}, Case{"sim,fast", "sim", ""},
                         Case{"", "", "unknown port ''"},
                         Case{"lpt1", "", "unknown port 'lpt1' (/dev/parportN, io:378"},
                         Case{"parport", "", "unknown port 'parport'"}, Case{"parportx", "", "unknown port"},
                         Case{"123", "", "unknown port '123'"},
                         Case{"io:lpt1", "", "bad I/O port address 'lpt1'"},
                         Case{"io:ff", "", "'ff' is out of range"}, Case{"io:10000", "", "out of range"},
                         Case{"sim:F85", "", "unknown simulated device"},
                         Case{"sim,quick", "", "unknown simulator option 'quick'"},
                         Case{"sim:ce625,fault=pulses:25@0x20,fault=empty", "sim", ""},
                         Case{"sim,fault=never", "", "bad simulator fault 'never'"},
                         Case{"simulator", "", "unknown port"}}) {
        // Starts from the default rather than an empty PortArg, so that a refused text can be
        // shown to leave the earlier choice standing.
        PortArg arg = defaultPortArg();
        std::string error;
        EXPECT_EQ(parsePortArg(c.arg, arg, error), *c.kind != '\0') << c.arg;
        // A search, not an equality: a refused row gives just the telling part of the message, and
        // the list of forms after it may grow.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.arg << ": " << error;
        if (*c.kind != '\0') {
            // The std::string makes this a comparison of text; two character pointers would be
            // compared by address.
            EXPECT_EQ(arg.kind->name, std::string(c.kind)) << c.arg;
            EXPECT_EQ(arg.text, c.arg);
        } else {
            EXPECT_EQ(arg.text, "/dev/parport0") << "left alone: " << c.arg;
        }
    }
}

// std::get throws when the variant holds another type, so each of these lines checks which kind of
// value was stored as well as what is in it.
TEST(PortArg, KeepsWhatTheTextSays) {
    EXPECT_EQ(std::get<PpdevPath>(parsed("/dev/parport3").value).path, "/dev/parport3");
    EXPECT_EQ(std::get<IoBase>(parsed("io:0x278").value).base, 0x278U);
    EXPECT_EQ(std::get<IoBase>(parsed("io:378").value).base, 0x378U) << "hexadecimal without 0x too";
    // Port numbers as people type them name the device.
    for (const auto& [text, path] : {std::pair{"0", "/dev/parport0"}, std::pair{"1", "/dev/parport1"},
                                     std::pair{"parport1", "/dev/parport1"}, std::pair{"parport12", "/dev/parport12"}}) {
        EXPECT_EQ(std::get<PpdevPath>(parsed(text).value).path, path) << text;
    }
    // The device is in capitals here and in small letters in the table above; both spellings
    // parse.
    const auto sim = std::get<SimOptions>(parsed("sim:CE625,state=chip.txt,fast").value);
    EXPECT_EQ(sim.device, 6);
    EXPECT_EQ(sim.stateFile, "chip.txt");
    EXPECT_TRUE(sim.fast);
    // The default is not made from a text given here, so its text, kind and value are checked to
    // agree with each other.
    const PortArg byDefault = defaultPortArg();
    EXPECT_EQ(byDefault.text, "/dev/parport0");
    EXPECT_EQ(byDefault.kind->name, std::string("ppdev"));
    EXPECT_EQ(std::get<PpdevPath>(byDefault.value).path, "/dev/parport0");
}

// The loop finds each kind's form in the help, so a kind added to the table but left out of the
// text fails here; the exact text is compared after it.
TEST(PortArg, HelpListsEveryKindFromTheTable) {
    const std::string help = portFormsHelp("   ");
    for (const PortKind& kind : portKinds()) {
        EXPECT_NE(help.find(kind.form), std::string::npos) << kind.name;
    }
    // The indent goes before each line but the first, which follows the option's name: here 19
    // spaces. The two builds differ in order too: with ftdi its line stands before the
    // simulator's, without it a note on what is needed comes last.
    EXPECT_EQ(portFormsHelp(std::string(19, ' ')),
              std::string("/dev/parportN (also N or parportN; default /dev/parport0),\n"
                          "                   io:378 (hexadecimal, root only),\n") +
                  (ftdiBuilt() ? "                   ftdi[:VID:PID][,serial=S][,index=N][,interface=A-D] (USB),\n"
                                 "                   or sim[:DEVICE][,state=FILE][,fast][,fault=F]... (see below)"
                               : "                   or sim[:DEVICE][,state=FILE][,fast][,fault=F]... (see below)\n"
                                 "                   ftdi adapters: not in this build (needs libftdi1-dev)"));
}

// Covers both builds. Without the library the kind is refused while parsing, with a message that
// names what is needed, and the rest of the test does not apply.
TEST(PortArg, FtdiKindNamesItsAdapterAndOpensToAReasonWithoutOne) {
    PortArg arg;
    std::string error;
    if (!ftdiBuilt()) {
        EXPECT_FALSE(parsePortArg("ftdi", arg, error));
        EXPECT_NE(error.find("libftdi1"), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(parsePortArg("ftdi:0403:6014,index=1", arg, error)) << error;
    EXPECT_EQ(arg.kind->name, std::string("ftdi"));
    // The text gives 6014 without a prefix and it is read as hexadecimal, as the I/O address is.
    EXPECT_EQ(std::get<FtdiAddress>(arg.value).pid, 0x6014);
    EXPECT_FALSE(parsePortArg("ftdi:x", arg, error));
    // No adapter on this machine with that serial: the probe fails with the reason.
    ASSERT_TRUE(parsePortArg("ftdi,serial=LPTPIC-NONE", arg, error));
    LinkSetup link = openLink(arg, "");
    // ASSERT, because the next line dereferences the port. A failed opening does not show as a
    // null pointer here but in failure().
    ASSERT_TRUE(link.clock && link.port);
    EXPECT_NE(link.port->failure().find("ftdi"), std::string::npos) << link.port->failure();
}

// Both forms must use the simulated port; what ",fast" changes is the clock.
TEST(OpenLink, FastSimulatorRunsOnVirtualTime) {
    for (const char* arg : {"sim,fast", "sim"}) {
        LinkSetup link = openLink(parsed(arg), "");
        ASSERT_TRUE(link.clock && link.port);
        // The cast gives null for any other clock type, so the two sides agree when "sim,fast" has
        // the virtual clock and plain "sim" has not.
        EXPECT_EQ(dynamic_cast<VirtualClock*>(link.clock.get()) != nullptr, std::string(arg) == "sim,fast");
        if (auto* virt = dynamic_cast<VirtualClock*>(link.clock.get())) {
            // Virtual time starts at 0 and moves by exactly what is waited, so one wait of 100 us
            // reads back as 100 with no tolerance.
            virt->waitUs(100);
            EXPECT_EQ(virt->nowUs(), 100U);
            EXPECT_TRUE(virt->waits().empty()) << "a whole session's waits are not kept";
        }
        EXPECT_NE(dynamic_cast<SimPort*>(link.port.get()), nullptr);
        // A working simulator answers 0x90 here. The ports that failed to open, in the tests
        // below, answer 0 to the same call, so the two cannot be mistaken for each other.
        EXPECT_EQ(link.port->biosprint(kPrinterInit, 0), 0x90);
        EXPECT_EQ(link.port->failure(), "");
    }
}

// A path outside /dev/parportN still parses as ppdev: parsing does not ask whether the file is
// there. That it is missing comes out at the opening, with the path and the system's words.
TEST(OpenLink, DevicePathsGoToPpdev) {
    const testing::ScratchDir dir("open_link");
    const std::string missing = dir.file("no-parport");
    const PortArg arg = parsed(missing);
    EXPECT_EQ(arg.kind->name, std::string("ppdev"));
    LinkSetup link = openLink(arg, "");
    EXPECT_NE(dynamic_cast<RealClock*>(link.clock.get()), nullptr);
    EXPECT_EQ(link.port->failure(), missing + ": No such file or directory");
    EXPECT_EQ(link.port->biosprint(kPrinterInit, 0), 0);
}

TEST(OpenLink, TraceHoldsEveryCall) {
    const testing::ScratchDir dir("open_link");
    const std::string path = dir.file("trace.txt");
    {
        // The block ends the link before the file is read, so the check does not depend on when
        // the trace is written out.
        LinkSetup link = openLink(parsed("sim:F84,fast"), path);
        link.port->biosprint(kPrinterInit, 0);
        link.clock->waitUs(100);
        link.port->biosprint(kPrinterWrite, 0x34);
    }
    // Each line holds the time, the function, the data and the status returned, the last two in
    // hexadecimal. The wait writes no line of its own; it shows as the second line's time, 100
    // instead of 0.
    EXPECT_EQ(slurp(path), "0 1 00 90\n100 0 34 90\n");
}

// The two files fail in different places, the trace when it is created and the state when its
// first row is read, yet both end in a port that answers 0 and tells why.
TEST(OpenLink, UnusableTraceOrStateFileFailsTheProbeWithTheReason) {
    const testing::ScratchDir scratch("open_link");
    const std::string dir = scratch.str();
    const std::string badState = dir + "/state.txt";
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the simulator reads it.
    std::ofstream(badState) << "not a chip\n";
    struct Case {
        std::string arg;
        std::string trace;
        std::string reason;
    };
    for (const Case& c : {Case{"sim,fast", dir + "/no-dir/t.txt", "no-dir/t.txt: No such file or directory"},
                          Case{"sim,fast,state=" + badState, "", ":1: expected 'device NAME' first"}}) {
        LinkSetup link = openLink(parsed(c.arg), c.trace);
        ASSERT_TRUE(link.clock && link.port);
        EXPECT_NE(link.port->failure().find(c.reason), std::string::npos) << link.port->failure();
        EXPECT_EQ(link.port->biosprint(kPrinterInit, 0), 0) << c.arg;
    }
    // A text that does not parse never reaches the opening: it is refused with its reason.
    PortArg arg;
    std::string error;
    EXPECT_FALSE(parsePortArg("sim:F85", arg, error));
    EXPECT_NE(error.find("unknown simulated device"), std::string::npos) << error;
}

// A kind that logs its opening, to see the order of start-up.
std::vector<std::string> g_steps;
// Stands in for a real backend: it touches no hardware and ignores its arguments, and its entry in
// g_steps marks when the opening took place.
Backend openLogged(const PortValue& /*value*/, const Wiring& /*wiring*/) {
    g_steps.emplace_back("open port");
    return {std::make_unique<VirtualClock>(), nullptr, nullptr, "logged", "logged", nullptr};
}
// This and the next function fill the parser's slots in PortKind. The test builds its PortArg by
// hand, so neither has to recognise anything.
bool matchesNothing(const std::string& /*arg*/) { return false; }
bool parseNothing(const std::string& /*arg*/, PortValue& /*value*/, std::string& /*error*/) { return false; }

// Checks start-up order through callbacks that log themselves. A kind that may need root is opened
// before the drop, any other after it. A failed drop ends with status 1 before the user's step or
// the port; a bad trace, or a refusal from the user's step, ends with 2 before the port is opened.
TEST(OpenLinkAsUser, HardwareBeforeRootIsGivenUpAndEveryFileAfter) {
    const testing::ScratchDir dir("as_user");
    const std::string trace = dir.file("trace.txt");
    struct Case {
        const char* name;
        // Goes into the PortKind below and is what swaps "open port" and "drop root" between the
        // first two cases.
        bool mayNeedRoot;
        bool dropWorks;
        std::string trace;
        int asUser;  // what the step run as the user returns; -1 for none
        int status;
        std::vector<std::string> steps;
        const char* error;
    };
    const std::string badTrace = dir.file("no-dir/t.txt");
    // In "root kept" a user's step is supplied too, but it must not run once the drop has failed.
    // In "bad trace" the list ends at "drop root": the file is found unusable before the port is
    // opened.
    const Case cases[] = {
        {"hardware", true, true, trace, -1, 0, {"open port", "drop root", "trace opened"}, ""},
        {"simulator", false, true, trace, -1, 0, {"drop root", "open port", "trace opened"}, ""},
        {"root kept", false, false, trace, 0, 1, {"drop root"}, "cannot give up root: it stays"},
        {"bad trace", false, true, badTrace, -1, 2, {"drop root"}, ""},
        {"as the user", false, true, trace, 0, 0, {"drop root", "as user", "open port", "trace opened"}, ""},
        {"as the user, refused", false, true, trace, 2, 2, {"drop root", "as user"}, "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path. A trace left by the case before would make the "no file is
        // touched" checks fail and count as opened in a case that was refused.
        std::remove(trace.c_str());
        g_steps.clear();
        // The PortArg keeps a pointer to this local, so it has to live until openLinkAsUser has
        // returned.
        const PortKind kind{"logged", "logged", "", matchesNothing, parseNothing, openLogged, c.mayNeedRoot, false};
        const PortArg port{"logged", &kind, PpdevPath{}};
        const auto drop = [&](std::string& why) {
            g_steps.emplace_back("drop root");
            EXPECT_FALSE(std::ifstream(trace).is_open()) << "no file is touched before";
            why = "it stays";
            return c.dropWorks;
        };
        // Left empty when the case has no such step; openLinkAsUser then goes from the drop
        // straight on to the files and the port.
        std::function<int(std::string&)> asUser;
        if (c.asUser >= 0) {
            asUser = [&](std::string& why) {
                g_steps.emplace_back("as user");
                EXPECT_FALSE(std::ifstream(trace).is_open()) << "no file is touched before";
                why = "refused";
                return c.asUser;
            };
        }
        LinkSetup link;
        std::string error;
        EXPECT_EQ(openLinkAsUser(port, LinkFiles{c.trace, {}, {}}, drop, link, error, asUser), c.status) << error;
        // Logged by the test after the call, so this entry says that the file exists, not when it
        // was made. Its place in the order comes from the checks inside the two callbacks.
        if (std::ifstream(trace).is_open()) {
            g_steps.emplace_back("trace opened");
        }
        EXPECT_EQ(g_steps, c.steps);
        // Unlike openLink, a refusal here leaves no port at all, so the caller has to look at the
        // status first.
        EXPECT_EQ(link.port != nullptr, c.status == 0);
        if (c.trace == badTrace) {
            EXPECT_EQ(error, "--trace: " + c.trace + ": No such file or directory");
        } else if (c.status != 0) {
            EXPECT_EQ(error, c.error);
        }
    }
}

// A trace may go to a FIFO that a reader holds open, and gets every line;
// one that nobody reads is refused at once, never waited on.
TEST(TraceFile, AFifoIsTakenOnlyWithItsReader) {
    const testing::ScratchDir dir("trace_fifo");
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const char* option : {"--trace", "--trace-raw"}) {
        SCOPED_TRACE(option);
        // The first slot of LinkFiles is --trace and the third is --trace-raw; the error has to
        // name the option whose file was refused.
        const LinkFiles files = std::string(option) == "--trace" ? LinkFiles{fifo, {}, {}} : LinkFiles{{}, {}, fifo};
        // What the child finds comes back as a number, so the status and the message are folded
        // into one result: 0 when both are right.
        EXPECT_EQ(testing::inChild([&] {
                      LinkSetup link;
                      std::string error;
                      const int status =
                          openLinkAsUser(parsed("sim,fast"), files, [](std::string&) { return true; }, link, error);
                      const bool told = error == std::string(option) + ": " + fifo + ": a FIFO that no process reads";
                      return status == 2 && told ? 0 : 1;
                  }),
                  0);
    }
    // O_NONBLOCK lets the reading end open with no writer there yet; without it this open would
    // wait for one. It has to come before the link, which takes a FIFO only if it has a reader.
    const UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(reader);
    {
        LinkSetup link;
        std::string error;
        ASSERT_EQ(openLinkAsUser(parsed("sim,fast"), LinkFiles{fifo, {}, {}}, [](std::string&) { return true; }, link,
                                 error),
                  0)
            << error;
        link.port->biosprint(kPrinterInit, 0);
    }
    std::array<char, 64> buf{};
    const ssize_t n = ::read(reader.get(), buf.data(), buf.size());
    // A failed read gives -1, which would become a huge length once cast to size_t, so anything
    // not above 0 is taken as no text.
    EXPECT_EQ(std::string(buf.data(), n > 0 ? static_cast<std::size_t>(n) : 0), "0 1 00 90\n");
}

// The check must tell whether the file could be written without emptying it, so the old contents
// are compared afterwards.
TEST(TraceFile, CheckedWithoutLosingWhatItHolds) {
    const testing::ScratchDir dir("trace_check");
    const std::string path = dir.file("trace.txt");
    std::ofstream(path) << "kept\n";
    std::string error;
    EXPECT_TRUE(validTraceFile(path, error)) << error;
    EXPECT_EQ(slurp(path), "kept\n");
    EXPECT_FALSE(validTraceFile(dir.file("no-dir/t.txt"), error));
    EXPECT_NE(error.find("no-dir/t.txt: No such file or directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace lptpic

// Choosing the port backend and the program's clock from the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/port_select.h"
#include "platform/ppdev_port.h"
#include "sim/sim.h"

namespace lptpic {
namespace {

std::string slurp(const std::string& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PortArg, AcceptsEveryBackendAndExplainsTheRest) {
    struct Case {
        const char* arg;
        const char* reason;  // empty: accepted
    };
    for (const Case c : {Case{"/dev/parport0", ""}, Case{"/dev/parport3", ""}, Case{"io:0x378", ""}, Case{"sim", ""},
                         Case{"sim:ce625,state=chip.txt,fast", ""}, Case{"sim,fast", ""},
                         Case{"", "unknown port ''"}, Case{"parport0", "unknown port 'parport0' (/dev/parportN"},
                         Case{"io:lpt1", "bad I/O port address 'lpt1'"}, Case{"sim:F85", "unknown simulated device"},
                         Case{"sim,quick", "unknown simulator option 'quick'"}, Case{"simulator", "unknown port"}}) {
        std::string error;
        EXPECT_EQ(validPortArg(c.arg, error), *c.reason == '\0') << c.arg;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.arg << ": " << error;
    }
}

TEST(OpenLink, FastSimulatorRunsOnVirtualTime) {
    for (const char* arg : {"sim,fast", "sim"}) {
        LinkSetup link = openLink(arg, "");
        ASSERT_TRUE(link.clock && link.port);
        EXPECT_EQ(dynamic_cast<VirtualClock*>(link.clock.get()) != nullptr, std::string(arg) == "sim,fast");
        if (auto* virt = dynamic_cast<VirtualClock*>(link.clock.get())) {
            virt->waitUs(100);
            EXPECT_EQ(virt->nowUs(), 100U);
            EXPECT_TRUE(virt->waits().empty()) << "a whole session's waits are not kept";
        }
        EXPECT_NE(dynamic_cast<SimPort*>(link.port.get()), nullptr);
        EXPECT_EQ(link.port->biosprint(1, 0), 0x90);
        EXPECT_EQ(link.port->failure(), "");
    }
}

TEST(OpenLink, DevicePathsGoToPpdev) {
    const std::string missing = ::testing::TempDir() + "/no-parport";
    LinkSetup link = openLink(missing, "");
    EXPECT_NE(dynamic_cast<PpdevPort*>(link.port.get()), nullptr);
    EXPECT_NE(dynamic_cast<RealClock*>(link.clock.get()), nullptr);
    EXPECT_EQ(link.port->failure(), missing + ": No such file or directory");
    EXPECT_EQ(link.port->biosprint(1, 0), 0);
}

TEST(OpenLink, TraceHoldsEveryCall) {
    const std::string path = ::testing::TempDir() + "/open_link_trace.txt";
    std::remove(path.c_str());
    {
        LinkSetup link = openLink("sim:F84,fast", path);
        link.port->biosprint(1, 0);
        link.clock->waitUs(100);
        link.port->biosprint(0, 0x34);
    }
    EXPECT_EQ(slurp(path), "0 1 00 90\n100 0 34 90\n");
    std::remove(path.c_str());
}

TEST(OpenLink, UnusableTraceOrStateFileFailsTheProbeWithTheReason) {
    const std::string dir = ::testing::TempDir();
    const std::string badState = dir + "/open_link_state.txt";
    std::ofstream(badState) << "not a chip\n";
    struct Case {
        std::string arg;
        std::string trace;
        std::string reason;
    };
    for (const Case& c : {Case{"sim,fast", dir + "/no-dir/t.txt", "no-dir/t.txt: No such file or directory"},
                          Case{"sim,fast,state=" + badState, "", ":1: expected 'device NAME' first"},
                          Case{"sim:F85", "", "unknown simulated device"}}) {
        LinkSetup link = openLink(c.arg, c.trace);
        ASSERT_TRUE(link.clock && link.port);
        EXPECT_NE(link.port->failure().find(c.reason), std::string::npos) << link.port->failure();
        EXPECT_EQ(link.port->biosprint(1, 0), 0) << c.arg;
    }
    std::remove(badState.c_str());
}

TEST(TraceFile, CheckedWithoutLosingWhatItHolds) {
    const std::string path = ::testing::TempDir() + "/trace_check.txt";
    std::ofstream(path) << "kept\n";
    std::string error;
    EXPECT_TRUE(validTraceFile(path, error)) << error;
    EXPECT_EQ(slurp(path), "kept\n");
    std::remove(path.c_str());
    EXPECT_FALSE(validTraceFile(::testing::TempDir() + "/no-dir/t.txt", error));
    EXPECT_NE(error.find("no-dir/t.txt: No such file or directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace lptpic

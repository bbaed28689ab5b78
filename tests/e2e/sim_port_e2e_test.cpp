// The simulator's port argument on the real binary: the chip it names is the
// device selected at start, and a fault it names shows in a chip command.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "tmux_driver.h"

namespace lptpic::e2e {
namespace {

namespace fs = std::filesystem;

class SimPortE2E : public E2ETest {};

TEST_F(SimPortE2E, NamedChipIsTheDeviceInTheStatusLine) {
    // Outside the session's directory: the file must be there before the program starts.
    const testing::ScratchDir outside("lptpic-sim-e2e");
    const std::string state = outside.file("chip.txt");
    std::ofstream(state) << "device C84\n";
    struct Case {
        std::vector<std::string> args;
        const char* status;
    };
    for (const Case& c : {Case{{"--port=sim:F84,fast"}, "  PIC16F84 (400H)"},
                          Case{{"--port=sim,fast,state=" + state}, "  PIC16C84 (400H)"},
                          Case{{"--port=sim:F84,fast", "--device=F83"}, "  PIC16F83 (200H)"}}) {
        SCOPED_TRACE(c.args.front());
        TmuxSession s(c.args);
        ASSERT_TRUE(ready(s, c.status));
        EXPECT_EQ(s.line(24), c.status);
    }
}

TEST_F(SimPortE2E, FaultOnTheCommandLineShowsInWriteAll) {
    TmuxSession s({"--port=sim:F84,fast,fault=never@0x10"});
    ASSERT_TRUE(ready(s, "PIC16F84"));
    std::ofstream(s.dir() / "w10.hex", std::ios::binary) << ":020020000000DE\r\n:00000001FF\r\n";  // word 0010: 0000
    s.keys({"F10", "M-f", "Enter"});
    ASSERT_TRUE(s.waitFor("  Загрузить файл: ")) << s.capture();
    s.text("w10");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("0010:  0000 3FFF")) << s.capture();
    s.keys({"F10", "M-w", "Enter"});
    EXPECT_TRUE(s.waitFor("  Ошибка по адресу  0010", 10s)) << s.capture();
}

// portfail@N puts the failure of a port in use on the simulator: the
// operation stops with the box that says so, and demonstration mode follows.
TEST_F(SimPortE2E, APortThatFailsDuringWriteAllShowsItsBox) {
    TmuxSession s({"--port=sim:F84,fast,fault=portfail@300"});
    ASSERT_TRUE(ready(s, "PIC16F84"));
    s.keys({"F10", "M-w", "Enter"});
    ASSERT_TRUE(s.waitFor("  Ошибка порта: операция прервана, дальше DEMO режим.", 10s)) << s.capture();
    EXPECT_TRUE(s.waitFor("  sim: the port failed after 300 calls (fault=portfail@300)")) << s.capture();
    EXPECT_TRUE(s.waitFor("  Выключите питание программатора!")) << s.capture();
    s.keys({"Escape", "Escape"});
    EXPECT_TRUE(s.waitFor("ДЕМО")) << s.capture();
}

}  // namespace
}  // namespace lptpic::e2e

// The real binary's port traffic: the start-up probe in the trace, the chip's
// contents taken from and kept in its state file, and a running chip left
// running when a signal ends the program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_dir.h"
#include "tmux_driver.h"

namespace lptpic::e2e {
namespace {

class LinkE2E : public E2ETest {
protected:
    // A file beside the session's own directory, so it outlives the session.
    [[nodiscard]] std::string outside(const char* name) const { return outside_.file(name); }

private:
    testing::ScratchDir outside_{"lptpic-link-e2e"};
};

// The process whose command line holds `arg` exactly (the unique trace path).
pid_t processWithArg(const std::string& arg) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string cmdline = readWholeFile(entry.path() / "cmdline");
        std::size_t start = 0;
        for (std::size_t end; (end = cmdline.find('\0', start)) != std::string::npos; start = end + 1) {
            if (cmdline.compare(start, end - start, arg) == 0) {
                return static_cast<pid_t>(std::stol(name));
            }
        }
    }
    return 0;
}

TEST_F(LinkE2E, StartUpTraceHoldsTheOneInitCall) {
    struct Case {
        std::string port;
        std::string line;  // after the time
    };
    for (const Case& c : {Case{"sim,fast", " 1 00 90\n"}, Case{"/dev/lptpic-e2e-no-such-port", " 1 00 00\n"}}) {
        const std::string trace = outside("start.trace");
        std::filesystem::remove(trace);
        {
            TmuxSession s({"--port=" + c.port, "--trace=" + trace});
            ASSERT_TRUE(ready(s, "Program Memory", 20s));
        }
        const std::string text = readWholeFile(trace);
        EXPECT_EQ(text.find('\n'), text.size() - 1) << c.port << ": one line\n" << text;
        EXPECT_NE(text.find(c.line), std::string::npos) << c.port << "\n" << text;
        if (c.port == "sim,fast") {
            EXPECT_EQ(text, "0 1 00 90\n");  // virtual time starts at 0
        }
    }
}

TEST_F(LinkE2E, SignalInRunModeLeavesTheChipRunning) {
    // The emergency switch-off is for a chip in programming mode; closing the
    // terminal or killing the program leaves a running chip as a normal exit does.
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const std::string trace = outside("signal.trace");
        std::filesystem::remove(trace);
        TmuxSession s({"--port=sim,fast", "--trace=" + trace});
        ASSERT_TRUE(ready(s));
        s.keys({"F10", "M-g", "Enter"});  // Go: the chip runs
        ASSERT_TRUE(waitUntil([&] { return readWholeFile(trace).find(" 0 24 ") != std::string::npos; }, 5s))
            << readWholeFile(trace);
        const pid_t pid = processWithArg("--trace=" + trace);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, sig), 0);
        ASSERT_TRUE(s.waitExit(5s).has_value());
        std::string text = readWholeFile(trace);
        text.pop_back();
        const std::string last = text.substr(text.rfind('\n') + 1);
        EXPECT_EQ(last.substr(last.find(' ')), " 0 24 90") << readWholeFile(trace);
    }
}

TEST_F(LinkE2E, ChipContentsComeFromAndGoToTheStateFile) {
    const std::string state = outside("chip.txt");
    std::ofstream(state) << "device F84\n0000: 1234 0ABC\n";
    {
        TmuxSession s({"--port=sim:F84,fast,state=" + state, "--device=F84"});
        ASSERT_TRUE(ready(s));
        s.keys({"F10", "M-r", "Enter"});  // Read all memory: what the file held
        ASSERT_TRUE(s.waitFor(" 0000:  1234 0ABC 3FFF", 10s)) << s.capture();
        s.keys({"F10", "M-w", "Up", "Enter"});  // Write, Erase
        ASSERT_TRUE(s.waitFor("Нажмите любую клавишу", 10s)) << s.capture();
        // The erased chip is in the file as soon as it is switched off.
        EXPECT_NE(readWholeFile(state).find("\n0000: 3FFF 3FFF 3FFF"), std::string::npos) << readWholeFile(state);
    }
}

}  // namespace
}  // namespace lptpic::e2e

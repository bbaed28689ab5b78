#include "platform/process.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string_view>

#include "platform/terminal.h"
#include "support/scratch_dir.h"

namespace lptpic {
namespace {

// Marks on stderr that a death test can match; write(2) is safe in a signal handler.
void mark(std::string_view text) {
    const ssize_t ignored = ::write(2, text.data(), text.size());
    static_cast<void>(ignored);
}

class MarkingTerminal final : public Terminal {
public:
    void present(const ScreenModel& /*model*/) override {}
    KeyStroke waitKey(const ScreenModel& /*model*/) override { return {}; }
    bool keyWaiting() override { return false; }
    void restore() override { mark("[restored]"); }
};

// Marks each showing of the screen as well, to see what the user is left with.
class ShowingTerminal final : public Terminal {
public:
    void present(const ScreenModel& /*model*/) override { mark("[shown]"); }
    KeyStroke waitKey(const ScreenModel& /*model*/) override { return {}; }
    bool keyWaiting() override { return false; }
    void restore() override { mark("[restored]"); }
};

int hookCalls = 0;
void countingHook() { ++hookCalls; }
void markingHook() { mark("[chip off]"); }
void crashingHook() {
    mark("[crashing hook]");
    std::raise(SIGSEGV);
}

void noCoreDumps() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        setTerminal(&term);
    }
    void TearDown() override {
        setExitHandler(nullptr);
        setTerminal(nullptr);
    }
    MarkingTerminal term;
};

TEST_F(ProcessTest, ExitHandlerGetsTheStatus) {
    struct Exited {
        int status;
    };
    setExitHandler([](int status) { throw Exited{status}; });
    for (const int status : {0, 3}) {
        std::optional<int> got;
        try {
            progExit(status);
        } catch (const Exited& e) {
            got = e.status;
        }
        EXPECT_EQ(got, status);
    }
}

TEST_F(ProcessTest, ExitRestoresTheTerminalAndEndsWithTheStatus) {
    EXPECT_EXIT(progExit(5), ::testing::ExitedWithCode(5), "\\[restored\\]");
    // A handler that returns does not keep the program alive.
    EXPECT_EXIT(
        {
            setExitHandler([](int /*status*/) { mark("[handler]"); });
            progExit(0);
        },
        ::testing::ExitedWithCode(0), "\\[handler\\]\\[restored\\]");
}

TEST_F(ProcessTest, ExitShowsTheLastDrawnScreenBeforeRestoring) {
    // Without a separate full-screen buffer the screen the exit dialog cleared is what stays.
    EXPECT_EXIT(
        {
            ShowingTerminal showing;
            setTerminal(&showing);
            progExit(0);
        },
        ::testing::ExitedWithCode(0), "^\\[shown\\]\\[restored\\]$");
}

TEST_F(ProcessTest, EachHookRunsOncePerCall) {
    hookCalls = 0;
    addEmergencyHook(countingHook);
    addEmergencyHook(countingHook);
    addEmergencyHook(nullptr);
    runEmergencyHooks();
    EXPECT_EQ(hookCalls, 1);
    runEmergencyHooks();
    EXPECT_EQ(hookCalls, 2);
}

class FatalSignal : public ProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(FatalSignal, SwitchesTheChipOffRestoresTheTerminalAndDiesByTheSignal) {
    const int sig = GetParam();
    EXPECT_EXIT(
        {
            noCoreDumps();
            addEmergencyHook(markingHook);
            installSignalHandlers();
            std::raise(sig);
            mark("[survived]");
            std::_Exit(0);
        },
        ::testing::KilledBySignal(sig), "^\\[chip off\\]\\[restored\\]$");
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                                           SIGABRT));

// A signal sent leaves one line saying what it interrupted, once the hooks
// have switched the chip off; a crash interrupts nothing the user asked for.
TEST_F(ProcessTest, ASignalSentSaysWhatItInterruptedOnceTheChipIsOff) {
    const auto endedBy = [](int sig) {
        noCoreDumps();
        addEmergencyHook(markingHook);
        setSignalFarewell("lptpic: interrupted during write; the chip is off");
        installSignalHandlers();
        std::raise(sig);
    };
    EXPECT_EXIT(endedBy(SIGTERM), ::testing::KilledBySignal(SIGTERM),
                "^\\[chip off\\]\\[restored\\]lptpic: interrupted during write; the chip is off\n$");
    EXPECT_EXIT(endedBy(SIGINT), ::testing::KilledBySignal(SIGINT), "\\]lptpic: interrupted during write");
    EXPECT_EXIT(endedBy(SIGSEGV), ::testing::KilledBySignal(SIGSEGV), "^\\[chip off\\]\\[restored\\]$");
}

TEST_F(ProcessTest, CrashInsideAHookStillRestoresTheTerminal) {
    EXPECT_EXIT(
        {
            noCoreDumps();
            addEmergencyHook(crashingHook);
            installSignalHandlers();
            std::raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGSEGV), "^\\[crashing hook\\]\\[restored\\]$");
}

TEST_F(ProcessTest, IgnoredHangupStaysIgnored) {
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            installSignalHandlers();
            std::raise(SIGHUP);
            mark("[alive]");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^\\[alive\\]$");
}

// A pipe whose reader is gone and a file at the size limit: writes that
// fail with their reason, and the program lives on to say so.
void writeWhereNothingCanGo(const std::string& file) {
    ignoreWriteSignals();
    std::array<int, 2> ends{};
    if (::pipe(ends.data()) != 0) {
        std::_Exit(2);
    }
    ::close(ends[0]);
    const bool broken = ::write(ends[1], "x", 1) < 0 && errno == EPIPE;
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit none = old;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool tooLarge = ::write(fd, "x", 1) < 0 && errno == EFBIG;
    ::setrlimit(RLIMIT_FSIZE, &old);  // the death test's record of stderr is a file too
    ::unlink(file.c_str());
    mark(broken && tooLarge ? "[failed, alive]" : "[alive, but the writes went]");
    std::_Exit(0);
}

TEST_F(ProcessTest, WritesThatCannotGoOnFailInsteadOfEndingTheProgram) {
    const testing::ScratchDir dir("process");
    EXPECT_EXIT(writeWhereNothingCanGo(dir.file("limit.txt")), ::testing::ExitedWithCode(0),
                "^\\[failed, alive\\]$");
}

}  // namespace
}  // namespace lptpic

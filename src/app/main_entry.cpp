// The executable: command line, link, then the command-line mode or the
// terminal and the main screen.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <variant>
#include <memory>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/exit_dialog.h"
#include "app/mainscreen.h"
#include "app/options.h"
#include "app/port_select.h"
#include "app/settings.h"
#include "batch/batch.h"
#include "batch/many.h"
#include "linetest/linetest.h"
#include "image/image.h"
#include "platform/clock.h"
#include "port/port.h"
#include "platform/process.h"
#include "platform/realtime.h"
#include "platform/terminal.h"
#include "platform/texts.h"
#include "term/curses_terminal.h"

namespace {

// One port's run of several at once, in its own process: the port opened
// as a single run opens it, the job run on it, the port closed on return.
// Opens the options' port as the user and sets the active services on it:
// clock, port, device, timing, the board's declared voltage. A simulated
// board has no deadline to miss, so its sessions never run real-time.
int openPort(lptpic::Options& opts, lptpic::LinkSetup& link, bool& realtimeSessions, std::FILE* err) {
    using namespace lptpic;
    realtimeSessions = opts.realtime && !std::holds_alternative<SimOptions>(opts.port.value);
    if (realtimeSessions) {
        keepRealtimeLimits();  // root that sudo gave is given up with the port had
    }
    std::string error;
    const LinkFiles files{opts.trace, opts.board, opts.rawTrace};
    const auto settle = [&opts](std::string& why) { return settleDevice(opts, why) ? 0 : 2; };
    if (const int status = openLinkAsUser(opts.port, files, dropSudoRoot, link, error, settle); status != 0) {
        std::fprintf(err, "lptpic: %s\n", error.c_str());
        return status;
    }
    setClock(link.clock.get());
    setPrinterPort(link.port.get());
    tippic = opts.device;
    setTimingMargin(opts.slow, opts.bitDelayUs);
    declareBoardVpp(opts.vppTenths);
    return 0;
}

// One port's run of several at once, in its own process: the port opened
// as a single run opens it, the job run on it, the port closed on return.
int runOnePortOf(lptpic::Options opts, std::size_t index, const lptpic::BatchJob& job, std::FILE* err,
                 std::FILE* out, const lptpic::NextChip& next) {
    using namespace lptpic;
    opts.port = opts.ports.at(index);
    LinkSetup link;
    bool realtimeSessions = false;
    if (const int status = openPort(opts, link, realtimeSessions, err); status != 0) {
        return status;
    }
    Realtime realtime(systemScheduler(), realtimeSessions);
    installSignalHandlers();  // the chip is switched off if a signal ends the run
    const int status = runBatch(job, err, next, out, &realtime);
    setPrinterPort(nullptr);  // the port is closed on return
    setClock(nullptr);
    return status;
}

// Several --port: one child process each (see many.h).
int runOnSeveralPorts(const lptpic::Options& opts) {
    using namespace lptpic;
    std::vector<std::string> names;
    for (const PortArg& p : opts.ports) {
        names.push_back(p.text);
    }
    const PortRun run = [&opts](std::size_t index, const BatchJob& job, std::FILE* err, std::FILE* out,
                                const NextChip& next) { return runOnePortOf(opts, index, job, err, out, next); };
    return runOnPorts(opts.batch, names, run, stderr, askOn(stdin), stdout, dropSudoRoot);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lptpic;
    ignoreWriteSignals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    Options opts;
    std::string error;
    // The saved settings, read before the port is open: as the user, in a child process that gives up root.
    const auto env = [](const char* name) -> const char* { return std::getenv(name); };
    std::vector<SavedArg> saved;
    std::string savedError;
    if ((!noConfigAsked(args) && !readUserSettings(env, saved, savedError)) ||
        !environmentSettings(env, saved, savedError)) {
        saved.clear();
    }
    const ParseResult parsed = parseOptions(args, opts, error, saved);
    if (!savedError.empty() && parsed != ParseResult::Help && parsed != ParseResult::Version) {
        std::fprintf(stderr, "lptpic: %s\n", savedError.c_str());
        return 2;  // nothing is opened on settings in doubt
    }
    switch (parsed) {
        case ParseResult::Help:
            std::fputs(usageText().c_str(), stdout);
            return 0;
        case ParseResult::Version:
            std::fputs(versionText().c_str(), stdout);
            return 0;
        case ParseResult::Error:
            std::fprintf(stderr, "lptpic: %s\n", error.c_str());
            return 2;
        case ParseResult::Run:
            break;
    }
    const auto lang = screenLanguage(opts, std::getenv("LPTPIC_LANG"), error);
    if (!lang) {
        std::fprintf(stderr, "lptpic: %s\n", error.c_str());
        return 2;
    }
    setLanguage(*lang);
    if (opts.configFile) {
        // A file's words, read as the user: the port is not opened.
        if (!dropSudoRoot(error)) {
            std::fprintf(stderr, "lptpic: %s\n", error.c_str());
            return 1;
        }
        tippic = opts.device;
        return printConfigOfFile(*opts.configFile, opts.batch.settings, stdout, stderr);
    }
    if (opts.isBatch() && opts.ports.size() > 1) {
        return runOnSeveralPorts(opts);
    }
    // Static, so that exit() from the exit dialog still closes the port
    // and the terminal in order. Root, if sudo gave it, is gone once the
    // port is had: before any file or the terminal is touched, the
    // simulator's state file read for its device among the first.
    static LinkSetup link;
    bool realtimeSessions = false;
    if (const int status = openPort(opts, link, realtimeSessions, stderr); status != 0) {
        return status;
    }
    static Realtime realtime(systemScheduler(), realtimeSessions);
    if (opts.isBatch()) {
        installSignalHandlers();  // the chip is switched off if a signal ends the run
        return runBatch(opts.batch, stderr, askOn(stdin), stdout, &realtime);
    }
    setChipSessions(&realtime);

    static std::unique_ptr<Terminal> term = openCursesTerminal(error);
    if (!term) {
        std::fprintf(stderr, "lptpic: %s\n", error.c_str());
        return 1;
    }
    setTerminal(term.get());
    installSignalHandlers();
    if (opts.lineTest) {
        // The input line is read again every 50 ms while no key is pressed.
        lineTest(
            opts.port.text, [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }, link.wiring);
        leaveProgram();
    }
    lptpicMain(opts.hexFile);
}

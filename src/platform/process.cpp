#include "platform/process.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/terminal.h"

namespace lptpic {

namespace {

std::function<void(int)>& exitHandler() {
    static std::function<void(int)> handler;
    return handler;
}

// Hooks are read inside signal handlers: a fixed array, filled once at start-up.
constexpr std::size_t kMaxHooks = 8;
std::array<void (*)(), kMaxHooks> hooks{};
volatile std::sig_atomic_t hookCount = 0;
volatile std::sig_atomic_t hooksRunning = 0;

// What a dying process has already begun, so that a signal raised on the way
// out (a crash inside a hook, say) neither repeats it nor stops the rest.
volatile std::sig_atomic_t hooksStarted = 0;
volatile std::sig_atomic_t restoreStarted = 0;

// Read inside the signal handler: a pointer swapped whole.
std::atomic<const char*> signalFarewell{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr std::array kFatalSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                      SIGBUS,  SIGFPE, SIGILL, SIGABRT};
// Signals a user sends; they wait while a handler runs. Crash signals cannot wait.
constexpr std::array kAsyncSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

[[noreturn]] void dieBy(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // The handler runs with the signal blocked: let it through at once.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::kill(::getpid(), sig);
    // The signal's default action has ended the process by now; in case it did not:
    std::_Exit(128 + sig);
}

// write(2) alone: it may be called in a signal handler.
void writeStderr(const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, size);
        if (n <= 0) {
            return;
        }
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The line and its newline in one write where the stream takes it whole, so
// that processes sharing it (several ports at once) never split the line.
void writeLine(const char* line) {
    const std::size_t size = std::strlen(line);
    std::array<iovec, 2> parts{};
    parts[0] = {const_cast<char*>(line), size};  // NOLINT(cppcoreguidelines-pro-type-const-cast): writev only reads
    parts[1] = {const_cast<char*>("\n"), 1};    // NOLINT(cppcoreguidelines-pro-type-const-cast)
    const ssize_t n = ::writev(STDERR_FILENO, parts.data(), static_cast<int>(parts.size()));
    if (n < 0) {
        return;
    }
    const auto done = static_cast<std::size_t>(n);
    if (done < size) {
        writeStderr(line + done, size - done);
    }
    if (done <= size) {
        writeStderr("\n", 1);
    }
}

void onFatalSignal(int sig) {
    if (hooksStarted == 0) {
        hooksStarted = 1;
        runEmergencyHooks();
    }
    if (restoreStarted == 0) {
        restoreStarted = 1;
        terminal().restore();
    }
    // A crash interrupts nothing the user asked for: only a signal sent is told.
    const bool sent = std::find(kAsyncSignals.begin(), kAsyncSignals.end(), sig) != kAsyncSignals.end();
    if (const char* line = signalFarewell.exchange(nullptr); sent && line != nullptr) {
        writeLine(line);
    }
    dieBy(sig);
}

}  // namespace

void progExit(int status, std::string_view farewell) {
    if (const auto& handler = exitHandler()) {
        handler(status);
    }
    // What was drawn last (the exit dialog clears the screen) stays on
    // terminals that have no separate full-screen buffer.
    present();
    terminal().restore();
    if (!farewell.empty()) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(farewell.size()), farewell.data());
    }
    std::exit(status);
}

void setSignalFarewell(const char* line) { signalFarewell.store(line); }

void setExitHandler(std::function<void(int)> handler) { exitHandler() = std::move(handler); }

void addEmergencyHook(void (*hook)()) {
    if (hook == nullptr) {
        return;
    }
    const auto n = static_cast<std::size_t>(hookCount);
    for (std::size_t i = 0; i < n; ++i) {
        if (hooks[i] == hook) {
            return;
        }
    }
    if (n < kMaxHooks) {
        hooks[n] = hook;
        hookCount = static_cast<std::sig_atomic_t>(n + 1);
    }
}

void runEmergencyHooks() {
    if (hooksRunning != 0) {
        return;  // called again from inside a hook
    }
    hooksRunning = 1;
    const auto n = static_cast<std::size_t>(hookCount);
    for (std::size_t i = 0; i < n; ++i) {
        hooks[i]();
    }
    hooksRunning = 0;
}

bool emergencyRunning() { return hooksRunning != 0; }

void installSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    for (const int s : kAsyncSignals) {
        sigaddset(&sa.sa_mask, s);
    }
    // A file-size limit makes a write fail (a trace, a save) instead of
    // ending the program where it stands, with the chip powered.
    ::signal(SIGXFSZ, SIG_IGN);
    for (const int sig : kFatalSignals) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // A hangup or interrupt the shell told us to ignore (nohup, a background job) stays ignored.
        if ((sig == SIGHUP || sig == SIGINT) && old.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(sig, &sa, nullptr);
    }
}

void ignoreWriteSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

namespace {

// A decimal id as sudo writes it; nullopt for anything else.
std::optional<unsigned long> parseId(const char* text) {
    if (text == nullptr || *text < '0' || *text > '9') {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || value >= std::numeric_limits<uid_t>::max()) {
        return std::nullopt;
    }
    return value;
}

std::string sysError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

DropPlan sudoDropPlan(uid_t euid, const std::function<const char*(const char*)>& env) {
    DropPlan plan;
    const char* sudoUid = env("SUDO_UID");
    if (euid != 0 || sudoUid == nullptr) {
        return plan;
    }
    const auto uid = parseId(sudoUid);
    const auto gid = parseId(env("SUDO_GID"));
    if (!uid || !gid) {
        plan.error = "cannot tell whom sudo started this for (SUDO_UID, SUDO_GID)";
        return plan;
    }
    if (*uid != 0) {
        plan.to = UserIds{static_cast<uid_t>(*uid), static_cast<gid_t>(*gid)};
    }
    return plan;
}

bool dropTo(const UserIds& ids, std::string& error) {
    // The supplementary groups first, while root may still set them: the
    // user's own (lp for the port, say), never root's.
    const passwd* user = getpwuid(ids.uid);
    const int groups = user != nullptr ? initgroups(user->pw_name, ids.gid) : setgroups(1, &ids.gid);
    if (groups != 0) {
        error = sysError("setting the user's groups");
        return false;
    }
    if (setresgid(ids.gid, ids.gid, ids.gid) != 0) {
        error = sysError("setting the group");
        return false;
    }
    if (setresuid(ids.uid, ids.uid, ids.uid) != 0) {
        error = sysError("setting the user");
        return false;
    }
    if (setuid(0) == 0 || geteuid() != ids.uid || getegid() != ids.gid) {
        error = "root could be had again after giving it up";
        return false;
    }
    return true;
}

bool dropSudoRoot(std::string& error) {
    const DropPlan plan = sudoDropPlan(geteuid(), [](const char* name) { return std::getenv(name); });
    if (!plan.error.empty()) {
        error = plan.error;
        return false;
    }
    return !plan.to || dropTo(*plan.to, error);
}

namespace {

// The drop planned for this process, or its error.
DropPlan ownDropPlan() { return sudoDropPlan(geteuid(), [](const char* name) { return std::getenv(name); }); }

// Everything the child writes to `fd`, until it closes it.
bool readAll(int fd, std::string& out) {
    std::array<char, 4096> buf{};
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0;
        }
        out.append(buf.data(), static_cast<std::size_t>(n));
    }
}

}  // namespace

std::optional<std::string> sudoUserHome() {
    const DropPlan plan = ownDropPlan();
    if (!plan.to) {
        return std::nullopt;
    }
    const passwd* user = getpwuid(plan.to->uid);
    if (user == nullptr || user->pw_dir == nullptr) {
        return std::nullopt;
    }
    return std::string(user->pw_dir);
}

bool asSudoUser(const std::function<std::string()>& work, std::string& out, std::string& error) {
    const DropPlan plan = ownDropPlan();
    if (!plan.error.empty()) {
        error = plan.error;
        return false;
    }
    if (!plan.to) {
        out = work();
        return true;
    }
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        error = sysError("a pipe");
        return false;
    }
    UniqueFd reader(ends[0]);
    UniqueFd writer(ends[1]);
    const pid_t child = ::fork();
    if (child < 0) {
        error = sysError("a child process");
        return false;
    }
    if (child == 0) {
        reader = UniqueFd();
        std::string why;
        const bool done = dropTo(*plan.to, why) && writeAll(writer.get(), work());
        ::_exit(done ? 0 : 1);
    }
    writer = UniqueFd();
    const bool read = readAll(reader.get(), out);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "could not read as the user that sudo started lptpic for";
        return false;
    }
    return true;
}

}  // namespace lptpic

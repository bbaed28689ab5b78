// Ending the program, and what must happen however it ends.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lptpic {

// End the program: the terminal is restored, then the process exits. A
// `farewell` line goes to the standard error once the terminal is back.
[[noreturn]] void progExit(int status, std::string_view farewell = {});

// Tests replace the exit with their own (which must not return, e.g. throw).
void setExitHandler(std::function<void(int)> handler);

// Hooks run when the program is ended by a signal or a crash, before the
// terminal is restored (the link switches the chip off here). Plain function
// pointers: they run inside a signal handler.
void addEmergencyHook(void (*hook)());
void runEmergencyHooks();
// True while the hooks run: what they call must not allocate or touch files.
bool emergencyRunning();

// Install handlers for SIGTERM, SIGHUP, SIGINT and crash signals that run the
// hooks, restore the terminal and end the process.
void installSignalHandlers();

// The line (without its line end) that SIGTERM, SIGHUP, SIGINT or SIGQUIT
// leaves on the standard error once the hooks have run, saying what it
// interrupted; null for none. The text must stay as it is until it is
// replaced or the program ends.
void setSignalFarewell(const char* line);

// SIGPIPE and SIGXFSZ ignored, so that a write to a pipe that nobody reads
// any more, or past the file size limit (ulimit -f), fails (EPIPE, EFBIG)
// and is reported where it is made, instead of ending the program, perhaps
// with the chip powered. Set before any file is written.
void ignoreWriteSignals();

// Root is needed only to take the port (direct I/O); a program started
// through sudo becomes the user who started it right after, so that the
// files it writes are theirs and a typed name cannot write where they may not.
struct UserIds {
    uid_t uid = 0;
    gid_t gid = 0;
    friend bool operator==(const UserIds&, const UserIds&) = default;
};
struct DropPlan {
    std::optional<UserIds> to;  // whom to become; nullopt: stay as is
    std::string error;          // sudo's variables do not say whom (then `to` is empty)
};

// The plan for a process running as `euid` whose environment `env` looks up
// (nullptr for an unset variable): the user in SUDO_UID/SUDO_GID for root
// under sudo; nothing for a real root login (no SUDO_UID) or anyone else.
DropPlan sudoDropPlan(uid_t euid, const std::function<const char*(const char*)>& env);

// Becomes `ids` for good: the user's supplementary groups, then the group,
// then the user; false with the reason when a step fails or root can be had again.
bool dropTo(const UserIds& ids, std::string& error);

// Both for this process: true when nothing was to be done or it was done.
bool dropSudoRoot(std::string& error);

// The home directory of the user that sudo started this process for, from
// the password database (sudo may have set HOME to root's); nullopt when
// there is no root to give up, or no such entry.
std::optional<std::string> sudoUserHome();

// What `work` returns, computed as the user that sudo started this process
// for: in a child process that gives up root for good before it runs
// `work`, so that what it reads is only what that user may read. Run here
// when there is no root to give up. False with the reason in `error` when
// the child could not become the user or did not finish.
bool asSudoUser(const std::function<std::string()>& work, std::string& out, std::string& error);

}  // namespace lptpic

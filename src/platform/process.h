// Ending the program, and what must happen however it ends.
#pragma once

#include <functional>

namespace lptpic {

// End the program: the terminal is restored, then the process exits.
[[noreturn]] void progExit(int status);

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

}  // namespace lptpic

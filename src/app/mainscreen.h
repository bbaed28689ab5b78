// The main screen: start-up, the key loop and the dialogs it opens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lptpic {

// The loop's own state between passes.
struct MainState {
    std::uint16_t Key = 0;   // the last key code read
    std::uint16_t Addr = 0;  // first word address of the current view
};

// What F10 runs; the real one is the menu bar with the command actions.
using MenuRunner = void (*)();
void runMenu();

// Start-up up to the first drawing of the main screen; `hexFile` is the
// file named on the command line.
void startUp(MainState& st, const std::optional<std::string>& hexFile);

// Reads keys for ever; the program ends inside the exit dialog.
[[noreturn]] void keyLoop(MainState& st, MenuRunner menu = runMenu);

// The action of one extended key (its scan code).
void mainKey(MainState& st, int scan, MenuRunner menu = runMenu);

// The F5 dialogs of the program view and of the ID/configuration view.
void addressDialog(MainState& st);
void idConfigDialog(MainState& st);

// The help window.
void helpPrg();

// Start-up and the key loop: the whole program once the platform is set up.
[[noreturn]] void lptpicMain(const std::optional<std::string>& hexFile);

}  // namespace lptpic

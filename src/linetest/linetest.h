// The line test: a screen for checking a board with a multimeter. Every
// output line of the programmer toggled by its own key, the three board
// states on one key each, and the input line and status register read
// continuously.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "port/wiring.h"

namespace lptpic {

// What the screen shows of the port and the lines.
struct LineTestState {
    int lines = 0x34;     // the byte on the data lines (the board starts off)
    int status = 0;       // the last status read (BIOS form)
    std::string message;  // a question or what happened, under the list of lines
    const Wiring* wiring = &an589Wiring();  // where the board has its lines
};

// Draws the whole screen for `state` on the console; `portName` in the title.
void drawLineTest(const LineTestState& state, const std::string& portName);

// Runs the line test on the active port until Esc or q; the board is off
// when it returns (and if a signal ends the program meanwhile). `pause`
// is called between two readings of the input while no key is waiting;
// `wiring` says on which pins the board has its lines.
void lineTest(const std::string& portName, const std::function<void()>& pause, const Wiring& wiring = an589Wiring());

}  // namespace lptpic

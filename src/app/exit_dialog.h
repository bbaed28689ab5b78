// The exit dialog, opened by Esc on the main screen and by File Quit.
//
// Names: vihod ("exit", transliterated) is the dialog itself.
#pragma once

namespace lptpic {

// The exit dialog; returns only when the user does not confirm.
void vihod();

// Ends the program as the user asked: status 0. When a trace could not be
// written in full, the chip is switched off first, and once the terminal is
// back one line on the standard error says so, with status 4.
[[noreturn]] void leaveProgram();

}  // namespace lptpic

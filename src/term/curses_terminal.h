// The real terminal: the screen model drawn with curses, keys read as bytes
// and decoded into the PC keyboard's terms.
#pragma once

#include <memory>
#include <string>

#include "platform/terminal.h"

namespace lptpic {

// Takes over the terminal on standard input and output. Returns null and says
// why in `error` when there is no usable terminal; nothing is changed then.
std::unique_ptr<Terminal> openCursesTerminal(std::string& error);

}  // namespace lptpic

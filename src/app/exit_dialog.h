// The exit dialog, opened by Esc on the main screen and by File Quit.
#pragma once

namespace lptpic {

// The exit dialog; returns only when the user does not confirm.
void vihod();

}  // namespace lptpic

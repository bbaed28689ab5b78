// Dialogs shared by the main loop and the menu actions.
#pragma once

namespace lptpic {

// The exit dialog; returns only when the user does not confirm.
void vihod();

}  // namespace lptpic

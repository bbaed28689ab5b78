// The commands behind the menu items.
#pragma once

#include "platform/realtime.h"
#include "ui/menu.h"

namespace lptpic {

void Menu_action(int pos, int choice, MenuTables& tables);

// The real-time sessions each operation on the chip runs in (null: none).
// The menu calls its actions by a plain function pointer, so they are set
// here once, as the port and the clock are.
void setChipSessions(Realtime* realtime);

// Before Write All or Write ID/Config, in the operation box: when the
// image's configuration words would lock the selected device out of the
// board (`lowVoltageKeyOnly`: the board enters it by the low-voltage key
// alone), the setting and a question; true to write (Y), false when
// declined, with what was not done said in the box.
bool lockOutAgreed(bool lowVoltageKeyOnly);

}  // namespace lptpic

// The commands behind the menu items.
#pragma once

#include "ui/menu.h"

namespace lptpic {

void Menu_action(int pos, int choice, MenuTables& tables);

// Before Write All or Write ID/Config, in the operation box: when the
// image's configuration words would lock the selected device out of the
// board (`lowVoltageKeyOnly`: the board enters it by the low-voltage key
// alone), the setting and a question; true to write (Y), false when
// declined, with what was not done said in the box.
bool lockOutAgreed(bool lowVoltageKeyOnly);

}  // namespace lptpic

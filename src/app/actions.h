// The commands behind the menu items.
#pragma once

#include "ui/menu.h"

namespace lptpic {

void Menu_action(int pos, int choice, MenuTables& tables);

}  // namespace lptpic

// The menu bar on row 1 and its pull-down lists.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace lptpic {

// A pull-down list: item texts ended by an empty entry "".
using MenuList = std::array<const char*, 9>;

// The Device pull-down's last item, after the original seven: the list of
// the other devices.
inline constexpr int kOtherDevicesItem = 7;

// The working copies of the six pull-down tables for one opening of the bar.
struct MenuTables {
    std::array<MenuList, 6> lists{};
};

// Read and Write offer DataMemory only for a device that has data memory
// (the selected one).
void dataMemoryRule(MenuTables& tables);

// The action step, called once per pass of the bar's key loop.
using MenuActionFn = void (*)(int pos, int choice, MenuTables& tables);

// Runs the bar until Esc is read in it.
void Menu(MenuActionFn action);

// One pull-down under the cursor; the item index, -1, or a code above 100.
int Menu_pop(const MenuList& str);

// Where a pull-down gets its screen save buffer; null when none can be had.
using SaveBufferFn = std::unique_ptr<unsigned char[]> (*)(std::size_t bytes);
// The same with the buffer taken from `obtain` (the plain form uses the heap).
int Menu_pop(const MenuList& str, SaveBufferFn obtain);

}  // namespace lptpic

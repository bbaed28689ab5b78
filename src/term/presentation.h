// How the 80x25 screen model is fitted onto a real terminal: which rows a
// terminal of a given height shows, what a terminal too small for it says,
// and how an attribute looks where there are no colours. No curses here.
#pragma once

#include <string>

#include "platform/console.h"

namespace lptpic {

// The row left out on a terminal one row short (80x24): the key-help row.
// No row is safe from the standard-output path, which wraps long messages
// and scrolls the whole screen; the status row above it stays.
inline constexpr int kRowLeftOut = kScreenRows;
inline constexpr int kMinTerminalRows = kScreenRows - 1;

// The screen can be shown: every row, or every row but the one left out.
[[nodiscard]] constexpr bool screenFits(int cols, int rows) {
    return cols >= kScreenCols && rows >= kMinTerminalRows;
}

// The terminal row (0-based) that shows screen row `row` (1-based) on a
// terminal `termRows` high; -1 when that row is not shown.
[[nodiscard]] constexpr int terminalRow(int row, int termRows) {
    if (termRows >= kScreenRows) {
        return row - 1;
    }
    if (row == kRowLeftOut) {
        return -1;
    }
    return row < kRowLeftOut ? row - 1 : row - 2;
}

// The text shown instead of the screen on a terminal `cols` x `rows`.
[[nodiscard]] std::string tooSmallMessage(int cols, int rows);

// How a cell looks on a terminal without colours.
struct MonoLook {
    bool reverse = false;
    bool bold = false;
    bool underline = false;
    friend bool operator==(const MonoLook&, const MonoLook&) = default;
};

// The look of a CGA attribute without colours. The three backgrounds the
// screen sets apart must stay apart: the blue screen plain, the grey bars,
// pull-downs and boxes reversed, and cyan (the chosen menu item, the help and
// exit dialogs, the status line) underlined, or reversed and bold where the
// terminal has no underline.
[[nodiscard]] MonoLook monoLook(unsigned char attr, bool canUnderline);

}  // namespace lptpic

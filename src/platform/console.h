// The 80x25 text console: an in-memory screen model and the conio-style
// operations the program draws with. The terminal backend only presents it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lptpic {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
    unsigned char ch = ' ';
    unsigned char attr = 7;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct ScreenModel {
    std::array<Cell, static_cast<std::size_t>(kScreenCols) * kScreenRows> cells{};
    // Window in absolute screen coordinates, 1-based, bounds included.
    int winLeft = 1, winTop = 1, winRight = kScreenCols, winBottom = kScreenRows;
    // Cursor in absolute screen coordinates.
    int curX = 1, curY = 1;
    unsigned char attr = 7;
    int cursorShape = 2;  // 0 hidden, 1 block, 2 underline
    std::uint64_t bells = 0;

    Cell& at(int col, int row) { return cells[index(col, row)]; }
    [[nodiscard]] const Cell& at(int col, int row) const { return cells[index(col, row)]; }
    static std::size_t index(int col, int row) {
        return static_cast<std::size_t>(row - 1) * kScreenCols + static_cast<std::size_t>(col - 1);
    }
    // The CP866 characters of `len` cells of `row` from column `col`.
    [[nodiscard]] std::string text(int row, int col = 1, int len = kScreenCols) const;
    // The attribute bytes of the same cells, one char each.
    [[nodiscard]] std::string attrs(int row, int col = 1, int len = kScreenCols) const;
};

// The screen the program draws on.
ScreenModel& screen();
// A fresh screen: blank in attribute 7, whole-screen window, cursor home.
void resetScreen();

// Console operations; coordinates of gotoxy/wherex/wherey are relative to the window.
void window(int left, int top, int right, int bottom);
void clrscr();
void clreol();
void gotoxy(int x, int y);
int wherex();
int wherey();
void textattr(int attr);
void textcolor(int color);
void textbackground(int color);
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int cputs(const char* text);
// Rectangles in absolute coordinates, two bytes per cell (character, attribute).
int gettext(int left, int top, int right, int bottom, void* dest);
int puttext(int left, int top, int right, int bottom, const void* source);
void _setcursortype(int type);  // NOLINT(bugprone-reserved-identifier): the console's own name

// The standard-output path: writes at the cursor keeping the attributes on
// screen, wraps at column 80, scrolls the whole screen, '\n' as CR LF.
int outprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int outputs(const char* text);

// `text` as it fits in `room` cells: a longer one keeps its end (for a path,
// the part that names the file) behind "...".
std::string fitLeft(const std::string& text, std::size_t room);

// Show the model on the terminal now / when the last showing is ~50 ms old.
void present();
void presentIfDue();

}  // namespace lptpic

#include "platform/console.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/terminal.h"

namespace lptpic {

namespace {

ScreenModel g_screen;
std::chrono::steady_clock::time_point g_lastPresent{};
constexpr auto kPresentEvery = std::chrono::milliseconds(50);

bool insideWindow(const ScreenModel& s, int col, int row) {
    return col >= s.winLeft && col <= s.winRight && row >= s.winTop && row <= s.winBottom;
}

void blankRow(ScreenModel& s, int row, int left, int right, unsigned char attr) {
    for (int c = left; c <= right; ++c) {
        s.at(c, row) = Cell{' ', attr};
    }
}

// Scroll the rectangle up one line; the new bottom line is blank in `attr`.
void scrollUp(ScreenModel& s, int left, int top, int right, int bottom, unsigned char attr) {
    for (int r = top; r < bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            s.at(c, r) = s.at(c, r + 1);
        }
    }
    blankRow(s, bottom, left, right, attr);
}

// Console output: bound by the window, in the current attribute.
void windowPut(unsigned char ch) {
    ScreenModel& s = g_screen;
    switch (ch) {
    case 7:
        ++s.bells;
        return;
    case 8:
        if (s.curX > s.winLeft) {
            --s.curX;
        }
        return;
    case 13:
        s.curX = s.winLeft;
        return;
    case 10:
        ++s.curY;
        break;
    default:
        if (insideWindow(s, s.curX, s.curY)) {
            s.at(s.curX, s.curY) = Cell{ch, s.attr};
        }
        if (++s.curX > s.winRight) {
            s.curX = s.winLeft;
            ++s.curY;
        }
        break;
    }
    if (s.curY > s.winBottom) {
        scrollUp(s, s.winLeft, s.winTop, s.winRight, s.winBottom, s.attr);
        s.curY = s.winBottom;
    }
}

// Standard output: the whole screen, keeping the attributes already there.
void screenPut(unsigned char ch) {
    ScreenModel& s = g_screen;
    switch (ch) {
    case 7:
        ++s.bells;
        return;
    case 8:
        if (s.curX > 1) {
            --s.curX;
        }
        return;
    case 13:
        s.curX = 1;
        return;
    case 10:
        s.curX = 1;
        ++s.curY;
        break;
    default:
        s.at(s.curX, s.curY).ch = ch;
        if (++s.curX > kScreenCols) {
            s.curX = 1;
            ++s.curY;
        }
        break;
    }
    if (s.curY > kScreenRows) {
        const unsigned char attr = s.at(s.curX, kScreenRows).attr;
        scrollUp(s, 1, 1, kScreenCols, kScreenRows, attr);
        s.curY = kScreenRows;
    }
}

// The format comes from the callers of cprintf and outprintf, checked there.
__attribute__((format(printf, 1, 0))) std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) {
        return {};
    }
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

int writeAll(const std::string& text, void (*put)(unsigned char)) {
    for (const char c : text) {
        put(static_cast<unsigned char>(c));
    }
    presentIfDue();
    return static_cast<int>(text.size());
}

}  // namespace

std::string ScreenModel::text(int row, int col, int len) const {
    std::string out;
    for (int c = col; c < col + len && c <= kScreenCols; ++c) {
        out += static_cast<char>(at(c, row).ch);
    }
    return out;
}

std::string ScreenModel::attrs(int row, int col, int len) const {
    std::string out;
    for (int c = col; c < col + len && c <= kScreenCols; ++c) {
        out += static_cast<char>(at(c, row).attr);
    }
    return out;
}

ScreenModel& screen() { return g_screen; }

void resetScreen() { g_screen = ScreenModel{}; }

void window(int left, int top, int right, int bottom) {
    if (left < 1 || left > right || right > kScreenCols || top < 1 || top > bottom || bottom > kScreenRows) {
        return;
    }
    ScreenModel& s = g_screen;
    s.winLeft = left;
    s.winTop = top;
    s.winRight = right;
    s.winBottom = bottom;
    s.curX = left;
    s.curY = top;
}

void clrscr() {
    ScreenModel& s = g_screen;
    for (int r = s.winTop; r <= s.winBottom; ++r) {
        blankRow(s, r, s.winLeft, s.winRight, s.attr);
    }
    s.curX = s.winLeft;
    s.curY = s.winTop;
}

void clreol() {
    ScreenModel& s = g_screen;
    if (insideWindow(s, s.curX, s.curY)) {
        blankRow(s, s.curY, s.curX, s.winRight, s.attr);
    }
}

void gotoxy(int x, int y) {
    ScreenModel& s = g_screen;
    const int col = s.winLeft + x - 1;
    const int row = s.winTop + y - 1;
    if (x < 1 || y < 1 || !insideWindow(s, col, row)) {
        return;
    }
    s.curX = col;
    s.curY = row;
}

int wherex() { return g_screen.curX - g_screen.winLeft + 1; }
int wherey() { return g_screen.curY - g_screen.winTop + 1; }

void textattr(int attr) { g_screen.attr = static_cast<unsigned char>(attr); }

void textcolor(int color) {
    g_screen.attr = static_cast<unsigned char>((g_screen.attr & 0x70U) | (static_cast<unsigned>(color) & 0x8FU));
}

void textbackground(int color) {
    g_screen.attr =
        static_cast<unsigned char>((g_screen.attr & 0x8FU) | ((static_cast<unsigned>(color) << 4U) & 0x7FU));
}

int cprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    return writeAll(text, windowPut);
}

int cputs(const char* text) { return writeAll(text, windowPut); }

int outprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    return writeAll(text, screenPut);
}

int outputs(const char* text) { return writeAll(text, screenPut); }

namespace {

bool validRect(int left, int top, int right, int bottom) {
    return left >= 1 && left <= right && right <= kScreenCols && top >= 1 && top <= bottom && bottom <= kScreenRows;
}

}  // namespace

int gettext(int left, int top, int right, int bottom, void* dest) {
    if (!validRect(left, top, right, bottom)) {
        return 0;
    }
    auto* out = static_cast<unsigned char*>(dest);
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            *out++ = g_screen.at(c, r).ch;
            *out++ = g_screen.at(c, r).attr;
        }
    }
    return 1;
}

int puttext(int left, int top, int right, int bottom, const void* source) {
    if (!validRect(left, top, right, bottom)) {
        return 0;
    }
    const auto* in = static_cast<const unsigned char*>(source);
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            g_screen.at(c, r) = Cell{in[0], in[1]};
            in += 2;
        }
    }
    return 1;
}

void _setcursortype(int type) { g_screen.cursorShape = type; }  // NOLINT(bugprone-reserved-identifier)

void present() {
    terminal().present(g_screen);
    g_lastPresent = std::chrono::steady_clock::now();
}

void presentIfDue() {
    if (std::chrono::steady_clock::now() - g_lastPresent >= kPresentEvery) {
        present();
    }
}

std::string fitLeft(const std::string& text, std::size_t room) {
    if (text.size() <= room) {
        return text;
    }
    const std::string ellipsis = "...";
    const std::size_t keep = room > ellipsis.size() ? room - ellipsis.size() : 0;
    return ellipsis.substr(0, room - keep) + text.substr(text.size() - keep);
}

}  // namespace lptpic

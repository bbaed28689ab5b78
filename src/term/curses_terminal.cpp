// The one file that speaks curses. Keep its macros out of everything else.
#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>
#undef NCURSES_NOMACROS

#include "term/curses_terminal.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/cp866.h"
#include "platform/keydecode.h"
#include "term/tty_input.h"

namespace lptpic {

namespace {

// Curses numbers of the CGA colours 0-7 (black, blue, green, cyan, red, magenta, brown, light grey).
constexpr std::array<short, 8> kCgaToCurses = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// What the PC shows for the control codes 0x00-0x1F when they sit in a cell.
constexpr std::array<char32_t, 32> kControlGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

wchar_t glyphOf(unsigned char c) {
    char32_t u = 0;
    if (c < 0x20) {
        u = kControlGlyphs[c];
    } else if (c == 0x7F) {
        u = U'\u2302';
    } else {
        u = cp866ToUnicode(c);
    }
    const auto wc = static_cast<wchar_t>(u);
    // A glyph the terminal would draw two cells wide (or not at all) would shift the row.
    return ::wcwidth(wc) == 1 ? wc : L'?';
}

// ncursesw needs a UTF-8 locale to draw Cyrillic and box characters; where the
// environment names none, fall back to the one every system has.
void chooseLocale() {
    std::setlocale(LC_CTYPE, "");  // the character set is all curses needs; numbers stay as in C
    const char* codeset = ::nl_langinfo(CODESET);
    if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

// A terminal without cursor addressing (TERM=dumb, a printing terminal) cannot show the screen.
bool canPositionCursor() {
    const char* cup = ::tigetstr("cup");
    // NOLINTNEXTLINE(performance-no-int-to-ptr): curses marks "not a string capability" as -1
    return cup != nullptr && cup != reinterpret_cast<const char*>(-1);
}

class CursesTerminal final : public Terminal {
public:
    CursesTerminal() : input_([this] { handleResize(); }) {}
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;
    ~CursesTerminal() override;

    bool open(std::string& error);
    void present(const ScreenModel& model) override;
    KeyStroke waitKey(const ScreenModel& model) override;
    bool keyWaiting() override;
    void restore() override;

private:
    void setUpColours();
    [[nodiscard]] attr_t cellAttr(unsigned char attr, short& pair, unsigned char& ch) const;
    void drawCell(int col, int row, Cell cell);
    void drawModel(const ScreenModel& model);
    void drawTooSmall();
    void placeCursor(const ScreenModel& model);
    void setCursorShape(int shape);
    // Applies a pending resize of the terminal; true when there was one.
    bool takeResize();
    void handleResize();

    TtyInput input_;  // first made, last gone: the resize signal is caught until curses has ended
    SCREEN* screen_ = nullptr;
    bool restored_ = false;
    bool tooSmall_ = false;
    bool sixteenColours_ = false;
    bool colours_ = false;
    int pairCount_ = 0;

    ScreenModel shown_{};      // what is on the terminal now
    bool shownValid_ = false;  // false: redraw every cell
    int cursorShape_ = -1;     // the curses visibility set last
};

CursesTerminal::~CursesTerminal() {
    restore();
    if (&terminal() == this) {
        setTerminal(nullptr);  // a signal during exit must not reach a terminal that is gone
    }
    if (screen_ != nullptr) {
        ::delscreen(screen_);
    }
}

bool CursesTerminal::open(std::string& error) {
    if (!input_.open(error)) {  // before curses starts, so that curses keeps its own resize handler out
        return false;
    }
    chooseLocale();

    screen_ = ::newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        const char* term = std::getenv("TERM");
        error = std::string("cannot use the terminal type '") + (term != nullptr ? term : "") + "'";
        return false;
    }
    ::set_term(screen_);
    if (!canPositionCursor()) {
        ::endwin();
        ::delscreen(screen_);
        screen_ = nullptr;
        const char* term = std::getenv("TERM");
        error = std::string("the terminal type '") + (term != nullptr ? term : "") +
                "' cannot place the cursor; a full-screen terminal is needed";
        return false;
    }
    ::cbreak();  // Ctrl-C and Ctrl-\ still end the program through the signal handlers
    ::noecho();
    ::nonl();
    ::intrflush(stdscr, FALSE);
    ::keypad(stdscr, FALSE);  // keys are decoded here, so that Alt, Esc and Cyrillic all work
    ::meta(stdscr, FALSE);    // an eighth bit is Cyrillic text, never Alt
    ::set_escdelay(kEscTimeoutMs);
    ::typeahead(-1);          // draw even while keys are arriving
    ::scrollok(stdscr, FALSE);
    ::idlok(stdscr, FALSE);
    ::leaveok(stdscr, FALSE);
    setUpColours();
    tooSmall_ = COLS < kScreenCols || LINES < kScreenRows;
    return true;
}

void CursesTerminal::setUpColours() {
    colours_ = ::has_colors() && ::start_color() == OK;
    if (!colours_) {
        return;
    }
    pairCount_ = COLOR_PAIRS;
    sixteenColours_ = COLORS >= 16 && pairCount_ > 8 * 16;
    const int fgCount = sixteenColours_ ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < fgCount; ++fg) {
            const int pair = 1 + bg * fgCount + fg;
            if (pair >= pairCount_) {
                continue;
            }
            const auto fgColour = static_cast<short>(kCgaToCurses[static_cast<std::size_t>(fg & 7)] + (fg & 8));
            ::init_pair(static_cast<short>(pair), fgColour, kCgaToCurses[static_cast<std::size_t>(bg)]);
        }
    }
    // Outside the 80x25 area (a larger terminal) is black, never the terminal's default colours.
    ::wbkgdset(stdscr, static_cast<chtype>(COLOR_PAIR(1 + 7)) | ' ');
}

// The curses attributes and colour pair of a CGA attribute byte (blink ignored).
attr_t CursesTerminal::cellAttr(unsigned char attr, short& pair, unsigned char& ch) const {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4U) & 0x07;
    if (!colours_) {
        pair = 0;
        const bool lightBackground = bg == 2 || bg == 3 || bg == 7;
        return (lightBackground ? A_REVERSE : A_NORMAL) | (fg >= 8 ? A_BOLD : A_NORMAL);
    }
    if (sixteenColours_) {
        pair = static_cast<short>(1 + bg * 16 + fg);
        return A_NORMAL;
    }
    int p = 1 + bg * 8 + (fg & 7);
    if (p >= pairCount_) {
        // No pair left for this combination: text in the background's own colour is
        // invisible anyway, so show the background with a blank.
        p = 1 + bg * 8 + (bg == 0 ? 7 : 0);
        ch = ' ';
    }
    pair = static_cast<short>(p);
    return fg >= 8 ? A_BOLD : A_NORMAL;
}

void CursesTerminal::drawCell(int col, int row, Cell cell) {
    short pair = 0;
    unsigned char ch = cell.ch;
    const attr_t attrs = cellAttr(cell.attr, pair, ch);
    const std::array<wchar_t, 2> text = {glyphOf(ch), L'\0'};
    cchar_t cc{};
    ::setcchar(&cc, text.data(), attrs, pair, nullptr);
    // At the bottom-right cell the cursor cannot advance and curses says ERR, but
    // the cell is stored and drawn without scrolling.
    ::mvwadd_wch(stdscr, row - 1, col - 1, &cc);
}

void CursesTerminal::drawModel(const ScreenModel& model) {
    if (!shownValid_) {
        ::werase(stdscr);
    }
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int col = 1; col <= kScreenCols; ++col) {
            const Cell& cell = model.at(col, row);
            if (!shownValid_ || cell != shown_.at(col, row)) {
                drawCell(col, row, cell);
            }
        }
    }
    shownValid_ = true;
}

void CursesTerminal::drawTooSmall() {
    ::werase(stdscr);
    const std::string text = "lptpic needs a terminal of at least 80x25 (now " + std::to_string(COLS) + "x" +
                             std::to_string(LINES) + "). Please enlarge it.";
    // Wrapped by hand at word boundaries so that it reads in any width.
    int row = 0;
    std::size_t pos = 0;
    const auto width = static_cast<std::size_t>(COLS > 0 ? COLS : 1);
    while (pos < text.size() && row < LINES) {
        std::size_t len = std::min(width, text.size() - pos);
        if (pos + len < text.size()) {
            const std::size_t space = text.rfind(' ', pos + len);
            if (space != std::string::npos && space > pos) {
                len = space - pos;
            }
        }
        ::mvwaddnstr(stdscr, row++, 0, text.c_str() + pos, static_cast<int>(len));
        pos += len;
        while (pos < text.size() && text[pos] == ' ') {
            ++pos;
        }
    }
    setCursorShape(0);
    shownValid_ = false;
}

void CursesTerminal::setCursorShape(int visibility) {
    if (visibility == cursorShape_) {
        return;
    }
    cursorShape_ = visibility;
    if (::curs_set(visibility) == ERR && visibility == 2) {
        ::curs_set(1);  // no very visible cursor here: the normal one will do
    }
}

void CursesTerminal::placeCursor(const ScreenModel& model) {
    const int x = std::clamp(model.curX, 1, kScreenCols);
    const int y = std::clamp(model.curY, 1, kScreenRows);
    ::wmove(stdscr, y - 1, x - 1);
    // The model's shapes: 0 hidden, 1 block (curses: very visible), 2 underline (curses: normal).
    setCursorShape(model.cursorShape == 1 ? 2 : model.cursorShape == 0 ? 0 : 1);
}

void CursesTerminal::present(const ScreenModel& model) {
    if (restored_) {
        return;
    }
    takeResize();  // a resize during a long operation shows at its next progress update
    if (tooSmall_) {
        drawTooSmall();
    } else {
        drawModel(model);
        placeCursor(model);
    }
    if (model.bells > shown_.bells) {
        ::beep();
    }
    shown_ = model;  // kept whole: a resize draws it again
    ::wrefresh(stdscr);
}

KeyStroke CursesTerminal::waitKey(const ScreenModel& model) {
    present(model);
    for (;;) {
        const KeyStroke k = input_.waitKey();
        if (!tooSmall_) {
            return k;
        }
        // typed blind while the screen cannot be shown
    }
}

bool CursesTerminal::keyWaiting() {
    const bool waiting = input_.keyWaiting();
    if (tooSmall_) {
        input_.dropKeys();
        return false;
    }
    return waiting;
}

bool CursesTerminal::takeResize() {
    if (!input_.takeResize()) {
        return false;
    }
    if (const auto size = windowSize()) {
        ::resizeterm(size->rows, size->cols);
    }
    tooSmall_ = COLS < kScreenCols || LINES < kScreenRows;
    shownValid_ = false;
    ::clearok(curscr, TRUE);
    return true;
}

void CursesTerminal::handleResize() {
    if (takeResize()) {
        const ScreenModel last = shown_;
        present(last);
    }
}

void CursesTerminal::restore() {
    if (restored_ || screen_ == nullptr) {
        return;
    }
    restored_ = true;
    ::curs_set(1);
    ::wattrset(stdscr, A_NORMAL);
    ::endwin();
    std::fflush(stdout);
}

}  // namespace

std::unique_ptr<Terminal> openCursesTerminal(std::string& error) {
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
        error = "standard input and output must be a terminal";
        return nullptr;
    }
    auto term = std::make_unique<CursesTerminal>();
    if (!term->open(error)) {
        return nullptr;
    }
    return term;
}

}  // namespace lptpic

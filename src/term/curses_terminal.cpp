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
#include <cwchar>
#include <string>

#include "platform/keydecode.h"
#include "term/charset.h"
#include "term/presentation.h"
#include "term/tty_input.h"

namespace lptpic {

namespace {

// Curses numbers of the CGA colours 0-7 (black, blue, green, cyan, red, magenta, brown, light grey).
constexpr std::array<short, 8> kCgaToCurses = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The locale's character set where it can show Russian text: UTF-8, or one
// byte a character (KOI8-R, ISO-8859-5, CP1251, CP866). Anywhere else (C,
// POSIX, Latin-1) the one UTF-8 locale every system has.
Charset chooseLocale() {
    std::setlocale(LC_CTYPE, "");  // the character set is all curses needs; numbers stay as in C
    const char* codeset = ::nl_langinfo(CODESET);
    const std::string name = codeset != nullptr ? codeset : "";
    if (name == "UTF-8") {
        return Charset::utf8();
    }
    if (MB_CUR_MAX == 1) {
        if (auto cs = Charset::singleByte(name); cs && cs->showsRussian()) {
            return *cs;
        }
    }
    std::setlocale(LC_CTYPE, "C.UTF-8");
    return Charset::utf8();
}

// A string capability of the terminal, or null when it has none.
const char* stringCap(const char* name) {
    const char* cap = ::tigetstr(name);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): curses marks "not a string capability" as -1
    return cap == reinterpret_cast<const char*>(-1) || (cap != nullptr && *cap == '\0') ? nullptr : cap;
}

// Sends a capability string now: putp writes through stdio, not curses' own buffer.
void sendNow(const char* sequence) {
    if (sequence != nullptr) {
        ::putp(sequence);
        std::fflush(stdout);
    }
}

// The DECSCUSR style of the screen's cursor shapes: 1 block, 2 underline (both steady).
constexpr int cursorStyle(int shape) { return shape == 1 ? 2 : 4; }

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
    void setUpGlyphs();
    [[nodiscard]] attr_t cellAttr(unsigned char attr, short& pair, unsigned char& ch) const;
    void drawCell(int col, int termRow, Cell cell);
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
    bool underline_ = false;  // the terminal can underline (for the looks without colours)
    int pairCount_ = 0;
    Charset charset_ = Charset::utf8();
    struct Drawn {
        wchar_t ch = L' ';
        attr_t attrs = A_NORMAL;  // A_ALTCHARSET for the line-drawing set
    };
    std::array<Drawn, 256> glyphs_{};  // each CP866 character as drawn here
    const char* cursorStyleCap_ = nullptr;  // Ss: set the cursor's style
    const char* cursorResetCap_ = nullptr;  // Se: the terminal's own style again
    bool cursorStyled_ = false;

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
    charset_ = chooseLocale();
    input_.useCharset(charset_);

    screen_ = ::newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        const char* term = std::getenv("TERM");
        error = std::string("cannot use the terminal type '") + (term != nullptr ? term : "") + "'";
        return false;
    }
    ::set_term(screen_);
    // A terminal without cursor addressing (TERM=dumb, a printing terminal) cannot show the screen.
    if (stringCap("cup") == nullptr) {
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
    // No meta(): it sends the terminal's rmm, which turns xterm's 8-bit meta
    // off until the terminal is reset. Keys never pass through curses, and
    // the decoder takes both forms of Alt as they come.
    ::set_escdelay(kEscTimeoutMs);
    ::typeahead(-1);          // draw even while keys are arriving
    ::scrollok(stdscr, FALSE);
    ::idlok(stdscr, FALSE);
    ::leaveok(stdscr, FALSE);
    setUpColours();
    setUpGlyphs();
    cursorStyleCap_ = stringCap("Ss");
    cursorResetCap_ = stringCap("Se");
    tooSmall_ = !screenFits(COLS, LINES);
    return true;
}

void CursesTerminal::setUpColours() {
    colours_ = ::has_colors() && ::start_color() == OK;
    if (!colours_) {
        underline_ = (::termattrs() & A_UNDERLINE) != 0;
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

// Each CP866 cell in the locale's character set; what it cannot show, in the
// terminal's line-drawing set or an ASCII look-alike.
void CursesTerminal::setUpGlyphs() {
    for (std::size_t c = 0; c < glyphs_.size(); ++c) {
        Glyph g = glyphOf(static_cast<unsigned char>(c), charset_);
        // A glyph the terminal would draw two cells wide (or not at all) would shift the row.
        if (g.lineDrawing == 0 && ::wcwidth(static_cast<wchar_t>(g.ch)) != 1) {
            g = standIn(g.ch);
        }
        Drawn& d = glyphs_[c];
        d = Drawn{static_cast<wchar_t>(g.ch), A_NORMAL};
        if (g.lineDrawing != 0) {
            // Only where the terminal's acsc has the character; curses fills the rest with ASCII guesses.
            const chtype acs = NCURSES_ACS(g.lineDrawing);
            if ((acs & A_ALTCHARSET) != 0) {
                d = Drawn{static_cast<wchar_t>(acs & A_CHARTEXT), acs & A_ATTRIBUTES};
            }
        }
    }
}

// The curses attributes and colour pair of a CGA attribute byte (blink ignored).
attr_t CursesTerminal::cellAttr(unsigned char attr, short& pair, unsigned char& ch) const {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4U) & 0x07;
    if (!colours_) {
        pair = 0;
        const MonoLook look = monoLook(attr, underline_);
        return (look.reverse ? A_REVERSE : A_NORMAL) | (look.bold ? A_BOLD : A_NORMAL) |
               (look.underline ? A_UNDERLINE : A_NORMAL);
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

void CursesTerminal::drawCell(int col, int termRow, Cell cell) {
    short pair = 0;
    unsigned char ch = cell.ch;
    const attr_t attrs = cellAttr(cell.attr, pair, ch);
    const Drawn& glyph = glyphs_[ch];
    const std::array<wchar_t, 2> text = {glyph.ch, L'\0'};
    cchar_t cc{};
    ::setcchar(&cc, text.data(), attrs | glyph.attrs, pair, nullptr);
    // At the bottom-right cell the cursor cannot advance and curses says ERR, but
    // the cell is stored and drawn without scrolling.
    ::mvwadd_wch(stdscr, termRow, col - 1, &cc);
}

void CursesTerminal::drawModel(const ScreenModel& model) {
    if (!shownValid_) {
        ::werase(stdscr);
    }
    for (int row = 1; row <= kScreenRows; ++row) {
        const int termRow = terminalRow(row, LINES);
        if (termRow < 0) {
            continue;
        }
        for (int col = 1; col <= kScreenCols; ++col) {
            const Cell& cell = model.at(col, row);
            if (!shownValid_ || cell != shown_.at(col, row)) {
                drawCell(col, termRow, cell);
            }
        }
    }
    shownValid_ = true;
}

void CursesTerminal::drawTooSmall() {
    ::werase(stdscr);
    const std::string text = tooSmallMessage(COLS, LINES);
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

// The model's shapes: 0 hidden, 1 block, 2 underline. Through the terminal's
// own cursor style where it has one; else block as curses' very visible cursor
// and underline as its normal one.
void CursesTerminal::setCursorShape(int shape) {
    if (shape == cursorShape_) {
        return;
    }
    cursorShape_ = shape;
    if (shape == 0) {
        ::curs_set(0);
    } else if (cursorStyleCap_ != nullptr) {
        ::curs_set(1);
        sendNow(::tiparm(cursorStyleCap_, cursorStyle(shape)));
        cursorStyled_ = true;
    } else if (::curs_set(shape == 1 ? 2 : 1) == ERR && shape == 1) {
        ::curs_set(1);  // no very visible cursor here: the normal one will do
    }
}

void CursesTerminal::placeCursor(const ScreenModel& model) {
    const int x = std::clamp(model.curX, 1, kScreenCols);
    const int termRow = terminalRow(std::clamp(model.curY, 1, kScreenRows), LINES);
    if (termRow < 0) {
        setCursorShape(0);  // on the row left out
        return;
    }
    ::wmove(stdscr, termRow, x - 1);
    setCursorShape(model.cursorShape);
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
        // Keys typed while the screen cannot be shown wait for it.
        if (!tooSmall_) {
            if (const auto k = input_.takeKey()) {
                return *k;
            }
        }
        input_.waitInput();
    }
}

bool CursesTerminal::keyWaiting() {
    const bool waiting = input_.keyWaiting();
    return waiting && !tooSmall_;
}

bool CursesTerminal::takeResize() {
    if (!input_.takeResize()) {
        return false;
    }
    if (const auto size = windowSize()) {
        ::resizeterm(size->rows, size->cols);
    }
    tooSmall_ = !screenFits(COLS, LINES);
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
    if (cursorStyled_ && cursorResetCap_ != nullptr) {
        sendNow(cursorResetCap_);
    }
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

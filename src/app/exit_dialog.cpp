#include "app/exit_dialog.h"

#include <array>

#include "platform/console.h"
#include "platform/texts.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/keys.h"
#include "ui/palette.h"

namespace lptpic {

void vihod() {
    std::array<unsigned char, std::size_t{24} * 4 * 2> saved{};
    gettext(30, 9, 53, 12, saved.data());
    textattr(palette::kBlackOnCyan);
    window(30, 9, 53, 12);
    clrscr();
    cprintf("%s", tr(TextId::ExitQuestion));
    window(1, 1, 80, 25);
    // A key typed ahead answers the dialog, so no mygetch here.
    if (getch() == kKeyEnter) {
        textattr(palette::kGreyOnBlack);
        clrscr();
        _setcursortype(2);
        progExit(0);
    }
    puttext(30, 9, 53, 12, saved.data());
}

}  // namespace lptpic

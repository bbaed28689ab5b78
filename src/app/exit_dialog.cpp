#include "app/exit_dialog.h"

#include <array>
#include <string>

#include "batch/batch.h"
#include "image/image.h"
#include "link/link.h"
#include "port/trace_port.h"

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
        leaveProgram();
    }
    puttext(30, 9, 53, 12, saved.data());
}

void leaveProgram() {
    const std::string lost = traceWriteFailure();
    if (lost.empty()) {
        progExit(0);
    }
    // Without a programmer nothing was ever sent to switch off.
    const bool chip = demo == 0;
    if (chip) {
        ser_pic16(cmdPowerOff, 0);
    }
    progExit(kBatchFileError,
             "lptpic: " + lost + "; the trace is incomplete" + (chip ? " and the chip is off" : ""));
}

}  // namespace lptpic

#include "platform/keyboard.h"

#include "platform/console.h"
#include "platform/terminal.h"

namespace lptpic {

namespace {

int g_pushedBack = -1;   // the one-slot push-back
int g_pendingScan = -1;  // scan code of a key whose 0 was already returned
bool g_textEntry = false;
void (*g_keyWaitHook)() = nullptr;

}  // namespace

int getch() {
    if (g_pushedBack >= 0) {
        const int c = g_pushedBack;
        g_pushedBack = -1;
        return c;
    }
    if (g_pendingScan >= 0) {
        const int c = g_pendingScan;
        g_pendingScan = -1;
        return c;
    }
    if (g_keyWaitHook != nullptr) {
        g_keyWaitHook();
    }
    const KeyStroke k = terminal().waitKey(screen());
    if (k.code == 0 || (k.scan != 0 && !g_textEntry)) {
        g_pendingScan = k.scan;
        return 0;
    }
    return k.code;
}

int kbhit() { return (g_pendingScan >= 0 || terminal().keyWaiting()) ? 1 : 0; }

int ungetch(int c) {
    if (g_pushedBack >= 0) {
        return -1;
    }
    g_pushedBack = c & 0xFF;
    return c;
}

int mygetch() {
    while (kbhit() != 0) {
        getch();
    }
    return getch();
}

void resetKeyboard() {
    g_pushedBack = -1;
    g_pendingScan = -1;
    g_textEntry = false;
}

void setKeyWaitHook(void (*hook)()) { g_keyWaitHook = hook; }

TextEntry::TextEntry() : outer_(g_textEntry) { g_textEntry = true; }

TextEntry::~TextEntry() { g_textEntry = outer_; }

}  // namespace lptpic

// The PC keyboard: getch with 0 + scan code for keys without a character,
// kbhit, and a one-slot push-back.
#pragma once

namespace lptpic {

int getch();
int kbhit();
int ungetch(int c);
// Drop every key typed ahead, then wait for a new one.
int mygetch();
// Forget the push-back slot and any half-read key (tests, start-up).
void resetKeyboard();

// Called whenever the program is about to wait for a key: the moment to
// write out what was gathered (the port trace). One hook; null for none.
void setKeyWaitHook(void (*hook)());

// While a text field is open, a character that may also be an Alt key
// (xterm's 8-bit meta) is taken as the character.
class TextEntry {
public:
    TextEntry();
    ~TextEntry();
    TextEntry(const TextEntry&) = delete;
    TextEntry& operator=(const TextEntry&) = delete;

private:
    bool outer_;
};

}  // namespace lptpic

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

}  // namespace lptpic

// What the console needs of a terminal: show the screen model, deliver keys.
#pragma once

#include "platform/console.h"
#include "platform/keys.h"

namespace lptpic {

class Terminal {
public:
    Terminal() = default;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    virtual ~Terminal() = default;
    // Draw the model (and ring the bell if its count grew).
    virtual void present(const ScreenModel& model) = 0;
    // Show the model, then block until a keystroke arrives.
    virtual KeyStroke waitKey(const ScreenModel& model) = 0;
    // A keystroke is waiting (does not block).
    virtual bool keyWaiting() = 0;
    // Give the terminal back to the shell; safe to call twice.
    virtual void restore() {}
};

// The active terminal; a built-in one without keys when none was set.
Terminal& terminal();
void setTerminal(Terminal* term);

}  // namespace lptpic

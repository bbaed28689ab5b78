// What the console needs of a terminal: show the screen model, deliver keys.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <string_view>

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

// Thrown by ScriptedTerminal when a test's keys run out.
struct ScriptExhausted {};

// Keys from a script, for tests: no real terminal involved.
class ScriptedTerminal final : public Terminal {
public:
    ScriptedTerminal() = default;
    ScriptedTerminal(std::initializer_list<KeyStroke> script) : keys_(script) {}
    void push(KeyStroke k) { keys_.push_back(k); }
    void push(std::initializer_list<KeyStroke> ks) { keys_.insert(keys_.end(), ks); }
    void type(std::string_view text);  // plain characters, CP866 bytes
    void present(const ScreenModel&) override { ++presents_; }
    KeyStroke waitKey(const ScreenModel& model) override;
    bool keyWaiting() override { return !keys_.empty() && waitingAhead_; }
    // Keys count as typed ahead (visible to kbhit) only when this is set.
    void setTypedAhead(bool ahead) { waitingAhead_ = ahead; }
    // Called when a key is wanted and none is left; the default throws ScriptExhausted.
    void onExhausted(std::function<KeyStroke()> fn) { exhausted_ = std::move(fn); }
    [[nodiscard]] std::size_t left() const { return keys_.size(); }
    [[nodiscard]] int presents() const { return presents_; }

private:
    std::deque<KeyStroke> keys_;
    std::function<KeyStroke()> exhausted_;
    bool waitingAhead_ = false;
    int presents_ = 0;
};

}  // namespace lptpic

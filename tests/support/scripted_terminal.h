// Keys from a script, for tests: no real terminal involved.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/terminal.h"
#include "support/printers.h"

namespace lptpic {

// Thrown by ScriptedTerminal when a test's keys run out.
struct ScriptExhausted {};

class ScriptedTerminal final : public Terminal {
public:
    ScriptedTerminal() = default;
    ScriptedTerminal(std::initializer_list<KeyStroke> script) : keys_(script) {}
    void push(KeyStroke k) { keys_.push_back(k); }
    void push(std::initializer_list<KeyStroke> ks) { keys_.insert(keys_.end(), ks); }
    // Plain characters, CP866 bytes.
    void type(std::string_view text) {
        std::transform(text.begin(), text.end(), std::back_inserter(keys_),
                       [](char c) { return KeyStroke{static_cast<unsigned char>(c), 0}; });
    }
    void present(const ScreenModel& /*model*/) override { ++presents_; }
    KeyStroke waitKey(const ScreenModel& /*model*/) override {
        ++presents_;
        if (keys_.empty()) {
            if (exhausted_) {
                return exhausted_();
            }
            throw ScriptExhausted{};
        }
        const KeyStroke k = keys_.front();
        keys_.pop_front();
        return k;
    }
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

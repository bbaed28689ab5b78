#include "platform/terminal.h"

namespace lptpic {

namespace {

// Stands in when no terminal was set: shows nothing, answers Enter.
class NullTerminal final : public Terminal {
public:
    void present(const ScreenModel& /*model*/) override {}
    KeyStroke waitKey(const ScreenModel& /*model*/) override { return keys::kEnter; }
    bool keyWaiting() override { return false; }
};

NullTerminal g_nullTerminal;
Terminal* g_terminal = nullptr;

}  // namespace

Terminal& terminal() {
    if (g_terminal != nullptr) {
        return *g_terminal;
    }
    return g_nullTerminal;
}

void setTerminal(Terminal* term) { g_terminal = term; }

void ScriptedTerminal::type(std::string_view text) {
    for (const char c : text) {
        keys_.push_back(KeyStroke{static_cast<unsigned char>(c), 0});
    }
}

KeyStroke ScriptedTerminal::waitKey(const ScreenModel& /*model*/) {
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

}  // namespace lptpic

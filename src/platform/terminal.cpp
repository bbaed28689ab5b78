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

}  // namespace lptpic

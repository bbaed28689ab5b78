// libFuzzer target: any bytes as a wiring definition. An error names the
// definition and its row; a definition that is read must come back the same
// through its text, and its translation must hold for every line byte: the
// simulated board wired so sees the byte the program wrote, and reads back
// the status it answered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "port/bios_printer.h"
#include "port/wiring.h"

namespace {

using lptpic::Line;
using lptpic::Wiring;

// What the board sees of the line byte: a line it lacks reads low, except
// a missing release, which follows data out (held high to release).
int seenByBoard(const Wiring& w, int lines) {
    const bool noRelease = w.wire(Line::Release).pin == nullptr;
    const int dataOut = (lines & 1) != 0 || (noRelease && (lines & 0x04) != 0) ? 1 : 0;
    int out = dataOut;
    for (int i = 1; i < 6; ++i) {
        if (w.wire(static_cast<Line>(i)).pin != nullptr) {
            out |= lines & (1 << i);
        }
    }
    return noRelease ? out | dataOut << 2 : out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Wiring w;
    std::string error;
    if (!lptpic::parseWiring(text, "fuzz", w, error)) {
        if (error.rfind("fuzz:", 0) != 0 || error.find('\n') != std::string::npos) {
            std::abort();  // one line, naming the definition
        }
        return 0;
    }
    Wiring again;
    if (!lptpic::parseWiring(lptpic::wiringText(w), "again", again, error) || !(again == w)) {
        std::abort();
    }
    for (int lines = 0; lines < 64; ++lines) {
        const std::uint8_t control = w.controlRegister(lines, lptpic::kControlIdle | lptpic::kControlStrobe);
        if ((control & ~w.controlLines()) != ((lptpic::kControlIdle | lptpic::kControlStrobe) & ~w.controlLines()) ||
            w.boardLines(w.dataRegister(lines), control) != seenByBoard(w, lines)) {
            std::abort();
        }
    }
    for (int status = 0; status < 256; ++status) {
        // An attached board's status (as AN589 holds the pins), data in either way.
        const auto s = static_cast<std::uint8_t>((status & 0x47) | 0x98);
        if (w.lineStatus(w.boardStatus(s)) != s) {
            std::abort();
        }
    }
    return 0;
}

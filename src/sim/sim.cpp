#include "sim/sim.h"

#include <memory>
#include <utility>

#include "port/wired_registers.h"
#include "sim/board_pins.h"

namespace lptpic {

namespace {

std::unique_ptr<LptRegisters> portRegisters(sim::Board& board, const Wiring& wiring, const RegisterTap& tap) {
    std::unique_ptr<LptRegisters> pins = std::make_unique<sim::BoardPins>(board, wiring);
    if (tap) {
        pins = tap(std::move(pins));
    }
    return std::make_unique<WiredRegisters>(std::move(pins), wiring);
}

}  // namespace

SimPort::SimPort(const SimOptions& options, Clock& clock, const Wiring& wiring, const RegisterTap& tap)
    : SimPort(std::make_unique<sim::Board>(options, clock), wiring, tap) {}

// The board needs no hold on the init line, and a real sleep there would only slow it.
SimPort::SimPort(std::unique_ptr<sim::Board> board, const Wiring& wiring, const RegisterTap& tap)
    : owned_(std::move(board)), board_(*owned_), printer_(portRegisters(board_, wiring, tap), [] {}) {}

}  // namespace lptpic

#include "sim/sim.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/process.h"
#include "port/wired_registers.h"
#include "sim/board_pins.h"

namespace lptpic {

namespace {

constexpr std::uint8_t kLineBits = (1U << kOutputLines) - 1;

// The board on the AN589's own wiring: both translations are the identity
// (the board takes the six line bits as written), so the port's registers
// are the board's.
class An589Registers final : public LptRegisters {
public:
    explicit An589Registers(sim::Board& board) : board_(board) {}
    void writeData(std::uint8_t value) override { board_.writeData(value & kLineBits); }
    void writeControl(std::uint8_t value) override { board_.writeControl(value); }
    std::uint8_t readStatus() override { return board_.readStatus(); }

private:
    sim::Board& board_;
};

// The board's own wiring with nothing over its registers.
bool direct(const Wiring& wiring, const RegisterTap& tap) { return !tap && wiring == an589Wiring(); }

std::unique_ptr<LptRegisters> portRegisters(sim::Board& board, const Wiring& wiring, const RegisterTap& tap) {
    if (direct(wiring, tap)) {
        return std::make_unique<An589Registers>(board);
    }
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
    : owned_(std::move(board)),
      board_(*owned_),
      printer_(portRegisters(board_, wiring, tap), [] {}),
      failsAfter_(board_.portFailsAfter()),
      direct_(direct(wiring, tap)) {}

bool SimPort::reachesBoard() {
    if (failsAfter_ && calls_ >= *failsAfter_) {
        if (emergencyRunning()) {
            return false;  // nothing is thrown in a signal handler
        }
        const std::string n = std::to_string(*failsAfter_);
        throw PortFailure("sim: the port failed after " + n + " calls (fault=portfail@" + n + ")");
    }
    ++calls_;
    return true;
}

int SimPort::biosprint(int cmd, int byte) { return reachesBoard() ? printer_.biosprint(cmd, byte) : 0; }

// On the board's own wiring a write nobody reads the status of is the data
// byte alone: the strobe does nothing there and the status read changes
// nothing, and the frames are mostly such writes.
void SimPort::postWrite(int byte) {
    if (!reachesBoard()) {
        return;
    }
    if (direct_) {
        board_.writeData(static_cast<std::uint8_t>(byte) & kLineBits);
        return;
    }
    (void)printer_.biosprint(kPrinterWrite, byte);
}

}  // namespace lptpic

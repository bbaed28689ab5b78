#include "sim/sim.h"

#include <memory>
#include <utility>

namespace lptpic {

SimPort::SimPort(const SimOptions& options, Clock& clock) : SimPort(std::make_unique<sim::Board>(options, clock)) {}

// The board needs no hold on the init line, and a real sleep there would only slow it.
SimPort::SimPort(std::unique_ptr<sim::Board> board) : board_(*board), printer_(std::move(board), [] {}) {}

}  // namespace lptpic

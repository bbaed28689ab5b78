// The simulated board behind a recorder of its line changes, and a plain
// pass-through to it: for comparing when the lines change on two ports.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "port/lpt_registers.h"
#include "sim/board.h"

namespace lptpic::testing {

// The board's lines each time they change, with the time on the board's clock.
struct Change {
    int lines;
    std::uint64_t us;
};

class WatchedBoard final : public LptRegisters {
public:
    WatchedBoard(sim::Board& board, Clock& clock) : board_(board), clock_(clock) {}
    void writeData(std::uint8_t value) override {
        if (changes.empty() || changes.back().lines != value) {
            changes.push_back({value, clock_.nowUs()});
        }
        board_.writeData(value);
    }
    void writeControl(std::uint8_t value) override { board_.writeControl(value); }
    std::uint8_t readStatus() override { return board_.readStatus(); }
    std::vector<Change> changes;

private:
    sim::Board& board_;
    Clock& clock_;
};

// Registers that pass every access on to another's.
class Forward final : public LptRegisters {
public:
    explicit Forward(LptRegisters& to) : to_(to) {}
    void writeData(std::uint8_t value) override { to_.writeData(value); }
    void writeControl(std::uint8_t value) override { to_.writeControl(value); }
    std::uint8_t readStatus() override { return to_.readStatus(); }

private:
    LptRegisters& to_;
};

}  // namespace lptpic::testing

// A simulated board wired another way: its lines read from the pins.
#pragma once

#include <cstdint>
#include <memory>

#include "port/bios_printer.h"
#include "port/lpt_registers.h"
#include "port/wiring.h"
#include "sim/board.h"

namespace lptpic::sim {

// The registers of a port with `board` on it through `wiring`: the board
// gets the line byte the data and control pins give (again on each data
// write, on a control write when it changed) and answers its status on the
// wiring's pins. With the AN589 wiring it sees exactly the bytes written.
class BoardPins final : public LptRegisters {
public:
    BoardPins(Board& board, const Wiring& wiring) : board_(board), wiring_(wiring) {}

    void writeData(std::uint8_t value) override;
    void writeControl(std::uint8_t value) override;
    std::uint8_t readStatus() override { return wiring_.boardStatus(board_.readStatus()); }

private:
    Board& board_;
    Wiring wiring_;
    std::uint8_t data_ = 0;
    std::uint8_t control_ = kControlIdle;
    bool dataWritten_ = false;  // before the first byte the board stands as it started
    int lines_ = 0;
};

}  // namespace lptpic::sim

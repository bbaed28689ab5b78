// The registers of a port as the protocol's line byte and status see them,
// through a board's wiring.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "port/lpt_registers.h"
#include "port/wiring.h"

namespace lptpic {

// Between the BIOS printer and the port's registers: the data register
// written takes the line byte, and is put on the pins the wiring says (on
// the data register first, then on the control register when a line sits
// there and changed); the status read is given back as an AN589 board's.
// The BIOS printer's own control values (the strobe after each byte, the
// init pulse) go out with the board's control lines kept at their levels,
// so neither pulse reaches a line. Until the first byte the lines are
// taken as off (linesOff). Nothing here allocates: the emergency
// switch-off writes through it from a signal handler.
class WiredRegisters final : public LptRegisters {
public:
    WiredRegisters(std::unique_ptr<LptRegisters> inner, const Wiring& wiring);

    void writeData(std::uint8_t value) override;
    void writeControl(std::uint8_t value) override;
    std::uint8_t readStatus() override;
    std::string takeFailure() override { return inner_->takeFailure(); }

private:
    std::unique_ptr<LptRegisters> inner_;
    Wiring wiring_;
    int lines_;
    std::uint8_t bios_;  // the last control value the BIOS printer wrote
};

}  // namespace lptpic

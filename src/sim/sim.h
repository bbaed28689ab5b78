// The simulated programmer board with a PIC16 chip in its socket, usable as
// the printer port: the BIOS printer over the simulated board, through a
// wiring (AN589 unless told otherwise) on both sides of the port's
// registers: the program's, and the board's, which reads its pins through
// the same definition.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "port/bios_printer.h"
#include "port/lpt_registers.h"
#include "port/port.h"
#include "port/wiring.h"
#include "sim/board.h"
#include "sim/chip.h"
#include "sim/sim_options.h"

namespace lptpic {

// What is put over the port's registers just below the wiring (a raw trace).
using RegisterTap = std::function<std::unique_ptr<LptRegisters>(std::unique_ptr<LptRegisters>)>;

class SimPort final : public PrinterPort {
public:
    // `clock` times the programming cycles; it must outlive the port.
    SimPort(const SimOptions& options, Clock& clock, const Wiring& wiring = an589Wiring(),
            const RegisterTap& tap = {});
    SimPort(std::unique_ptr<sim::Board> board, const Wiring& wiring, const RegisterTap& tap = {});

    // Once the fault portfail@N has let N calls through, every call throws
    // PortFailure as a port that is gone does, and nothing reaches the board.
    int biosprint(int cmd, int byte) override;
    void postWrite(int byte) override;

    // The chip's memories by chip word address: program memory from 0,
    // ID 0x2000-0x2003, device ID 0x2006, configuration 0x2007 (0x2008 and
    // the calibration word 0x2009 where the chip has them), data memory
    // from 0x2100 (0x2100-0x213F on the 16F84).
    [[nodiscard]] std::uint16_t word(unsigned addr) const { return board_.chip().word(addr); }
    void setWord(unsigned addr, std::uint16_t value) { board_.chip().setWord(addr, value); }
    // Every word 0x3FFF, every data byte 0xFF; a device ID and the calibration as from the factory.
    void fillBlank() { board_.chip().fillBlank(); }
    // An enhanced mid-range chip got the programming voltage, which ruins it.
    [[nodiscard]] bool ruined() const { return board_.ruined(); }

    // Faults for tests and demonstrations.
    void failWord(unsigned addr) { board_.chip().failWord(addr); }  // never programs
    void needPulses(unsigned addr, int pulses) { board_.chip().needPulses(addr, pulses); }  // EPROM kind
    void stickBits(unsigned addr, std::uint16_t mask, std::uint16_t value) {
        board_.chip().stickBits(addr, mask, value);
    }
    void setNoChip(bool absent) { board_.setNoChip(absent); }            // socket empty: data line reads idle
    void setNoProgrammer(bool absent) { board_.setNoProgrammer(absent); }  // board absent: probe fails

    // What happened, for tests.
    [[nodiscard]] int pulsesAt(unsigned addr) const { return board_.chip().pulsesAt(addr); }
    [[nodiscard]] int cyclesCutShort() const { return board_.chip().cyclesCutShort(); }
    [[nodiscard]] bool powered() const { return board_.powered(); }
    [[nodiscard]] int device() const { return board_.chip().device(); }

    // Writes the state file now (see sim::Board for when it is written by itself).
    bool saveState(std::string& error) const { return board_.saveState(error); }

    // Why the board cannot be used: a state file that could not be read.
    // Such a board answers every call with status 0 and never overwrites the file.
    [[nodiscard]] std::string failure() const override { return board_.failure(); }
    // The state file that could not be read, made or written (see sim::Board).
    std::string takeFileFailure() override { return board_.takeFileFailure(); }

private:
    // Counts the call; false when it is lost (the port gone, during an emergency).
    bool reachesBoard();

    std::unique_ptr<sim::Board> owned_;
    sim::Board& board_;
    BiosPrinter printer_;
    std::optional<unsigned> failsAfter_;
    unsigned calls_ = 0;
    bool direct_;  // the AN589 wiring with nothing over the registers: the board's own
};

}  // namespace lptpic

// PIC18F frames sent to a simulated board through its line bytes, written
// out bit by bit as the programming documents draw them, with the time
// passing on a virtual clock only where a test says so.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "sim/board.h"

namespace lptpic::testing {

class Pic18Lines {
public:
    Pic18Lines(sim::Board& board, VirtualClock& clock) : board_(board), clock_(clock) {}

    // High voltage: off, the supply with MCLR low (0x00), then the programming voltage (0x08).
    void enterHighVoltage() {
        put(0x34, 10000);
        put(0x00, 100);
        put(0x08, 10000);
        lines_ = 0x08;
    }
    // Both at once (0x10, then 0x08), as the mid-range entry does.
    void enterTogether() {
        put(0x34, 10000);
        put(0x10, 100);
        put(0x08, 10000);
        lines_ = 0x08;
    }
    // The key: off, MCLR at the supply (0x20), low for `leadUs`, the 32 bits
    // MSb first (or LSb first), MCLR to the supply again for `holdUs`.
    void enterKey(std::uint32_t key = sim::kPic18Key, bool msbFirst = true, std::uint64_t leadUs = 1000,
                  std::uint64_t holdUs = 1000) {
        put(0x34, 10000);
        put(0x20, 100);
        put(0x00, leadUs);
        lines_ = 0x00;
        for (int k = 0; k < 32; ++k) {
            clockBit(static_cast<int>((key >> (msbFirst ? 31 - k : k)) & 1));
        }
        put(0x20, holdUs);
        lines_ = 0x20;
    }
    void off() { put(0x34, 10000); }
    void wait(std::uint64_t us) { clock_.advance(us); }

    // A 4-bit command and its 16-bit operand, both LSb first; the fourth
    // clock held high `highUs` then low `lowUs`, and `gapUs` after the command.
    void frame(int cmd, std::uint16_t operand, std::uint64_t highUs = 0, std::uint64_t lowUs = 0,
               std::uint64_t gapUs = 0) {
        for (int b = 0; b < 4; ++b) {
            clockBit((cmd >> b) & 1, b == 3 ? highUs : 0, b == 3 ? lowUs : 0);
        }
        wait(gapUs);
        for (int b = 0; b < 16; ++b) {
            clockBit((operand >> b) & 1);
        }
    }
    void core(std::uint16_t op) { frame(0x0, op); }
    // A read (table read 1000-1011, shift out TABLAT 0010): 8 clocks driven
    // low, the line released, 8 data clocks sampled after each fall.
    std::uint8_t read(int cmd) {
        for (int b = 0; b < 4; ++b) {
            clockBit((cmd >> b) & 1);
        }
        for (int b = 0; b < 8; ++b) {
            clockBit(0);
        }
        unsigned value = 0;
        for (int b = 0; b < 8; ++b) {
            board_.writeData(static_cast<std::uint8_t>(lines_ | 0x06));
            board_.writeData(static_cast<std::uint8_t>(lines_ | 0x04));
            if ((board_.readStatus() & 0x40) != 0) {
                value |= 1U << b;
            }
        }
        board_.writeData(static_cast<std::uint8_t>(lines_));
        return static_cast<std::uint8_t>(value);
    }
    // TBLPTR by MOVLW, MOVWF TBLPTRU/H/L.
    void pointer(std::uint32_t addr) {
        core(static_cast<std::uint16_t>(0x0E00 | ((addr >> 16) & 0xFF)));
        core(0x6EF8);
        core(static_cast<std::uint16_t>(0x0E00 | ((addr >> 8) & 0xFF)));
        core(0x6EF7);
        core(static_cast<std::uint16_t>(0x0E00 | (addr & 0xFF)));
        core(0x6EF6);
    }

private:
    void put(int lines, std::uint64_t us) {
        board_.writeData(static_cast<std::uint8_t>(lines));
        clock_.advance(us);
    }
    void clockBit(int bit, std::uint64_t highUs = 0, std::uint64_t lowUs = 0) {
        board_.writeData(static_cast<std::uint8_t>(lines_ | 0x02 | bit));
        clock_.advance(highUs);
        board_.writeData(static_cast<std::uint8_t>(lines_ | bit));
        clock_.advance(lowUs);
    }

    sim::Board& board_;
    VirtualClock& clock_;
    int lines_ = 0x08;
};

}  // namespace lptpic::testing

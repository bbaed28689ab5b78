// Frames of the 8-bit-command families sent to a simulated board through
// its line bytes, written out bit by bit from the programming documents
// (command MSb first; a 24-clock payload MSb first carrying value << 1),
// with the time passing on a virtual clock only where a test says so.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "sim/board.h"
#include "sim/wide_model.h"

namespace lptpic::testing {

class WideLines {
public:
    WideLines(sim::Board& board, VirtualClock& clock) : board_(board), clock_(clock) {}

    // Off, then the supply with MCLR low (0x00) for `leadUs`, the 32 key bits
    // (MSb first unless told), a 33rd clock if asked, then `holdUs` before
    // the first command.
    void enterKey(std::uint32_t key = sim::kWideKey, bool msbFirst = true, std::uint64_t leadUs = 1000,
                  std::uint64_t holdUs = 11000, bool extraClock = false) {
        put(0x34, 10000);
        put(0x00, leadUs);
        for (int k = 0; k < 32; ++k) {
            clockBit(static_cast<int>((key >> (msbFirst ? 31 - k : k)) & 1));
        }
        if (extraClock) {
            clockBit(0);
        }
        wait(holdUs);
    }
    void put(int lines, std::uint64_t us) {
        board_.writeData(static_cast<std::uint8_t>(lines));
        clock_.advance(us);
    }
    void off() { put(0x34, 10000); }
    void wait(std::uint64_t us) { clock_.advance(us); }

    void command(int c) {
        for (int b = 7; b >= 0; --b) {
            clockBit((c >> b) & 1);
        }
    }
    // The command, `gapUs`, then 24 clocks of value << 1.
    void load(int c, std::uint32_t value, std::uint64_t gapUs = sim::kWideGapUs) {
        command(c);
        wait(gapUs);
        const std::uint32_t field = (value & 0x3FFFFF) << 1;
        for (int b = 23; b >= 0; --b) {
            clockBit(static_cast<int>((field >> b) & 1));
        }
    }
    void loadPc(std::uint32_t pc) { load(0x80, pc); }
    // The command, `gapUs`, the data line released for 24 clocks, each
    // sampled after it fell; bits 16:1 kept.
    std::uint16_t read(int c = 0xFE, std::uint64_t gapUs = sim::kWideGapUs) {
        command(c);
        wait(gapUs);
        std::uint32_t field = 0;
        for (int b = 23; b >= 0; --b) {
            board_.writeData(0x06);
            board_.writeData(0x04);
            if ((board_.readStatus() & 0x40) != 0) {
                field |= 1U << b;
            }
        }
        board_.writeData(0x00);
        return static_cast<std::uint16_t>(field >> 1);
    }

private:
    void clockBit(int bit) {
        board_.writeData(static_cast<std::uint8_t>(0x02 | bit));
        board_.writeData(static_cast<std::uint8_t>(bit));
    }

    sim::Board& board_;
    VirtualClock& clock_;
};

}  // namespace lptpic::testing

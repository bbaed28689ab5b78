// Chip commands sent to a simulated board through its line bytes, as the
// program sends them, with the time passing on a virtual clock.
#pragma once

#include <cstdint>

#include "device/device.h"
#include "platform/clock.h"
#include "sim/board.h"

namespace lptpic::testing {

class ChipLines {
public:
    ChipLines(sim::Board& board, VirtualClock& clock) : board_(board), clock_(clock) {}

    // Programming mode as the program enters it: the supply first (off,
    // 0x10, 0x08) or the programming voltage first (off, 0x18, 0x08).
    void enter(bool vppFirst = false) {
        put(0x34, 10000);
        put(vppFirst ? 0x18 : 0x10, 100);
        put(0x08, 10000);
    }
    // As the program enters it for a device of `entry`: the supply first
    // is then off, 0x00 (MCLR low), 0x08.
    void enter(Entry entry) {
        if (entry != Entry::SupplyThenVpp) {
            enter(entry == Entry::VppFirst);
            return;
        }
        put(0x34, 10000);
        put(0x00, 100);
        put(0x08, 10000);
    }
    void off() { put(0x34, 10000); }
    void wait(std::uint64_t us) { clock_.advance(us); }

    void command(int c) {
        for (int b = 0; b < 6; ++b) {
            clockBit((c >> b) & 1);
        }
    }
    void load(int c, std::uint16_t value) {
        command(c);
        for (int b = -1; b < 15; ++b) {
            clockBit(b >= 0 && b < 14 ? (value >> b) & 1 : 0);
        }
    }
    // The 14 bits of a read frame after command c (0x3FFF when nothing drives the
    // line).
    std::uint16_t read(int c) {
        command(c);
        unsigned value = 0;
        for (int clock = 1; clock <= 16; ++clock) {
            board_.writeData(0x0E);
            board_.writeData(0x0C);
            if (clock >= 2 && clock <= 15 && (board_.readStatus() & 0x40) != 0) {
                value |= 1U << (clock - 2);
            }
        }
        board_.writeData(0x08);
        return static_cast<std::uint16_t>(value);
    }
    void increment(unsigned times) {
        for (unsigned i = 0; i < times; ++i) {
            command(6);
        }
    }
    // The device ID: Load Configuration with any frame, six increments, read.
    std::uint16_t deviceId() {
        load(0, 0x3FFF);
        increment(6);
        return read(4);
    }

private:
    void put(int lines, std::uint64_t us) {
        board_.writeData(static_cast<std::uint8_t>(lines));
        clock_.advance(us);
    }
    void clockBit(int bit) {
        board_.writeData(static_cast<std::uint8_t>(0x0A | bit));
        board_.writeData(static_cast<std::uint8_t>(0x08 | bit));
    }

    sim::Board& board_;
    VirtualClock& clock_;
};

}  // namespace lptpic::testing

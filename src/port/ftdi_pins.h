// Which bit-bang bit of an FTDI adapter carries which line of the AN589
// board: the built-in wiring of an FT232R (TXD, RXD, RTS, CTS, DTR, DSR, DCD,
// RI on bits 0-7), with the DB-25 pin of the board each one goes to.
#pragma once

#include <array>
#include <cstdint>
#include <numeric>

#include "port/wiring.h"

namespace lptpic {

struct FtdiPin {
    const char* line;        // the board's line, as the README's table names it
    std::uint8_t logical;    // its bit: of the line byte (outputs) or of the raw status (inputs)
    int adapterBit;          // bit-bang bit 0-7
    const char* adapterPin;  // the FT232R's signal name
    int db25;                // pin of the board's DB-25 plug
    bool input;              // read from the board
};

inline constexpr std::array<FtdiPin, 8> kFt232rPins = {{
    {"D0 data to the chip", 0x01, 0, "TXD", 2, false},
    {"D1 clock", 0x02, 1, "RXD", 3, false},
    {"D2 data line released", 0x04, 2, "RTS", 4, false},
    {"D3 programming voltage", 0x08, 3, "CTS", 5, false},
    {"D4 supply off", 0x10, 4, "DTR", 6, false},
    {"D5 MCLR to supply (run)", 0x20, 5, "DSR", 7, false},
    {"ACK data from the chip", 0x40, 6, "DCD", 10, true},
    {"PAPER-END (low on a board)", 0x20, 7, "RI", 12, true},
}};

// The status lines no adapter pin reads, as a board holds them: BUSY low
// (the register inverts it), SELECT and ERROR high.
inline constexpr std::uint8_t kFtdiRawFixed = 0x98;

// Every pin of one direction whose bit is set in `from` (its logical bit,
// or its adapter bit), as the set of its bits of the other kind.
constexpr std::uint8_t ftdiMap(std::uint8_t from, bool inputs, bool toAdapter, std::uint8_t start = 0) {
    return std::accumulate(kFt232rPins.begin(), kFt232rPins.end(), start, [=](std::uint8_t acc, const FtdiPin& p) {
        const auto adapter = static_cast<std::uint8_t>(1U << p.adapterBit);
        const bool set = p.input == inputs && (from & (toAdapter ? p.logical : adapter)) != 0;
        return static_cast<std::uint8_t>(set ? acc | (toAdapter ? adapter : p.logical) : acc);
    });
}

// The adapter's outputs: the bits that carry a line of the line byte.
constexpr std::uint8_t ftdiOutputMask() { return ftdiMap(0xFF, false, true); }

// The adapter's pins for a line byte, and the line byte its output pins give.
constexpr std::uint8_t ftdiPinsFromLines(std::uint8_t lines) { return ftdiMap(lines, false, true); }
constexpr std::uint8_t ftdiLinesFromPins(std::uint8_t pins) { return ftdiMap(pins, false, false); }

// The raw status register a sample of the pins stands for, and the input
// pins a board's raw status drives.
constexpr std::uint8_t ftdiRawStatusFromPins(std::uint8_t pins) { return ftdiMap(pins, true, false, kFtdiRawFixed); }
constexpr std::uint8_t ftdiPinsFromRawStatus(std::uint8_t raw) { return ftdiMap(raw, true, true); }

// An adapter's pins as a wiring (PinSet::Adapter) puts the board's lines
// on them: the built-in one, or one from --board. The lines' bits are the
// outputs, every other bit an input; data in gives ACK; D7, when no line
// takes it, reads PAPER-END as on the built-in wiring (otherwise PAPER-END
// counts as a board holds it, low, and the probe cannot tell a missing
// board). The status lines no bit reads count as a board holds them.
class FtdiPinMap {
public:
    FtdiPinMap() : FtdiPinMap(ftdiBuiltInWiring()) {}
    explicit FtdiPinMap(const Wiring& adapter);

    [[nodiscard]] std::uint8_t outputMask() const { return outputs_; }
    [[nodiscard]] std::uint8_t pinsFromLines(std::uint8_t lines) const { return wiring_.dataRegister(lines); }
    [[nodiscard]] std::uint8_t linesFromPins(std::uint8_t pins) const {
        return static_cast<std::uint8_t>(wiring_.boardLines(pins, 0));
    }
    [[nodiscard]] std::uint8_t rawStatusFromPins(std::uint8_t pins) const;
    [[nodiscard]] std::uint8_t pinsFromRawStatus(std::uint8_t raw) const;

private:
    Wiring wiring_;
    std::uint8_t outputs_ = 0;
    std::uint8_t dataIn_ = 0;
    bool dataInInverted_ = false;
    std::uint8_t paperEnd_ = 0;  // 0: not read
};

}  // namespace lptpic

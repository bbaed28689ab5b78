// Which parallel-port pins carry the programmer's lines: a board's wiring.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace lptpic {

// The programmer's lines as the protocol drives them. The outputs are the
// bits of the line byte in this order (data out is bit 0, MCLR to supply
// bit 5); data in is the level that comes back on status bit 6.
enum class Line : std::uint8_t { DataOut, Clock, Release, Vpp, SupplyOff, Run, DataIn };
inline constexpr std::size_t kLineCount = 7;
inline constexpr std::size_t kOutputLines = 6;

// The register a pin belongs to.
enum class PinRegister : std::uint8_t { Data, Control, Status };

// A DB-25 pin the program can drive or read.
struct PortPin {
    const char* name;  // as a wiring file names it: "D0", "STROBE", "ACK"
    int number;        // on the DB-25 connector
    PinRegister reg;
    std::uint8_t mask;  // its bit in the register
    bool inverted;      // the card inverts it: the register bit is the pin's level inverted
};

// Every usable pin in the order of their DB-25 numbers (1-17; 18-25 are ground).
std::span<const PortPin> portPins();

// What a wiring's pins are: a parallel port's DB-25 pins, or the bit-bang
// bits of an FTDI adapter (D0-D7, also by the FT232R's names TXD ... RI and
// by number 0-7; each bit may be an output or an input; as data-register
// pins of `mask` 1 << bit, so the line byte's translation is the same).
enum class PinSet : std::uint8_t { Port, Adapter };
std::span<const PortPin> adapterPins();

// What a wiring file calls a line: "data-out" ... "data-in".
const char* lineKey(Line line);

// One line of a board: the pin it is on (null: the board lacks it) and
// whether the board inverts it between the pin and the chip.
struct Wire {
    const PortPin* pin = nullptr;
    bool inverted = false;
    friend bool operator==(const Wire&, const Wire&) = default;
};

// The pins of a board's lines, and the translation both ways between the
// protocol's line byte and status and the three registers. Levels on a pin
// are electrical (high is 1); the card's own inversions (strobe, autofeed,
// select-in, busy) are taken care of here. Pins that no line uses: the data
// pins are held low, the control pins keep what the BIOS printer puts there,
// and the status pins read as they are.
class Wiring {
public:
    Wiring() { tabulate(); }
    Wiring(std::string name, const std::array<Wire, kLineCount>& wires) : name_(std::move(name)), wires_(wires) {
        tabulate();
    }

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const Wire& wire(Line line) const { return wires_[static_cast<std::size_t>(line)]; }
    // The DB-25 number of the line's pin; 0 when the board lacks the line.
    [[nodiscard]] int pinNumber(Line line) const;

    // The program's side: the data register for the line byte `lines`; the
    // control register for them over what the BIOS printer wants there.
    [[nodiscard]] std::uint8_t dataRegister(int lines) const { return dataTable_[static_cast<std::uint8_t>(lines)]; }
    [[nodiscard]] std::uint8_t controlRegister(int lines, std::uint8_t bios) const {
        return static_cast<std::uint8_t>((bios & ~controlMask_) | controlTable_[static_cast<std::uint8_t>(lines)]);
    }
    // The control bits the board's lines take; the rest are the BIOS printer's.
    [[nodiscard]] std::uint8_t controlLines() const { return controlMask_; }
    // The raw status as an AN589 board would give it: data in on ACK; a
    // status pin that carries data in reads as an AN589 board holds it.
    [[nodiscard]] std::uint8_t lineStatus(std::uint8_t raw) const;

    // The board's side, for a simulated board wired this way: the line byte
    // the pins give, and the status register for the board's AN589 status.
    [[nodiscard]] int boardLines(std::uint8_t data, std::uint8_t control) const {
        const int lines = fromData_[data] | fromControl_[control];
        return releaseFollowsData_ ? lines | ((lines & 1) << static_cast<int>(Line::Release)) : lines;
    }
    [[nodiscard]] std::uint8_t boardStatus(std::uint8_t lineStatus) const;

    friend bool operator==(const Wiring& a, const Wiring& b) { return a.wires_ == b.wires_; }

private:
    [[nodiscard]] int outputLevel(Line line, int lines) const;
    // Every translation is looked up: the port sees one per line write, and
    // the emergency switch-off needs them without allocating.
    void tabulate();
    [[nodiscard]] std::uint8_t computeRegister(PinRegister reg, int lines) const;
    [[nodiscard]] int computeLinesFrom(PinRegister reg, std::uint8_t value) const;

    std::string name_;
    std::array<Wire, kLineCount> wires_{};
    std::array<std::uint8_t, 256> dataTable_{};
    std::array<std::uint8_t, 256> controlTable_{};
    std::uint8_t controlMask_ = 0;
    std::array<std::uint8_t, 256> fromData_{};
    std::array<std::uint8_t, 256> fromControl_{};
    bool releaseFollowsData_ = false;  // no release pin: open collector, released while data out is high
};

// The AN589 board: data out D0, clock D1, release D2, programming voltage
// D3, supply off D4, MCLR to supply D5, data in ACK, none inverted. Its
// translation is the identity.
const Wiring& an589Wiring();

// A built-in definition: its name and its text in the wiring-file format.
struct BuiltInBoard {
    const char* name;
    const char* text;
};
std::span<const BuiltInBoard> builtInBoards();

// Reads a wiring definition: one "line = pin" a row ("!pin" inverted,
// "none" for a line the board lacks), "#" to the end of a row a comment.
// Every line once; data out, clock, programming voltage and data in need a
// pin. False with "NAME:ROW: reason" in `error`, `out` left alone.
bool parseWiring(std::string_view text, const std::string& name, Wiring& out, std::string& error,
                 PinSet set = PinSet::Port);

// The definition as a wiring file, which parseWiring reads back the same.
std::string wiringText(const Wiring& wiring);

// --board=NAME|FILE: a built-in board by name (any case), else the file.
// False with the reason in `error`.
// With PinSet::Adapter the built-in AN589 is the FT232R's own wiring to it
// (ftdiBuiltInWiring).
bool loadWiring(const std::string& nameOrFile, Wiring& out, std::string& error, PinSet set = PinSet::Port);

// The built-in wiring of an FT232R to the AN589 board: D0-D5 (TXD ... DSR)
// the six output lines in order, data in on D6 (DCD); D7 (RI) reads PAPER-END.
const Wiring& ftdiBuiltInWiring();

}  // namespace lptpic

// A simulated AN589 programmer board with a PIC16 chip in its socket,
// usable as the printer port.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/port.h"

namespace lptpic {

// The shortest EEPROM programming cycle the simulated chip accepts.
inline constexpr std::uint64_t kEepromCycleUs = 10000;
// The shortest EPROM programming pulse (begin to end programming) that programs.
inline constexpr std::uint64_t kEpromPulseUs = 100;

struct SimOptions {
    int device = 3;         // index as in the device menu: C83 C84 F83 F84 CE623 CE624 CE625
    bool deviceGiven = false;  // named in the port argument; otherwise a state file's device wins
    // Keeps the chip's contents between runs when not empty. A text file:
    //   device F84
    //   0000: 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF
    //   ...
    //   2000: <ID 0-3> <2004-2006> <configuration>
    //   2100: FF FF ...   (data memory, EEPROM kind only)
    // hexadecimal word addresses, each followed by the words from there on;
    // "#" starts a comment; addresses not listed are blank.
    std::string stateFile;
    bool fast = false;      // time passes instantly (virtual clock)
};

// Parses "sim", "sim:F84", "sim:CE625,state=chip.txt,fast". False with a reason on error.
// The board reads the line byte as AN589 does (bit 0 data to the chip, 1 clock,
// 2 data line released to the chip, 3 programming voltage, 4 supply off,
// 5 MCLR to supply) and answers as an attached programmer: status 0x90, with
// bit 6 set while the data line is low. A released line that no chip drives
// is pulled high, so an empty socket reads 0x3FFF. The chip enters
// programming mode only when MCLR rises with clock and data low, and latches
// the data line on the falling clock, as it stood before the fall.
//
// Chip model: an EEPROM programming cycle (and the bulk erase: commands 1
// and 7, then begin-programming, on the configuration word) takes effect
// only if nothing is clocked into the chip and the supply stays on for
// kEepromCycleUs after begin-programming; an EPROM pulse shorter than
// kEpromPulseUs programs nothing; a code-protected chip reads its
// program memory as 0 (ID and configuration stay readable), and only the
// bulk erase lifts the protection.
bool parseSimPort(std::string_view arg, SimOptions& out, std::string& error);

class SimPort final : public PrinterPort {
public:
    // `clock` times the programming cycles; it must outlive the port.
    SimPort(const SimOptions& options, Clock& clock);
    ~SimPort() override;
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    int biosprint(int cmd, int byte) override;

    // The chip's memories by chip word address: program memory from 0,
    // ID 0x2000-0x2003, configuration 0x2007, data memory 0x2100-0x213F.
    [[nodiscard]] std::uint16_t word(unsigned addr) const;
    void setWord(unsigned addr, std::uint16_t value);
    void fillBlank();  // every word 0x3FFF, every data byte 0xFF

    // Faults for tests and demonstrations.
    void failWord(unsigned addr);                      // never programs
    void needPulses(unsigned addr, int pulses);        // EPROM kind: reads back after N pulses
    void stickBits(unsigned addr, std::uint16_t mask, std::uint16_t value);
    void setNoChip(bool absent);                       // socket empty: data line reads idle
    void setNoProgrammer(bool absent);                 // board absent: probe fails

    // What happened, for tests.
    [[nodiscard]] int pulsesAt(unsigned addr) const;   // begin/end programming pulses given
    [[nodiscard]] int cyclesCutShort() const;          // EEPROM cycles ended too early
    [[nodiscard]] bool powered() const;
    [[nodiscard]] int device() const;

    // Writes the state file now. It is also written whenever a changed chip is
    // switched off and when the port is destroyed; a missing file is created
    // at construction, so a path that cannot be written shows up in failure().
    bool saveState(std::string& error) const;

    // Why the board cannot be used: a state file that could not be read.
    // Such a board answers every call with status 0 and never overwrites the file.
    [[nodiscard]] std::string failure() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lptpic

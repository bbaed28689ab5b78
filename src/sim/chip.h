// The PIC16 chip in the simulated socket: its memories, how they are
// programmed and how long that takes, code protection and faults.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "platform/clock.h"
#include "sim/memory.h"
#include "sim/timing.h"

namespace lptpic::sim {

// Chip commands as the chip decodes them.
inline constexpr int kLoadConfig = 0;
inline constexpr int kEraseSetup1 = 1;
inline constexpr int kLoadProg = 2;
inline constexpr int kLoadData = 3;
inline constexpr int kReadProg = 4;
inline constexpr int kReadData = 5;
inline constexpr int kIncrement = 6;
inline constexpr int kEraseSetup2 = 7;
inline constexpr int kBeginProg = 8;
inline constexpr int kEndProg = 14;

// The chip behind the serial protocol, which the board decodes. An EEPROM
// programming cycle (and the bulk erase: commands 1 and 7, then
// begin-programming, on the configuration word) takes effect only if nothing
// is clocked into the chip and programming mode is kept for kEepromCycleUs
// after begin-programming; an EPROM pulse shorter than kEpromPulseUs programs
// nothing, and EPROM bits only go from 1 to 0; a code-protected chip reads
// its program memory as 0 (ID and configuration stay readable), and only the
// bulk erase lifts the protection.
class Chip {
public:
    // `clock` times the programming cycles; it must outlive the chip.
    Chip(ChipMemory memory, Clock& clock);

    // The memories by chip word address, for tests and the state file; a
    // cycle whose time has passed is committed first.
    [[nodiscard]] const ChipMemory& memory();
    [[nodiscard]] std::uint16_t word(unsigned addr);
    void setWord(unsigned addr, std::uint16_t value);
    void fillBlank();
    [[nodiscard]] int device() const { return memory_.device; }

    // Changed since the contents were last kept.
    [[nodiscard]] bool changed() const { return changed_; }
    void markKept() { changed_ = false; }

    // Faults.
    void failWord(unsigned addr) { failing_.insert(addr); }
    void needPulses(unsigned addr, int pulses) { pulsesNeeded_[addr] = pulses; }
    // Bits in `mask` read as in `value`; added to those already stuck at the address.
    void stickBits(unsigned addr, std::uint16_t mask, std::uint16_t value);

    // What happened.
    [[nodiscard]] int pulsesAt(unsigned addr) const;
    [[nodiscard]] int cyclesCutShort() const { return cutShort_; }

    // The serial side, as the board hands it over.
    void enterProgramming();  // address counter at 0, nothing latched
    void leaveProgramming();  // a begun cycle is cut short, a pulse programs nothing
    void commandStarts();     // anything sent to the chip ends a begun cycle
    void command(int c);
    void load(int c, std::uint16_t value);  // the 14 bits of a load frame after command c
    // What a read frame after command c shifts out; empty: the chip leaves the line alone.
    std::optional<std::uint16_t> readOut(int c);
    // Commits a begun cycle whose time has passed.
    void settle() { endCycle(false); }

private:
    enum class Latch { Prog, Data };

    // A begun EEPROM cycle or erase, waiting for its time.
    struct Pending {
        bool erase = false;
        bool dataMemory = false;
        unsigned addr = 0;
        std::uint16_t value = 0;
        std::uint64_t startUs = 0;
    };
    // An EPROM pulse in progress.
    struct Pulse {
        unsigned addr = 0;
        std::uint16_t value = 0;
        std::uint64_t startUs = 0;
    };

    [[nodiscard]] bool eeprom() const { return memory_.eeprom(); }
    [[nodiscard]] std::uint16_t protectBits() const { return eeprom() ? 0x3FF0 : 0x3F30; }
    [[nodiscard]] bool isProtected() const;
    [[nodiscard]] std::uint16_t applyStuck(unsigned addr, std::uint16_t v) const;
    std::optional<std::uint16_t> storedByte(unsigned addr);
    std::optional<std::uint16_t> storedWord(unsigned addr);
    [[nodiscard]] unsigned progAddress() const;
    [[nodiscard]] unsigned dataAddress() const { return kDataBase + (counter_ % kDataBytes); }
    void endCycle(bool interrupted);
    void commitCycle(const Pending& p);
    void endPulse();
    void increment();
    std::uint16_t readProg();
    void beginProgramming(bool eraseArmed);

    ChipMemory memory_;
    Clock& clock_;
    bool changed_ = false;

    // Faults and counters, by chip word address.
    std::set<unsigned> failing_;
    std::map<unsigned, int> pulsesNeeded_;
    std::map<unsigned, std::pair<std::uint16_t, std::uint16_t>> stuck_;
    std::map<unsigned, int> pulses_;
    std::map<unsigned, int> fullPulses_;  // those long enough to program
    int cutShort_ = 0;

    unsigned counter_ = 0;
    std::uint16_t latch_ = kBlank;
    Latch latchKind_ = Latch::Prog;
    std::pair<int, int> lastCommands_{-1, -1};  // the erase sequence is told by the two before begin
    std::optional<Pending> pending_;
    std::optional<Pulse> pulse_;
};

}  // namespace lptpic::sim

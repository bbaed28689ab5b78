// The PIC16 chip in the simulated socket: its memories, how they are
// programmed and how long that takes, code protection and faults.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "platform/clock.h"
#include "sim/memory.h"
#include "sim/timing.h"

namespace lptpic::sim {

// How the supply and the programming voltage came on as programming mode
// was entered.
enum class PowerUp : std::uint8_t { Together, VppFirst, SupplyFirst };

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
// The commands of the families beyond the original seven.
inline constexpr int kBulkEraseProg = 9;
inline constexpr int kEndProgShort = 10;  // End Programming, 12F629 and 16F88x
inline constexpr int kBulkEraseData = 11;
inline constexpr int kRowErase = 17;
inline constexpr int kEndProgLong = 23;  // End Programming, 16F87/88 and 16F87xA
inline constexpr int kBeginProgExternal = 24;
inline constexpr int kChipErase = 31;

// The chip behind the serial protocol, which the board decodes. An EEPROM
// programming cycle (and the bulk erase: commands 1 and 7, then
// begin-programming, on the configuration word) takes effect only if nothing
// is clocked into the chip and programming mode is kept for kEepromCycleUs
// after begin-programming; an EPROM pulse shorter than kEpromPulseUs programs
// nothing, and EPROM bits only go from 1 to 0; a code-protected chip reads
// its program memory as 0 (ID and configuration stay readable), and only the
// bulk erase lifts the protection.
//
// The devices beyond the seven follow their family (chip_family.cpp): the
// program commands, latches of 4 or 8 words written when the command comes
// at the last word of an aligned block, internally timed cycles (cut short
// as above when something comes before their time), externally timed ones
// (written only at End Programming, and only after their time), bulk, row
// and chip erase (a row erase in configuration memory takes the IDs and
// configuration words), code and data protection, the device ID at 0x2006,
// the factory's calibration and the configuration bits the device does not
// implement, which read 0; each cycle's shortest time is a little below the
// device table's wait for it.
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
    // Whether the chip takes programming mode entered so.
    [[nodiscard]] bool entryAllowed(PowerUp how) const;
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
        // The families beyond the seven: what the cycle does, its shortest
        // time, and whether End Programming ends it rather than its time.
        std::function<void()> effect;
        std::uint64_t minUs = kEepromCycleUs;
        bool external = false;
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
    [[nodiscard]] unsigned dataAddress() const {
        return kDataBase + (counter_ % (memory_.dataBytes() != 0 ? memory_.dataBytes() : 1));
    }
    void endCycle(bool interrupted);
    void commitCycle(const Pending& p);
    void endPulse();
    void increment();
    std::uint16_t readProg();
    void beginProgramming(bool eraseArmed);

    // The families beyond the seven (chip_family.cpp).
    [[nodiscard]] const DeviceInfo& info() const { return chipInfo(memory_.device); }
    [[nodiscard]] Family family() const { return info().family; }
    [[nodiscard]] bool codeProtected() const;
    [[nodiscard]] bool dataProtected() const;
    [[nodiscard]] unsigned blockAt(unsigned addr) const;
    void familyCommand(int c, int before, bool eraseArmed);
    bool endExternal(int c);
    void begin(std::function<void()> effect, std::uint64_t waitUs, bool external);
    void beginWrite(bool eraseProg, bool eraseData, bool external, std::uint64_t progUs, std::uint64_t dataUs);
    void beginProgramCommand(int c, int before, bool eraseArmed);
    void beginBulkErase(bool program, bool external);
    void beginChipErase();
    void beginRowErase(unsigned words, bool external);
    void beginConfigRowErase(bool external);
    void eraseConfigRow();
    [[nodiscard]] std::uint16_t implementedAt(unsigned addr) const;
    void programWord(unsigned addr, std::uint16_t value, bool erase);
    void programByte(unsigned addr, std::uint16_t value, bool erase);
    void eraseProgram(unsigned pc, bool dataToo);
    void eraseData();
    void familyLoad(int c, std::uint16_t value);
    std::optional<std::uint16_t> familyRead(int c);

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
    // The families beyond the seven: a block of program latches, and the data latch.
    std::array<std::uint16_t, 8> latches_{};
    std::uint16_t dataLatch_ = 0xFF;
    std::optional<Pending> pending_;
    std::optional<Pulse> pulse_;
};

}  // namespace lptpic::sim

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
#include "sim/chip_model.h"
#include "sim/memory.h"
#include "sim/timing.h"

namespace lptpic::sim {

// How the supply and the programming voltage came on as programming mode
// was entered.
enum class PowerUp : std::uint8_t { Together, VppFirst, SupplyFirst };

// The chip behind the serial protocol, which the board decodes. What each
// command does, the latches, erases, protection, calibration, entry and the
// shortest time of each cycle come from its family's record (chip_model.h),
// written from Microchip's programming documents: a cycle takes effect only if
// programming mode is kept for its time after it began and, where it is
// internally timed, nothing is clocked into the chip before; an externally
// timed one is written only at End Programming after its time; an EPROM
// pulse (begin to End Programming) shorter than its time programs nothing,
// and EPROM bits only go from 1 to 0. A code-protected chip reads its
// program memory as 0 (ID and configuration stay readable), data memory as
// 0 where that is protected, and only an erase lifts the protection. Latched
// blocks are written when the command comes at the block's last word; a
// configuration word's unimplemented bits read 0; the device ID at 0x2006
// and the factory's calibration come with a new chip.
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
    void enterProgramming(bool byKey = false);  // address counter at 0, nothing latched
    // An enhanced mid-range chip takes the key while its LVP is 1.
    [[nodiscard]] bool keyedHearsKey() const;
    // Whether the chip takes programming mode entered so.
    [[nodiscard]] bool entryAllowed(PowerUp how) const;
    void leaveProgramming();  // a begun cycle is cut short, a pulse programs nothing
    void commandStarts();     // anything sent to the chip ends a begun cycle
    void command(int c);
    void load(int c, std::uint16_t value);  // the 14 bits of a load frame after command c
    // Load PC Address: the counter to `addr` (the 16F183xx).
    void loadPc(std::uint16_t addr) { counter_ = addr; }
    [[nodiscard]] bool keyedChip() const { return model().keyed.keyed; }
    // The programming voltage (tenths of a volt) that enters programming
    // mode, and the most the chip takes.
    [[nodiscard]] int vppMin() const { return model().vppMin; }
    [[nodiscard]] int vppMax() const { return model().vppMax; }
    [[nodiscard]] bool decodesLoadPc() const { return model().keyed.loadPc; }
    // What a read frame after command c shifts out; empty: the chip leaves the line alone.
    std::optional<std::uint16_t> readOut(int c);
    // Commits a begun cycle whose time has passed.
    void settle() { endCycle(false); }

private:
    enum class Latch { Prog, Data };

    // A begun cycle, waiting for its time: what it does, its shortest time,
    // and whether End Programming ends it rather than its time.
    struct Pending {
        std::function<void()> effect;
        std::uint64_t startUs = 0;
        std::uint64_t minUs = 0;
        bool external = false;
    };
    // An EPROM pulse in progress.
    struct Pulse {
        unsigned addr = 0;
        std::uint16_t value = 0;
        std::uint64_t startUs = 0;
        std::uint64_t minUs = 0;  // shorter programs nothing
    };

    [[nodiscard]] const ChipModel& model() const { return chipModel(memory_.device); }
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

    // The cycles (chip_cycles.cpp).
    [[nodiscard]] bool codeProtected() const;
    [[nodiscard]] bool dataProtected() const;
    [[nodiscard]] unsigned blockAt(unsigned addr) const;
    [[nodiscard]] std::uint16_t implementedAt(unsigned addr) const;
    bool endExternal(int c);
    void beginProgramming(int before, bool eraseArmed);
    void beginCycle(const BeginCommand& b);
    void begin(std::function<void()> effect, std::uint32_t minUs, bool external);
    void beginWrite(const BeginCommand& b);
    void beginBulkErase(bool program);
    void beginChipErase();
    void beginRowErase(bool external, std::uint32_t us);
    void beginConfigRowErase(bool external, std::uint32_t us);
    void eraseConfigRow();
    void programWord(unsigned addr, std::uint16_t value, bool erase);
    void programByte(unsigned addr, std::uint16_t value, bool erase);
    void eraseProgram(unsigned pc, bool dataToo);
    void eraseData();

    // The enhanced mid-range (chip_keyed.cpp).
    [[nodiscard]] const KeyedModel& keyed() const { return model().keyed; }
    [[nodiscard]] bool keyedProtected(std::uint16_t bit) const;
    void keyedCommand(int c);
    void keyedLoad(int c, std::uint16_t value);
    std::optional<std::uint16_t> keyedReadOut(int c);
    void keyedBegin();
    void keyedBulkErase(bool program);
    void keyedRowErase();
    // The baseline chips (chip_baseline.cpp).
    [[nodiscard]] bool baseline() const { return model().baseline.is; }
    std::uint16_t* baselineCell();
    void baselineCommand(int c);
    void baselineLoad(int c, std::uint16_t value);
    std::optional<std::uint16_t> baselineReadOut(int c);
    [[nodiscard]] unsigned baselineAddress() const;
    [[nodiscard]] bool baselineRowAtCounter() const;
    void baselineBeginRow();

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
    bool onConfigWord_ = false;  // baseline: the counter as entry left it, on the configuration word
    Latch latchKind_ = Latch::Prog;  // what the last load was for
    std::pair<int, int> lastCommands_{-1, -1};  // the erase sequence is told by the two before begin
    // A block of program latches, and the data latch.
    std::array<std::uint16_t, kMostLatchWords> latches_{};
    std::uint16_t dataLatch_ = 0xFF;
    std::array<std::uint16_t, kKeyedMostLatches> keyedLatches_{};
    bool keySession_ = false;  // entered by the key, not the programming voltage
    std::optional<Pending> pending_;
    std::optional<Pulse> pulse_;
};

}  // namespace lptpic::sim

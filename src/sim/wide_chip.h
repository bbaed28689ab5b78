// The chip of the 8-bit-command families in the simulated socket. It
// decodes its own frames from the clock edges the board hands over: an
// 8-bit command MSb first, data latched as the clock falls, and where the
// command has one a 24-clock payload MSb first whose value is shifted left
// by one (start bit, padding, stop bit); a read drives the payload with
// the data line released, protected memory as 0. A command its family
// does not have does nothing.
//
// PIC16 parts latch 32 words at PC<4:0> and write the row PC<15:5> at
// 0xE0 (internally timed) or 0xC0 ... 0x82 (externally timed; not the
// configuration words); an ID, configuration word or EEPROM byte is one
// word at the PC. PIC18-Q parts program one word (program memory, IDs,
// the Q10's configuration) or byte (the Q43/Q84 configuration, EEPROM)
// per 0xE0 or 0xC0 with its payload, the PC moving on by it after 0xE0.
// Each cycle holds only if nothing is clocked in and programming mode is
// kept for its time; otherwise it is lost and the cells stay as they were.
// Programming only clears bits; only an erase sets them. Code protection
// stops writes and row erases but never a bulk erase.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "sim/wide_model.h"

namespace lptpic::sim {

class WideChip {
public:
    // `clock` times the cycles and must outlive the chip.
    WideChip(const WidePart& part, Clock& clock);

    [[nodiscard]] const WidePart& part() const { return part_; }
    [[nodiscard]] const WideModel& model() const { return *part_.model; }

    // A stored cell past protection (program memory from 0, the IDs,
    // configuration masked to its implemented bits, EEPROM, revision and
    // device ID at their chip addresses; a byte on the PIC18-Q), 0 where the
    // chip has nothing. A cycle whose time has passed is committed first.
    [[nodiscard]] std::uint16_t cell(std::uint32_t addr);
    void setCell(std::uint32_t addr, std::uint16_t value);
    [[nodiscard]] int cyclesCutShort() const { return cutShort_; }

    // Whether the key enters the chip: not once LVP holds 0 (where the
    // model places LVP; a key session cannot clear it, something else may).
    [[nodiscard]] bool hearsKey();

    // The serial side, as the board hands it over.
    void enterProgramming();  // the PC at 0, the latches blank
    void leaveProgramming();  // a cycle whose time has not passed is lost
    void clockRises();
    void clockFalls(int level);
    // The level the chip drives on the data line; empty: it leaves it alone.
    [[nodiscard]] std::optional<int> driven() const;

private:
    enum class Area : std::uint8_t { None, Code, Ids, Config, Eeprom, Revision, DeviceId };
    struct Where {
        Area area = Area::None;
        std::uint32_t index = 0;
    };
    struct Pending {
        std::function<void()> effect;
        std::uint64_t startUs = 0;
        std::uint64_t minUs = 0;
        bool external = false;  // only 0x82 ends it
    };

    [[nodiscard]] std::uint64_t now() const { return clock_.nowUs(); }
    [[nodiscard]] std::uint16_t blank() const { return model().pic18 ? 0xFF : 0x3FFF; }
    [[nodiscard]] Where locate(std::uint32_t addr) const;
    [[nodiscard]] std::uint16_t* storage(std::uint32_t addr);
    [[nodiscard]] std::uint16_t visible(std::uint32_t addr) const;
    [[nodiscard]] bool byteWide(std::uint32_t addr) const;
    [[nodiscard]] std::uint32_t step(std::uint32_t addr) const;
    [[nodiscard]] std::uint16_t readAt(std::uint32_t addr) const;
    [[nodiscard]] bool codeProtected() const;
    [[nodiscard]] bool eepromProtected() const;
    [[nodiscard]] bool takesPayload(int c) const;
    void advance(std::uint32_t by);

    void commandDecoded(int c);
    void execute(int c);
    void payloadDone(int c, std::uint32_t value);
    void settle(bool interrupted);
    void begin(std::function<void()> effect, std::uint64_t minUs, bool external);
    void program(std::uint32_t addr, std::uint16_t value);
    void programData(std::uint16_t value);
    void beginRow(bool external);
    void bulkErase(unsigned regions);
    [[nodiscard]] unsigned regionsByPc() const;
    void rowErase();

    const WidePart& part_;
    Clock& clock_;
    std::vector<std::uint16_t> code_;
    std::vector<std::uint16_t> ids_;
    std::vector<std::uint16_t> config_;
    std::vector<std::uint16_t> eeprom_;

    std::uint32_t pc_ = 0;
    std::array<std::uint16_t, 32> latches_{};
    std::optional<Pending> pending_;
    int cutShort_ = 0;

    // The frame being clocked in.
    bool payload_ = false;
    int bits_ = 0;
    std::uint32_t shift_ = 0;
    int command_ = 0;
    std::uint64_t commandEndUs_ = 0;
    bool garbled_ = false;             // the payload began too soon after its command
    std::optional<std::uint32_t> out_;  // a read's 24 payload bits
    bool driving_ = false;
    int drivenBit_ = 1;
};

}  // namespace lptpic::sim

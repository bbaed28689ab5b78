// The PIC18F chip in the simulated socket: it decodes its own frames from
// the clock edges the board hands over (a 4-bit command and a 16-bit
// operand, both LSb first; a read drives 8 data bits on the second half),
// executes the core instructions the programming flows use, and keeps
// program memory (bytes, 16-bit words), the write buffer, user IDs,
// configuration bytes, the device ID and the data EEPROM.
//
// Timing: a write starts at the fourth clock of the frame after the
// start-programming command and holds only if that clock stays high its P9
// (P9A for a configuration byte) and then low its P10; a bulk erase holds
// only if the clock stays low P11 + P10 after the command of the second NOP
// after the erase code; an EEPROM write is self-timed, its WR bit set until
// it is done, and lost if programming mode ends first. Programming only
// clears bits; only an erase sets them. A code-protected block reads 0 and
// takes no write; so does the data EEPROM under CPD.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "sim/pic18_model.h"

namespace lptpic::sim {

class Pic18Chip {
public:
    // `clock` times the cycles and must outlive the chip.
    Pic18Chip(const Pic18Part& part, Clock& clock);

    [[nodiscard]] const Pic18Part& part() const { return part_; }
    [[nodiscard]] const Pic18Model& model() const { return *part_.model; }

    // The stored bytes, past any protection: program memory from 0, IDs,
    // configuration (as stored, before the masks) and the device ID at their
    // addresses; 0 where the chip has nothing.
    [[nodiscard]] std::uint8_t byte(std::uint32_t addr) const;
    void setByte(std::uint32_t addr, std::uint8_t value);
    [[nodiscard]] std::uint8_t eeprom(std::uint32_t addr) const { return eeprom_.at(addr % eeprom_.size()); }
    void setEeprom(std::uint32_t addr, std::uint8_t value) { eeprom_.at(addr % eeprom_.size()) = value; }

    // The serial side, as the board hands it over.
    void enterProgramming();
    void leaveProgramming();  // a cycle whose time has not passed is lost
    void clockRises();
    void clockFalls(int level);
    // The level the chip drives on the data line; empty: it leaves it alone.
    [[nodiscard]] std::optional<int> driven() const;

private:
    // A write waiting for the fourth clock of the next frame.
    struct Armed {
        std::function<void()> effect;
        std::uint32_t holdUs = 0;
        std::optional<std::uint64_t> riseUs;  // the fourth clock rose
        std::optional<std::uint64_t> fallUs;  // and fell after its hold: P10 runs
    };
    // A cycle that starts at the fourth clock of the n-th NOP from now: an
    // erase, which the next clock must wait out, or an EEPROM write, which
    // runs on by itself.
    struct AfterNops {
        std::function<void()> effect;
        int nopsLeft = 0;
        std::uint32_t us = 0;                  // from that clock's fall
        std::optional<std::uint64_t> startUs;  // begun
    };

    [[nodiscard]] std::uint64_t now() const { return clock_.nowUs(); }
    void fourthClockRises();
    void fourthClockFalls(bool nop);
    void operandDone();
    void settleTimed(bool leaving);

    void instruction(std::uint16_t op);
    [[nodiscard]] std::uint8_t readRegister(std::uint8_t f);
    void writeRegister(std::uint8_t f, std::uint8_t value);
    void setEecon1(std::uint8_t value);
    void startEepromWrite();
    [[nodiscard]] bool eepromBusy();

    [[nodiscard]] std::uint8_t tableRead(std::uint32_t addr) const;
    void tableWrite(std::uint32_t addr, std::uint16_t operand);
    void startProgramming(std::uint32_t addr);
    void arm(std::function<void()> effect, std::uint32_t holdUs);
    void armErase(std::uint16_t code);
    void erase(const Pic18EraseCode& e);
    void program(std::uint32_t addr, std::uint8_t value);
    [[nodiscard]] bool codeProtected(std::uint32_t addr) const;
    [[nodiscard]] bool dataProtected() const;
    [[nodiscard]] std::uint32_t eepromAddress() const;

    const Pic18Part& part_;
    Clock& clock_;
    std::vector<std::uint8_t> code_;
    std::array<std::uint8_t, kPic18Ids> ids_{};
    std::array<std::uint8_t, kPic18ConfigBytes> config_{};
    std::vector<std::uint8_t> eeprom_;

    // The frame being clocked in.
    bool operand_ = false;
    int bits_ = 0;
    std::uint32_t shift_ = 0;
    int command_ = 0;
    std::optional<std::uint8_t> out_;  // a read's data byte
    bool driving_ = false;
    int drivenBit_ = 1;

    // The core's registers.
    std::uint8_t w_ = 0;
    std::uint32_t tblptr_ = 0;
    std::uint8_t tablat_ = 0;
    std::uint8_t eecon1_ = 0;
    std::uint8_t eeadr_ = 0;
    std::uint8_t eeadrh_ = 0;
    std::uint8_t eedata_ = 0;
    int unlock_ = 0;  // EECON2 got 0x55 (1), then 0xAA (2)
    bool secondWord_ = false;
    std::vector<std::uint8_t> buffer_;
    std::uint8_t eraseHigh_ = 0;       // 3C0005
    std::uint8_t configLatch_ = 0xFF;  // the configuration byte last written

    std::optional<Armed> armed_;
    std::optional<AfterNops> erase_;
    std::optional<AfterNops> eepromWrite_;
};

}  // namespace lptpic::sim

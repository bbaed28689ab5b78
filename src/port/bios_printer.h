// The BIOS printer services made from the three registers of a parallel port.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "port/lpt_registers.h"
#include "port/port.h"

namespace lptpic {

// Control register values: select-in asserted and init released while idle.
inline constexpr std::uint8_t kControlStrobe = 0x01;
inline constexpr std::uint8_t kControlInit = 0x04;  // active low
inline constexpr std::uint8_t kControlSelect = 0x08;
inline constexpr std::uint8_t kControlIdle = kControlSelect | kControlInit;
inline constexpr std::uint8_t kControlInitPulse = kControlSelect;  // init held low

// The BIOS status byte from the raw status register: the BIOS inverts the
// acknowledge and error bits, and bits 0-2 are 0 (nothing waits for a time-out).
constexpr int biosStatusFromRaw(int raw) { return (raw ^ 0x48) & 0xF8; }

// A raw status the BIOS reports as 0, which no probe accepts: what a
// register set answers when it cannot read its status.
inline constexpr std::uint8_t kRawStatusNone = 0x48;

// Holds the init line low for 100 us with a real sleep: the program's clock
// must not see it, or a virtual clock would move.
void holdInitPulse();

// Services kPrinterWrite, kPrinterInit and kPrinterStatus as the BIOS makes
// them: a write puts the byte on the data register and pulses the strobe; an
// init holds the init line low for `initHold`; every service answers the BIOS
// status of the raw status register. A service during which the registers
// report a failed access throws PortFailure, named after the port.
class BiosPrinter final : public PrinterPort {
public:
    explicit BiosPrinter(std::unique_ptr<LptRegisters> registers,
                         std::function<void()> initHold = holdInitPulse);
    BiosPrinter(std::string name, std::unique_ptr<LptRegisters> registers,
                std::function<void()> initHold = holdInitPulse);

    int biosprint(int cmd, int byte) override;
    void postWrite(int byte) override;
    int postStatus() override;
    int collectStatus(int ticket) override;
    [[nodiscard]] bool queues() const override { return registers_->queues(); }
    [[nodiscard]] std::string name() const override { return name_; }

private:
    void putByte(int byte);
    void throwOnFailure();

    std::string name_;
    std::unique_ptr<LptRegisters> registers_;
    std::function<void()> initHold_;
};

}  // namespace lptpic

// The lowest seam of the printer port: the three registers of the card.
#pragma once

#include <cstdint>
#include <string>

namespace lptpic {

class LptRegisters {  // the three registers of a PC parallel port
public:
    LptRegisters() = default;
    LptRegisters(const LptRegisters&) = delete;
    LptRegisters& operator=(const LptRegisters&) = delete;
    virtual ~LptRegisters() = default;
    virtual void writeData(std::uint8_t value) = 0;
    virtual void writeControl(std::uint8_t value) = 0;
    virtual std::uint8_t readStatus() = 0;  // raw, as the hardware has it
    // What failed among the accesses since the last call, such as "writing the
    // data lines: No such device" ("" when nothing did); the call forgets it.
    // Registers whose accesses cannot fail keep this one.
    virtual std::string takeFailure() { return {}; }
    // The deferred status read: postStatus asks for the status at this point
    // of the traffic and returns a ticket, collectStatus answers it (raw),
    // each ticket once. Registers that read at once answer with the status
    // read when it was posted, the ticket itself.
    virtual int postStatus() { return readStatus(); }
    virtual std::uint8_t collectStatus(int ticket) { return static_cast<std::uint8_t>(ticket); }
    // Whether the registers queue their accesses, so that a status read costs
    // a round trip: then a write whose status nobody wants reads none.
    [[nodiscard]] virtual bool queues() const { return false; }
};

}  // namespace lptpic

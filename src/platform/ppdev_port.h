// The printer port of a real parallel-port card: Linux ppdev.
#pragma once

#include <string>

#include "platform/port.h"

namespace lptpic {

// The BIOS status byte from the raw status register: the BIOS inverts the
// acknowledge and error bits, and bits 0-2 are 0 (nothing waits for a time-out).
constexpr int biosStatusFromRaw(int raw) { return (raw ^ 0x48) & 0xF8; }

// Opens and claims the port exclusively at construction; a port that cannot
// be had answers status 0 and says why in failure(). Released and closed on
// destruction.
class PpdevPort final : public PrinterPort {
public:
    explicit PpdevPort(std::string path);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    int biosprint(int cmd, int byte) override;
    [[nodiscard]] std::string failure() const override { return failure_; }

private:
    int status();
    void control(int value);

    std::string path_;
    int fd_ = -1;
    bool claimed_ = false;
    std::string failure_;
};

}  // namespace lptpic

// The printer port by direct I/O on its registers (root only; x86).
#pragma once

#include <string>

#include "platform/port.h"

namespace lptpic {

// Parses "io:0x378" (hexadecimal with 0x, or decimal); false with a reason.
bool parseIoPort(const std::string& arg, unsigned& base, std::string& error);

// Gains access to base..base+2 at construction; without it the port answers
// status 0 and says why in failure(). Access is given up on destruction.
class IoPort final : public PrinterPort {
public:
    explicit IoPort(unsigned base);
    ~IoPort() override;
    IoPort(const IoPort&) = delete;
    IoPort& operator=(const IoPort&) = delete;

    int biosprint(int cmd, int byte) override;
    [[nodiscard]] std::string failure() const override { return failure_; }

private:
    unsigned base_;
    bool open_ = false;
    std::string failure_;
};

}  // namespace lptpic

// A printer port that writes one line per call to a file, around any other
// (the BIOS printer, so the trace shows the bytes the program gave).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "port/port.h"

namespace lptpic {

// Each call becomes the line "T CMD BYTE STATUS": T microseconds on `clock`
// (decimal), CMD the service code (kPrinterWrite ...) in decimal, BYTE and STATUS as two lower-case hex digits. Every
// line is written straight to the file (appended to what it holds), so it is
// complete however the program ends.
class TracePort final : public PrinterPort {
public:
    // `clock` must outlive the port. On failure `error` holds the reason and
    // the result is null.
    static std::unique_ptr<TracePort> open(const std::string& path, std::unique_ptr<PrinterPort> inner,
                                           Clock& clock, std::string& error);
    ~TracePort() override;
    TracePort(const TracePort&) = delete;
    TracePort& operator=(const TracePort&) = delete;

    int biosprint(int cmd, int byte) override;
    [[nodiscard]] std::string failure() const override { return inner_->failure(); }
    [[nodiscard]] std::string name() const override { return inner_->name(); }

private:
    TracePort(int fd, std::unique_ptr<PrinterPort> inner, Clock& clock);

    int fd_;
    std::unique_ptr<PrinterPort> inner_;
    Clock& clock_;
};

// One trace line, newline included.
std::string traceLine(std::uint64_t us, int cmd, int byte, int status);

}  // namespace lptpic

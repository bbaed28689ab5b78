// A printer port that writes one line per call to a file, around any other
// (the BIOS printer, so the trace shows the bytes the program gave).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "port/port.h"

namespace lptpic {

// Each call becomes the line "T CMD BYTE STATUS": T microseconds on `clock`
// (decimal), CMD the service code (kPrinterWrite ...) in decimal, BYTE and
// STATUS as two lower-case hex digits, appended to what the file holds. The
// lines are gathered in memory and written out in large pieces (a write per
// call would stretch the protocol's 100 us waits), and at the latest when
// the port is destroyed, during a protocol wait once the buffer fills up,
// whenever the program waits for a key, and when a
// signal or a crash ends the program (and from then on at once); so the file
// is complete however the program ends, and up to date while it waits.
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
    // Over a port that reads at once these are its calls, traced as such.
    // Over one that queues, a posted write is traced with the last status
    // read, and a posted status read gets its status when it is collected
    // (or the last one read, when its line had to be written out before).
    void postWrite(int byte) override;
    int postStatus() override;
    int collectStatus(int ticket) override;
    [[nodiscard]] bool queues() const override { return inner_->queues(); }
    // Writes out what is gathered. Safe inside a signal handler.
    void flush();
    // More than half the buffer is taken: worth writing out during a wait.
    [[nodiscard]] bool filling() const { return used_ > kRecords / 2; }
    [[nodiscard]] std::string failure() const override { return inner_->failure(); }
    [[nodiscard]] std::string name() const override { return inner_->name(); }

private:
    TracePort(int fd, std::unique_ptr<PrinterPort> inner, Clock& clock);

    // One call as gathered; turned into its line when written out.
    struct Record {
        std::uint64_t us;
        std::uint8_t cmd, byte, status;
    };
    static constexpr std::size_t kRecords = 4096;
    void record(int cmd, int byte, int status);

    // A posted status read whose record waits for its status.
    struct Pending {
        int ticket;
        std::size_t record;
        std::uint64_t flushes;  // when flushes_ differs, the record is gone
    };
    static constexpr std::size_t kPending = 32;
    std::array<Pending, kPending> pending_{};
    std::size_t pendingUsed_ = 0;
    std::uint64_t flushes_ = 0;
    int lastStatus_ = 0;

    int fd_;
    std::unique_ptr<PrinterPort> inner_;
    Clock& clock_;
    std::array<Record, kRecords> records_{};
    volatile std::size_t used_ = 0;
};

// One trace line, newline included.
std::string traceLine(std::uint64_t us, int cmd, int byte, int status);

}  // namespace lptpic

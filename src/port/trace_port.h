// Traces of the port: every printer-port call (around the BIOS printer, so
// it shows the bytes the program gave), and every register access (as it
// goes to the port, after the wiring).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "port/lpt_registers.h"
#include "port/port.h"

namespace lptpic {

// A trace file's lines, gathered in memory and written out in large pieces
// (a write per call would stretch the protocol's 100 us waits): when the
// log is destroyed, during a protocol wait once the buffer fills up,
// whenever the program waits for a key, and when a signal or a crash ends
// the program (and from then on at once); so the file is complete however
// the program ends, and up to date while it waits. Safe inside a signal
// handler: nothing is allocated once it is open. A write that fails (a full
// disk) ends the file on its last whole line, and nothing more is written:
// the failure is kept for the program to report once the chip is off.
class TraceLog {
public:
    // One entry, turned into its line only when written out.
    struct Record {
        std::uint64_t us;
        std::uint8_t a, b, c;
    };
    // Formats `r` into `buf`; returns its length, newline included.
    using Format = std::size_t (*)(std::array<char, 48>& buf, const Record& r);

    // Appends to `path`; null with the reason in `error` when it cannot be
    // opened. `option` names the file in messages: "--trace".
    static std::unique_ptr<TraceLog> open(const std::string& path, Format format, const char* option,
                                          std::string& error);
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    void add(const Record& record);
    // Where the last record added stands, to be amended while it is gathered.
    struct Mark {
        std::size_t index;
        std::uint64_t flushes;
    };
    [[nodiscard]] Mark last() const { return {used_ - 1, flushes_}; }
    // Sets the third field of the marked record, if it is not written out yet.
    void amend(const Mark& mark, std::uint8_t c);
    // Writes out what is gathered. Safe inside a signal handler.
    void flush();
    // More than half the buffer is taken: worth writing out during a wait,
    // unless records wait to be amended.
    [[nodiscard]] bool filling() const { return !held_ && used_ > kRecords / 2; }
    // While held, a wait writes nothing out: the records gathered may still
    // be amended (only a full buffer is written out then).
    void hold(bool held) { held_ = held; }
    // Why the file could not be written in full ("--trace=t.log: No space
    // left on device"); empty while every line went out.
    [[nodiscard]] std::string writeFailure() const;

private:
    TraceLog(int fd, Format format, std::string name);
    static constexpr std::size_t kRecords = 4096;

    int fd_;
    Format format_;
    std::string name_;  // "--trace=t.log"
    int failedErrno_ = 0;  // of the first write that failed; nothing is written after it
    std::array<Record, kRecords> records_{};
    volatile std::size_t used_ = 0;
    std::uint64_t flushes_ = 0;  // how often the records were written out
    bool held_ = false;
};

// Each call becomes the line "T CMD BYTE STATUS": T microseconds on `clock`
// (decimal), CMD the service code (kPrinterWrite ...) in decimal, BYTE and
// STATUS as two lower-case hex digits, appended to what the file holds.
class TracePort final : public PrinterPort {
public:
    // `clock` must outlive the port. On failure `error` holds the reason and
    // the result is null.
    static std::unique_ptr<TracePort> open(const std::string& path, std::unique_ptr<PrinterPort> inner,
                                           Clock& clock, std::string& error);

    int biosprint(int cmd, int byte) override;
    // Over a port that reads at once these are its calls, traced as such.
    // Over one that queues, a posted write is traced with the last status
    // read, and a posted status read gets its status when it is collected
    // (or the last one read, when its line had to be written out before).
    void postWrite(int byte) override;
    int postStatus() override;
    int collectStatus(int ticket) override;
    [[nodiscard]] bool queues() const override { return inner_->queues(); }
    [[nodiscard]] int readAhead() const override { return inner_->readAhead(); }
    void flush() { log_->flush(); }
    [[nodiscard]] bool filling() const { return log_->filling(); }
    [[nodiscard]] std::string failure() const override { return inner_->failure(); }
    std::string takeFileFailure() override { return inner_->takeFileFailure(); }
    [[nodiscard]] std::string name() const override { return inner_->name(); }

private:
    TracePort(std::unique_ptr<TraceLog> log, std::unique_ptr<PrinterPort> inner, Clock& clock);

    void record(int cmd, int byte, int status);

    std::unique_ptr<TraceLog> log_;
    std::unique_ptr<PrinterPort> inner_;
    Clock& clock_;
    // Posted status reads whose records wait for their status.
    struct Pending {
        int ticket;
        TraceLog::Mark mark;
    };
    // Every sample of the frames read ahead, and of one more.
    static constexpr std::size_t kPending = std::size_t{kQueuedReadAhead + 1} * kSamplesPerFrame;
    std::array<Pending, kPending> pending_{};
    std::size_t pendingUsed_ = 0;
    int lastStatus_ = 0;
};

// Each register access becomes the line "T REG VALUE": T as above, REG `D`
// (data written), `C` (control written) or `S` (status read), VALUE two
// lower-case hex digits as the register has it.
class RawTraceRegisters final : public LptRegisters {
public:
    // The log for such lines, appended to `path`; null with the reason in
    // `error` when it cannot be opened.
    static std::unique_ptr<TraceLog> openLog(const std::string& path, std::string& error);
    // `clock` must outlive the registers.
    RawTraceRegisters(std::unique_ptr<TraceLog> log, std::unique_ptr<LptRegisters> inner, Clock& clock);

    void writeData(std::uint8_t value) override;
    void writeControl(std::uint8_t value) override;
    std::uint8_t readStatus() override;
    std::string takeFailure() override { return inner_->takeFailure(); }

private:
    std::unique_ptr<TraceLog> log_;
    std::unique_ptr<LptRegisters> inner_;
    Clock& clock_;
};

// Writes out every open trace; the first that could not be written in full,
// as TraceLog::writeFailure says it, or empty when none.
std::string traceWriteFailure();

// One line of each trace, newline included.
std::string traceLine(std::uint64_t us, int cmd, int byte, int status);
std::string rawTraceLine(std::uint64_t us, char reg, int value);

}  // namespace lptpic

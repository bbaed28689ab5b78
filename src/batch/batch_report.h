// What the operations say, as the command line shows it: a progress bar per
// memory on a terminal, plain lines elsewhere, and the first difference kept
// for the result line.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "ops/report.h"

namespace lptpic {

// "0x03FF": the form every address and word takes on the command line.
std::string hex4(unsigned v);

// After a device ID that reads blank: what else reads so.
inline constexpr const char* kNoDeviceIdHint =
    "hint: the PIC16C83, C84, F83, F84, CE623/624/625 and the baseline PIC10F2xx, 12F5xx, 16F5x "
    "have no device ID and read so too";

class BatchReport final : public Report {
public:
    struct Style {
        bool bar = false;     // draw progress bars (stderr is a terminal)
        bool quiet = false;   // errors only
    };
    BatchReport(std::FILE* out, Style style, bool protect, bool force = false)
        : out_(out), style_(style), protect_(protect), force_(force) {}

    // A new operation begins: what was kept of the last one is dropped.
    void start();
    // A result line (not with quiet), and an error line (always).
    void result(const std::string& line);
    void error(const std::string& line);
    // The bar on the current line is finished, so that what follows starts a line.
    void endBar();

    void heading(Op /*op*/) override {}
    void begin(Op op, Memory mem) override;
    void progress(Op op, Memory mem, std::uint16_t addr, std::uint16_t first, std::uint16_t end) override;
    void mismatch(Op /*op*/, Memory /*mem*/, std::uint16_t /*addr*/, std::uint16_t /*chip*/,
                  std::uint16_t /*expected*/) override {}
    void counted(Op /*op*/, Memory /*mem*/, std::uint16_t /*count*/) override {}
    void verdict(Op /*op*/, std::uint16_t /*total*/) override {}
    // --protect.
    bool protect() override { return protect_; }
    void writeFailed(std::uint16_t /*addr*/) override {}
    void nextStage() override {}
    // Whether a chip whose calibration word is no calibration is erased all the
    // same: --force.
    bool insistOnErase(Op op, std::uint16_t addr, std::uint16_t word) override;
    // A configuration word that clears LVP is written only with --force.
    void wrongChip(Op op, const Identified& found, std::uint16_t word) override;
    void vppOutside(Op op) override;
    void noSessions(Op op) override;
    void vppUndeclared(Op op) override;
    // --force puts it on, said once per run; otherwise refused.
    bool boardVppAllowed(Op op) override;
    void foreignWord(Op op, std::uint16_t addr, std::uint16_t word) override;
    void calibrationKept(std::uint16_t addr, std::uint16_t chip, std::uint16_t image) override;
    void needsErase(std::uint16_t addr, std::uint16_t chip, std::uint16_t wanted) override;

private:
    using Steady = std::chrono::steady_clock;
    void drawBar(double done, bool final);

    std::FILE* out_;
    Style style_;
    bool protect_;
    bool force_ = false;
    bool vppTold_ = false;   // the board's undeclared voltage was spoken of
    std::string label_;      // what the bar shows: "Writing program memory"
    bool barOpen_ = false;   // a bar is on the current line
    double done_ = -1;       // its fraction, -1 before the first step
    Steady::time_point started_{};
    Steady::time_point drawn_{};
};

}  // namespace lptpic

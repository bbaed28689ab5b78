// The operations' report as the full-screen program shows it: headings,
// progress and counts in the operation box, questions answered by a key.
#pragma once

#include <cstddef>
#include <optional>

#include "ops/report.h"
#include "port/port.h"

namespace lptpic {

// The user's yes to the board's undeclared voltage (boardVppAllowed), kept
// for the rest of the run: for that device on that port only, so another
// device or another port is asked again.
struct VppConsent {
    std::optional<std::size_t> device;
    const PrinterPort* port = nullptr;
};

class ConsoleReport final : public Report {
public:
    // `consent` (null: none) keeps the voltage question's yes between
    // operations; it must outlive the report.
    explicit ConsoleReport(VppConsent* consent = nullptr) : consent_(consent) {}

    void heading(Op op) override;
    void begin(Op op, Memory mem) override;
    void progress(Op op, Memory mem, std::uint16_t addr, std::uint16_t first, std::uint16_t end) override;
    void mismatch(Op /*op*/, Memory /*mem*/, std::uint16_t /*addr*/, std::uint16_t /*chip*/,
                  std::uint16_t /*expected*/) override {}
    void counted(Op op, Memory mem, std::uint16_t count) override;
    void verdict(Op op, std::uint16_t total) override;
    bool protect() override;
    void writeFailed(std::uint16_t addr) override;
    void nextStage() override;
    void protectedChip() override { uncompared_ = true; }
    void wrongChip(Op op, const Identified& found, std::uint16_t word) override;
    void vppOutside(Op op) override;
    void noSessions(Op op) override;
    void vppUndeclared(Op op) override;
    bool boardVppAllowed(Op op) override;
    void foreignWord(Op op, std::uint16_t addr, std::uint16_t word) override;
    void calibrationKept(std::uint16_t addr, std::uint16_t chip, std::uint16_t image) override;
    bool insistOnErase(Op op, std::uint16_t addr, std::uint16_t word) override;
    void needsErase(std::uint16_t addr, std::uint16_t chip, std::uint16_t wanted) override;

private:
    // The verify under way reads a chip just protected: its rows and verdict
    // give way to one text that says it cannot be compared.
    bool uncompared_ = false;
    VppConsent* consent_;
};

}  // namespace lptpic

// What a chip operation returns.
#pragma once

#include <cstdint>

namespace lptpic {

struct OpResult {
    enum class Outcome : std::uint8_t {
        Done,     // ran to its end; `count` words differ (a verify, a blank check, Write All's verify)
        Failed,   // a write stopped at `addr`, which reads `chip` where `expected` was written
        Stopped,  // stopped before it touched the chip's memories (the chip in the socket, its
                  // calibration, IDs that need an erase); the report said why
    };
    Outcome outcome = Outcome::Done;
    std::uint16_t addr = 0;      // Failed: the word that did not read back; Done: the first that differs
    std::uint16_t chip = 0;      // what the chip holds there
    std::uint16_t expected = 0;  // what was wanted there
    std::uint16_t count = 0;     // the words that differ; Stopped: the region's words, none checked

    [[nodiscard]] bool done() const { return outcome == Outcome::Done; }
    [[nodiscard]] bool failed() const { return outcome == Outcome::Failed; }
    [[nodiscard]] bool stopped() const { return outcome == Outcome::Stopped; }
    bool operator==(const OpResult&) const = default;
};

}  // namespace lptpic

// A printer port that passes everything on and turns the line bytes back
// into the chip commands and power sequences sent, with the time each one
// started: the tests' view of the link's framing.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "link/link.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "port/port.h"

namespace lptpic::testing {

struct SentCommand {
    int code = 0;            // chip command 0-63, or cmdPowerOff/cmdProgMode/cmdRun
    std::uint16_t data = 0;  // the 14 bits of a load frame
    std::uint64_t atUs = 0;  // clock time of its first line write
    std::uint64_t bells = 0; // bells rung on the screen before it
    friend bool operator==(const SentCommand& a, const SentCommand& b) {
        return a.code == b.code && a.data == b.data;
    }
};

// The programming-voltage-first entry (progModeVppFirst), as the log names it.
inline constexpr int kProgModeVppFirst = 67;
// The supply-first entry (progModeSupplyFirst), as the log names it.
inline constexpr int kProgModeSupplyFirst = 68;

inline void PrintTo(const SentCommand& c, std::ostream* os) { *os << "{" << c.code << ", " << c.data << "}"; }

// Forwards to the simulator and decodes: a power sequence from the bytes
// without bit 3; a chip command from its leading byte and clock rises (six
// command bits, then 16 clocks for loads and reads).
class CommandLog final : public PrinterPort {
public:
    CommandLog(PrinterPort& inner, Clock& clock) : inner_(inner), clock_(clock) {}

    int biosprint(int cmd, int byte) override {
        if (cmd == 0) {
            writes.push_back(byte & 0xFF);
            decode(byte & 0xFF);
        }
        const int status = inner_.biosprint(cmd, byte);
        // The first data sample of the chosen read: its bit 0 arrives flipped.
        if (cmd == 2 && state_ == State::Command && edges_ == 8 && readIndex_ == corruptRead) {
            return status ^ kStatusAck;
        }
        return status;
    }

    std::vector<SentCommand> sent;
    std::vector<int> writes;  // every line byte, as written
    int corruptRead = -1;  // 0-based among the read commands sent

    [[nodiscard]] int count(int code) const {
        int n = 0;
        for (const auto& c : sent) {
            n += c.code == code ? 1 : 0;
        }
        return n;
    }
    [[nodiscard]] std::vector<int> codes() const {
        std::vector<int> out;
        out.reserve(sent.size());
        for (const auto& c : sent) {
            out.push_back(c.code);
        }
        return out;
    }

private:
    static bool hasFrame(int code) { return code == 0 || code == 2 || code == 3 || code == 4 || code == 5; }

    void decode(int b) {
        const bool rise = (b & lineClock) != 0 && (last_ & lineClock) == 0;
        last_ = b;
        if (b == linesVppFirst) {  // programming voltage before the supply
            state_ = State::VppEntry;
            return;
        }
        if ((b & 0x08) == 0) {  // off, programming entry or run
            if (b == linesOff) {
                sent.push_back({cmdPowerOff, 0, clock_.nowUs(), screen().bells});
            } else if (b == linesRun && !sent.empty()) {
                sent.back().code = cmdRun;
            }
            state_ = b == linesProgEntry ? State::Entry : b == linesSupplyFirst ? State::SupplyEntry : State::Idle;
            return;
        }
        switch (state_) {
            case State::Entry:
                sent.back().code = cmdProgMode;
                state_ = State::Idle;
                return;
            case State::VppEntry:
                sent.back().code = kProgModeVppFirst;
                state_ = State::Idle;
                return;
            case State::SupplyEntry:
                sent.back().code = kProgModeSupplyFirst;
                state_ = State::Idle;
                return;
            case State::Trailing:
                state_ = State::Idle;
                return;
            case State::Idle:
                cur_ = {0, 0, clock_.nowUs(), screen().bells};
                edges_ = 0;
                state_ = State::Command;
                return;
            case State::Command:
                break;
        }
        if (!rise) {
            return;
        }
        ++edges_;
        const int bit = b & lineData;
        if (edges_ <= 6) {
            cur_.code |= bit << (edges_ - 1);
            if (edges_ == 6 && (cur_.code == cmdReadProgData || cur_.code == cmdReadDataMem)) {
                readIndex_ = readsSeen_++;
            }
        } else if (edges_ >= 8 && edges_ <= 21) {
            cur_.data = static_cast<std::uint16_t>(cur_.data | (bit << (edges_ - 8)));
        }
        if (edges_ == (hasFrame(cur_.code) ? 22 : 6)) {
            sent.push_back(cur_);
            state_ = State::Trailing;
        }
    }

    enum class State { Idle, Command, Trailing, Entry, VppEntry, SupplyEntry };
    PrinterPort& inner_;
    Clock& clock_;
    State state_ = State::Idle;
    int last_ = 0;
    int edges_ = 0;
    int readsSeen_ = 0;
    int readIndex_ = -1;
    SentCommand cur_;
};

}  // namespace lptpic::testing

// Device operations against the simulated chip: a SimPort behind a port
// that decodes the line bytes back into the commands sent, with the time
// each one started, and the operation box opened as the menu opens it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "image/image.h"
#include "link/link.h"
#include "ops/console_report.h"
#include "ops/ops.h"
#include "sim/sim.h"
#include "support/platform_fixture.h"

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

inline void PrintTo(const SentCommand& c, std::ostream* os) { *os << "{" << c.code << ", " << c.data << "}"; }

// Forwards to the simulator and decodes: a power sequence from the bytes
// without bit 3; a chip command from its leading byte and clock rises (six
// command bits, then 16 clocks for loads and reads).
class CommandLog final : public PrinterPort {
public:
    CommandLog(PrinterPort& inner, Clock& clock) : inner_(inner), clock_(clock) {}

    int biosprint(int cmd, int byte) override {
        if (cmd == 0) {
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
        if ((b & 0x08) == 0) {  // off, programming entry or run
            if (b == linesOff) {
                sent.push_back({cmdPowerOff, 0, clock_.nowUs(), screen().bells});
            } else if (b == linesRun && !sent.empty()) {
                sent.back().code = cmdRun;
            }
            state_ = b == linesProgEntry ? State::Entry : State::Idle;
            return;
        }
        switch (state_) {
            case State::Entry:
                sent.back().code = cmdProgMode;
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

    enum class State { Idle, Command, Trailing, Entry };
    PrinterPort& inner_;
    Clock& clock_;
    State state_ = State::Idle;
    int last_ = 0;
    int edges_ = 0;
    int readsSeen_ = 0;
    int readIndex_ = -1;
    SentCommand cur_;
};

// Commands as the tests write them down.
inline const SentCommand kRd{cmdReadProgData, 0, 0, 0};
inline const SentCommand kRdData{cmdReadDataMem, 0, 0, 0};
inline const SentCommand kInc{cmdIncAddress, 0, 0, 0};
inline SentCommand cmd(int code, std::uint16_t data = 0) { return {code, data, 0, 0}; }

class OpsTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        PlatformTest::TearDown();
    }

    // A blank chip of device `dev` in the socket, `dev` selected, the chip
    // in programming mode, the box open, and the log empty.
    void useDevice(int dev) {
        tippic = static_cast<std::uint8_t>(dev);
        SimOptions opts;
        opts.device = dev;
        sim = std::make_unique<SimPort>(opts, vclock);
        sim->fillBlank();
        log = std::make_unique<CommandLog>(*sim, vclock);
        setPrinterPort(log.get());
        ser_pic16(cmdProgMode, 0);
        openBox();
        log->sent.clear();
        vclock.clearWaits();
    }

    // The operation box of the menu actions.
    static void openBox() {
        window(23, 14, 56, 20);
        textattr(112);
        clrscr();
    }

    // The box's rows, right-trimmed, down to the last one with text.
    static std::vector<std::string> boxRows() {
        std::vector<std::string> rows;
        for (int r = 14; r <= 20; ++r) {
            std::string t = row(r, 23, 34);
            t.erase(t.find_last_not_of(' ') + 1);
            rows.push_back(t);
        }
        while (!rows.empty() && rows.back().empty()) {
            rows.pop_back();
        }
        return rows;
    }

    // Image and chip words 0..n-1 set to a pattern that differs from blank.
    static std::uint16_t pattern(unsigned a) { return static_cast<std::uint16_t>((a * 0x0123U + 0x0456U) & 0x3FFFU); }

    std::unique_ptr<SimPort> sim;
    std::unique_ptr<CommandLog> log;
    ConsoleReport rep;
};

}  // namespace lptpic::testing

// A port and a clock that log every call in one sequence, for the tests of
// the link's line bytes and waits.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "port/port.h"

namespace lptpic {

using Log = std::vector<std::string>;

inline std::string hex2(int v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {kHex[(v >> 4) & 0xF], kHex[v & 0xF]};
}

class LogClock final : public Clock {
public:
    explicit LogClock(Log& log) : log_(log) {}
    std::uint64_t nowUs() override { return now_; }
    void waitUs(std::uint64_t us) override {
        now_ += us;
        log_.push_back("wait " + std::to_string(us));
    }

private:
    Log& log_;
    std::uint64_t now_ = 0;
};

// Writes are logged as their byte, status reads as "read", inits as "init".
class LogPort final : public PrinterPort {
public:
    explicit LogPort(Log& log) : log_(log) {}
    int biosprint(int cmd, int byte) override {
        if (cmd == kPrinterWrite) {
            log_.push_back(hex2(byte));
            return writeStatus;
        }
        log_.push_back(cmd == kPrinterInit ? "init" : "read");
        if (cmd == kPrinterInit) {
            return initStatus;
        }
        if (reads.empty()) {
            return 0xD0;
        }
        const int s = reads.front();
        reads.pop_front();
        return s;
    }
    [[nodiscard]] std::string name() const override { return portName; }
    int writeStatus = 0x90;
    int initStatus = 0x90;
    std::deque<int> reads;
    std::string portName;

private:
    Log& log_;
};

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        setClock(&clock);
        setPrinterPort(&port);
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        setClock(nullptr);
    }
    // Only the port writes, in order.
    [[nodiscard]] Log writes() const {
        Log w;
        for (const auto& e : log) {
            if (e.size() == 2) {
                w.push_back(e);
            }
        }
        return w;
    }

    Log log;
    LogClock clock{log};
    LogPort port{log};
};

inline Log concat(std::initializer_list<Log> parts) {
    Log out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

}  // namespace lptpic

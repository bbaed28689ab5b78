// Device operations against the simulated chip: a SimPort behind a port
// that decodes the line bytes back into the commands sent, with the time
// each one started, and the operation box opened as the menu opens it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image/image.h"
#include "link/link.h"
#include "ops/console_report.h"
#include "ops/engine.h"
#include "ops/sequence.h"
#include "support/op_result_print.h"
#include "platform/texts.h"
#include "sim/sim.h"
#include "support/command_log.h"
#include "support/platform_fixture.h"

namespace lptpic::testing {

// Commands as the tests write them down.
inline const SentCommand kRd{cmdReadProgData, 0, 0, 0};
inline const SentCommand kRdData{cmdReadDataMem, 0, 0, 0};
inline const SentCommand kInc{cmdIncAddress, 0, 0, 0};
inline SentCommand cmd(int code, std::uint16_t data = 0) { return {code, data, 0, 0}; }

// The engine's writes of one memory, from the counter where it stands.
inline OpResult writeProgram(Report& r, std::uint16_t first, std::uint16_t end) {
    return engine::Writer(r, Op::Write).program(first, end, false);
}
inline OpResult writeData(Report& r, std::uint16_t first, std::uint16_t end) {
    return engine::Writer(r, Op::Write).data(first, end);
}
inline OpResult writeIds(Report& r) { return engine::Writer(r, Op::Write).ids(); }

// Where a write failed; nullopt when it was done.
inline std::optional<std::uint16_t> failedAt(const OpResult& r) {
    return r.failed() ? std::optional<std::uint16_t>(r.addr) : std::nullopt;
}

class OpsTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        setLanguage(Language::Russian);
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

// One session of operations on a simulated board, through the FTDI backend
// (its bytes clocked into the board by the simulated adapter) or as a
// parallel port sees it: the service calls the trace recorded, the line
// changes the board saw and the chip's words afterwards, to compare.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ops/ops_fixture.h"
#include "port/bios_printer.h"
#include "port/ftdi_port.h"
#include "port/trace_port.h"
#include "sim/board.h"
#include "support/recording_report.h"
#include "support/scratch_dir.h"
#include "support/watched_board.h"

namespace lptpic::testing {

struct Session {
    std::vector<std::string> calls;  // the service calls: command, byte, and the status of a read
    std::vector<Change> changes;
    std::vector<std::uint16_t> chip;
    std::uint64_t transfers = 0;
};

// The trace without its times; a write's status left out (nobody reads it).
inline std::vector<std::string> callsOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> calls;
    std::string t;
    int cmd = 0;
    std::string byte;
    std::string status;
    while (in >> t >> cmd >> byte >> status) {
        calls.push_back(std::to_string(cmd) + " " + byte + (cmd == kPrinterWrite ? "" : " " + status));
    }
    return calls;
}

// The progress a report saw, one "op memory address" each.
inline std::vector<std::string> progressOf(const RecordingReport& r) {
    std::vector<std::string> out;
    for (const auto& p : r.progressed) {
        out.push_back(std::string(RecordingReport::name(p.op)) + " " + RecordingReport::name(p.mem) + " " +
                      std::to_string(p.addr));
    }
    return out;
}

class FtdiSessionTest : public OpsTest {
protected:
    void TearDown() override {
        setPrinterPort(nullptr);
        setClock(&vclock);
        OpsTest::TearDown();
    }

    // `operations` on a blank chip of `device` (then `prepareChip`), the
    // chip's words at `addresses` kept afterwards.
    Session run(int device, bool ftdi, const std::function<void()>& operations,
                const std::vector<unsigned>& addresses) {
        tippic = static_cast<std::uint8_t>(device);
        SimOptions opts;
        opts.device = device;
        VirtualClock pins(VirtualClock::Record::None);
        Clock& boardClock = ftdi ? static_cast<Clock&>(pins) : vclock;
        sim::Board board(opts, boardClock);
        board.chip().fillBlank();
        if (prepareChip) {
            prepareChip(board.chip());
        }
        WatchedBoard watch(board, boardClock);
        std::unique_ptr<PrinterPort> port;
        FtdiLink link;
        if (ftdi) {
            auto transport = std::make_unique<SimulatedFtdi>(watch, pins, SimulatedFtdi::kRoundTripUs, adapterPins);
            link = openFtdiLink(std::move(transport), pins, "ftdi", nullptr, adapterPins);
            port = std::move(link.port);
            setClock(link.clock.get());
            watch.changes.clear();  // the lines put off as the adapter opens
        } else {
            port = std::make_unique<BiosPrinter>(std::make_unique<Forward>(watch), [] {});
        }
        const ScratchDir dir("ftdi_session");
        const std::string path = dir.file("calls.trace");
        std::string error;
        auto trace = TracePort::open(path, std::move(port), clock(), error);
        setPrinterPort(trace.get());
        openBox();
        operations();
        setPrinterPort(nullptr);
        trace.reset();
        setClock(&vclock);
        const std::uint64_t transfers = link.queue ? link.queue->transfers() : 0;
        link = FtdiLink{};
        Session s;
        s.calls = callsOf(path);
        s.changes = watch.changes;
        for (const unsigned a : addresses) {
            s.chip.push_back(board.chip().word(a));
        }
        s.transfers = transfers;
        return s;
    }

    std::function<void(sim::Chip&)> prepareChip;  // after the chip is filled blank
    FtdiPinMap adapterPins;                       // the adapter's wiring to the board
};

}  // namespace lptpic::testing

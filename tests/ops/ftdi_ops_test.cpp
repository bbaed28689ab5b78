// Every operation through the FTDI backend, its bytes clocked into the
// simulated board by the simulated adapter, against the same operation on
// the board as a parallel port sees it: the same service calls, the same
// line changes on the board, never closer together, the same chip.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ops/ops_fixture.h"
#include "ops/sequence.h"
#include "port/bios_printer.h"
#include "port/ftdi_port.h"
#include "port/trace_port.h"
#include "sim/board.h"
#include "support/watched_board.h"

namespace lptpic::testing {
namespace {


struct Session {
    std::vector<std::string> calls;  // the service calls: command, byte, and the status of a read
    std::vector<Change> changes;
    std::vector<std::uint16_t> chip;
    std::uint64_t transfers = 0;
};

// The trace without its times; a write's status left out (nobody reads it).
std::vector<std::string> callsOf(const std::string& path) {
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

class FtdiOpsTest : public OpsTest {
protected:
    void TearDown() override {
        setPrinterPort(nullptr);
        setClock(&vclock);
        OpsTest::TearDown();
    }

    Session run(int device, bool ftdi, const std::function<void()>& operations) {
        tippic = static_cast<std::uint8_t>(device);
        SimOptions opts;
        opts.device = device;
        VirtualClock pins(VirtualClock::Record::None);
        Clock& boardClock = ftdi ? static_cast<Clock&>(pins) : vclock;
        sim::Board board(opts, boardClock);
        board.chip().fillBlank();
        WatchedBoard watch(board, boardClock);
        std::unique_ptr<PrinterPort> port;
        FtdiLink link;
        if (ftdi) {
            auto transport = std::make_unique<SimulatedFtdi>(watch, pins);
            link = openFtdiLink(std::move(transport), pins, "ftdi");
            port = std::move(link.port);
            setClock(link.clock.get());
            watch.changes.clear();  // the lines put off as the adapter opens
        } else {
            port = std::make_unique<BiosPrinter>(std::make_unique<Forward>(watch), [] {});
        }
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("ftdi_ops_" + std::to_string(::getpid()) + (ftdi ? "_ftdi" : "_lpt")))
                                     .string();
        std::remove(path.c_str());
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
        std::remove(path.c_str());
        s.changes = watch.changes;
        for (unsigned a = 0; a < progMemSize[tippic]; ++a) {
            s.chip.push_back(board.chip().word(a));
        }
        for (unsigned a : {0x2000U, 0x2007U, 0x2100U, 0x213FU}) {
            s.chip.push_back(board.chip().word(a));
        }
        s.transfers = transfers;
        return s;
    }

    void image(int device) {
        tippic = static_cast<std::uint8_t>(device);
        for (unsigned a = 0; a < progMemSize[tippic]; ++a) {
            progbuf[a] = pattern(a);
        }
        progbuf[kConfigAddr] = 0x3FF7;
        for (unsigned a = 0x2100; a < 0x2140; ++a) {
            progbuf[a] = static_cast<std::uint16_t>(a & 0xFFU);
        }
    }
};

struct OpCase {
    const char* name;
    int device;
    std::function<void()> operations;
};

TEST_F(FtdiOpsTest, EveryOperationGivesTheSameTrafficAndChipAsOnAParallelPort) {
    const std::vector<OpCase> cases = {
        {"F84 write and verify", 3,
         [this] {
             ASSERT_EQ(probePic(), 0);
             ASSERT_EQ(writeRegion(rep, Region::All), std::optional<std::uint16_t>(0));
             EXPECT_EQ(checkRegion(rep, Op::Verify, Region::All), 0);
         }},
        {"F84 read, erase, blank, go, reset", 3,
         [this] {
             ASSERT_EQ(writeRegion(rep, Region::Program), std::optional<std::uint16_t>(0));
             readRegion(rep, Region::All);
             EXPECT_EQ(eraseChip(rep), 0);
             EXPECT_EQ(checkRegion(rep, Op::Blank, Region::All), 0);
             ser_pic16(cmdRun, 0);
             ser_pic16(cmdPowerOff, 0);
         }},
        {"CE625 write and verify", 6,
         [this] {
             ASSERT_EQ(writeRegion(rep, Region::All), std::optional<std::uint16_t>(0));
             EXPECT_EQ(checkRegion(rep, Op::Verify, Region::All), 0);
         }},
        {"CE625 read, blank, go, reset", 6,
         [this] {
             readRegion(rep, Region::All);
             EXPECT_EQ(checkRegion(rep, Op::Blank, Region::All), 0);
             ser_pic16(cmdRun, 0);
             ser_pic16(cmdPowerOff, 0);
         }},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        image(c.device);
        const Session lpt = run(c.device, false, c.operations);
        image(c.device);
        const Session ftdi = run(c.device, true, c.operations);
        EXPECT_EQ(ftdi.calls, lpt.calls);
        EXPECT_EQ(ftdi.chip, lpt.chip);
        ASSERT_EQ(ftdi.changes.size(), lpt.changes.size());
        std::size_t shorter = 0;
        for (std::size_t i = 1; i < lpt.changes.size(); ++i) {
            EXPECT_EQ(ftdi.changes[i].lines, lpt.changes[i].lines) << i;
            const std::uint64_t want = lpt.changes[i].us - lpt.changes[i - 1].us;
            shorter += ftdi.changes[i].us - ftdi.changes[i - 1].us < want ? 1 : 0;
        }
        EXPECT_EQ(shorter, 0U) << "line changes closer together than the waits prescribe";
        EXPECT_GT(ftdi.transfers, 0U);
    }
}

}  // namespace
}  // namespace lptpic::testing

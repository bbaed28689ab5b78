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

#include "ops/ftdi_session.h"
#include "ops/ops_fixture.h"
#include "ops/sequence.h"
#include "port/bios_printer.h"
#include "port/ftdi_port.h"
#include "port/trace_port.h"
#include "sim/board.h"
#include "ops/chipword.h"
#include "support/recording_report.h"
#include "support/watched_board.h"

namespace lptpic::testing {
namespace {


class FtdiOpsTest : public FtdiSessionTest {
protected:
    // The chip's words a session keeps: program memory, and the first ID,
    // the configuration word and both ends of the 64 data bytes.
    static std::vector<unsigned> kept() {
        std::vector<unsigned> out;
        for (unsigned a = 0; a < progMemSize[tippic]; ++a) {
            out.push_back(a);
        }
        out.insert(out.end(), {0x2000U, 0x2007U, 0x2100U, 0x213FU});
        return out;
    }
    Session run(int device, bool ftdi, const std::function<void()>& operations) {
        tippic = static_cast<std::uint8_t>(device);
        return FtdiSessionTest::run(device, ftdi, operations, kept());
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
             ASSERT_EQ(writeRegion(rep, Region::All), OpResult{});
             EXPECT_EQ(checkRegion(rep, Op::Verify, Region::All).count, 0);
         }},
        {"F84 read, erase, blank, go, reset", 3,
         [this] {
             ASSERT_EQ(writeRegion(rep, Region::Program), OpResult{});
             readRegion(rep, Region::All);
             EXPECT_EQ(eraseChip(rep).count, 0);
             EXPECT_EQ(checkRegion(rep, Op::Blank, Region::All).count, 0);
             ser_pic16(cmdRun, 0);
             ser_pic16(cmdPowerOff, 0);
         }},
        {"CE625 write and verify", 6,
         [this] {
             ASSERT_EQ(writeRegion(rep, Region::All), OpResult{});
             EXPECT_EQ(checkRegion(rep, Op::Verify, Region::All).count, 0);
         }},
        {"CE625 read, blank, go, reset", 6,
         [this] {
             readRegion(rep, Region::All);
             EXPECT_EQ(checkRegion(rep, Op::Blank, Region::All).count, 0);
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

// What the read-ahead must keep: what an operation returns and says, in order.
struct Outcome {
    std::vector<std::string> events;
    std::vector<std::string> progressed;
    std::vector<std::string> results;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

struct AheadCase {
    const char* name;
    int device;
    bool sameCalls;  // false where an operation stops inside a window: the reads sent past it differ
    std::function<void(sim::Chip&)> chip;
    std::function<void(RecordingReport&, std::vector<std::string>&)> operations;
};

std::string text(const OpResult& v) { return v.done() ? std::to_string(v.count) : "failed"; }

// Reads posted ahead (16 at a time on the adapter) against reads one at a
// time on the parallel port: the same results and report calls, in the same
// order, where a word differs inside a window, where a write stops inside
// one, and at the end of a range that is no whole number of windows.
TEST_F(FtdiOpsTest, ReadAheadGivesTheResultsAndReportsOfReadsOneAtATime) {
    const auto writeThenChange = [](std::vector<unsigned> addrs) {
        return [addrs = std::move(addrs)](RecordingReport& r, std::vector<std::string>& results) {
            results.push_back(text(writeRegion(r, Region::All)));
            for (const unsigned a : addrs) {
                progbuf[a] = static_cast<std::uint16_t>(progbuf[a] ^ 0x0101U);
            }
            results.push_back(std::to_string(checkRegion(r, Op::Verify, Region::All).count));
            results.push_back(std::to_string(checkRegion(r, Op::Blank, Region::Data).count));
        };
    };
    const std::vector<AheadCase> cases = {
        {"F84 verify: words differing inside windows and at the last address", 3, true, nullptr,
         writeThenChange({0x25, 0x26, 0x2F, 0x3FF, 0x2003, 0x2107})},
        {"CE625 verify and read: differing words inside a window", 6, true, nullptr,
         [&](RecordingReport& r, std::vector<std::string>& results) {
             writeThenChange({0x13, 0x7FF})(r, results);
             readRegion(r, Region::Program);
             results.push_back(std::to_string(progbuf[0x13]) + " " + std::to_string(progbuf[0x7FF]));
         }},
        {"F84 write stopping inside a window of program words", 3, false,
         [](sim::Chip& c) { c.stickBits(0x25, 0x0001, 0); },
         [](RecordingReport& r, std::vector<std::string>& results) {
             progbuf[0x25] |= 1U;
             results.push_back(text(writeRegion(r, Region::All)));
             results.push_back(std::to_string(checkRegion(r, Op::Verify, Region::Program).count));
         }},
        {"F84 write stopping inside the data memory", 3, false,
         [](sim::Chip& c) { c.stickBits(0x2107, 0x0080, 0); },
         [](RecordingReport& r, std::vector<std::string>& results) {
             progbuf[0x2107] |= 0x80U;
             results.push_back(text(writeRegion(r, Region::Data)));
             results.push_back(std::to_string(checkRegion(r, Op::Verify, Region::Data).count));
         }},
    };
    for (const AheadCase& c : cases) {
        SCOPED_TRACE(c.name);
        prepareChip = c.chip;
        Outcome outcome[2];
        Session session[2];
        for (const bool ftdi : {false, true}) {
            tippic = static_cast<std::uint8_t>(c.device);
            eraseImage();  // the ID words too, which a case changes
            image(c.device);
            RecordingReport r;
            Outcome& o = outcome[ftdi ? 1 : 0];
            session[ftdi ? 1 : 0] = run(c.device, ftdi, [&] { c.operations(r, o.results); });
            o.events = r.events;
            o.progressed = progressOf(r);
        }
        EXPECT_EQ(outcome[1].results, outcome[0].results);
        EXPECT_EQ(outcome[1].events, outcome[0].events);
        EXPECT_EQ(outcome[1].progressed, outcome[0].progressed);
        EXPECT_EQ(session[1].chip, session[0].chip) << "the reads sent past a stop changed the chip";
        if (c.sameCalls) {
            EXPECT_EQ(session[1].calls, session[0].calls);
        }
    }
    prepareChip = nullptr;
}

// The walk itself, stopped inside a window: the same decisions, the counter
// and the queue left fit for what follows (a read of the next word's address
// after the power cycle, as a failed write's caller makes).
TEST_F(FtdiOpsTest, AReadWalkStoppedInsideAWindowDecidesAsOneReadAtATime) {
    for (const unsigned stopAt : {0U, 5U, 15U, 16U, 21U, 39U}) {
        SCOPED_TRACE(stopAt);
        std::vector<std::string> seen[2];
        for (const bool ftdi : {false, true}) {
            image(3);
            std::vector<std::string>& out = seen[ftdi ? 1 : 0];
            (void)run(3, ftdi, [&] {
                ASSERT_EQ(writeRegion(rep, Region::Program), OpResult{});
                ser_pic16(cmdProgMode, 0);
                const bool whole = chipword::readEach(
                    cmdReadProgData, chipword::kWordMask, 40,
                    [&](unsigned k, std::uint16_t word) {
                        out.push_back("decide " + std::to_string(k) + " " + std::to_string(word));
                        return k != stopAt;
                    },
                    [&](unsigned k) { out.push_back("done " + std::to_string(k)); });
                out.push_back(whole ? "whole" : "stopped");
                ser_pic16(cmdProgMode, 0);
                out.push_back("then " + std::to_string(chipword::readProgWord()));
                ser_pic16(cmdPowerOff, 0);
            });
        }
        EXPECT_EQ(seen[1], seen[0]);
        EXPECT_EQ(seen[0].back(), "then " + std::to_string(pattern(0)));
    }
}

// --board on the adapter: a wiring that puts every line on another bit,
// two of them inverted, programs and verifies the chip as the built-in one
// does, with the same line changes on the board; only the adapter's bytes differ.
TEST_F(FtdiOpsTest, AnAdapterWiredOtherwiseProgramsTheChipAsTheBuiltInWiring) {
    Wiring wiring;
    std::string error;
    ASSERT_TRUE(parseWiring("data-out = RI\nclock = DCD\ndata-release = DSR\nvpp = DTR\nsupply-off = !RTS\n"
                            "mclr-to-supply = D1\ndata-in = !D0\n",
                            "reversed", wiring, error, PinSet::Adapter))
        << error;
    const auto writeAndVerify = [this] {
        ASSERT_EQ(probePic(), 0);
        ASSERT_EQ(writeRegion(rep, Region::All), OpResult{});
        EXPECT_EQ(checkRegion(rep, Op::Verify, Region::All).count, 0);
    };
    image(3);
    const Session builtIn = run(3, true, writeAndVerify);
    adapterPins = FtdiPinMap(wiring);
    image(3);
    const Session other = run(3, true, writeAndVerify);
    adapterPins = FtdiPinMap{};
    EXPECT_EQ(other.chip, builtIn.chip);
    EXPECT_EQ(other.chip[100], pattern(100));
    EXPECT_EQ(other.calls, builtIn.calls);
    ASSERT_EQ(other.changes.size(), builtIn.changes.size());
    for (std::size_t i = 0; i < other.changes.size(); ++i) {
        ASSERT_EQ(other.changes[i].lines, builtIn.changes[i].lines) << i;
    }
    EXPECT_NE(FtdiPinMap(wiring).pinsFromLines(kFtdiSafeLines), FtdiPinMap{}.pinsFromLines(kFtdiSafeLines));
}

}  // namespace
}  // namespace lptpic::testing

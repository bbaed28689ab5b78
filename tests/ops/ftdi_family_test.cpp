// The newer families through the FTDI backend, whose reads go out up to 16
// at a time, against the same operations on the parallel port, which reads
// one at a time: the same results and report calls in the same order, the
// same chip, the same service calls where nothing stops inside a window,
// and line changes on the board never closer together.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/device.h"
#include "ops/ftdi_session.h"
#include "ops/ops_fixture.h"
#include "ops/sequence.h"
#include "port/bios_printer.h"
#include "port/ftdi_port.h"
#include "port/trace_port.h"
#include "sim/board.h"
#include "support/recording_report.h"
#include "support/watched_board.h"

namespace lptpic::testing {
namespace {

// Every address the selected device has: program memory, IDs, the
// configuration word(s), the calibration word where there is one, data.
std::vector<unsigned> everyAddress() {
    std::vector<unsigned> out;
    for (unsigned a = 0; a < device().progWords; ++a) {
        out.push_back(a);
    }
    for (unsigned a = kIdFirst; a <= kIdLast; ++a) {
        out.push_back(a);
    }
    for (unsigned a = kConfigAddr; a < kConfigAddr + unsigned{device().configWords}; ++a) {
        out.push_back(a);
    }
    if (familyOf(device()).calibration == Calibration::Word2009) {
        out.push_back(kCalWordAddr);
    }
    for (unsigned a = kDataFirst; a < dataEnd(); ++a) {
        out.push_back(a);
    }
    return out;
}

class FtdiFamilyTest : public FtdiSessionTest {
protected:
    Session run(int device, bool ftdi, const std::function<void(sim::Chip&)>& prepare,
                const std::function<void()>& operations) {
        tippic = static_cast<std::uint8_t>(device);
        prepareChip = prepare;
        return FtdiSessionTest::run(device, ftdi, operations, everyAddress());
    }

    // Program words that differ from blank and from each other, IDs to
    // write, a configuration word that protects nothing, every data byte.
    static void image(int device) {
        tippic = static_cast<std::uint8_t>(device);
        eraseImage();
        for (unsigned a = 0; a < progMemSize[tippic]; ++a) {
            progbuf[a] = pattern(a);
        }
        for (unsigned a = kIdFirst; a <= kIdLast; ++a) {
            progbuf[a] = static_cast<std::uint16_t>(a - kIdFirst + 1);
        }
        progbuf[kConfigAddr] = 0x3FF7;
        for (unsigned a = kDataFirst; a < dataEnd(); ++a) {
            progbuf[a] = static_cast<std::uint16_t>((a * 7U) & 0xFFU);
        }
    }
};

std::string text(const OpResult& v) { return v.done() ? std::to_string(v.count) : "failed"; }

int indexOf(const char* name) { return static_cast<int>(*deviceByName(name)); }

using Results = std::vector<std::string>;

struct AheadCase {
    const char* name;
    const char* device;
    bool sameCalls;  // false where an operation stops inside a window: the reads sent past it differ
    std::function<void(sim::Chip&)> chip;
    std::function<void(RecordingReport&, Results&)> operations;
};

// Written whole; then the image changed at `addrs`, the chip verified and
// blank-checked whole (every word differs inside every window) and read
// back into the image.
std::function<void(RecordingReport&, Results&)> writeChangeCheckRead(std::vector<unsigned> addrs) {
    return [addrs = std::move(addrs)](RecordingReport& r, Results& results) {
        results.push_back(text(writeRegion(r, Region::All)));
        for (const unsigned a : addrs) {
            progbuf[a] = static_cast<std::uint16_t>(progbuf[a] ^ 0x0101U);
        }
        results.push_back(std::to_string(checkRegion(r, Op::Verify, Region::All).count));
        results.push_back(std::to_string(checkRegion(r, Op::Blank, Region::All).count));
        eraseImage();
        readRegion(r, Region::All);
        for (const unsigned a : everyAddress()) {
            results.push_back(std::to_string(progbuf[a]));
        }
    };
}

// One region written with a word that will not take the image's bit, then verified.
std::function<void(RecordingReport&, Results&)> stuckWrite(Region region, unsigned addr, std::uint16_t bit) {
    return [=](RecordingReport& r, Results& results) {
        progbuf[addr] = static_cast<std::uint16_t>(progbuf[addr] | bit);
        results.push_back(text(writeRegion(r, region)));
        results.push_back(std::to_string(checkRegion(r, Op::Verify, region).count));
    };
}

std::function<void(sim::Chip&)> stuck(unsigned addr, std::uint16_t bit) {
    return [=](sim::Chip& c) { c.stickBits(addr, bit, 0); };
}

TEST_F(FtdiFamilyTest, ReadAheadGivesTheResultsReportsAndChipOfReadsOneAtATime) {
    const std::vector<AheadCase> cases = {
        {"16F628A: words differing inside windows, at the last address, in the IDs and data", "16F628A", true,
         nullptr, writeChangeCheckRead({0x25, 0x26, 0x2F, 0x7FF, 0x2001, 0x2107, 0x217F})},
        {"16F877A: words differing inside windows, at the last address, in the IDs and data", "16F877A", true,
         nullptr, writeChangeCheckRead({0x13, 0x1F, 0x20, 0x1FFF, 0x2003, 0x2100, 0x21FE})},
        {"12F675: the calibration kept through the erase and left out of the verify", "12F675", true, nullptr,
         writeChangeCheckRead({0x3FE, 0x3FF, 0x2000})},
        {"16F628A: a single-word write stopping inside a window", "16F628A", false, stuck(0x25, 0x0001),
         stuckWrite(Region::All, 0x25, 0x0001)},
        {"16F628A: an ID word that does not take", "16F628A", false, stuck(0x2001, 0x0004),
         stuckWrite(Region::Id, 0x2001, 0x0004)},
        {"16F628A: a data byte that does not take", "16F628A", false, stuck(0x2107, 0x0080),
         stuckWrite(Region::Data, 0x2107, 0x0080)},
        {"16F877A: the check after a block write stopping inside a window", "16F877A", false, stuck(0x25, 0x0001),
         stuckWrite(Region::Program, 0x25, 0x0001)},
        {"16F877A: a data byte that does not take, in the last window", "16F877A", false, stuck(0x21FD, 0x0080),
         stuckWrite(Region::Data, 0x21FD, 0x0080)},
    };
    for (const AheadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int device = indexOf(c.device);
        RecordingReport report[2];
        Results results[2];
        Session session[2];
        for (const bool ftdi : {false, true}) {
            const int i = ftdi ? 1 : 0;
            image(device);
            session[i] = run(device, ftdi, c.chip, [&] { c.operations(report[i], results[i]); });
        }
        EXPECT_EQ(results[1], results[0]);
        EXPECT_EQ(report[1].events, report[0].events);
        EXPECT_EQ(progressOf(report[1]), progressOf(report[0]));
        EXPECT_EQ(session[1].chip, session[0].chip) << "the reads sent past a stop changed the chip";
        if (c.sameCalls) {
            EXPECT_EQ(session[1].calls, session[0].calls);
        } else {
            EXPECT_NE(results[0].front(), "0") << "the case stops nowhere";
        }
        std::size_t shorter = 0;
        const std::vector<Change>& lpt = session[0].changes;
        const std::vector<Change>& usb = session[1].changes;
        if (c.sameCalls) {
            ASSERT_EQ(usb.size(), lpt.size());
            for (std::size_t k = 1; k < lpt.size(); ++k) {
                EXPECT_EQ(usb[k].lines, lpt[k].lines) << k;
                shorter += usb[k].us - usb[k - 1].us < lpt[k].us - lpt[k - 1].us ? 1 : 0;
            }
        }
        EXPECT_EQ(shorter, 0U) << "line changes closer together than the waits prescribe";
    }
}

// The enhanced mid-range's key sessions through the adapter: the same
// results, chip and service calls as on a parallel port, and line changes
// never closer together.
class FtdiSameTest : public FtdiSessionTest {
protected:
    // The same operations on `device` through the parallel port and through the
    // adapter, from the image `fill` makes: `expected` results, the same report,
    // chip and service calls, no line change closer to the last; with `noVpp`
    // no byte with the programming voltage either.
    void sameThroughTheAdapter(int device, const std::function<void()>& fill, const std::vector<unsigned>& addresses,
                               const Results& expected, bool noVpp) {
        RecordingReport report[2];
        Results results[2];
        Session session[2];
        for (const bool ftdi : {false, true}) {
            const int i = ftdi ? 1 : 0;
            tippic = static_cast<std::uint8_t>(device);
            eraseImage();
            fill();
            session[i] = FtdiSessionTest::run(device, ftdi, [&] {
                results[i].push_back(text(writeRegion(report[i], Region::All)));
                results[i].push_back(std::to_string(checkRegion(report[i], Op::Verify, Region::All).count));
                if (expected.size() > 2) {
                    results[i].push_back(text(eraseChip(report[i])));
                }
            }, addresses);
        }
        EXPECT_EQ(results[0], expected);
        EXPECT_EQ(results[1], results[0]);
        EXPECT_EQ(report[1].events, report[0].events);
        EXPECT_EQ(session[1].chip, session[0].chip);
        EXPECT_EQ(session[1].calls, session[0].calls);
        const std::vector<Change>& lpt = session[0].changes;
        const std::vector<Change>& usb = session[1].changes;
        ASSERT_EQ(usb.size(), lpt.size());
        std::size_t shorter = 0;
        for (std::size_t k = 1; k < lpt.size(); ++k) {
            if (noVpp) {
                EXPECT_EQ(usb[k].lines & 0x08, 0) << "the programming voltage";
            }
            shorter += usb[k].us - usb[k - 1].us < lpt[k].us - lpt[k - 1].us ? 1 : 0;
        }
        EXPECT_EQ(shorter, 0U);
    }
};

TEST_F(FtdiSameTest, KeySessionsGoThroughTheAdapterAsThroughAParallelPort) {
    std::vector<unsigned> addresses;
    for (unsigned a = 0; a < 0x1000; ++a) {
        addresses.push_back(a);
    }
    for (const unsigned a : {0x8000U, 0x8003U, 0x8006U, 0x8007U, 0x8008U, 0x8009U, 0xF000U, 0xF0FFU}) {
        addresses.push_back(a);
    }
    sameThroughTheAdapter(
        indexOf("16F1827"),
        [] {
            for (unsigned a = 0; a < 0x1000; ++a) {
                *regionCell(RegionKind::Program, a) = pattern(a);
            }
            *regionCell(RegionKind::UserId, 3) = 0x0004;
            *regionCell(RegionKind::Data, 0xFF) = 0x0042;
        },
        addresses, {"0", "0"}, true);
}

// The baseline's supply-first sessions, whose counter starts on the
// configuration word, the same through the adapter, an erase too.
TEST_F(FtdiSameTest, BaselineSessionsGoThroughTheAdapterAsThroughAParallelPort) {
    std::vector<unsigned> addresses;
    for (unsigned a = 0; a < 0x200; ++a) {
        addresses.push_back(a);
    }
    for (const unsigned a : {0x2000U, 0x2003U, 0x2004U, 0x2007U}) {
        addresses.push_back(a);
    }
    sameThroughTheAdapter(
        indexOf("12F508"),
        [] {
            for (unsigned a = 0; a < 0x1FF; ++a) {
                progbuf[a] = static_cast<std::uint16_t>(pattern(a) & 0x0FFF);
            }
            progbuf[0x2001] = 0x0005;
            progbuf[kConfigAddr] = 0x0FEA;
        },
        addresses, {"0", "0", "0"}, false);
}

}  // namespace
}  // namespace lptpic::testing

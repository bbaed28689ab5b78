// Every wiring end to end: the simulated board wired as a definition says
// writes and verifies its chip, the registers carry each line where the
// definition puts it, and AN589's traffic is the BIOS printer's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/port_select.h"
#include "batch/batch.h"
#include "image/image.h"
#include "port/bios_printer.h"
#include "port/wiring.h"
#include "support/platform_fixture.h"
#include "support/scratch_dir.h"

namespace lptpic::testing {
namespace {

namespace fs = std::filesystem;

std::string data(const std::string& name) { return std::string(LPTPIC_TEST_DATA) + "/" + name; }

struct TraceRow {
    std::string kind;  // the call's service code, or the register
    unsigned a = 0;    // the byte, or the register's value
    unsigned b = 0;    // the call's status
};

std::vector<TraceRow> rows(const fs::path& file) {
    std::vector<TraceRow> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        unsigned long long us = 0;
        TraceRow r;
        words >> us >> r.kind >> std::hex >> r.a >> r.b;
        out.push_back(r);
    }
    return out;
}

class WiredLinkTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
    }
    // Writes and verifies f84.hex on a simulated F84 wired as `wiring`, with
    // both traces; the run's status.
    int writeAndVerify(const Wiring& wiring) {
        fs::remove(dir / "calls.txt");
        fs::remove(dir / "raw.txt");
        PortArg port;
        std::string error;
        EXPECT_TRUE(parsePortArg("sim:F84,fast", port, error)) << error;
        LinkPath path;
        path.trace = (dir / "calls.txt").string();
        path.wiring = wiring;
        path.rawTrace = (dir / "raw.txt").string();
        LinkSetup link = openLink(port, path);
        setClock(link.clock.get());
        setPrinterPort(link.port.get());
        tippic = 3;
        BatchJob job;
        job.ops = {{BatchKind::Write, data("e2e/f84.hex")}, {BatchKind::Verify, data("e2e/f84.hex")}};
        std::FILE* err = std::tmpfile();
        const int status = runBatch(job, err, [] { return false; });
        std::fclose(err);
        setPrinterPort(&noPort);
        setClock(&vclock);
        return status;
    }

    ScratchDir scratch{"wired"};
    fs::path dir = scratch.path();
};

TEST_F(WiredLinkTest, EveryBoardWritesAndVerifiesItsChip) {
    for (const char* board : {"AN589", "busy.txt", "opencollector.txt"}) {
        SCOPED_TRACE(board);
        Wiring wiring;
        std::string error;
        ASSERT_TRUE(loadWiring(board == std::string("AN589") ? board : data(std::string("wiring/") + board), wiring,
                               error))
            << error;
        EXPECT_EQ(writeAndVerify(wiring), kBatchOk);
        EXPECT_GT(rows(dir / "raw.txt").size(), 100000U);
    }
}

// The calls as the BIOS printer puts them on the registers, without a wiring.
std::vector<std::string> biosTraffic(const std::vector<TraceRow>& calls) {
    std::vector<std::string> out;
    const auto reg = [&out](const char* r, unsigned v) { out.push_back(std::string(r) + std::to_string(v)); };
    for (const TraceRow& c : calls) {
        if (c.kind == "0") {
            reg("D", c.a);
            reg("C", kControlIdle | kControlStrobe);
            reg("C", kControlIdle);
        } else if (c.kind == "1") {
            reg("C", kControlInitPulse);
            reg("C", kControlIdle);
        }
        out.emplace_back("S");
    }
    return out;
}

TEST_F(WiredLinkTest, An589PutsTheBiosPrintersOwnTrafficOnThePort) {
    ASSERT_EQ(writeAndVerify(an589Wiring()), kBatchOk);
    std::vector<std::string> raw;
    for (const TraceRow& r : rows(dir / "raw.txt")) {
        raw.push_back(r.kind == "S" ? "S" : r.kind + std::to_string(r.a));
    }
    EXPECT_TRUE(raw == biosTraffic(rows(dir / "calls.txt"))) << "the registers differ from the calls";
}

// busy.txt by hand: data out D7, clock STROBE (the card inverts it),
// release D1, vpp D2, supply off !D0, MCLR to supply INIT, data in BUSY.
int busyLines(unsigned data, unsigned control) {
    return static_cast<int>(((data >> 7) & 1) | ((~control & 1) << 1) | (((data >> 1) & 1) << 2) |
                            (((data >> 2) & 1) << 3) | ((~data & 1) << 4) | (((control >> 2) & 1) << 5));
}

TEST_F(WiredLinkTest, TheRegistersCarryEachLineWhereTheDefinitionPutsIt) {
    Wiring busy;
    std::string error;
    ASSERT_TRUE(loadWiring(data("wiring/busy.txt"), busy, error)) << error;
    ASSERT_EQ(writeAndVerify(busy), kBatchOk);
    const std::vector<TraceRow> calls = rows(dir / "calls.txt");
    const std::vector<TraceRow> raw = rows(dir / "raw.txt");
    // At the end of each call (its status read), the pins hold the line byte last written.
    std::size_t call = 0;
    int lines = -1;
    unsigned d = 0;
    unsigned c = 0;
    bool dataSeen = false;
    int strobeChanges = 0;
    int clockChanges = 0;
    int initChanges = 0;
    int runChanges = 0;
    for (const TraceRow& r : raw) {
        if (r.kind == "D") {
            d = r.a;
            dataSeen = true;
            EXPECT_EQ(d & ~0x87U, 0U) << "only D0, D1, D2 and D7 carry a line";
        } else if (r.kind == "C") {
            strobeChanges += ((r.a ^ c) & kControlStrobe) != 0 ? 1 : 0;
            initChanges += ((r.a ^ c) & kControlInit) != 0 ? 1 : 0;
            c = r.a;
        } else {
            ASSERT_LT(call, calls.size());
            const TraceRow& k = calls[call++];
            if (k.kind == "0") {
                clockChanges += lines >= 0 && ((static_cast<unsigned>(lines) ^ k.a) & 0x02) != 0 ? 1 : 0;
                runChanges += lines >= 0 && ((static_cast<unsigned>(lines) ^ k.a) & 0x20) != 0 ? 1 : 0;
                lines = static_cast<int>(k.a);
            }
            if (dataSeen) {
                ASSERT_EQ(busyLines(d, c), lines) << "call " << call;
            }
            // Data in is pin 11 (BUSY, register bit 7 inverted); the BIOS's ACK bit is the data inverted.
            ASSERT_EQ((k.b & 0x40) != 0, (r.a & 0x80) != 0) << "call " << call;
        }
    }
    EXPECT_EQ(call, calls.size());
    EXPECT_GT(clockChanges, 50000);
    // The first write sets the clock low on STROBE (1 in the register) and MCLR off INIT.
    EXPECT_EQ(strobeChanges, clockChanges + 1) << "no strobe pulse reaches the clock";
    EXPECT_EQ(initChanges, runChanges + 1) << "no init pulse reaches MCLR";
}

// A wiring or a raw trace that cannot be had ends start-up with status 2,
// before the simulated board (and its state file) exists.
TEST_F(WiredLinkTest, ABadBoardOrRawTraceIsRefusedBeforeThePortIsOpened) {
    const std::string bad = (dir / "bad.board").string();
    std::ofstream(bad) << "data-out = D0\nclock = D0\n";
    const std::string state = (dir / "state.txt").string();
    struct Case {
        LinkFiles files;
        std::string error;
    };
    const Case cases[] = {
        {{"", bad, ""}, "--board: " + bad + ":2: D0 already carries data-out (row 1)"},
        {{"", (dir / "none").string(), ""}, "--board: " + (dir / "none").string() + ": No such file or directory"},
        {{"", "", (dir / "no-dir/raw.txt").string()}, "--trace-raw: " + (dir / "no-dir/raw.txt").string()},
    };
    for (const Case& c : cases) {
        PortArg port;
        std::string error;
        ASSERT_TRUE(parsePortArg("sim:F84,fast,state=" + state, port, error));
        LinkSetup link;
        EXPECT_EQ(openLinkAsUser(port, c.files, [](std::string&) { return true; }, link, error), 2);
        EXPECT_EQ(error.rfind(c.error, 0), 0U) << error;
        EXPECT_FALSE(link.port);
        EXPECT_FALSE(fs::exists(state)) << c.error;
    }
    PortArg port;
    std::string error;
    ASSERT_TRUE(parsePortArg("sim:F84,fast,state=" + state, port, error));
    LinkSetup link;
    const LinkFiles good{"", data("wiring/busy.txt"), (dir / "raw.txt").string()};
    ASSERT_EQ(openLinkAsUser(port, good, [](std::string&) { return true; }, link, error), 0) << error;
    EXPECT_EQ(link.port->biosprint(kPrinterInit, 0), 0x90) << "the board wired so answers the probe";
    EXPECT_EQ(link.wiring.pinNumber(Line::DataIn), 11) << "and the link says how it is wired";
}

}  // namespace
}  // namespace lptpic::testing

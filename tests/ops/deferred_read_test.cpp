// The deferred read changes nothing on a port that reads at once: a whole
// write and verify of each chip kind on the simulator, traced, keeps the
// trace it had when every sample was read at once (its digest recorded then),
// but for the device-ID read the write now opens with, and keeps its own.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ops/ops_fixture.h"
#include "ops/sequence.h"
#include "port/trace_port.h"
#include "support/scratch_dir.h"
#include "support/trace_cut.h"

namespace lptpic::testing {
namespace {

struct TraceCase {
    int device;
    std::uint64_t digest;  // the trace without the ID read, recorded before there was one
    std::size_t lines;
    std::uint64_t withIdRead;
    std::size_t linesWithIdRead;
};
void PrintTo(const TraceCase& c, std::ostream* os) { *os << deviceName(static_cast<std::uint8_t>(c.device)); }

class DeferredReadTest : public OpsTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(DeferredReadTest, WriteAndVerifyKeepTheirTraceOnTheSimulator) {
    const TraceCase c = GetParam();
    tippic = static_cast<std::uint8_t>(c.device);
    for (unsigned a = 0; a < progMemSize[tippic]; ++a) {
        progbuf[a] = pattern(a);
    }
    progbuf[kConfigAddr] = 0x3FF7;
    const ScratchDir dir("deferred_read");
    const std::string path = dir.file("calls.trace");
    SimOptions opts;
    opts.device = c.device;
    auto inner = std::make_unique<SimPort>(opts, vclock);
    SimPort& chip = *inner;
    chip.fillBlank();
    std::string error;
    auto trace = TracePort::open(path, std::move(inner), vclock, error);
    ASSERT_TRUE(trace) << error;
    setPrinterPort(trace.get());
    openBox();
    ASSERT_EQ(writeRegion(rep, Region::All), OpResult{});
    EXPECT_EQ(checkRegion(rep, Op::Verify, Region::All).count, 0);
    EXPECT_EQ(chip.word(100), pattern(100));
    setPrinterPort(nullptr);
    trace.reset();
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(lineCount(text), c.linesWithIdRead);
    EXPECT_EQ(fnv1a(text), c.withIdRead) << fnv1a(text);
    ASSERT_EQ(formatTrace(parseTrace(text)), text);
    const CutTrace before = cutIdReads(text);
    EXPECT_EQ(before.cut, 1);
    EXPECT_EQ(lineCount(before.text), c.lines);
    EXPECT_EQ(fnv1a(before.text), c.digest) << fnv1a(before.text);
}

INSTANTIATE_TEST_SUITE_P(ChipKinds, DeferredReadTest,
                         ::testing::Values(TraceCase{3, 15008001514341832112ULL, 440326, 10144226835190986146ULL, 440512},
                                           TraceCase{6, 17468318623953985338ULL, 1309935, 12433666877604596273ULL, 1310121}),
                         [](const auto& info) { return info.param.device == 3 ? "F84" : "CE625"; });

}  // namespace
}  // namespace lptpic::testing

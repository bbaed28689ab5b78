// The 8-bit-command families on their simulated chips, through the batch
// entry: each family's test image (scripts/wide_images.py) written,
// verified, read back into a file that loads as the same image, erased and
// blank-checked; another chip in the socket refused before anything is
// written; no line byte with the programming voltage in any of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "batch/batch.h"
#include "device/device.h"
#include "hexfile/hexfile.h"
#include "image/image.h"
#include "port/wiring.h"
#include "sim/board.h"
#include "sim/sim.h"
#include "sim/wide_model.h"
#include "sim/sim_options.h"
#include "support/platform_fixture.h"
#include "support/scratch_dir.h"

namespace lptpic::testing {
namespace {

// Every line byte passed on to the simulated board, kept.
class Kept final : public PrinterPort {
public:
    explicit Kept(PrinterPort& inner) : inner_(inner) {}
    int biosprint(int cmd, int byte) override {
        if (cmd == kPrinterWrite) {
            written.push_back(byte & 0xFF);
        }
        return inner_.biosprint(cmd, byte);
    }
    std::vector<int> written;

private:
    PrinterPort& inner_;
};

// One batch operation on the port set; its messages go to the standard
// error with WIDE_VERBOSE set, else nowhere.
int runOne(BatchKind kind, const std::string& file, bool force) {
    BatchJob job;
    job.ops = {{kind, file}};
    job.force = force;
    std::FILE* err = std::getenv("WIDE_VERBOSE") != nullptr ? stderr : std::fopen("/dev/null", "w");
    const int status = runBatch(job, err, [] { return false; });
    if (err != stderr) {
        std::fclose(err);
    }
    return status;
}

struct WideCase {
    const char* port;      // the simulated chip
    const char* device;    // selected
    const char* image;     // tests/data/wide
    const char* otherPort; // another chip of the family
};
void PrintTo(const WideCase& c, std::ostream* os) { *os << c.device; }

class WideRoundTrip : public PlatformTest, public ::testing::WithParamInterface<WideCase> {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        PlatformTest::TearDown();
    }
    // The simulated chip of `port` in the socket, `device` selected.
    void socket(const char* port) {
        SimOptions o;
        std::string error;
        ASSERT_TRUE(parseSimPort(port, o, error)) << error;
        sim = std::make_unique<SimPort>(o, vclock);
        kept = std::make_unique<Kept>(*sim);
        setPrinterPort(kept.get());
        tippic = static_cast<std::uint8_t>(*deviceByName(GetParam().device));
    }
    static int run(BatchKind kind, const std::string& file = {}) { return runOne(kind, file, false); }
    [[nodiscard]] bool noProgrammingVoltage() const {
        return std::none_of(kept->written.begin(), kept->written.end(), [](int b) { return (b & 0x08) != 0; });
    }
    static std::string image(const char* name) { return std::string(LPTPIC_TEST_DATA) + "/wide/" + name; }

    ScratchDir scratch{"wide"};
    std::unique_ptr<SimPort> sim;
    std::unique_ptr<Kept> kept;
};

TEST_P(WideRoundTrip, WritesVerifiesReadsBackAndErases) {
    const WideCase& c = GetParam();
    socket(c.port);
    EXPECT_EQ(run(BatchKind::Write, image(c.image)), kBatchOk);
    EXPECT_EQ(run(BatchKind::Verify, image(c.image)), kBatchOk);
    const std::string back = scratch.file("back.hex");
    EXPECT_EQ(run(BatchKind::Read, back), kBatchOk);
    HexError error;
    ASSERT_EQ(loadihex(image(c.image), error), 0);
    const Image written = progbuf;
    ASSERT_EQ(loadihex(back, error), 0);
    const MemoryMap& map = memoryMap();
    // The bits the chip keeps: 14 of a PIC16 word, 16 of a PIC18-Q word, a byte.
    for (const RegionKind kind : {RegionKind::Program, RegionKind::UserId, RegionKind::Data}) {
        if (const MemRegion* r = map.find(kind)) {
            const unsigned bits = r->bits == 8 ? 0xFFU : r->bits == 16 ? 0xFFFFU : 0x3FFFU;
            for (std::uint32_t k = 0; k < r->cells; ++k) {
                ASSERT_EQ(progbuf[r->image + k] & bits, written[r->image + k] & bits) << static_cast<int>(kind) << " " << k;
            }
        }
    }
    EXPECT_EQ(run(BatchKind::Erase), kBatchOk);
    EXPECT_EQ(run(BatchKind::Blank), kBatchOk);
    EXPECT_TRUE(noProgrammingVoltage());
}

TEST_P(WideRoundTrip, AnotherChipIsRefusedBeforeAnyWrite) {
    const WideCase& c = GetParam();
    socket(c.otherPort);
    EXPECT_EQ(run(BatchKind::Write, image(c.image)), kBatchFailed);
    // The chip in the socket, checked as itself: still blank.
    const std::string other(c.otherPort);
    tippic = static_cast<std::uint8_t>(*deviceByName(other.substr(4, other.find(',') - 4)));
    EXPECT_EQ(run(BatchKind::Blank), kBatchOk) << "nothing was written";
    EXPECT_TRUE(noProgrammingVoltage());
}

// A 16F18877 whose image clears LVP (CONFIG4 bit 13): refused unless
// forced; forced, it goes out, but a chip entered by the key keeps LVP at 1,
// so the word's check fails and the key still enters it. A chip whose LVP
// something else cleared takes the key no more: no chip answers.
TEST_F(PlatformTest, AWideImageThatClearsLvpIsRefusedAndForcedIsNotTakenOverTheKey) {
    resetImageState();
    const ScratchDir scratch("wide_lvp");
    auto board = std::make_unique<sim::Board>(*sim::widePart("16F18877"), vclock);
    sim::WideChip& chip = *board->wide();
    SimPort sim(std::move(board), an589Wiring());
    setPrinterPort(&sim);
    tippic = static_cast<std::uint8_t>(*deviceByName("16F18877"));
    HexError hexError;
    ASSERT_EQ(loadihex(std::string(LPTPIC_TEST_DATA) + "/wide/16f18877.hex", hexError), 0);
    *regionCell(RegionKind::Config, 3) &= static_cast<std::uint16_t>(~0x2000U);
    filename = scratch.file("lvp-off.hex");
    ASSERT_EQ(savePIC(), 0);
    const auto run = runOne;
    EXPECT_EQ(run(BatchKind::Write, filename, false), kBatchFailed);
    EXPECT_EQ(run(BatchKind::Blank, {}, false), kBatchOk) << "refused: nothing written, the key still enters";
    EXPECT_EQ(run(BatchKind::Write, filename, true), kBatchFailed);
    EXPECT_NE(chip.cell(0x800A) & 0x2000U, 0U) << "LVP kept";
    const std::string image = std::string(LPTPIC_TEST_DATA) + "/wide/16f18877.hex";
    EXPECT_EQ(run(BatchKind::Verify, image, false), kBatchOk) << "the key still enters; the rest was written";
    chip.setCell(0x800A, static_cast<std::uint16_t>(chip.cell(0x800A) & ~0x2000U));
    EXPECT_EQ(run(BatchKind::Verify, image, false), kBatchFailed) << "locked out: no chip answers";
    setPrinterPort(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Families, WideRoundTrip,
    ::testing::Values(WideCase{"sim:16F18877,fast", "16F18877", "16f18877.hex", "sim:16F18857,fast"},
                      WideCase{"sim:16F15355,fast", "16F15355", "16f15355.hex", "sim:16F15356,fast"},
                      WideCase{"sim:16F15276,fast", "16F15276", "16f15276.hex", "sim:16F15256,fast"},
                      WideCase{"sim:16F17146,fast", "16F17146", "16f17146.hex", "sim:16F17156,fast"},
                      WideCase{"sim:18F47Q10,fast", "18F47Q10", "18f47q10.hex", "sim:18F27Q10,fast"},
                      WideCase{"sim:18F47Q43,fast", "18F47Q43", "18f47q43.hex", "sim:18F57Q43,fast"},
                      WideCase{"sim:18F47Q84,fast", "18F47Q84", "18f47q84.hex", "sim:18F57Q84,fast"}));

}  // namespace
}  // namespace lptpic::testing

// The command-line mode on the simulated programmer: result lines, exit
// statuses, the protection rule, production runs and their log.
#include "batch/batch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "port/port.h"
#include "sim/sim.h"
#include "support/platform_fixture.h"

namespace lptpic::testing {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class BatchTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
        std::string tmpl = ::testing::TempDir() + "batchXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        use(3);
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
        PlatformTest::TearDown();
    }
    // A blank chip of `device` in the socket, and the device selected.
    void use(int device) {
        SimOptions o;
        o.device = device;
        o.fast = true;
        sim = std::make_unique<SimPort>(o, vclock);
        setPrinterPort(sim.get());
        tippic = static_cast<std::uint8_t>(device);
    }
    std::string fixture(const char* name) const {
        const fs::path to = dir / name;
        fs::copy_file(fs::path(LPTPIC_TEST_DATA) / "e2e" / name, to, fs::copy_options::overwrite_existing);
        return to.string();
    }
    std::string file(const char* name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    // Runs the job; its status, with every line it printed in `lines`.
    int run(const BatchJob& job, const NextChip& next = [] { return false; }) {
        char* buf = nullptr;
        std::size_t len = 0;
        std::FILE* err = ::open_memstream(&buf, &len);
        const int status = runBatch(job, err, next);
        std::fclose(err);
        const std::unique_ptr<char, decltype(&std::free)> owned(buf, &std::free);
        lines.clear();
        std::istringstream in(std::string(buf, len));
        for (std::string l; std::getline(in, l);) {
            lines.push_back(l);
        }
        return status;
    }
    // The printed line that starts with `start`, or "".
    [[nodiscard]] std::string lineStarting(const std::string& start) const {
        for (const std::string& l : lines) {
            if (l.rfind(start, 0) == 0) {
                return l;
            }
        }
        return {};
    }

    fs::path dir;
    std::unique_ptr<SimPort> sim;
    std::vector<std::string> lines;
};

TEST_F(BatchTest, WriteVerifyReadRoundTripOnBothKinds) {
    for (const auto& [device, hex] : {std::pair{3, "f84.hex"}, std::pair{6, "ce625.hex"}}) {
        SCOPED_TRACE(hex);
        use(device);
        const std::string in = fixture(hex);
        const std::string out = (dir / "back.hex").string();
        fs::remove(out);
        BatchJob job;
        job.ops = {{BatchKind::Write, in}, {BatchKind::Verify, in}, {BatchKind::Read, out}};
        EXPECT_EQ(run(job), kBatchOk);
        EXPECT_EQ(lineStarting("write:"), "write: ok");
        EXPECT_EQ(lineStarting("verify:"), "verify: 0 errors");
        EXPECT_EQ(slurp(out), slurp(in));
        EXPECT_FALSE(sim->powered());
    }
}

TEST_F(BatchTest, EveryOutcomeHasItsStatusAndOneLine) {
    struct Case {
        const char* name;
        std::vector<BatchOp> ops;
        int status;
        const char* line;
    };
    const std::string good = fixture("f84.hex");
    const std::string bad = file("bad.hex", ":0400000001020304F2\r\n:04000800050607X8E2\r\n:00000001FF\r\n");
    const std::string existing = file("old.hex", "keep\r\n");
    const std::string missing = (dir / "none.hex").string();
    const std::vector<Case> cases = {
        {"verify differs", {{BatchKind::Verify, good}}, kBatchFailed,
         "verify: 39 errors; first at 0x0000: chip 0x3FFF, file 0x2805"},
        {"not blank after a write", {{BatchKind::Write, good}, {BatchKind::Blank, {}}}, kBatchFailed,
         "blank: 39 words not blank; first at 0x0000: chip 0x2805, blank 0x3FFF"},
        {"missing file", {{BatchKind::Write, missing}}, kBatchFileError, "Could not open input file"},
        {"malformed file", {{BatchKind::Verify, bad}}, kBatchFileError, "at line 2"},  // the reader's message
        {"read over a file", {{BatchKind::Read, existing}}, kBatchFileError, "exists; --force replaces it"},
        {"erase, blank, go", {{BatchKind::Erase, {}}, {BatchKind::Blank, {}}, {BatchKind::Go, {}}}, kBatchOk,
         "go: the chip runs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(3);
        BatchJob job;
        job.ops = c.ops;
        EXPECT_EQ(run(job), c.status);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(c.line), std::string::npos) << ::testing::PrintToString(lines);
    }
    EXPECT_EQ(slurp(existing), "keep\r\n");

    sim->setNoProgrammer(true);
    BatchJob job;
    job.ops = {{BatchKind::Blank, {}}};
    EXPECT_EQ(run(job), kBatchNoPort);
    EXPECT_EQ(lines, (std::vector<std::string>{"lptpic: no programmer answers"}));
}

TEST_F(BatchTest, WriteFailureNamesBothValuesAndHintsWhenNothingPrograms) {
    const std::string good = fixture("f84.hex");
    BatchJob job;
    job.ops = {{BatchKind::Write, good}, {BatchKind::Go, {}}};
    sim->failWord(0x5);
    EXPECT_EQ(run(job), kBatchFailed);
    EXPECT_EQ(lineStarting("write:"), "write: failed at 0x0005: chip 0x3FFF, file 0x3000");
    EXPECT_EQ(lineStarting("hint:"), "");
    EXPECT_EQ(lineStarting("go:"), "") << "nothing runs after a failure";

    use(3);
    sim->setNoChip(true);
    EXPECT_EQ(run(job), kBatchFailed);
    EXPECT_EQ(lineStarting("write:"), "write: failed at 0x0000: chip 0x3FFF, file 0x2805");
    EXPECT_NE(lineStarting("hint:").find("programming voltage"), std::string::npos);
}

TEST_F(BatchTest, ProtectionIsWrittenOnlyWhenAskedFor) {
    const std::string hex = fixture("protect84.hex");
    for (const bool protect : {false, true}) {
        SCOPED_TRACE(protect);
        use(3);
        BatchJob job;
        job.ops = {{BatchKind::Write, hex}};
        job.protect = protect;
        EXPECT_EQ(run(job), kBatchOk) << "the word as written is what was asked for";
        EXPECT_EQ(lineStarting("verify:").rfind(protect ? "verify: not possible" : "verify: 0 errors", 0), 0U);
        EXPECT_EQ(lineStarting("warning:").empty(), protect);
        EXPECT_EQ((sim->word(0x2007) & 0x3FF0) == 0x3FF0, !protect) << std::hex << sim->word(0x2007);
    }
}

TEST_F(BatchTest, ProductionRunGoesChipAfterChipAndLogsEach) {
    const std::string hex = fixture("f84.hex");
    BatchJob job;
    job.ops = {{BatchKind::Write, hex}};
    job.repeat = true;
    job.log = (dir / "run.log").string();
    int chips = 1;
    // A fresh chip in the socket for each; the second one cannot hold word 5.
    const NextChip next = [&] {
        if (++chips > 3) {
            return false;
        }
        use(3);
        if (chips == 2) {
            sim->failWord(0x5);
        }
        return true;
    };
    EXPECT_EQ(run(job, next), kBatchFailed);
    EXPECT_EQ(lineStarting("chip 2:"), "chip 2: FAILED");
    EXPECT_EQ(lines.back(), "3 chips: 2 passed, 1 failed");
    std::istringstream log(slurp(job.log));
    std::vector<std::string> entries;
    for (std::string l; std::getline(log, l);) {
        entries.push_back(l.substr(l.find(' ') + 1));  // after the time
    }
    const std::string head = "PIC16F84 " + hex + " 0x";
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].substr(0, head.size()), head);
    EXPECT_EQ(entries[0].substr(entries[0].size() - 11), " write ok -");
    EXPECT_EQ(entries[1].substr(entries[1].size() - 20), " write failed 0x0005");
}

// The device gone in the middle of a write: the run stops with the port's
// reason, the lines are put off if the port still takes a byte, status 3.
TEST_F(BatchTest, APortFailingDuringAWriteEndsTheRun) {
    class Failing final : public PrinterPort {
    public:
        explicit Failing(PrinterPort& inner) : inner_(inner) {}
        int biosprint(int cmd, int byte) override {
            if (++calls_ == 5000 && !failed_) {
                failed_ = true;
                throw PortFailure("/dev/parport0: the device is gone");
            }
            if (cmd == kPrinterWrite) {
                last = byte;
            }
            return inner_.biosprint(cmd, byte);
        }
        int last = -1;

    private:
        PrinterPort& inner_;
        int calls_ = 0;
        bool failed_ = false;
    };
    Failing port(*sim);
    setPrinterPort(&port);
    BatchJob job;
    job.ops = {{BatchKind::Write, fixture("f84.hex")}, {BatchKind::Go, {}}};
    EXPECT_EQ(run(job), kBatchNoPort);
    EXPECT_EQ(lines.back(), "lptpic: the port failed: /dev/parport0: the device is gone; the programmer's lines are off");
    EXPECT_EQ(port.last, 0x34);
    EXPECT_FALSE(sim->powered());
}

}  // namespace
}  // namespace lptpic::testing

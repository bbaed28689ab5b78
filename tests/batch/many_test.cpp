// Several simulated programmers at once: each port in its own process, its
// chip written and verified, its lines prefixed, the serial numbers in
// port order, the worst status.
#include "batch/many.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hexfile/hexfile.h"
#include "image/image.h"
#include "platform/clock.h"
#include "port/port.h"
#include "sim/sim.h"
#include "support/platform_fixture.h"

namespace lptpic::testing {
namespace {

namespace fs = std::filesystem;

// Empty text gives an empty vector. A closing newline adds no empty line at the end, and a last
// line without a newline still counts.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        lines.push_back(l);
    }
    return lines;
}

// A stream whose text the test reads afterwards.
class Captured {
public:
    Captured() : file_(::open_memstream(&buf_, &len_)) {}
    ~Captured() {
        // The stream goes first: closing it can still flush into the buffer and move it, so
        // freeing earlier would leave it writing to released memory.
        close();
        std::free(buf_);  // NOLINT(cppcoreguidelines-no-malloc): open_memstream's buffer
    }
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    [[nodiscard]] std::FILE* file() const { return file_; }
    // Ends the stream, since open_memstream only guarantees the buffer and length after a flush or
    // a close. Nothing may be written through file() afterwards; it then returns null.
    std::vector<std::string> lines() {
        close();
        return linesOf(std::string(buf_ != nullptr ? buf_ : "", len_));
    }

private:
    // Runs from both lines() and the destructor, so the null check keeps the stream from being
    // closed twice.
    void close() {
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
    }
    // The buffer and length must stay declared before the stream. Members are initialised in this
    // order, and if these two came later their initialisers would overwrite what open_memstream
    // had stored in them.
    char* buf_ = nullptr;
    std::size_t len_ = 0;
    std::FILE* file_;
};

class ManyPortsTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
        // mkdtemp replaces the six X's in place, so it needs a writable string rather than a
        // literal.
        std::string tmpl = ::testing::TempDir() + "manyXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        hex = (fs::path(LPTPIC_TEST_DATA) / "e2e" / "f84.hex").string();
        // The same device number that ports() gives each simulated chip, so image and chips agree.
        tippic = 3;
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a failed clean-up cannot keep the
        // base class's TearDown from running.
        fs::remove_all(dir, ec);
        PlatformTest::TearDown();
    }
    // `n` simulated F84s, each with its state file; `faulty` (if any) fails its writes at 0x0005.
    void ports(std::size_t n, std::optional<std::size_t> faulty = std::nullopt) {
        // A test may call this more than once. It empties the whole directory, so anything a test
        // wants to keep there must be created afterwards.
        for (const auto& f : fs::directory_iterator(dir)) {
            fs::remove(f.path());  // blank chips, an empty log
        }
        sims.clear();
        names.clear();
        for (std::size_t i = 0; i < n; ++i) {
            SimOptions o;
            o.device = 3;
            o.deviceGiven = true;
            o.fast = true;
            o.stateFile = (dir / ("chip" + std::to_string(i))).string();
            if (faulty && *faulty == i) {
                o.faults.push_back({SimFault::Kind::Never, 0x0005, 0, "never@5"});
            }
            sims.push_back(o);
            names.push_back("sim" + std::to_string(i));
        }
    }
    // Runs the job on every port: its status, with what went to the error stream in `lines`.
    int run(const BatchJob& job, const NextChip& next = [] { return false; }) {
        // Does one port's share of the work. The clock and the printer port are set through global
        // pointers to locals of this lambda, so both are reset to null before it returns;
        // otherwise they would dangle.
        const PortRun runPort = [this](std::size_t i, const BatchJob& j, std::FILE* err, std::FILE* out,
                                       const NextChip& n) {
            VirtualClock clock;
            setClock(&clock);
            SimPort sim(sims.at(i), clock);
            setPrinterPort(&sim);
            const int status = runBatch(j, err, n, out);
            setPrinterPort(nullptr);
            setClock(nullptr);
            return status;
        };
        Captured err;
        // Captured only to keep this stream apart; the tests read nothing but the error stream.
        Captured out;
        const int status = runOnPorts(job, names, runPort, err.file(), next, out.file());
        lines = err.lines();
        return status;
    }
    // The program memory of port `i`'s chip as its state file keeps it, against the file.
    void expectWritten(std::size_t i) {
        ASSERT_EQ(loadihex(hex), 0);
        SimOptions o = sims.at(i);
        o.faults.clear();
        const SimPort chip(o, vclock);
        for (unsigned a = 0; a < 0x10; ++a) {
            EXPECT_EQ(chip.word(a), progbuf[a]) << names.at(i) << " at " << a;
        }
    }
    [[nodiscard]] std::vector<std::string> logLines() const {
        std::ifstream in(dir / "log");
        std::stringstream s;
        // If the log does not exist, nothing is copied and the result is an empty vector.
        s << in.rdbuf();
        return linesOf(s.str());
    }

    fs::path dir;
    std::string hex;
    std::vector<SimOptions> sims;
    std::vector<std::string> names;
    std::vector<std::string> lines;
};

TEST_F(ManyPortsTest, EveryChipIsWrittenAndVerifiedAndOneFaultFailsAlone) {
    struct Case {
        std::size_t ports;
        std::optional<std::size_t> faulty;
        int status;
    };
    // In the last case ports 0, 1 and 3 give three lines each and port 2 gives one, ten in all,
    // and that single failure decides the status of the whole run.
    for (const Case& c : {Case{2, std::nullopt, kBatchOk}, Case{4, std::nullopt, kBatchOk}, Case{4, 2, kBatchFailed}}) {
        SCOPED_TRACE(std::to_string(c.ports) + " ports");
        ports(c.ports, c.faulty);
        BatchJob job;
        job.ops = {{BatchKind::Write, hex}, {BatchKind::Verify, hex}};
        job.log = (dir / "log").string();
        EXPECT_EQ(run(job), c.status);
        // Keeps only the result lines, so progress or summary output does not affect the
        // comparison of order.
        std::erase_if(lines, [](const std::string& l) {
            return l.find("] write:") == std::string::npos && l.find("] verify:") == std::string::npos;
        });
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < c.ports; ++i) {
            const std::string prefix = "[" + names[i] + "] ";
            // An empty optional never equals a value, so without a faulty port each one takes the
            // else branch.
            if (c.faulty == i) {
                expected.push_back(prefix + "write: failed at 0x0005: chip 0x3FFF, file 0x3000");
            } else {
                // The write's own verify, then --verify's.
                expected.insert(expected.end(), {prefix + "write: ok", prefix + "verify: 0 errors",
                                                 prefix + "verify: 0 errors"});
                expectWritten(i);
            }
        }
        EXPECT_EQ(lines, expected) << "port after port, in the order given";
        const std::vector<std::string> log = logLines();
        ASSERT_EQ(log.size(), c.ports);
        for (const std::string& l : log) {
            // The port's name is the last word of a log line. Finding the port this way means the
            // check does not depend on the order in which the ports wrote their lines.
            const std::string port = l.substr(l.rfind(' ') + 1);
            const bool failed = c.faulty && port == names[*c.faulty];
            EXPECT_NE(l.find(failed ? " failed 0x0005 " : " ok - "), std::string::npos) << l;
        }
    }
}

// Port 1 fails in both rounds. Round one hands out 100, 101 and 102; 101 goes unused, so round two
// gives it to sim0 and goes on with 103 for sim1 and 104 for sim2.
TEST_F(ManyPortsTest, SerialNumbersGoInPortOrderAndAnUnusedOneToTheNextRound) {
    ports(3, 1);
    BatchJob job;
    job.ops = {{BatchKind::Write, hex}};
    job.quiet = true;
    job.repeat = true;
    job.log = (dir / "log").string();
    job.serial = SerialSetting{0x10, 100};
    job.serialFile = (dir / "next").string();
    int rounds = 0;
    // The callback answers true the first time and false the second, which makes exactly two
    // rounds.
    EXPECT_EQ(run(job, [&rounds] { return ++rounds < 2; }), kBatchFailed);
    // Each port's chip number and serial, as its log lines say.
    std::vector<std::string> got;
    for (const std::string& l : logLines()) {
        std::istringstream in(l);
        std::vector<std::string> f;
        for (std::string w; in >> w;) {
            f.push_back(w);
        }
        // The serial number is counted from the end of the line, just before the port's name; the
        // chip number is the second word.
        got.push_back(f.back() + " " + f[1] + " " + f[f.size() - 2]);
    }
    // Sorted by port and then chip number, so the order of the log's lines does not matter.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"sim0 1 100", "sim0 2 101", "sim1 1 101", "sim1 2 103", "sim2 1 102",
                                             "sim2 2 104"}));
    std::ifstream next(job.serialFile);
    std::string kept;
    next >> kept;
    // Although 103 was not used in the last round, the file holds 104 + 1, so no number given out
    // in this run can come up again.
    EXPECT_EQ(kept, "105") << "above every number handed out";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Next chip: Enter; quit: q and Enter"), 2) << "once a round";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[sim1] 2 chips: 0 passed, 2 failed"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[sim2] 2 chips: 2 passed, 0 failed"), lines.end());
}

TEST_F(ManyPortsTest, APortWithNoProgrammerGivesTheWorstStatus) {
    ports(2);
    // Only port 0 lacks a programmer. The run must report that status even though port 1 succeeds,
    // and port 1's chip must still be written.
    sims[0].faults.push_back({SimFault::Kind::NoProgrammer, 0, 0, "noprogrammer"});
    BatchJob job;
    job.ops = {{BatchKind::Write, hex}};
    EXPECT_EQ(run(job), kBatchNoPort);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[sim1] write: ok"), lines.end());
    expectWritten(1);
}

}  // namespace
}  // namespace lptpic::testing

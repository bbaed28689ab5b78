// What the operations tell their Report: every difference with both values,
// the counts per memory, progress over each range, the protection decision
// and a write failure, whatever draws them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ops/ops_fixture.h"
#include "support/recording_report.h"

namespace lptpic::testing {
namespace {

using Events = std::vector<std::string>;

// Runs the check, read and write operations against the simulated chip and compares what they pass
// to a recording report, as text events or progress entries, with exact expected values. A test
// chooses a device, places differences in the image or the chip, and then calls the operation. The
// recorder lives as long as the test, so loops over cases clear it before each call.
class ReportTest : public OpsTest {
protected:
    RecordingReport fake;
};

// Three addresses decide the lists: image word 0010 differs from the erased chip, data byte 2105
// wants 42 against FF, and word 0020 holds 0123 on both sides. A verify names the first two; a
// blank check, which compares the chip with 3FFF, names only 0020. The CE625 list has no data
// events.
TEST_F(ReportTest, WholeChipCheckNamesEveryDifferenceAndCountsEachMemory) {
    struct Case {
        const char* name;
        int device;
        bool blank;
        Protection protection;
        // What checkAll returns, kept apart from the number in the verdict event: with
        // Protection::Set the two part, a verdict of 2 against a returned count of 0.
        std::uint16_t total;
        Events events;
    };
    const std::vector<Case> cases = {
        {"verify F84", 3, false, Protection::None, 2,
         {"heading verify", "begin verify program", "mismatch verify program 0010 chip 3FFF want 2803",
          "counted verify program 1", "begin verify id", "counted verify id 0", "begin verify data",
          "mismatch verify data 2105 chip 00FF want 0042", "counted verify data 1", "verdict verify 2"}},
        {"verify CE625", 6, false, Protection::None, 1,
         {"heading verify", "begin verify program", "mismatch verify program 0010 chip 3FFF want 2803",
          "counted verify program 1", "begin verify id", "counted verify id 0", "verdict verify 1"}},
        {"blank F84", 3, true, Protection::None, 1,
         {"heading blank", "begin blank program", "mismatch blank program 0020 chip 0123 want 3FFF",
          "counted blank program 1", "begin blank id", "counted blank id 0", "begin blank data",
          "counted blank data 0", "verdict blank 1"}},
        // Write All protected the chip a moment ago: read as always, told first, nothing counted.
        {"verify F84 just protected", 3, false, Protection::Set, 0,
         {"protected chip", "heading verify", "begin verify program",
          "mismatch verify program 0010 chip 3FFF want 2803", "counted verify program 1", "begin verify id",
          "counted verify id 0", "begin verify data", "mismatch verify data 2105 chip 00FF want 0042",
          "counted verify data 1", "verdict verify 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetImageState();
        useDevice(c.device);
        fake.events.clear();
        progbuf[0x10] = 0x2803;
        progbuf[0x2105] = 0x0042;
        sim->setWord(0x20, 0x0123);
        progbuf[0x20] = 0x0123;
        EXPECT_EQ(engine::checkAll(fake, c.blank ? Op::Blank : Op::Verify, c.protection).count, c.total);
        EXPECT_EQ(fake.events, c.events);
    }
}

TEST_F(ReportTest, ProgressCoversEveryAddressOfTheRangeInOrder) {
    useDevice(3);
    const auto run = [this](const std::function<void()>& op, Op kind, Memory mem, std::uint16_t first,
                            std::uint16_t end) {
        fake.progressed.clear();
        op();
        // ASSERT leaves only this lambda, so later runs still go ahead, and it keeps the indexing
        // below within bounds. Range 2100 to 2110 must give 16 entries, end itself excluded.
        ASSERT_EQ(fake.progressed.size(), static_cast<std::size_t>(end - first));
        for (std::uint16_t a = first; a < end; ++a) {
            const auto& p = fake.progressed[a - first];
            EXPECT_TRUE(p.op == kind && p.mem == mem && p.addr == a && p.first == first && p.end == end) << a;
        }
    };
    run([this] { engine::readRange(fake, Memory::Program, 0, 16); }, Op::Read, Memory::Program, 0, 16);
    run([this] { engine::countRange(fake, Op::Verify, Memory::Data, 0x2100, 0x2110); }, Op::Verify, Memory::Data, 0x2100, 0x2110);
    // writeProgram does not enter programming mode before its first word, so the chip, moved on by
    // the ranges above, has to be put back to address 0 here.
    ser_pic16(cmdProgMode, 0);
    run([this] { writeProgram(fake, 0, 8); }, Op::Write, Memory::Program, 0, 8);
}

TEST_F(ReportTest, WriteFailureNamesTheWordWithBothValues) {
    for (const int device : {3, 6}) {
        SCOPED_TRACE(device);
        resetImageState();
        useDevice(device);
        fake.events.clear();
        progbuf[0] = 0x1234;
        // Bit 0 has to be 1 here for the stuck bit to matter: 2805 then reads back as 2804.
        progbuf[1] = 0x2805;
        sim->stickBits(1, 0x0001, 0x0000);  // bit 0 reads 0 whatever is programmed
        const OpResult r = writeProgram(fake, 0, 4);
        EXPECT_EQ(failedAt(r), 1);
        engine::reportFailure(fake, r);
        EXPECT_EQ(fake.events, (Events{"begin write program", "mismatch write program 0001 chip 2804 want 2805",
                                       "failed 0001"}));
    }
}

TEST_F(ReportTest, ProtectionIsAskedOnlyForAProtectingWordAndItsAnswerIsWritten) {
    struct Case {
        std::uint16_t config;
        bool answer;
        bool asked;
        std::uint16_t written;
        Protection kept;  // what the verify that follows is told
    };
    // Bit 4 is a protection bit on device 3, so 3FEF brings the question and 3FFF does not. The
    // last case runs right after LeftOut on the same recorder, so a value carried over would fail
    // the check of kept.
    for (const Case& c : {Case{0x3FEF, true, true, 0x3FEF, Protection::Set},
                          Case{0x3FEF, false, true, 0x3FFF, Protection::LeftOut},
                          Case{0x3FFF, false, false, 0x3FFF, Protection::None}}) {
        SCOPED_TRACE(c.config);
        resetImageState();
        useDevice(3);
        fake.events.clear();
        fake.protectAnswer = c.answer;
        progbuf[0x2007] = c.config;
        EXPECT_TRUE(writeIds(fake).done());
        EXPECT_EQ(fake.events, c.asked ? (Events{"begin write id", "protect?"}) : (Events{"begin write id"}));
        EXPECT_EQ(sim->word(0x2007), c.written);
        EXPECT_EQ(fake.protection(), c.kept);
    }
}

}  // namespace
}  // namespace lptpic::testing

// The command-line mode on the simulated programmer: result lines, exit
// statuses, the protection rule, production runs and their log.
#include "batch/batch.h"
#include "batch/batch_report.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "port/port.h"
#include "port/trace_port.h"
#include "sim/sim.h"
#include "support/assembler.h"
#include "support/fake_scheduler.h"
#include "support/file_faults.h"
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
        insert(device);
        tippic = static_cast<std::uint8_t>(device);
    }
    // A blank chip of `device` in the socket, the device selected left as it is.
    void insert(int device) {
        SimOptions o;
        o.device = device;
        o.fast = true;
        sim = std::make_unique<SimPort>(o, vclock);
        setPrinterPort(sim.get());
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
    int run(const BatchJob& job, const NextChip& next = [] { return false; }, Realtime* realtime = nullptr) {
        char* buf = nullptr;
        std::size_t len = 0;
        std::FILE* err = ::open_memstream(&buf, &len);
        const int status = runBatch(job, err, next, stdout, realtime);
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
        job.ops = {{BatchKind::Write, in}, {BatchKind::Verify, in}, {BatchKind::ReadAll, out}};
        EXPECT_EQ(run(job), kBatchOk);
        EXPECT_EQ(lineStarting("write:"), "write: ok");
        EXPECT_EQ(lineStarting("verify:"), "verify: 0 errors");
        EXPECT_EQ(slurp(out), slurp(in)) << "every word, as File Save writes them";
        EXPECT_FALSE(sim->powered());
    }
}

// --read leaves out the words that read blank: a record ends before one and
// the next begins after it, on the 8-word records --read-all writes.
TEST_F(BatchTest, ReadLeavesOutTheWordsThatReadBlank) {
    const std::vector<std::pair<unsigned, std::uint16_t>> words = {
        {0x0000, 0x2805}, {0x0002, 0x0123}, {0x0007, 0x0001}, {0x0008, 0x0002},  // 0x0001 blank between
        {0x2001, 0x0005}, {0x2007, 0x3FF3}, {0x2100, 0x0012}, {0x213F, 0x0000},  // a data byte of 0 is no blank
    };
    for (const auto& [addr, word] : words) {
        sim->setWord(static_cast<std::uint16_t>(addr), word);
    }
    const std::string out = (dir / "used.hex").string();
    BatchJob job;
    job.ops = {{BatchKind::Read, out}};
    ASSERT_EQ(run(job), kBatchOk);
    EXPECT_EQ(slurp(out),
              ":020000000528D1\r\n"
              ":020004002301D6\r\n"
              ":02000E000100EF\r\n"
              ":020010000200EC\r\n"
              ":024002000500B7\r\n"
              ":02400E00F33F7E\r\n"
              ":024200001200AA\r\n"
              ":02427E0000003E\r\n"
              ":00000001FF\r\n");
    EXPECT_EQ(lineStarting("hint:"), "");

    // A blank chip: the end record alone, and the hint that an empty socket reads so.
    use(3);
    job.force = true;
    ASSERT_EQ(run(job), kBatchOk);
    EXPECT_EQ(slurp(out), ":00000001FF\r\n");
    EXPECT_NE(lineStarting("hint: every word reads blank"), "");

    // --read-all: 128 records of program memory, IDs, configuration, 8 of data, the end.
    job.ops = {{BatchKind::ReadAll, out}};
    ASSERT_EQ(run(job), kBatchOk);
    const std::string all = slurp(out);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 139);
}

// Every progress bar starts in one column, the widest label's, and the line
// stays within 80 columns.
TEST(BatchReportTest, EveryBarStartsInOneColumnWithinEightyColumns) {
    std::optional<std::size_t> column;
    for (const Op op : {Op::Read, Op::Verify, Op::Blank, Op::Write, Op::WriteCheck}) {
        for (const Memory mem : {Memory::Program, Memory::Id, Memory::Data}) {
            char* buf = nullptr;
            std::size_t len = 0;
            std::FILE* out = ::open_memstream(&buf, &len);
            BatchReport rep(out, {true, false}, false);
            rep.begin(op, mem);
            rep.progress(op, mem, 0x3FF, 0, 0x400);
            rep.endBar();
            std::fclose(out);
            const std::unique_ptr<char, decltype(&std::free)> owned(buf, &std::free);
            std::string text(buf, len);
            ASSERT_EQ(text.back(), '\n');
            text.pop_back();
            const std::string last = text.substr(text.rfind('\r') + 1);  // as the terminal shows it
            SCOPED_TRACE(last);
            EXPECT_LE(last.size(), 79U);
            EXPECT_NE(last.find("| 100% "), std::string::npos);
            const std::size_t bar = last.find(" | ");
            EXPECT_EQ(bar, column.value_or(bar));
            column = bar;
        }
    }
}

TEST_F(BatchTest, AnotherChipOrALostCalibrationStopsTheRunAndSaysWhy) {
    use(static_cast<int>(*deviceByName("16F628A")));
    tippic = static_cast<std::uint8_t>(*deviceByName("16F877A"));
    BatchJob job;
    job.ops = {{BatchKind::Write, file("empty.hex", ":00000001FF\r\n")}};
    EXPECT_EQ(run(job), kBatchFailed);
    EXPECT_EQ(lineStarting("lptpic: the socket"), "lptpic: the socket holds a PIC16F628A revision 1, not the PIC16F877A selected");
    EXPECT_EQ(lineStarting("lptpic: nothing"), "lptpic: nothing was erased or written");
    EXPECT_EQ(lineStarting("write:"), "");
    EXPECT_EQ(lineStarting("hint:"), "");
    job.ops = {{BatchKind::Read, (dir / "read.hex").string()}};
    EXPECT_EQ(run(job), kBatchFailed);
    EXPECT_EQ(lineStarting("lptpic: nothing"), "lptpic: nothing was read");
    EXPECT_FALSE(fs::exists(dir / "read.hex"));

    // A 16F84 has no ID: it reads like an empty socket, and is named as one of those that read so.
    job.ops = {{BatchKind::Write, file("empty.hex", ":00000001FF\r\n")}};
    use(3);
    tippic = static_cast<std::uint8_t>(*deviceByName("16F84A"));
    EXPECT_EQ(run(job), kBatchFailed);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "lptpic: no chip in the socket, or no power: the device ID reads 0x3FFF",
                         "lptpic: nothing was erased or written",
                         "hint: the PIC16C83, C84, F83, F84, CE623/624/625 and the baseline PIC10F2xx, 12F5xx, "
                         "16F5x have no device ID and read so too"}));

    // A 12F675 whose OSCCAL is gone: erased only with --force.
    use(static_cast<int>(*deviceByName("12F675")));
    sim->setWord(0x3FF, 0x0000);
    sim->setWord(0x000, 0x1234);
    job.ops = {{BatchKind::Erase, ""}};
    EXPECT_EQ(run(job), kBatchFailed);
    EXPECT_EQ(lineStarting("lptpic: 0x03FF"),
              "lptpic: 0x03FF reads 0x0000, no RETLW: the chip's calibration is already lost (or the chip is "
              "protected); nothing was erased (--force erases all the same)");
    EXPECT_EQ(lineStarting("erase:"), "");
    EXPECT_EQ(sim->word(0x000), 0x1234);  // nothing erased
    job.force = true;
    EXPECT_EQ(run(job), kBatchOk);
    EXPECT_EQ(lineStarting("erase:"), "erase: ok");
    EXPECT_NE(lineStarting("warning: 0x03FF reads 0x0000"), "");
    EXPECT_EQ(sim->word(0x3FF), 0x3FFF);  // nothing written back that was no calibration

    // A baseline part has no ID: a 14-bit chip shows by the bits a 12-bit one reads as 0, another
    // baseline part by an OSCCAL and backup that are no MOVLW.
    job.force = false;
    use(static_cast<int>(*deviceByName("16F84A")));
    tippic = static_cast<std::uint8_t>(*deviceByName("10F200"));
    EXPECT_EQ(run(job), kBatchFailed);
    EXPECT_EQ(lineStarting("lptpic: the conf"), "lptpic: the configuration word reads 0x3FFF, with bits 13:12 set, "
                                                "which a PIC10F200 always reads as 0: another chip is in the socket");
    EXPECT_EQ(lineStarting("lptpic: nothing"), "lptpic: nothing was erased or written");
    use(static_cast<int>(*deviceByName("12F508")));
    tippic = static_cast<std::uint8_t>(*deviceByName("10F200"));
    EXPECT_EQ(run(job), kBatchFailed);
    EXPECT_EQ(lineStarting("lptpic: 0x00FF"),
              "lptpic: 0x00FF reads 0x0FFF, no MOVLW (nor its backup): the chip's calibration is already lost (or "
              "another chip is in the socket); nothing was erased (--force erases all the same)");
    EXPECT_EQ(sim->word(0x1FF), 0x0C54);
}

// The original seven have no device ID, yet their erases and writes ask
// for one: a word that names another part refuses them before anything is
// erased or written (a 12F675 keeps its OSCCAL), while a blank or unknown
// word lets them go on.
TEST_F(BatchTest, TheSevenRefuseAnotherKnownChipBeforeErasingOrWriting) {
    struct Case {
        const char* socket;
        std::optional<std::uint16_t> id;  // the word put at 0x2006 of the simulated chip
        const char* selected;
        BatchKind op;
        int status;
        const char* line;
    };
    const Case cases[] = {
        {"12F675", std::nullopt, "F84", BatchKind::Write, kBatchFailed,
         "lptpic: the socket holds a PIC12F675 revision 1, not the PIC16F84 selected"},
        {"12F675", std::nullopt, "F84", BatchKind::Erase, kBatchFailed,
         "lptpic: the socket holds a PIC12F675 revision 1, not the PIC16F84 selected"},
        {"16F628A", std::nullopt, "F84", BatchKind::Write, kBatchFailed,
         "lptpic: the socket holds a PIC16F628A revision 1, not the PIC16F84 selected"},
        {"16F628A", std::nullopt, "CE625", BatchKind::Write, kBatchFailed,
         "lptpic: the socket holds a PIC16F628A revision 1, not the PIC16CE625 selected"},
        {"F84", 0x09A3, "F83", BatchKind::Erase, kBatchFailed,
         "lptpic: the socket holds a PIC16F877, which needs another algorithm: not supported"},
        {"F84", 0x1234, "F84", BatchKind::Write, kBatchOk, "write: ok"},
        {"F84", 0x0000, "F84", BatchKind::Erase, kBatchOk, "erase: ok"},
    };
    const std::string hex = fixture("f84.hex");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.socket) + " as " + c.selected + " " + batchName(c.op));
        use(static_cast<int>(*deviceByName(c.socket)));
        if (c.id) {
            sim->setWord(kDeviceIdAddr, *c.id);
        }
        sim->setWord(0x10, 0x1234);  // something an erase or a write would change
        std::vector<std::uint16_t> before;
        for (unsigned a = 0; a < 0x2200; ++a) {
            before.push_back(sim->word(a));
        }
        tippic = static_cast<std::uint8_t>(*deviceByName(c.selected));
        BatchJob job;
        job.ops = {{c.op, c.op == BatchKind::Write ? hex : std::string()}};
        EXPECT_EQ(run(job), c.status);
        EXPECT_FALSE(sim->powered());
        if (c.status == kBatchOk) {
            EXPECT_EQ(lineStarting(batchName(c.op)), c.line);
            EXPECT_NE(sim->word(0x10), 0x1234);
            continue;
        }
        EXPECT_EQ(lineStarting("lptpic: the socket"), c.line);
        EXPECT_EQ(lineStarting("lptpic: nothing"), "lptpic: nothing was erased or written");
        EXPECT_EQ(lineStarting(batchName(c.op)), "");
        std::vector<std::uint16_t> after;
        for (unsigned a = 0; a < 0x2200; ++a) {
            after.push_back(sim->word(a));
        }
        EXPECT_TRUE(after == before) << "nothing erased or written";
        if (std::string(c.socket) == "12F675") {
            EXPECT_EQ(sim->word(0x3FF), 0x3454) << "its OSCCAL";
        }
    }

    // A refusal belongs to its session: on the next chip of a production
    // run the blank check before the write reports as ever.
    use(static_cast<int>(*deviceByName("16F628A")));
    tippic = 3;
    BatchJob job;
    job.ops = {{BatchKind::Blank, {}}, {BatchKind::Write, hex}};
    job.repeat = true;
    int chips = 1;
    EXPECT_EQ(run(job, [&] {
                  if (++chips > 2) {
                      return false;
                  }
                  use(3);
                  return true;
              }),
              kBatchFailed);
    EXPECT_EQ(lineStarting("chip 1:"), "chip 1: FAILED");
    EXPECT_EQ(lineStarting("chip 2:"), "chip 2: passed");
    EXPECT_EQ(lineStarting("write:"), "write: ok");
}

// A device without an ID cannot tell an empty socket from a blank chip: a
// blank check, read or erase that finds every word blank says so.
TEST_F(BatchTest, EveryWordBlankOnADeviceWithoutAnIdIsHinted) {
    struct Case {
        const char* name;
        const char* device;
        bool empty;       // no chip in the socket
        bool programmed;  // a word of program memory not blank
        BatchKind op;
        int status;
        bool hint;
    };
    const Case cases[] = {
        {"empty, blank check", "F84", true, false, BatchKind::Blank, kBatchOk, true},
        {"empty, read", "F84", true, false, BatchKind::Read, kBatchOk, true},
        {"empty, erase", "F84", true, false, BatchKind::Erase, kBatchOk, true},
        {"empty, read, EPROM kind", "CE625", true, false, BatchKind::Read, kBatchOk, true},
        {"blank chip, blank check", "F83", false, false, BatchKind::Blank, kBatchOk, true},
        {"programmed, read", "F84", false, true, BatchKind::Read, kBatchOk, false},
        {"programmed, blank check", "F84", false, true, BatchKind::Blank, kBatchFailed, false},
        {"with an ID, blank", "16F628A", false, false, BatchKind::Blank, kBatchOk, false},
        {"with an ID, read", "16F628A", false, false, BatchKind::Read, kBatchOk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(static_cast<int>(*deviceByName(c.device)));
        sim->setNoChip(c.empty);
        if (c.programmed) {
            sim->setWord(0x10, 0x1234);
        }
        const std::string out = (dir / "back.hex").string();
        fs::remove(out);
        BatchJob job;
        job.ops = {{c.op, c.op == BatchKind::Read ? out : std::string()}};
        EXPECT_EQ(run(job), c.status);
        EXPECT_EQ(lineStarting("hint:"),
                  c.hint ? "hint: every word reads blank: an empty socket or a chip without power reads the same" : "")
            << ::testing::PrintToString(lines);
    }
}

// IDs written alone on a used 16F628A, whose program command only clears
// bits: new IDs that need a bit set are refused before anything is sent.
TEST_F(BatchTest, IdsThatNeedAnEraseAreRefusedAndSaySo) {
    use(static_cast<int>(*deviceByName("16F628A")));
    BatchJob job;
    job.region = Region::Id;
    job.ops = {{BatchKind::Write, file("ids.hex", ":084000000100020003000400AE\r\n:00000001FF\r\n")}};
    ASSERT_EQ(run(job), kBatchOk);
    job.ops = {{BatchKind::Write, file("other.hex", ":084000000400030002000100AE\r\n:00000001FF\r\n")}};
    EXPECT_EQ(run(job), kBatchFailed);
    EXPECT_EQ(lineStarting("lptpic: 0x2000"),
              "lptpic: 0x2000 reads 0x0001; 0x0004 needs bits set that only an erase of the whole chip sets: write "
              "all memories (--memory=all)");
    EXPECT_EQ(lineStarting("lptpic: nothing"), "lptpic: nothing was erased or written");
    EXPECT_EQ(lineStarting("write:"), "");
    EXPECT_EQ(sim->word(0x2000), 1);
    EXPECT_FALSE(sim->powered());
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
    const std::string oneWord = file("one.hex", ":02000000050AEF\r\n:00000001FF\r\n");
    const std::vector<Case> cases = {
        {"verify differs", {{BatchKind::Verify, good}}, kBatchFailed,
         "verify: 39 errors; first at 0x0000: chip 0x3FFF, file 0x2805"},
        {"verify differs in one word", {{BatchKind::Verify, oneWord}}, kBatchFailed,
         "verify: 1 error; first at 0x0000: chip 0x3FFF, file 0x0A05"},
        {"not blank after a write", {{BatchKind::Write, good}, {BatchKind::Blank, {}}}, kBatchFailed,
         "blank: 39 words not blank; first at 0x0000: chip 0x2805, blank 0x3FFF"},
        {"one word not blank", {{BatchKind::Write, oneWord}, {BatchKind::Blank, {}}}, kBatchFailed,
         "blank: 1 word not blank; first at 0x0000: chip 0x0A05, blank 0x3FFF"},
        {"missing file", {{BatchKind::Write, missing}}, kBatchFileError, "Could not open input file"},
        {"malformed file", {{BatchKind::Verify, bad}}, kBatchFileError, "bad.hex:2: 'X' where a hex digit belongs"},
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
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "lptpic: no programmer answers (status byte b0; a programmer gives 90)",
                         "hint: status pins unlike a board's: 12 PAPER-END high; check cable and supply"}));
}

// A file that does not load is said in words, with its line, and nothing
// is done to the chip; a record the reader would have taken short is one.
TEST_F(BatchTest, AFileThatDoesNotLoadSaysWhatIsWrong) {
    struct Case {
        const char* content;
        const char* line;
    };
    const Case cases[] = {
        {"", "lptpic: p.hex: the file is empty"},
        {":020000003412B8\r\n", "lptpic: p.hex: no end record (:00000001FF): the file ends after line 1"},
        {":020000003412B8\n:0200020078\n:00000001FF\n",
         "lptpic: p.hex:2: the line ends before the record's 2 data bytes and checksum (byte count 0x02)"},
        {":030000001122CA\r\n:00000001FF\r\n", "lptpic: p.hex:1: an odd byte count (0x03): every word takes two bytes"},
        {":020000003412B8\r\n:00000001FE\r\n", "lptpic: p.hex:2: checksum 0xFE where the record's bytes want 0xFF"},
        {"S1050000FF3FBC\r\nS9030000FC\r\n",
         "lptpic: p.hex: a Motorola S-record file; lptpic reads Intel HEX (INHX8M, INHX32) only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        use(3);
        BatchJob job;
        job.ops = {{BatchKind::Write, file("p.hex", c.content)}};
        EXPECT_EQ(run(job), kBatchFileError);
        std::string shown = c.line;
        shown.replace(shown.find("p.hex"), 5, (dir / "p.hex").string());
        EXPECT_EQ(lines, std::vector<std::string>{shown});
        EXPECT_EQ(sim->word(0), kErased);
        EXPECT_FALSE(sim->powered());
    }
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

    // A 12F675 set to run its internal oscillator with MCLR off does not
    // answer the supply-first entry of the F84, whose ID read found nothing:
    // asked with the programming voltage first, it names itself.
    use(static_cast<int>(*deviceByName("12F675")));
    sim->setWord(kConfigAddr, static_cast<std::uint16_t>((sim->word(kConfigAddr) & ~0x0027U) | 0x0004U));
    tippic = 3;
    EXPECT_EQ(run(job), kBatchFailed);
    EXPECT_EQ(lineStarting("write:"), "write: failed at 0x0000: chip 0x3FFF, file 0x2805");
    EXPECT_EQ(lineStarting("hint:"), "hint: the first word reads blank: the socket holds a PIC12F675, not the PIC16F84 selected");
    EXPECT_EQ(sim->word(0x3FF), 0x3454) << "its OSCCAL";
    EXPECT_FALSE(sim->powered());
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
    // A 16F628A reads its unimplemented configuration bits as 0: the word
    // written without protection still verifies.
    use(static_cast<int>(*deviceByName("16F628A")));
    BatchJob job;
    job.ops = {{BatchKind::Write, file("cp628a.hex", ":02400E00F41F9D\r\n:00000001FF\r\n")}};
    EXPECT_EQ(run(job), kBatchOk);
    EXPECT_EQ(lineStarting("verify:"), "verify: 0 errors");
    EXPECT_FALSE(lineStarting("warning:").empty());
}

// A chip written without --protect from a file that asks for protection
// verifies against that file: its protection bits are left out of the
// comparison, one note says so, and any other bit still counts.
TEST_F(BatchTest, VerifyWithoutProtectLeavesTheProtectionBitsOut) {
    struct Case {
        const char* device;
        std::string hex;
        std::uint16_t chipConfig;  // as written, one bit outside the protection flipped
        const char* mismatch;
    };
    const std::vector<Case> cases = {
        {"F84", fixture("protect84.hex"), 0x3FF3, "verify: 1 error; first at 0x2007: chip 0x3FF3, file 0x3FE7"},
        {"16F628A",
         file("protect628a.hex", ":100000000528000001308600831600308500831229\r\n:02400E007F1F12\r\n:00000001FF\r\n"),
         // It reads its unimplemented bits as 0.
         0x3F7B, "verify: 1 error; first at 0x2007: chip 0x217B, file 0x1F7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        use(static_cast<int>(*deviceByName(c.device)));
        const std::string note =
            "note: " + c.hex + " asks for code protection; the protection bits were left out of the comparison";
        BatchJob job;
        job.ops = {{BatchKind::Write, c.hex}, {BatchKind::Verify, c.hex}};
        EXPECT_EQ(run(job), kBatchOk);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "verify: 0 errors"), 2);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), note), 1);

        sim->setWord(0x2007, static_cast<std::uint16_t>(sim->word(0x2007) ^ 0x0004));
        ASSERT_EQ(sim->word(0x2007), c.chipConfig);
        job.ops = {{BatchKind::Verify, c.hex}};
        EXPECT_EQ(run(job), kBatchFailed);
        EXPECT_EQ(lineStarting("verify:"), c.mismatch);
        // Program memory alone does not compare the configuration word: no note.
        job.region = Region::Program;
        EXPECT_EQ(run(job), kBatchOk);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), note), 0);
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
    ASSERT_EQ(entries.size(), 3U);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string head = std::to_string(i + 1) + " PIC16F84 " + hex + " 0x";  // each chip by its number
        EXPECT_EQ(entries[i].substr(0, head.size()), head);
    }
    EXPECT_EQ(entries[0].substr(entries[0].size() - 11), " write ok -");
    EXPECT_EQ(entries[1].substr(entries[1].size() - 20), " write failed 0x0005");

    use(3);
    EXPECT_EQ(run(job, [] { return false; }), kBatchOk);
    EXPECT_EQ(lines.back(), "1 chip: 1 passed, 0 failed");
}

// A file name with blanks, quotes or control characters is one field of the
// log, in double quotes, and the line stays one line.
TEST_F(BatchTest, TheLogKeepsEachFileNameOneField) {
    struct Case {
        const char* name;
        bool quoted;
        const char* written;  // the name as the field holds it
    };
    const Case cases[] = {
        {"my prog.hex", true, "my prog.hex"},
        {"tab\there.hex", true, "tab\\x09here.hex"},
        {"line\nend.hex", true, "line\\x0Aend.hex"},
        {"say \"hi\".hex", true, "say \\\"hi\\\".hex"},
        {"back\\slash.hex", true, "back\\\\slash.hex"},
        {"plain-name.hex", false, "plain-name.hex"},
    };
    const std::string hex = slurp(fixture("f84.hex"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(3);
        BatchJob job;
        job.ops = {{BatchKind::Verify, file(c.name, hex)}};
        job.log = (dir / "run.log").string();
        fs::remove(job.log);
        ASSERT_EQ(run(job), kBatchFailed);  // a blank chip
        const std::string log = slurp(job.log);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        const std::string path = dir.string() + "/" + c.written;
        const std::string field = c.quoted ? "\"" + path + "\"" : path;
        EXPECT_NE(log.find(" 1 PIC16F84 " + field + " 0x"), std::string::npos) << log;
    }
}

// The log is part of the run: one that cannot be opened stops it before
// the first chip, one that cannot take a chip's line stops it after that
// chip; either is a file error, told in one line with the file and why.
TEST_F(BatchTest, ALogThatCannotBeWrittenEndsTheRunAsAFileError) {
    const std::string hex = fixture("f84.hex");
    const std::string growing = (dir / "run.log").string();
    const std::string unread = (dir / "fifo.log").string();
    ASSERT_EQ(::mkfifo(unread.c_str(), 0600), 0);
    struct Case {
        std::string log;
        int chips;  // written before the run stops
        std::string says;
    };
    const Case cases[] = {
        {(dir / "no-dir/run.log").string(), 0, "lptpic: --log=" + dir.string() + "/no-dir/run.log: No such file or directory"},
        {dir.string(), 0, "lptpic: --log=" + dir.string() + ": Is a directory"},
        {unread, 0, "lptpic: --log=" + unread + ": a FIFO that no process reads"},
        {"/dev/full", 1, "lptpic: --log=/dev/full: No space left on device; chip 1 not logged"},
        {growing, 2, "lptpic: --log=" + growing + ": File too large; chip 2 not logged"},  // the disk fills after chip 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        // In a child: a log that made the run wait for a reader would end it there.
        const int status = testing::inChild([&] {
            use(3);
            BatchJob job;
            job.ops = {{BatchKind::Write, hex}};
            job.repeat = true;
            job.log = c.log;
            int chips = 1;
            std::optional<testing::FileSizeLimit> full;
            const NextChip next = [&] {
                full.emplace(fs::file_size(growing) + 20);  // room for part of a line
                use(3);
                return ++chips <= 3;
            };
            const int result = run(job, next);
            const bool written = sim->word(0) == 0x2805;
            if (result != kBatchFileError || lineStarting("lptpic:") != c.says || chips != std::max(c.chips, 1) ||
                written != (c.chips > 0)) {
                std::fprintf(stderr, "status %d, %d chips, %s\n", result, chips, ::testing::PrintToString(lines).c_str());
                return 1;
            }
            return 0;
        });
        EXPECT_EQ(status, 0);
    }
    // The line that fitted is there whole; of the one that did not, nothing.
    const std::string log = slurp(growing);
    EXPECT_EQ(log.find('\n') + 1, log.size()) << log;
    EXPECT_EQ(log.substr(log.size() - 12), " write ok -\n") << log;
}

// The simulated chip's state file that cannot be kept is a file error: a
// production run stops at that chip, and one that cannot be had at the
// start is told as the file, not as a programmer that does not answer.
TEST_F(BatchTest, AStateFileThatCannotBeKeptEndsTheRunAsAFileError) {
    const fs::path sub = dir / "sub";
    fs::create_directory(sub);
    SimOptions o;
    o.device = 3;
    o.fast = true;
    o.stateFile = (sub / "chip.txt").string();
    sim = std::make_unique<SimPort>(o, vclock);
    setPrinterPort(sim.get());
    ASSERT_EQ(sim->failure(), "");
    fs::remove_all(sub);  // gone under the running program
    BatchJob job;
    job.ops = {{BatchKind::Write, fixture("f84.hex")}, {BatchKind::Go, {}}};
    job.repeat = true;
    bool asked = false;
    EXPECT_EQ(run(job, [&] { return asked = true; }), kBatchFileError);
    EXPECT_EQ(lineStarting("lptpic:"), "lptpic: " + o.stateFile + ": No such file or directory");
    EXPECT_EQ(lineStarting("go:"), "") << "nothing more is done to the chip";
    EXPECT_EQ(lineStarting("chip 1:"), "chip 1: FAILED");
    EXPECT_FALSE(asked) << "no next chip";

    o.stateFile = dir.string();  // a directory: the board cannot be had
    sim = std::make_unique<SimPort>(o, vclock);
    setPrinterPort(sim.get());
    EXPECT_EQ(run(job), kBatchFileError);
    EXPECT_EQ(lines, std::vector<std::string>{"lptpic: " + dir.string() + ": Is a directory"});
}

// The bytes written to the port, passed on to the simulated board.
class Recorded final : public PrinterPort {
public:
    explicit Recorded(PrinterPort& inner) : inner_(inner) {}
    int biosprint(int cmd, int byte) override {
        if (cmd == kPrinterWrite) {
            written.push_back(byte);
        }
        return inner_.biosprint(cmd, byte);
    }
    [[nodiscard]] long count(int byte) const { return std::count(written.begin(), written.end(), byte); }
    std::vector<int> written;

private:
    PrinterPort& inner_;
};

// --detect with a PIC18F selected: DEVID2:DEVID1 by the K22 key first,
// then the programming voltage only as the selected part's sessions would
// have it (declared, or --force for a part that may take less than the
// board gives, never undeclared on one of at most 9 V); a mid-range chip
// in an 18F's socket names no PIC18F. The part selected has its
// configuration printed under the ID line.
TEST_F(BatchTest, DetectNamesAPic18FByItsDeviceId) {
    struct Case {
        const char* socket;
        const char* selected;
        int vpp;
        bool force;
        int status;
        const char* line;  // the first line that starts so
        bool vppOn;        // the programming voltage went on
    };
    const Case cases[] = {
        {"18F45K22", "18F2550", 0, false, kBatchOk,
         "detect: PIC18F45K22 revision 1 (by the low-voltage key, no programming voltage)", false},
        {"18F2550", "18F2550", 120, false, kBatchOk, "detect: PIC18F2550 revision 1", true},
        {"18F2550", "18F2550", 0, false, kBatchFailed, "lptpic: the PIC18F2550 takes at most 12.5 V", false},
        {"18F252", "18F2550", 0, true, kBatchOk, "detect: PIC18F252 revision 1", true},
        {"18F14K50", "18F45K22", 0, false, kBatchFailed, "detect: no chip (or no power): 0xFFFF", false},
        {"18F14K50", "18F14K50", 85, false, kBatchOk, "detect: PIC18F14K50 revision 1", true},
        {"16F877A", "18F2550", 120, false, kBatchFailed, "detect: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.socket) + " as " + c.selected);
        declareBoardVpp(c.vpp);
        insert(static_cast<int>(*deviceByName(c.socket)));
        tippic = static_cast<std::uint8_t>(*deviceByName(c.selected));
        Recorded port(*sim);
        setPrinterPort(&port);
        BatchJob job;
        job.ops = {{BatchKind::Detect, {}}};
        job.force = c.force;
        EXPECT_EQ(run(job), c.status) << ::testing::PrintToString(lines);
        const std::string first = c.line;
        const std::string said = lineStarting(first.substr(0, first.find(' ')));
        EXPECT_EQ(said.substr(0, first.size()), first) << ::testing::PrintToString(lines);
        if (c.socket[1] == '6') {
            EXPECT_EQ(said.find("PIC"), std::string::npos) << said;
        }
        // The configuration by its fields under the ID line, for the part selected only.
        const bool itself = c.status == kBatchOk && std::string(c.socket) == c.selected;
        EXPECT_EQ(lineStarting("  300001: ").empty(), !itself) << ::testing::PrintToString(lines);
        EXPECT_EQ(std::any_of(port.written.begin(), port.written.end(), [](int b) { return (b & 0x18) == 0x08; }),
                  c.vppOn);
        EXPECT_FALSE(sim->ruined());
        EXPECT_FALSE(sim->powered());
    }
    declareBoardVpp(0);
}

// What --detect says of the word the chip holds at 0x2006. The simulated
// 16F84 of the socket has no ID of its own; the word is set in its place to
// stand for the other chips. The chip ends unpowered whatever it is.
TEST_F(BatchTest, DetectNamesTheChipInTheSocket) {
    struct Case {
        int socket;                        // the simulated chip of the original seven
        std::optional<std::uint16_t> id;   // the word put at 0x2006
        int status;
        const char* line;
        int entries;                       // the programming voltage first; the supply first after a blank read
    };
    const Case cases[] = {
        {3, std::nullopt, kBatchFailed, "detect: no chip (or no power): 0x3FFF", 2},
        {6, std::nullopt, kBatchFailed, "detect: no chip (or no power): 0x3FFF", 2},
        {3, 0x1066, kBatchOk, "detect: PIC16F628A revision 6", 1},
        {3, 0x2081, kBatchOk, "detect: PIC16F887 revision 1", 1},
        {3, 0x0567, kBatchOk, "detect: PIC16F84A revision 7", 1},
        {3, 0x09A3, kBatchFailed, "detect: PIC16F877 (not supported: needs another algorithm)", 1},
        {3, 0x1234, kBatchFailed, "detect: unknown device ID 0x1234", 1},
        {3, 0x0000, kBatchFailed, "detect: no chip (or no power): 0x0000", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        use(c.socket);
        if (c.id) {
            sim->setWord(kDeviceIdAddr, *c.id);
        }
        Recorded port(*sim);
        setPrinterPort(&port);
        BatchJob job;
        job.ops = {{BatchKind::Detect, {}}};
        EXPECT_EQ(run(job), c.status);
        EXPECT_EQ(lineStarting("detect:"), c.line);
        EXPECT_EQ(lineStarting("hint:").empty(), c.entries == 1) << "a blank read names the parts without an ID";
        EXPECT_EQ(port.count(0x18), 1) << "the programming voltage first, once";
        EXPECT_EQ(port.count(0x10), c.entries - 1) << "the supply first only after a blank read";
        EXPECT_EQ(port.written.back(), 0x34);
        EXPECT_FALSE(sim->powered());
    }
    // An enhanced mid-range chip answers the low-voltage key, which is tried
    // first: it never sees the programming voltage.
    use(static_cast<int>(*deviceByName("16F1827")));
    Recorded port(*sim);
    setPrinterPort(&port);
    BatchJob job;
    job.ops = {{BatchKind::Detect, {}}};
    EXPECT_EQ(run(job), kBatchOk);
    EXPECT_EQ(lineStarting("detect:"), "detect: PIC16F1827 revision 1 (by the low-voltage key, no programming voltage)");
    for (const int b : port.written) {
        EXPECT_EQ(b & 0x08, 0) << "a byte with the programming voltage";
    }
    EXPECT_FALSE(sim->ruined());

    // With such a part selected, a socket that does not answer the key gets
    // nothing more: a 16F1xxx whose LVP is off would take the board's
    // voltage as harm. A board declared at 9 V may try its voltage too.
    for (const int declared : {0, 90}) {
        SCOPED_TRACE(declared);
        declareBoardVpp(declared);
        use(static_cast<int>(*deviceByName("16F88")));  // entered from 8.5 V on
        sim->setWord(kDeviceIdAddr, 0x0763);
        tippic = static_cast<std::uint8_t>(*deviceByName("16F1827"));
        Recorded quiet(*sim);
        setPrinterPort(&quiet);
        EXPECT_EQ(run(job), declared == 0 ? kBatchFailed : kBatchOk);
        EXPECT_EQ(lineStarting("detect:"), declared == 0 ? "detect: no chip (or no power): 0x3FFF"
                                                         : "detect: PIC16F88 revision 3");
        EXPECT_EQ(quiet.count(0x18), declared == 0 ? 0 : 1);
    }
    declareBoardVpp(0);
}

int deviceNamed(const char* name) { return static_cast<int>(*deviceByName(name)); }

// --device=auto: the device that the chip's ID names is the one the
// operations work on; a chip without an ID, or with one that names no
// device this program writes, gets nothing done.
TEST_F(BatchTest, DeviceAutoTakesTheDeviceTheChipsIdNames) {
    const std::string noId =
        "lptpic: --device=auto: the device ID reads blank (0x3FFF): no chip, no power, or a PIC16C83, C84, F83, "
        "F84 or CE623/624/625, which have no ID: name it with --device=NAME";
    struct Case {
        const char* socket;
        std::optional<std::uint16_t> id;  // the word put at 0x2006
        std::string line;
    };
    const Case cases[] = {
        {"16F628A", std::nullopt, "device: PIC16F628A revision 1, by its ID"},
        {"16F1827", std::nullopt, "device: PIC16F1827 revision 1, by its ID"},
        {"F84", std::nullopt, noId},
        {"CE625", std::nullopt, noId},
        {"F84", 0x1234, "lptpic: --device=auto: unknown device ID 0x1234: no device lptpic programs"},
        {"F84", 0x09A3,
         "lptpic: --device=auto: the socket holds a PIC16F877, which needs another algorithm: not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        insert(deviceNamed(c.socket));
        if (c.id) {
            sim->setWord(kDeviceIdAddr, *c.id);
        }
        tippic = 6;  // the default, which no operation may assume
        BatchJob job;
        job.ops = {{BatchKind::Blank, {}}};
        job.autoDevice = true;
        const bool named = c.line.rfind("device:", 0) == 0;
        EXPECT_EQ(run(job), named ? kBatchOk : kBatchFailed);
        EXPECT_EQ(lineStarting(named ? "device:" : "lptpic:"), c.line);
        EXPECT_EQ(lineStarting("blank:"), named ? "blank: ok" : "");
        EXPECT_EQ(tippic, named ? deviceNamed(c.socket) : 6);
        EXPECT_EQ(lineStarting("note:").empty(), !named) << "the board note of the device named";
        EXPECT_FALSE(sim->powered());
    }
}

// In a production run every chip is read for its ID: one that names
// another device than the first chip did gets nothing done, and a device
// the job does not go with ends the run at the first chip.
TEST_F(BatchTest, DeviceAutoInARunRefusesAChipOfAnotherDevice) {
    BatchJob job;
    job.ops = {{BatchKind::Blank, {}}};
    job.autoDevice = true;
    job.repeat = true;
    job.log = (dir / "run.log").string();
    insert(deviceNamed("16F628A"));
    int chips = 1;
    const NextChip next = [&] {
        if (++chips > 3) {
            return false;
        }
        insert(deviceNamed(chips == 2 ? "16F88" : "16F628A"));
        return true;
    };
    EXPECT_EQ(run(job, next), kBatchFailed);
    EXPECT_EQ(lineStarting("lptpic:"),
              "lptpic: --device=auto: the socket holds a PIC16F88, not the PIC16F628A of the first chip; nothing "
              "done to it");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l == "blank: ok"; }), 2);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("note:", 0) == 0; }),
              1);
    EXPECT_EQ(lines.back(), "3 chips: 2 passed, 1 failed");
    std::istringstream log(slurp(job.log));
    std::vector<std::string> devices;  // the third field: the device, "-" for the chip refused
    for (std::string time, n, device, rest; log >> time >> n >> device && std::getline(log, rest);) {
        devices.push_back(device);
    }
    EXPECT_EQ(devices, (std::vector<std::string>{"PIC16F628A", "-", "PIC16F628A"}));

    job.log.clear();
    insert(deviceNamed("16F628A"));
    job.deviceRules = [](const BatchJob& j, std::size_t device) {
        EXPECT_EQ(j.ops.size(), 1U);
        return std::string(deviceName(device)) + " refused";
    };
    bool asked = false;
    EXPECT_EQ(run(job, [&] { return asked = true; }), kBatchFailed);
    EXPECT_EQ(lineStarting("lptpic:"), "lptpic: --device=auto: the socket holds a PIC16F628A: PIC16F628A refused");
    EXPECT_EQ(lineStarting("blank:"), "");
    EXPECT_FALSE(asked) << "every chip would be refused so";
}

// Every enhanced mid-range and baseline device takes an image gpasm built for
// it: written and verified on its simulated chip, the IDs too. gputils 1.4
// knows no 16F183xx: those six alone are left to the hand-made images of
// their own tests.
TEST_F(BatchTest, EveryNewDeviceProgramsFromAnAssemblersImage) {
    if (!haveTool("gpasm")) {
        GTEST_SKIP() << "gpasm is not installed";
    }
    std::vector<std::string> unknownToGpasm;
    for (std::size_t i = 0; i < kDevices.size(); ++i) {
        const DeviceInfo& d = kDevices[i];
        if (d.family != Family::Enhanced && d.family != Family::Enhanced183xx && d.family != Family::Baseline) {
            continue;
        }
        SCOPED_TRACE(d.name);
        std::string processor(d.short_);
        std::transform(processor.begin(), processor.end(), processor.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string error;
        const auto hex = assemble(processor, "    __idlocs 0x1234\n    org 0\n    nop\n    goto 0\n", dir.string(), error);
        if (!hex) {
            unknownToGpasm.emplace_back(d.short_);
            continue;
        }
        use(static_cast<int>(i));
        BatchJob job;
        job.ops = {{BatchKind::Write, *hex}, {BatchKind::Verify, *hex}};
        EXPECT_EQ(run(job), kBatchOk) << ::testing::PrintToString(lines);
        EXPECT_EQ(lineStarting("verify:"), "verify: 0 errors");
        EXPECT_EQ(sim->word(1), d.family == Family::Baseline ? 0x0A00 : 0x2800) << "the goto";
    }
    EXPECT_EQ(unknownToGpasm,
              (std::vector<std::string>{"16F18313", "16F18323", "16F18324", "16F18344", "16F18325", "16F18345"}));
}

// A configuration that clears LVP would lock an enhanced mid-range chip
// out of this board: refused before anything is sent; with --force sent,
// but taken only by a chip entered by the programming voltage, which the
// key then enters no more.
TEST_F(BatchTest, AnImageThatClearsLvpIsWrittenOnlyWithForce) {
    use(static_cast<int>(*deviceByName("16F1827")));
    BatchJob job;
    const std::string hex = file("nolvp.hex", ":020000040001F9\r\n:02001000FF1FD0\r\n:00000001FF\r\n");
    job.ops = {{BatchKind::Write, hex}};
    EXPECT_EQ(run(job), kBatchFailed);
    EXPECT_EQ(lineStarting("lptpic: " + hex),
              "lptpic: " + hex +
                  " sets LVP=OFF: this board enters the PIC16F1827 by the low-voltage key alone and could "
                  "not enter it again; nothing written (--force writes it)");
    EXPECT_EQ(sim->word(0x8008), 0x3FFF);
    // Forced, it goes out; but a chip entered by the key keeps LVP at 1, so
    // the word's check fails, and the chip still takes the key.
    job.force = true;
    EXPECT_EQ(run(job), kBatchFailed);
    EXPECT_NE(lineStarting("warning: " + hex + " sets LVP=OFF"), "");
    EXPECT_EQ(sim->word(0x8008), 0x3FFF);
    // Entered by a board declared at 8.5 V the chip takes it, and from then
    // on the key enters it no more.
    declareBoardVpp(85);
    EXPECT_EQ(run(job), kBatchOk);
    EXPECT_EQ(sim->word(0x8008), 0x1FFF);
    declareBoardVpp(0);
    job.ops = {{BatchKind::Blank, {}}};
    EXPECT_EQ(run(job), kBatchFailed);
    EXPECT_NE(lineStarting("lptpic: no chip"), "") << ::testing::PrintToString(lines);
}

// The board note comes once before the operations, for the devices that
// need an adapter, a pull-down on their PGM pin or a lower programming voltage.
TEST_F(BatchTest, BoardNoteOncePerRunForTheDevicesThatNeedOne) {
    for (std::size_t i = 0; i < kDevices.size(); ++i) {
        const DeviceInfo& d = kDevices[i];
        SCOPED_TRACE(d.name);
        if (isPic18(i)) {
            continue;  // no operation runs on them yet
        }
        const std::string note = boardNote(i);
        const bool direct = i < kOriginalDevices || d.family == Family::F84A;
        EXPECT_EQ(note.empty(), direct);
        if (direct) {
            continue;
        }
        EXPECT_EQ(note.rfind(std::string(d.name) + " ", 0), 0U) << note;
        if (isKeyed(i)) {
            // No adapter takes 48 pins: the note names the pins to wire.
            EXPECT_EQ(note.find("adapter") != std::string::npos, d.pins != 18 && d.pins != 48) << note;
            EXPECT_NE(note.find("low-voltage key only"), std::string::npos) << note;
            EXPECT_EQ(note.find("V at most"), std::string::npos) << note;
            continue;
        }
        if (d.family == Family::Baseline) {
            // Not the 12 V of the 16F88x, and no adapter of the others' pin numbers.
            EXPECT_NE(note.find("12.5-13.5 V"), std::string::npos) << note;
            EXPECT_EQ(note.find("adapter"), std::string::npos) << note;
            continue;
        }
        EXPECT_EQ(note.find("adapter") != std::string::npos,
                  d.family == Family::F87xA || d.family == Family::F88x || d.family == Family::F629)
            << note;
        EXPECT_EQ(note.find("PGM") != std::string::npos, d.family != Family::F629) << note;
        EXPECT_EQ(note.find("12 V") != std::string::npos, d.family == Family::F88x) << note;
        EXPECT_EQ(note.find("13.5 V at most") != std::string::npos, d.family != Family::F88x) << note;
    }
    EXPECT_EQ(boardNote(*deviceByName("16F877A")),
              "PIC16F877A needs the 40-pin adapter (MCLR 1, RB6/RB7 39/40, Vdd 11/32, Vss 12/31); hold RB3/PGM (pin "
              "36) low with a pull-down; programming voltage 13.5 V at most (the board is built for 12-14 V)");
    EXPECT_EQ(boardNote(*deviceByName("16F1455")).rfind("PIC16F1455 needs the 14-pin adapter (MCLR 4, RC1/RC0 9/10", 0),
              0U);
    EXPECT_EQ(boardNote(*deviceByName("16F1827")).rfind("PIC16F1827 fits the 18-pin socket; entered by the low-voltage "
                                                        "key only",
                                                        0),
              0U);
    EXPECT_NE(boardNote(*deviceByName("18F45K22")).find("; entered by the low-voltage key only"), std::string::npos)
        << "no programming voltage to limit on a part entered by the key";
    EXPECT_EQ(boardNote(*deviceByName("12F675")),
              "PIC12F675 needs the 8-pin adapter (MCLR 4, GP1/GP0 6/7, Vdd 1, Vss 8); programming voltage 13.5 V at "
              "most (the board is built for 12-14 V)");

    // A production run of two chips: the note once, before the first result;
    // a note, so not with -q.
    sim->setWord(kDeviceIdAddr, 0x2062);
    tippic = static_cast<std::uint8_t>(*deviceByName("16F886"));
    BatchJob job;
    job.ops = {{BatchKind::Detect, {}}};
    job.repeat = true;
    int chips = 1;
    EXPECT_EQ(run(job, [&] { return ++chips <= 2; }), kBatchOk);
    const std::string note = "note: " + boardNote(tippic);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), note), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines.front(), note);
    EXPECT_NE(note.find("12 V at most"), std::string::npos);
    job.quiet = true;
    chips = 1;
    EXPECT_EQ(run(job, [&] { return ++chips <= 2; }), kBatchOk);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), note), 0) << ::testing::PrintToString(lines);
    EXPECT_EQ(lineStarting("chip 2:"), "chip 2: passed") << "a production run's own lines stay";

    tippic = 3;
    EXPECT_EQ(run(job, [] { return false; }), kBatchOk);
    EXPECT_EQ(lineStarting("note:"), "") << "nothing for the 16F84's socket";
}

// A save that fails says why, with the whole name; nothing is left behind.
TEST_F(BatchTest, AReadThatCannotBeSavedSaysWhy) {
    struct Case {
        std::string file;
        rlim_t limit;  // bytes a file may hold, 0 for no limit
        const char* line;
    };
    const std::string full = (dir / "a-name-too-long-for-one-row-of-the-screen-and-more" / ".." / "out.hex").string();
    const Case cases[] = {
        {full, 1000, "Could not write output file %s: File too large"},
        {"/dev/full", 0, "Could not open output file %s: not a regular file"},
        {(dir / "none" / "out.hex").string(), 0, "Could not open output file %s: No such file or directory"},
    };
    fs::create_directory(dir / "a-name-too-long-for-one-row-of-the-screen-and-more");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        use(3);
        BatchJob job;
        job.ops = {{BatchKind::ReadAll, c.file}};  // every word: more than the limit
        job.force = true;
        int status = 0;
        {
            const std::optional<FileSizeLimit> limit =
                c.limit != 0 ? std::optional<FileSizeLimit>(std::in_place, c.limit) : std::nullopt;
            status = run(job);
        }
        EXPECT_EQ(status, kBatchFileError);
        std::string want = c.line;
        want.replace(want.find("%s"), 2, c.file);
        EXPECT_EQ(lines.back(), "lptpic: " + want);
        EXPECT_EQ(lineStarting("read:"), "");
    }
    EXPECT_FALSE(fs::exists(full));
}

// A trace the file cannot take: the operation runs to its end, then the chip
// is switched off and one line says so; no further operation, no next chip.
TEST_F(BatchTest, ATraceThatCannotBeWrittenInFullEndsTheRunWithTheChipOff) {
    struct Case {
        const char* name;
        std::string trace;
        rlim_t limit;              // bytes a file may hold, 0 for no limit
        std::vector<BatchOp> ops;
        const char* why;           // "" when the trace goes out whole
        const char* done;          // the last result line
    };
    const std::string file = (dir / "trace.log").string();
    const Case cases[] = {
        {"whole", file, 0, {{BatchKind::Blank, {}}, {BatchKind::Go, {}}}, "", "go: the chip runs"},
        {"full disk", "/dev/full", 0, {{BatchKind::Go, {}}, {BatchKind::Blank, {}}}, "No space left on device",
         "go: the chip runs"},
        {"file-size limit", file, 20000, {{BatchKind::Blank, {}}, {BatchKind::Go, {}}}, "File too large",
         "blank: ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        use(3);
        std::string error;
        auto trace = TracePort::open(c.trace, std::make_unique<Recorded>(*sim), vclock, error);
        ASSERT_TRUE(trace) << error;
        setPrinterPort(trace.get());
        BatchJob job;
        job.ops = c.ops;
        job.repeat = true;
        int asked = 0;
        int status = 0;
        {
            const std::optional<FileSizeLimit> limit =
                c.limit != 0 ? std::optional<FileSizeLimit>(std::in_place, c.limit) : std::nullopt;
            status = run(job, [&] { return ++asked < 2; });
        }
        const bool lost = *c.why != '\0';
        EXPECT_EQ(status, lost ? kBatchFileError : kBatchOk);
        EXPECT_EQ(asked, lost ? 0 : 2) << "no next chip after a trace is lost";
        const auto traceLines = std::count_if(lines.begin(), lines.end(),
                                              [](const std::string& l) { return l.rfind("lptpic: --trace=", 0) == 0; });
        EXPECT_EQ(traceLines, lost ? 1 : 0) << ::testing::PrintToString(lines);
        if (lost) {
            const auto at = std::find(lines.begin(), lines.end(),
                                      "lptpic: --trace=" + c.trace + ": " + c.why +
                                          "; the trace is incomplete and the chip is off");
            ASSERT_NE(at, lines.end()) << ::testing::PrintToString(lines);
            // The operation's own result, and any hint that follows it.
            auto before = at - 1;
            while (before != lines.begin() && before->rfind("hint:", 0) == 0) {
                --before;
            }
            EXPECT_EQ(*before, c.done) << "after the operation's own result";
            EXPECT_EQ(lines.back(), "1 chip: 0 passed, 1 failed");
        }
        if (lost) {
            EXPECT_FALSE(sim->powered());
        }
        setPrinterPort(nullptr);
        trace.reset();
        if (c.limit != 0) {
            const std::string text = slurp(file);
            EXPECT_GT(text.size(), c.limit / 2) << "written up to the failure";
            EXPECT_LE(text.size(), c.limit);
            EXPECT_EQ(text.back(), '\n') << "the trace ends on a whole line";
        }
    }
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

// Each chip's operations in one real-time session, given up at the next-chip
// question and when the port fails; said once, before the first result.
TEST_F(BatchTest, EachChipRunsInARealTimeSessionSaidOnce) {
    FakeScheduler sched;
    Realtime rt(sched, true);
    BatchJob job;
    job.ops = {{BatchKind::Write, fixture("f84.hex")}, {BatchKind::Verify, fixture("f84.hex")}};
    job.repeat = true;
    std::vector<bool> atQuestion;
    int chips = 1;
    const NextChip next = [&] {
        atQuestion.push_back(sched.realtime());
        use(3);
        return ++chips <= 2;
    };
    EXPECT_EQ(run(job, next, &rt), kBatchOk);
    EXPECT_EQ(lines.front(), "note: real-time priority 10 (SCHED_FIFO) for the chip sessions");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("note: real-time"); }), 1);
    EXPECT_EQ(std::count(sched.calls.begin(), sched.calls.end(), "lock"), 2) << "one session a chip";
    EXPECT_EQ(atQuestion, (std::vector<bool>{false, false}));
    EXPECT_FALSE(sched.realtime());
    EXPECT_FALSE(sched.locked);

    // -q leaves the note out; a session that the port ends is given up too.
    Realtime quietRun(sched, true);
    job.quiet = true;
    job.repeat = false;
    use(3);
    class Failing final : public PrinterPort {
    public:
        explicit Failing(PrinterPort& inner, FakeScheduler& s) : inner_(inner), s_(s) {}
        int biosprint(int cmd, int byte) override {
            if (++calls_ == 5000) {
                heldPriority = s_.realtime();
                throw PortFailure("/dev/parport0: the device is gone");
            }
            return inner_.biosprint(cmd, byte);
        }
        bool heldPriority = false;

    private:
        PrinterPort& inner_;
        FakeScheduler& s_;
        int calls_ = 0;
    };
    Failing port(*sim, sched);
    setPrinterPort(&port);
    EXPECT_EQ(run(job, [] { return false; }, &quietRun), kBatchNoPort);
    EXPECT_TRUE(port.heldPriority);
    EXPECT_FALSE(sched.realtime());
    EXPECT_FALSE(sched.locked);
    EXPECT_EQ(lineStarting("note:"), "");
}

}  // namespace
}  // namespace lptpic::testing

namespace lptpic::testing {
namespace {

// What a function printed to a stream of its own.
template <typename Print>
std::string printed(Print print) {
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* f = ::open_memstream(&buf, &len);
    print(f);
    std::fclose(f);
    const std::unique_ptr<char, decltype(&std::free)> owned(buf, &std::free);
    return {buf, len};
}

// A 16F628A file whose configuration word is 0x3F70 (as gpasm makes it from
// _FOSC_INTOSCIO & _WDTE_OFF & _PWRTE_ON & _MCLRE_ON & _BOREN_ON & _LVP_OFF & _CPD_OFF & _CP_OFF).
constexpr const char* kF628aHex = ":020000000000FE\n:02400E00703F01\n:00000001FF\n";
constexpr const char* kF628aFields = "FOSC=INTOSCIO WDTE=OFF PWRTE=ON MCLRE=ON BOREN=ON LVP=OFF CPD=OFF CP=OFF";

// --set changes the words of every file loaded; --config reads the chip's
// back by their fields, on the standard output.
TEST_F(BatchTest, SetChangesTheFilesWordsAndConfigReadsThemBack) {
    use(9);
    const std::string hex = file("f628a.hex", kF628aHex);
    BatchJob job;
    job.ops = {{BatchKind::Write, hex}, {BatchKind::Verify, hex}, {BatchKind::Config, {}}};
    job.settings = "WDTE=ON,_FOSC_HS";
    int status = -1;
    const std::string shown = printed([&](std::FILE* out) {
        printed([&](std::FILE* err) { status = runBatch(job, err, [] { return false; }, out); });
    });
    EXPECT_EQ(status, kBatchOk);
    EXPECT_EQ(shown, "2007: FOSC=HS WDTE=ON PWRTE=ON MCLRE=ON BOREN=ON LVP=OFF CPD=OFF CP=OFF\n");
    EXPECT_EQ(sim->word(0x2007), 0x3F66) << "the word as set: FOSC 0x13 to HS (0x02), WDTE 0x04 on";
}

TEST_F(BatchTest, DetectPrintsTheConfigurationUnderTheIdLine) {
    use(12);  // 16F88
    sim->setWord(0x2007, 0x2F50);
    sim->setWord(0x2008, 0x3FFC);
    BatchJob job;
    job.ops = {{BatchKind::Detect, {}}};
    EXPECT_EQ(run(job), kBatchOk);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[1], "detect: PIC16F88 revision 1");
    EXPECT_EQ(lines[2], "  2007: FOSC=INTOSCIO WDTE=OFF PWRTE=ON MCLRE=OFF BOREN=ON LVP=OFF CPD=OFF WRT=OFF DEBUG=OFF "
                        "CCPMX=RB3 CP=OFF");
    EXPECT_EQ(lines[3], "  2008: FCMEN=OFF IESO=OFF");
    EXPECT_FALSE(sim->powered());
}

// --config=FILE reads the file alone: its words with --set applied, a file
// that does not load, and the C84's bits that no field of its header names.
TEST_F(BatchTest, ConfigOfAFilePrintsItsWordsWithoutThePort) {
    use(9);
    setPrinterPort(&noPort);
    const std::string hex = file("f628a.hex", kF628aHex);
    std::string err;
    const auto config = [&](const std::string& path, const std::string& settings, int& status) {
        char* buf = nullptr;
        std::size_t len = 0;
        std::FILE* e = ::open_memstream(&buf, &len);
        const std::string out = printed([&](std::FILE* f) { status = printConfigOfFile(path, settings, f, e); });
        std::fclose(e);
        err.assign(buf, len);
        std::free(buf);
        return out;
    };
    int status = -1;
    EXPECT_EQ(config(hex, "", status), std::string("2007: ") + kF628aFields + "\n");
    EXPECT_EQ(status, kBatchOk);
    EXPECT_EQ(config(hex, "CPD=ON", status), "2007: FOSC=INTOSCIO WDTE=OFF PWRTE=ON MCLRE=ON BOREN=ON LVP=OFF CPD=ON CP=OFF\n");
    EXPECT_EQ(config((dir / "none.hex").string(), "", status), "");
    EXPECT_EQ(status, kBatchFileError);
    EXPECT_NE(err.find("none.hex"), std::string::npos) << err;
    tippic = 1;  // C84
    // Its bits 13:5 are in no field of the C84 but read as 1: nothing to say.
    EXPECT_EQ(config(fixture("f84.hex"), "", status), "2007: CP=OFF PWRTE=OFF WDTE=ON FOSC=RC\n");
}

// The same rule as the full screen's question: a word that locks the chip
// out is refused unless --force, with one line.
TEST_F(BatchTest, ALockOutIsRefusedInOneLineUnlessForced) {
    use(9);
    progbuf[0x2007] = 0x3F70;
    const std::string line = lockOutRefusal("prog.hex", true, false);
    EXPECT_EQ(line, "lptpic: prog.hex sets LVP=OFF: this board enters the PIC16F628A by the low-voltage key alone and "
                    "could not enter it again; nothing written (--force writes it)");
    EXPECT_EQ(lockOutRefusal("prog.hex", true, true),
              "warning: prog.hex sets LVP=OFF: the PIC16F628A will no longer take the low-voltage key this board "
              "enters it by; written all the same (--force)");
    EXPECT_EQ(lockOutRefusal("prog.hex", false, false), "") << "the board enters today's devices otherwise";
    progbuf[0x2007] = 0x3FF0;
    EXPECT_EQ(lockOutRefusal("prog.hex", true, false), "");
}

// --serial: each chip holds its own number, a chip that failed leaves its
// number to the next one, and a run that starts again goes on after the
// last number the log or the serial file keeps.
class SerialRunTest : public BatchTest {
protected:
    // Whatever is on the line after the last blank.
    static std::string lastField(const std::string& line) { return line.substr(line.rfind(' ') + 1); }
    std::vector<std::string> logLines() const {
        std::istringstream in(slurp(job.log));
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) {
            out.push_back(l);
        }
        return out;
    }
    // Four chips numbered from 10 by 5, the second of which fails; word
    // 0x3F0 of each that passed.
    std::vector<std::uint16_t> fourChips() {
        job.ops = {{BatchKind::Write, fixture("f84.hex")}};
        job.repeat = true;
        job.log = (dir / "run.log").string();
        job.serialFile = (dir / "next.txt").string();
        job.serial = SerialSetting{.addr = 0x3F0, .start = 10, .step = 5};
        std::vector<std::uint16_t> held;
        int chips = 1;
        const NextChip next = [&] {
            if (chips != 2) {
                held.push_back(sim->word(0x3F0));
            }
            if (++chips > 4) {
                return false;
            }
            use(3);
            if (chips == 2) {
                sim->failWord(0x5);
            }
            return true;
        };
        EXPECT_EQ(run(job, next), kBatchFailed);
        EXPECT_EQ(lines.back(), "4 chips: 3 passed, 1 failed");
        return held;
    }
    BatchJob job;
};

TEST_F(SerialRunTest, EachChipHoldsTheNextNumberAndAFailedChipKeepsItsNumber) {
    EXPECT_EQ(fourChips(), (std::vector<std::uint16_t>{0x340A, 0x340F, 0x3414}));  // RETLW 10, 15, 20
    const std::vector<std::string> log = logLines();
    ASSERT_EQ(log.size(), 4U);
    const char* const ends[] = {" write ok - 10", " write failed 0x0005 15", " write ok - 15", " write ok - 20"};
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_TRUE(log[i].ends_with(ends[i])) << log[i];
    }
    EXPECT_EQ(slurp(job.serialFile), "25\n");
    EXPECT_EQ(lineStarting("serial:"), "serial: 10 at 0x03F0");

    // Again, one chip: on from the log alone, then from the serial file alone.
    job.repeat = false;
    fs::remove(job.serialFile);
    use(3);
    EXPECT_EQ(run(job), kBatchOk);
    EXPECT_EQ(sim->word(0x3F0), 0x3419);
    EXPECT_EQ(lastField(logLines().back()), "25");
    job.log.clear();
    use(3);
    EXPECT_EQ(run(job), kBatchOk);
    EXPECT_EQ(sim->word(0x3F0), 0x341E);
    EXPECT_EQ(slurp(job.serialFile), "35\n");
}

TEST_F(SerialRunTest, WhenAskedAFailedChipUsesUpItsNumber) {
    job.serialUsedOnFail = true;
    EXPECT_EQ(fourChips(), (std::vector<std::uint16_t>{0x340A, 0x3414, 0x3419}));  // 15 went with the failed chip
    EXPECT_EQ(slurp(job.serialFile), "30\n");
    // On from the log alone: its failed lines count too.
    fs::remove(job.serialFile);
    std::ofstream(job.log, std::ios::app) << "t 5 PIC16F84 f.hex 0x0 write failed 0x0005 40\n";
    job.repeat = false;
    use(3);
    EXPECT_EQ(run(job), kBatchOk);
    EXPECT_EQ(sim->word(0x3F0), 0x342D);  // 45
}

// Refused before anything is done to the chip: a number over the file's
// words (the fixture holds some at 0x3F8), or one grown too long for the
// words left; --force writes it over them.
TEST_F(SerialRunTest, ANumberThatDoesNotFitTouchesNoChipAndEndsTheRun) {
    struct Case {
        unsigned addr;
        std::uint64_t start;
        bool force;
        int status;
        const char* chipsLine;
        const char* says;
    };
    const Case cases[] = {
        {0x3F8, 1, false, kBatchFailed, "1 chip: 0 passed, 1 failed",
         "lptpic: --serial: the file holds 0x1000 in the program memory where 1 would go; nothing written (--force "
         "writes the number over it)"},
        {0x213F, 255, false, kBatchFailed, "2 chips: 1 passed, 1 failed",
         "lptpic: --serial: 256 takes 2 cells in the form bytes from 0x213F, past the end of the PIC16F84's data "
         "EEPROM (0x2100-0x213F)"},
        {0x3F8, 1, true, kBatchOk, "2 chips: 2 passed, 0 failed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        job = {};
        job.ops = {{BatchKind::Erase, {}}, {BatchKind::Write, fixture("f84.hex")}};
        job.repeat = true;
        job.force = c.force;
        job.serial = SerialSetting{.addr = c.addr, .start = c.start};
        use(3);
        int chips = 1;
        const NextChip next = [&] {
            if (++chips > 2) {
                return false;
            }
            use(3);
            sim->setWord(0, 0x1234);  // an erase would clear it
            return true;
        };
        sim->setWord(0, 0x1234);
        EXPECT_EQ(run(job, next), c.status);
        EXPECT_EQ(lines.back(), c.chipsLine);
        if (c.status != kBatchOk) {
            EXPECT_EQ(lineStarting("lptpic: --serial"), c.says);
            EXPECT_EQ(sim->word(0), 0x1234) << "the refused chip is not erased";
        } else {
            EXPECT_EQ(sim->word(0x3F8), 0x3402);
        }
    }
}

}  // namespace
}  // namespace lptpic::testing

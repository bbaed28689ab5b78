// The newer families' command flows, written down here from Microchip's
// programming notes for each range: what Write All, Erase and the ID read send,
// the waits after each cycle, the refusal of another chip before anything
// is erased or written, and the calibration the 12F629 range keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/device.h"
#include "image/image.h"
#include "ops/fake_chip.h"
#include "ops/ops_fixture.h"
#include "ops/sequence.h"
#include "support/recording_report.h"

namespace lptpic::testing {
namespace {

using Cmds = std::vector<SentCommand>;

Cmds operator+(Cmds a, const Cmds& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Cmds times(const Cmds& c, unsigned n) {
    Cmds out;
    for (unsigned k = 0; k < n; ++k) {
        out = out + c;
    }
    return out;
}

const SentCommand kOff = cmd(cmdPowerOff);
const SentCommand kLoadConfig = cmd(cmdLoadConfig, 0x3FFF);

// One family as Microchip describes its programming.
struct FamilyRow {
    const char* device;
    int entry;               // cmdProgMode, or the programming voltage first
    Cmds eraseAll;           // the whole chip, from the counter at 0
    Cmds eraseProgram;       // before program memory is written, where the program command does not erase
    Cmds eraseData;          // before data memory is written, where the data command does not erase
    unsigned words;          // latched per program-memory write
    Cmds cycle;              // after the loads: programming, End Programming where externally timed
    Cmds dataCycle;          // after a data byte's load
    bool idBlock;            // the four IDs latched and programmed at once
    std::uint32_t programUs; // at least this long after a program or data-byte command
    std::uint32_t dataUs;
    std::uint32_t eraseUs;   // after a bulk erase
    std::uint32_t chipEraseUs;
    std::uint32_t configUs;  // after a configuration word's program command
};

const std::vector<FamilyRow>& families() {
    static const std::vector<FamilyRow> rows = {
        // Erase+program per word; the whole chip by the sequence that also clears protection.
        {"16F84A", kProgModeSupplyFirst,
         Cmds{kLoadConfig} + times({kInc}, 7) + Cmds{cmd(1), cmd(7), cmd(8), cmd(1), cmd(7)}, {}, {}, 1, {cmd(8)},
         {cmd(8)}, false, 8000, 8000, 10000, 0, 8000},
        // Program only; Load Configuration before Bulk Erase takes IDs and configuration too.
        {"16F627A", kProgModeVppFirst, {kLoadConfig, cmd(9), cmd(11)}, {cmd(cmdLoadProgData, 0x3FFF), cmd(9)},
         {cmd(11)}, 1, {cmd(8)}, {cmd(8)}, false, 4000, 6000,
         6000, 0, 4000},
        // Four latches, externally timed 24 ended by 23; Chip Erase after Load Configuration.
        {"16F87", kProgModeSupplyFirst, {kLoadConfig, cmd(31)}, {cmd(9), cmd(8), cmd(23)}, {cmd(11), cmd(8), cmd(23)}, 4,
         {cmd(24), cmd(23)}, {cmd(24), cmd(23)}, true, 2000, 2000, 10000, 10000, 2000},
        // Eight latches erased and programmed by 8.
        {"16F873A", kProgModeSupplyFirst, {kLoadConfig, cmd(31)}, {}, {}, 8, {cmd(8)}, {cmd(8)}, true, 10000, 10000,
         10000, 10000, 10000},
        // Program only, calibration saved and restored around Load Configuration, 9, 11.
        {"12F629", kProgModeVppFirst, {kLoadConfig, cmd(9), cmd(11)}, {cmd(9)}, {}, 1, {cmd(8)}, {cmd(8)}, false, 3000, 6000,
         8000, 0, 3000},
        // 9; Load Configuration, 9; 11 (never with the counter on 0x2009). Internally timed 8.
        {"16F882", kProgModeVppFirst, {cmd(9), kLoadConfig, cmd(9), cmd(11)}, {cmd(9)}, {}, 4, {cmd(8)}, {cmd(8)}, false, 3000,
         6000, 6000, 0, 5300},
        {"16F886", kProgModeVppFirst, {cmd(9), kLoadConfig, cmd(9), cmd(11)}, {cmd(9)}, {}, 8, {cmd(8)}, {cmd(8)}, false, 3000,
         6000, 6000, 0, 5300},
    };
    return rows;
}

constexpr std::uint16_t kOscCal = 0x3450;      // a RETLW
constexpr std::uint16_t kChipConfig = 0x2FFF;  // band-gap bits 10
constexpr std::uint16_t kRevision = 2;

class FamilyTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        PlatformTest::TearDown();
    }

    // A blank chip of `name` in the socket, with its ID and calibration, and `name` selected.
    void use(const char* name) {
        tippic = static_cast<std::uint8_t>(*deviceByName(name));
        chip.mem.clear();
        chip.mem[kDeviceIdAddr] = static_cast<std::uint16_t>(device().deviceId | kRevision);
        if (familyOf(device()).calibration == Calibration::OscCalBandGap) {
            chip.mem[0x3FF] = kOscCal;
            chip.mem[kConfigAddr] = kChipConfig;
        }
        if (familyOf(device()).calibration == Calibration::Word2009) {
            chip.mem[kCalWordAddr] = 0x1234;
        }
        log = std::make_unique<CommandLog>(chip, vclock);
        setPrinterPort(log.get());
    }

    // A small image: six program words, the IDs, configuration words that protect nothing, two data bytes.
    static void smallImage() {
        for (std::uint16_t a = 0; a < 6; ++a) {
            progbuf[a] = static_cast<std::uint16_t>(0x0100 + a);
        }
        for (std::uint16_t a = kIdFirst; a <= kIdLast; ++a) {
            progbuf[a] = static_cast<std::uint16_t>(a - kIdFirst + 1);
        }
        progbuf[kConfigAddr] = 0x3FF8;
        progbuf[kConfig2Addr] = 0x3EFE;  // bits 8 and 0 implemented by both two-word families
        progbuf[kDataFirst] = 0x55;
        progbuf[kDataFirst + 1] = 0xAA;
    }

    static Cmds entry(const FamilyRow& r) { return {cmd(r.entry)}; }
    static Cmds idRead() { return Cmds{kLoadConfig} + times({kInc}, 6) + Cmds{kRd}; }

    // One word at the counter: read, and where it differs loaded, programmed and read back; then the increment.
    static Cmds wordWrite(const FamilyRow& r, std::uint16_t chipWord, std::uint16_t want) {
        Cmds out{kRd};
        if (chipWord != want) {
            out = out + Cmds{cmd(cmdLoadProgData, want)} + r.cycle + Cmds{kRd};
        }
        return out + Cmds{kInc};
    }

    // Program memory from the small image, then its verify pass. On a chip
    // just erased, latched blocks that are all blank are passed over.
    static Cmds programWrite(const FamilyRow& r, bool skipBlank = true) {
        const std::uint16_t size = device().progWords;
        Cmds out;
        for (std::uint16_t base = 0; base < size; base = static_cast<std::uint16_t>(base + r.words)) {
            if (r.words == 1) {
                const bool osccal = familyOf(device()).calibration == Calibration::OscCalBandGap && base == 0x3FF;
                out = out + wordWrite(r, osccal ? kOscCal : 0x3FFF, osccal ? kOscCal : progbuf[base]);
            } else if (skipBlank && base >= 8) {  // only the first six words are not blank
                out = out + times({kInc}, r.words);
            } else {
                for (unsigned k = 0; k < r.words; ++k) {
                    out = out + (k != 0 ? Cmds{kInc} : Cmds{}) + Cmds{cmd(cmdLoadProgData, progbuf[base + k])};
                }
                out = out + r.cycle + Cmds{kInc};
            }
        }
        return out + entry(r) + times({kRd, kInc}, size) + Cmds{kOff};
    }

    static Cmds dataWrite(const FamilyRow& r) {
        const unsigned n = device().dataBytes;
        Cmds out;
        for (unsigned i = 0; i < n; ++i) {
            const std::uint16_t want = progbuf[kDataFirst + i] & 0xFF;
            out = out + Cmds{kRdData};
            if (want != 0xFF) {
                out = out + Cmds{cmd(cmdLoadDataMem, want)} + r.dataCycle + Cmds{kRdData};
            }
            out = out + Cmds{kInc};
        }
        return out + entry(r) + times({kRdData, kInc}, n) + Cmds{kOff};
    }

    static Cmds idWrite(const FamilyRow& r, std::uint16_t chipConfig) {
        Cmds out{kLoadConfig};
        if (r.idBlock) {
            for (std::uint16_t k = 0; k < 4; ++k) {
                out = out + (k != 0 ? Cmds{kInc} : Cmds{}) + Cmds{cmd(cmdLoadProgData, progbuf[kIdFirst + k])};
            }
            out = out + r.cycle + Cmds{kInc};
        } else {
            for (std::uint16_t a = kIdFirst; a <= kIdLast; ++a) {
                out = out + wordWrite(r, 0x3FFF, progbuf[a]);
            }
        }
        out = out + entry(r) + Cmds{kLoadConfig} + times({kRd, kInc}, 4) + times({kInc}, 3);
        const auto config = static_cast<std::uint16_t>(
            familyOf(device()).calibration == Calibration::OscCalBandGap ? (0x3FF8 & 0x0FFF) | (chipConfig & 0x3000) : 0x3FF8);
        out = out + Cmds{kRd, cmd(cmdLoadProgData, config)} + r.cycle + Cmds{kRd};
        if (device().configWords == 2) {
            out = out + Cmds{kInc, kRd, cmd(cmdLoadProgData, 0x3EFE)} + r.cycle + Cmds{kRd};
        }
        return out + Cmds{kOff};
    }

    // The whole-chip report: program memory, the five (or six) words of configuration memory, data memory.
    static Cmds checkAll(const FamilyRow& r) {
        Cmds out = times({kRd, kInc}, device().progWords) + Cmds{kLoadConfig} + times({kRd, kInc}, 4) +
                   times({kInc}, 3) + Cmds{kRd};
        if (device().configWords == 2) {
            out = out + Cmds{kInc, kRd};
        }
        return out + entry(r) + times({kRdData, kInc}, device().dataBytes) + Cmds{kOff};
    }

    // 12F629 range: OSCCAL and the configuration word read before the erase, written back after.
    static Cmds calibrationSaved(const FamilyRow& r) {
        return times({kInc}, 0x3FF) + Cmds{kRd, kLoadConfig} + times({kInc}, 7) + Cmds{kRd} + entry(r);
    }
    // `config`: the band-gap bits too, after an erase that took the configuration word.
    static Cmds calibrationRestored(const FamilyRow& r, bool config = true) {
        return times({kInc}, 0x3FF) + wordWrite(r, 0x3FFF, kOscCal) +
               (config ? Cmds{kLoadConfig} + times({kInc}, 7) + wordWrite(r, 0x3FFF, kChipConfig) : Cmds{}) +
               entry(r);
    }

    Cmds eraseFlow(const FamilyRow& r) const {
        const bool cal = familyOf(device()).calibration == Calibration::OscCalBandGap;
        return (cal ? calibrationSaved(r) : Cmds{}) + r.eraseAll + entry(r) + (cal ? calibrationRestored(r) : Cmds{});
    }

    // Every programming and erase command followed by at least its wait; a
    // configuration word is told by the small image's values.
    void expectWaits(const FamilyRow& r) const {
        const auto& s = log->sent;
        const auto gap = [&](std::size_t k) { return s.at(k + 1).atUs - s.at(k).atUs; };
        for (std::size_t k = 1; k + 1 < s.size(); ++k) {
            const int c = s[k].code;
            const int prev = s[k - 1].code;
            const bool config = s[k - 1].data == 0x3FF8 || s[k - 1].data == 0x3EFE;
            if (c == r.cycle.front().code && prev == cmdLoadProgData) {
                EXPECT_GE(gap(k), config ? r.configUs : r.programUs) << "program command " << k;
            } else if (c == r.dataCycle.front().code && prev == cmdLoadDataMem) {
                EXPECT_GE(gap(k), r.dataUs) << "data command " << k;
            } else if (c == 31) {
                EXPECT_GE(gap(k), r.chipEraseUs) << "chip erase " << k;
            } else if (c == 9 || c == 11 || (c == 7 && prev == 1 && s.at(k + 1).code == cmdBeginProg)) {
                const std::size_t end = s.at(k + 1).code == cmdBeginProg ? k + 1 : k;
                EXPECT_GE(gap(end), r.eraseUs) << "erase " << k;
            }
        }
    }

    FakeChip chip;
    std::unique_ptr<CommandLog> log;
    RecordingReport rep;
};

TEST_F(FamilyTest, WriteAllSendsEachFamilysEraseCyclesAndVerifyAndWaitsItsTimes) {
    for (const FamilyRow& r : families()) {
        SCOPED_TRACE(r.device);
        resetImageState();
        use(r.device);
        smallImage();
        const Cmds expected = entry(r) + idRead() + entry(r) + eraseFlow(r) + programWrite(r) + entry(r) +
                              dataWrite(r) + entry(r) + idWrite(r, kChipConfig) + entry(r) + checkAll(r);
        rep.events.clear();
        const auto verified = writeRegion(rep, Region::All);
        ASSERT_TRUE(verified.done());
        EXPECT_EQ(verified.count, 0);
        ASSERT_EQ(log->sent.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(log->sent[k], expected[k]) << "command " << k;
        }
        expectWaits(r);
        EXPECT_EQ(chip.at(0x0005), 0x0105);
        EXPECT_EQ(chip.at(kCalWordAddr), familyOf(device()).calibration == Calibration::Word2009 ? 0x1234 : 0x3FFF);
    }
}

// Writing one memory erases it first where the family's command does not;
// on the 12F629 range OSCCAL goes back before program memory is written.
TEST_F(FamilyTest, WritingOneMemoryErasesItFirstWhereTheCommandDoesNot) {
    for (const FamilyRow& r : families()) {
        SCOPED_TRACE(r.device);
        resetImageState();
        use(r.device);
        smallImage();
        const bool cal = familyOf(device()).calibration == Calibration::OscCalBandGap;
        const Cmds start = entry(r) + idRead() + entry(r);
        const Cmds prog = start + (cal ? calibrationSaved(r) : Cmds{}) +
                          (r.eraseProgram.empty() ? Cmds{} : r.eraseProgram + entry(r)) +
                          (cal ? calibrationRestored(r, false) : Cmds{}) + programWrite(r, !r.eraseProgram.empty());
        ASSERT_TRUE(writeRegion(rep, Region::Program).done());
        EXPECT_EQ(log->sent, prog);
        expectWaits(r);
        log->sent.clear();
        ASSERT_TRUE(writeRegion(rep, Region::Data).done());
        EXPECT_EQ(log->sent, start + (r.eraseData.empty() ? Cmds{} : r.eraseData + entry(r)) + dataWrite(r));
        expectWaits(r);
    }
}

TEST_F(FamilyTest, EraseSendsTheFamilysSequenceThenTheBlankCheck) {
    for (const FamilyRow& r : families()) {
        SCOPED_TRACE(r.device);
        use(r.device);
        const Cmds expected = entry(r) + idRead() + entry(r) + eraseFlow(r) + checkAll(r);
        EXPECT_EQ(eraseChip(rep).count, 0);
        EXPECT_EQ(log->sent, expected);
        expectWaits(r);
    }
}

TEST_F(FamilyTest, ReadOfConfigurationMemoryKeepsTheDeviceIdAndCalibrationWord) {
    for (const char* name : {"16F88", "16F884"}) {
        SCOPED_TRACE(name);
        use(name);
        chip.mem[kConfigAddr] = 0x3F12;
        chip.mem[kConfig2Addr] = 0x3FFC;
        readRegion(rep, Region::Id);
        const int entryCode = familyOf(device()).entry == Entry::VppFirst ? kProgModeVppFirst : kProgModeSupplyFirst;
        const bool cal = familyOf(device()).calibration == Calibration::Word2009;
        // The walk from 0x2000: every word read but 0x2004/5, up to 0x2008 (0x2009 with a calibration word).
        const Cmds expected = Cmds{cmd(entryCode)} + idRead() + Cmds{cmd(entryCode), kLoadConfig} +
                              times({kRd, kInc}, 4) + Cmds{kInc, kInc, kRd, kInc, kRd, kInc, kRd} +
                              (cal ? Cmds{kInc, kRd} : Cmds{}) + Cmds{kOff};
        EXPECT_EQ(log->sent, expected);
        EXPECT_EQ(progbuf[kDeviceIdAddr], device().deviceId | kRevision);
        EXPECT_EQ(progbuf[kConfigAddr], 0x3F12);
        EXPECT_EQ(progbuf[kConfig2Addr], 0x3FFC);
        EXPECT_EQ(progbuf[kCalWordAddr], cal ? 0x1234 : 0x3FFF);
    }
}

// Whatever is in the socket when it is not the selected device, every
// session stops after the ID read: nothing loaded, programmed or erased.
TEST_F(FamilyTest, AnotherChipStopsEverySessionBeforeAnythingIsWritten) {
    struct Socket {
        std::uint16_t word;
        const char* said;
    };
    const std::vector<Socket> sockets = {
        {0x0763, "known PIC16F88 rev 3 word 0763"},       // another device of the table
        {0x1061, "known PIC16F628A rev 1 word 1061"},     // the same family, another size
        {0x07C4, "refused PIC16F628 rev 4 word 07C4"},    // needs another algorithm
        {0x09A1, "refused PIC16F877 rev 1 word 09A1"},
        {0x3FFF, "no chip  rev 0 word 3FFF"},
        {0x0000, "no chip  rev 0 word 0000"},
        {0x1234, "unknown  rev 0 word 1234"},
    };
    struct Session {
        const char* name;
        Op op;
        OpResult (*run)(Report&);
        std::uint16_t notChecked;  // the words of its region
    };
    const std::vector<Session> sessions = {
        {"read", Op::Read, [](Report& r) { return readRegion(r, Region::All); }, 0x800 + 6 + 128},
        {"verify", Op::Verify, [](Report& r) { return checkRegion(r, Op::Verify, Region::All); }, 0x800 + 6 + 128},
        {"blank", Op::Blank, [](Report& r) { return checkRegion(r, Op::Blank, Region::Id); }, 6},
        {"write", Op::Write, [](Report& r) { return writeRegion(r, Region::All); }, 0x800 + 6 + 128},
        {"write data", Op::Write, [](Report& r) { return writeRegion(r, Region::Data); }, 128},
        {"erase", Op::Blank, [](Report& r) { return eraseChip(r); }, 0x800 + 6 + 128},
    };
    smallImage();
    for (const Socket& s : sockets) {
        for (const Session& ses : sessions) {
            SCOPED_TRACE(std::string(ses.name) + " with " + s.said);
            use("16F882");
            chip.mem[kDeviceIdAddr] = s.word;
            rep.events.clear();
            const OpResult result = ses.run(rep);
            EXPECT_TRUE(result.stopped());
            EXPECT_EQ(result.count, ses.notChecked);
            const Cmds expected = Cmds{cmd(kProgModeVppFirst)} + idRead() + Cmds{kOff};
            EXPECT_EQ(log->sent, expected);
            EXPECT_EQ(rep.events, (std::vector<std::string>{std::string("wrong chip ") +
                                                             RecordingReport::name(ses.op) + " " + s.said}));
            EXPECT_EQ(progbuf[0], 0x0100);  // a read stored nothing
        }
    }
}

TEST_F(FamilyTest, TheSelectedDeviceOfAnyRevisionGoesOn) {
    use("16F877A");
    chip.mem[kDeviceIdAddr] = 0x0E2F;  // revision 15
    EXPECT_FALSE(checkRegion(rep, Op::Blank, Region::Data).stopped());
    EXPECT_EQ(log->sent, Cmds{cmd(kProgModeSupplyFirst)} + idRead() + Cmds{cmd(kProgModeSupplyFirst)} +
                             times({kRdData, kInc}, 256) + Cmds{kOff});
}

// Verify and blank check leave the chip's calibration out; an image's own
// calibration is not written, and says so.
TEST_F(FamilyTest, CalibrationIsLeftOutOfChecksAndTheChipsIsWrittenNotTheImages) {
    use("12F675");
    EXPECT_EQ(checkRegion(rep, Op::Blank, Region::All).count, 0);  // OSCCAL and band-gap bits set on a blank chip
    smallImage();
    progbuf[0x3FF] = 0x3480;        // the file's own OSCCAL
    progbuf[kConfigAddr] = 0x1FF8;  // and band-gap bits 01
    rep.events.clear();
    ASSERT_TRUE(writeRegion(rep, Region::All).done());
    EXPECT_EQ(chip.at(0x3FF), kOscCal);
    EXPECT_EQ(chip.at(kConfigAddr), 0x2FF8);
    EXPECT_EQ(std::count(rep.events.begin(), rep.events.end(), "kept 03FF chip 3450 image 3480"), 1);
    EXPECT_EQ(std::count(rep.events.begin(), rep.events.end(), "kept 2007 chip 2000 image 1000"), 1);
    EXPECT_EQ(rep.events.back(), "verdict verify 0");
}

TEST_F(FamilyTest, NoRetlwAtOsccalErasesOnlyWhenTheUserInsists) {
    const FamilyRow& r = families().at(4);  // 12F629
    for (const bool insist : {false, true}) {
        SCOPED_TRACE(insist);
        use("12F629");
        chip.mem[0x3FF] = 0x3FFF;  // the calibration is already gone
        rep.insistAnswer = insist;
        rep.events.clear();
        const OpResult erased = eraseChip(rep);
        const std::uint16_t notBlank = erased.count;
        EXPECT_EQ(rep.events.front(), "insist? blank 03FF 3FFF");
        EXPECT_EQ(erased.stopped(), !insist);
        EXPECT_EQ(log->count(9), insist ? 1 : 0);
        EXPECT_EQ(log->count(11), insist ? 1 : 0);
        EXPECT_EQ(log->count(cmdLoadProgData), insist ? 1 : 0);  // only the band-gap bits go back
        EXPECT_EQ(notBlank, insist ? 0 : 0x400 + 5 + 128);
        if (!insist) {
            EXPECT_EQ(log->sent, entry(r) + idRead() + entry(r) + calibrationSaved(r) + Cmds{kOff});
        }
        // Writing program memory, which erases it first, asks the same.
        rep.events.clear();
        log->sent.clear();
        EXPECT_EQ(writeRegion(rep, Region::Program).done(), insist);
        EXPECT_EQ(rep.events.front(), "insist? write 03FF 3FFF");
        EXPECT_EQ(log->count(9), insist ? 1 : 0);
    }
}

TEST_F(FamilyTest, ProtectionIsAskedWhenEitherConfigurationWordProtects) {
    struct Case {
        const char* device;
        std::uint16_t config;
        bool asked;
    };
    const std::vector<Case> cases = {
        {"16F88", 0x3FFF, false}, {"16F88", 0x1FFF, true},   // CP, bit 13
        {"16F88", 0x3EFF, true},                             // CPD, bit 8
        {"16F886", 0x3FBF, true}, {"16F886", 0x3F7F, true},  // CP bit 6, CPD bit 7
        {"16F886", 0x3FF0, false}, {"12F629", 0x3E7F, true}, {"16F84A", 0x000F, true},
    };
    for (const Case& c : cases) {
        for (const bool answer : {false, true}) {
            SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.config) + (answer ? " Y" : " N"));
            use(c.device);
            progbuf[kConfigAddr] = c.config;
            rep.protectAnswer = answer;
            rep.events.clear();
            ASSERT_TRUE(writeRegion(rep, Region::Id).done());
            EXPECT_EQ(std::count(rep.events.begin(), rep.events.end(), "protect?"), c.asked ? 1 : 0);
            EXPECT_EQ(rep.protection(), !c.asked ? Protection::None : answer ? Protection::Set : Protection::LeftOut);
            const std::uint16_t mask = device().protect[0];
            std::uint16_t written = (c.asked && !answer) ? static_cast<std::uint16_t>(c.config | mask) : c.config;
            if (familyOf(device()).calibration == Calibration::OscCalBandGap) {
                written = static_cast<std::uint16_t>((written & 0x0FFF) | (kChipConfig & 0x3000));
            }
            EXPECT_EQ(chip.at(kConfigAddr), written);
            EXPECT_EQ(progbuf[kConfigAddr], c.config);  // the image is never changed
        }
    }
}

}  // namespace
}  // namespace lptpic::testing

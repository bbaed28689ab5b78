// The PIC18F sessions on their simulated chips: images that gpasm builds
// written, verified, read back and erased, a protected chip cleared by the
// bulk erase, another chip refused by its device ID; the frames on the
// lines decoded again (4-bit command, 16-bit operand, both LSb first) and
// held against the programming documents: only their commands, every write
// NOP's fourth clock high at least P9 (P9A for a configuration byte) and
// then low at least P10, the bulk erase's second NOP low P11 + P10, the
// EEPROM write of the X220 waited out; the K22 never sees the programming
// voltage unless the board is declared at 8-9 V.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/device.h"
#include "hexfile/hexfile.h"
#include "image/image.h"
#include "image/memmap.h"
#include "ops/sequence.h"
#include "port/lpt_registers.h"
#include "sim/board.h"
#include "sim/pic18_model.h"
#include "sim/sim.h"
#include "support/assembler.h"
#include "support/op_result_print.h"
#include "support/platform_fixture.h"
#include "support/recording_report.h"
#include "support/scratch_dir.h"

namespace lptpic::testing {
namespace {

// The line bytes as written, with the time.
struct LineWrite {
    std::uint8_t value;
    std::uint64_t atUs;
};

class LineRecorder final : public LptRegisters {
public:
    LineRecorder(std::unique_ptr<LptRegisters> inner, VirtualClock& clock, std::vector<LineWrite>& out)
        : inner_(std::move(inner)), clock_(clock), out_(out) {}
    void writeData(std::uint8_t value) override {
        out_.push_back({value, clock_.nowUs()});
        inner_->writeData(value);
    }
    void writeControl(std::uint8_t value) override { inner_->writeControl(value); }
    std::uint8_t readStatus() override { return inner_->readStatus(); }

private:
    std::unique_ptr<LptRegisters> inner_;
    VirtualClock& clock_;
    std::vector<LineWrite>& out_;
};

struct Frame {
    unsigned cmd = 0;
    std::uint16_t operand = 0;
    std::uint64_t startUs = 0, endUs = 0;
    std::uint64_t fourthHighUs = 0;  // the fourth clock high
    std::uint64_t fourthLowUs = 0;   // then low, to the fifth clock's rise
};

// The frames of the sessions: 20 clocks each while MCLR is up (programming
// voltage or supply) and the supply on; an entry starts the count anew.
std::vector<Frame> framesOf(const std::vector<LineWrite>& writes) {
    std::vector<Frame> out;
    Frame f;
    std::vector<std::uint64_t> rises;
    std::vector<std::uint64_t> falls;
    unsigned bits = 0;
    bool clock = false;
    for (const LineWrite& w : writes) {
        const bool session = (w.value & 0x10) == 0 && (w.value & 0x28) != 0;
        const bool high = (w.value & 0x02) != 0;
        if (!session) {
            rises.clear();
            falls.clear();
            bits = 0;
            clock = high;
            continue;
        }
        if (high && !clock) {
            rises.push_back(w.atUs);
        } else if (!high && clock) {
            falls.push_back(w.atUs);
            bits |= static_cast<unsigned>(w.value & 1U) << (falls.size() - 1);
            if (falls.size() == 20) {
                f.cmd = bits & 0xFU;
                f.operand = static_cast<std::uint16_t>(bits >> 4U);
                f.startUs = rises.front();
                f.endUs = falls.back();
                f.fourthHighUs = falls[3] - rises[3];
                f.fourthLowUs = rises[4] - falls[3];
                out.push_back(f);
                rises.clear();
                falls.clear();
                bits = 0;
            }
        }
        clock = high;
    }
    return out;
}

struct Family18 {
    const char* part;       // the simulated chip and the selected device
    const char* processor;  // gpasm's
    const char* wdt;        // the watchdog's field
    int vpp;                // the board's declared voltage (tenths)
};
void PrintTo(const Family18& f, std::ostream* os) { *os << f.part; }

const Family18 kFamilies[] = {
    {"18F2550", "18f2550", "WDT", 120},  {"18F2620", "18f2620", "WDT", 120}, {"18F45K22", "18f45k22", "WDTEN", 0},
    {"18F252", "18f252", "WDT", 130},    {"18F1320", "18f1320", "WDT", 130},  {"18F13K50", "18f13k50", "WDTEN", 85},
    {"18F14K50", "18f14k50", "WDTEN", 90},
};

std::string source(const Family18& f, bool protect) {
    return std::string("    config ") + f.wdt + "=OFF" + (protect ? ", CP0=ON\n" : "\n") +
           "    __idlocs _IDLOC0, 1\n    __idlocs _IDLOC7, 8\n"
           "    org 0\n    goto start\n    org 0x100\nstart:\n    movlw 0x55\n    bra start\n"
           "    org 0x7F0\n    dw 0x1234, 0x5678\n"
           "    org 0xF00000\n    de \"AB\", 0x11, 0x22\n";
}

class Pic18SessionTest : public PlatformTest, public ::testing::WithParamInterface<Family18> {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
        if (!haveTool("gpasm")) {
            GTEST_SKIP() << "gpasm missing (gputils)";
        }
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        declareBoardVpp(0);
        PlatformTest::TearDown();
    }

    void socket(const char* inSocket, const char* selected, int vpp) {
        setPrinterPort(nullptr);
        declareBoardVpp(vpp);
        writes.clear();
        auto board = std::make_unique<sim::Board>(*sim::pic18Part(inSocket), vclock);
        chip = board->pic18();
        sim = std::make_unique<SimPort>(std::move(board), an589Wiring(), [this](std::unique_ptr<LptRegisters> r) {
            return std::unique_ptr<LptRegisters>(std::make_unique<LineRecorder>(std::move(r), vclock, writes));
        });
        setPrinterPort(sim.get());
        tippic = static_cast<std::uint8_t>(*deviceByName(selected));
    }
    void load(const Family18& f, bool protect) {
        std::string error;
        const auto hex = assemble(f.processor, source(f, protect), scratch.path(), error);
        ASSERT_TRUE(hex.has_value()) << error;
        eraseImage();
        filename = *hex;
        ASSERT_EQ(readihex(), 0);
    }

    ScratchDir scratch{"pic18"};
    std::vector<LineWrite> writes;
    std::unique_ptr<SimPort> sim;
    sim::Pic18Chip* chip = nullptr;
    RecordingReport rep;
};

// Write All, then the chip as the image has it, read back equal, erased
// blank; a protected image (the user agreeing) reads 0 in its block until
// the bulk erase clears it.
TEST_P(Pic18SessionTest, AnImageRoundTripsAndABulkEraseClearsProtection) {
    const Family18& f = GetParam();
    socket(f.part, f.part, f.vpp);
    load(f, false);
    const Image written = progbuf;
    OpResult r = writeRegion(rep, Region::All);
    ASSERT_TRUE(r.done()) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(r.count, 0) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(chip->byte(0x100), 0x55);
    EXPECT_EQ(chip->byte(0x7F3), 0x56);
    EXPECT_EQ(chip->byte(0x200007), 0x08);
    EXPECT_EQ(chip->eeprom(1), 'B');
    EXPECT_EQ(checkRegion(rep, Op::Verify, Region::All).count, 0);

    eraseImage();
    ASSERT_TRUE(readRegion(rep, Region::All).done());
    const MemoryMap& map = memoryMap();
    for (const MemRegion& region : map.regions()) {
        if (region.memory == RegionKind::DeviceId) {
            continue;
        }
        for (unsigned k = 0; k < region.cells; ++k) {
            const unsigned bits = region.memory == RegionKind::Config ? pic18ConfigMask(tippic, k) : 0xFFFFU;
            ASSERT_EQ(progbuf[region.image + k] & bits, written[region.image + k] & bits)
                << "region " << static_cast<int>(region.memory) << " cell " << k;
        }
    }

    EXPECT_EQ(eraseChip(rep).count, 0) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(chip->byte(0x100), 0xFF);
    EXPECT_EQ(chip->eeprom(1), 0xFF);

    load(f, true);
    rep.protectAnswer = true;
    ASSERT_TRUE(writeRegion(rep, Region::All).done()) << ::testing::PrintToString(rep.events);
    EXPECT_NE(checkRegion(rep, Op::Verify, Region::Program).count, 0) << "block 0 reads 0";
    EXPECT_EQ(eraseChip(rep).count, 0) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(checkRegion(rep, Op::Blank, Region::All).count, 0);
}

// A port that queues (as an FTDI adapter does) but answers at once: the
// table reads go out ahead of their collection, and must read back the same
// chip on the same line bytes.
class QueueingForward final : public PrinterPort {
public:
    explicit QueueingForward(PrinterPort& inner) : inner_(inner) {}
    int biosprint(int cmd, int byte) override { return inner_.biosprint(cmd, byte); }
    [[nodiscard]] bool queues() const override { return true; }

private:
    PrinterPort& inner_;
};

TEST_P(Pic18SessionTest, TableReadsPostedAheadReadTheSameChipOnTheSameLines) {
    const Family18& f = GetParam();
    socket(f.part, f.part, f.vpp);
    load(f, false);
    ASSERT_TRUE(writeRegion(rep, Region::All).done()) << ::testing::PrintToString(rep.events);
    const Image written = progbuf;
    writes.clear();
    EXPECT_EQ(checkRegion(rep, Op::Verify, Region::Program).count, 0);
    const std::vector<LineWrite> once = writes;
    writes.clear();
    QueueingForward queued(*sim);
    setPrinterPort(&queued);
    EXPECT_EQ(checkRegion(rep, Op::Verify, Region::Program).count, 0);
    eraseImage();
    ASSERT_TRUE(readRegion(rep, Region::Program).done());
    setPrinterPort(sim.get());
    const MemRegion& program = *memoryMap().find(RegionKind::Program);
    for (unsigned k = 0; k < program.cells; ++k) {
        ASSERT_EQ(progbuf[program.image + k], written[program.image + k]) << "word " << k;
    }
    ASSERT_GE(writes.size(), once.size());
    EXPECT_TRUE(std::equal(once.begin(), once.end(), writes.begin(),
                           [](const LineWrite& a, const LineWrite& b) { return a.value == b.value; }));
}

// Another chip in the socket: stopped by its device ID before anything is
// erased or written.
TEST_P(Pic18SessionTest, AnotherChipIsRefusedByItsDeviceId) {
    const Family18& f = GetParam();
    const char* other = std::string(f.part) == "18F2550" ? "18F2620" : "18F2550";
    // A 9 V part selected is refused at 12 V before the socket is asked.
    socket(other, f.part, vppMustBeDeclared(*deviceByName(f.part), 0) ? f.vpp : 120);
    load(f, false);
    chip->setByte(0x100, 0x42);
    rep.vppAnswer = true;
    EXPECT_TRUE(writeRegion(rep, Region::All).stopped());
    EXPECT_TRUE(eraseChip(rep).stopped());
    EXPECT_EQ(chip->byte(0x100), 0x42);
    ASSERT_FALSE(rep.events.empty());
    EXPECT_EQ(rep.events.front().rfind("wrong chip write", 0), 0U) << ::testing::PrintToString(rep.events);
}

// A mid-range chip in an 18F's socket, and an 18F in a mid-range part's:
// refused by the device ID before anything is erased or written.
TEST_F(Pic18SessionTest, AChipOfTheOtherKindIsRefusedBeforeAWrite) {
    declareBoardVpp(120);
    SimOptions options;
    options.device = static_cast<int>(*deviceByName("16F877A"));
    options.fast = true;
    sim = std::make_unique<SimPort>(options, vclock);
    sim->setWord(0x100, 0x1234);
    setPrinterPort(sim.get());
    tippic = static_cast<std::uint8_t>(*deviceByName("18F2550"));
    load(kFamilies[0], false);
    rep.events.clear();
    EXPECT_TRUE(writeRegion(rep, Region::All).stopped());
    EXPECT_TRUE(eraseChip(rep).stopped());
    EXPECT_EQ(sim->word(0x100), 0x1234);
    ASSERT_FALSE(rep.events.empty());
    EXPECT_EQ(rep.events.front().rfind("wrong chip write", 0), 0U) << ::testing::PrintToString(rep.events);

    socket("18F2550", "16F877A", 130);
    chip->setByte(0x100, 0x42);
    eraseImage();
    progbuf[0] = 0x2800;
    rep.events.clear();
    EXPECT_TRUE(writeRegion(rep, Region::All).stopped());
    EXPECT_TRUE(eraseChip(rep).stopped());
    EXPECT_EQ(chip->byte(0x100), 0x42);
    EXPECT_EQ(chip->byte(0x300008), 0xFF) << "nothing erased";
    ASSERT_FALSE(rep.events.empty());
    EXPECT_EQ(rep.events.front().rfind("wrong chip write", 0), 0U) << ::testing::PrintToString(rep.events);
}

// The frames of a Write All and an erase: only the documents' commands,
// no 1110; every start of programming followed by the NOP held P9 (P9A for
// a configuration byte) and P10; the bulk erase's second NOP low P11 + P10;
// where the family waits out an EEPROM write, at least P11 after WR.
TEST_P(Pic18SessionTest, FramesHoldTheirWaits) {
    const Family18& f = GetParam();
    socket(f.part, f.part, f.vpp);
    load(f, false);
    ASSERT_TRUE(writeRegion(rep, Region::All).done()) << ::testing::PrintToString(rep.events);
    const FamilyRecord& rec = familyOf(device());
    const std::vector<Frame> frames = framesOf(writes);
    ASSERT_FALSE(frames.empty());
    std::uint32_t pointer = 0;
    std::uint8_t w = 0;
    unsigned starts = 0;
    unsigned erases = 0;
    unsigned eepromWrites = 0;
    for (std::size_t i = 0; i + 2 < frames.size(); ++i) {
        const Frame& fr = frames[i];
        ASSERT_TRUE(fr.cmd == 0x0 || fr.cmd == 0x2 || fr.cmd == 0x9 || fr.cmd == 0xC || fr.cmd == 0xD || fr.cmd == 0xF)
            << "command " << fr.cmd << " at " << i;
        if (fr.cmd == 0x0 && (fr.operand >> 8) == 0x0E) {
            w = static_cast<std::uint8_t>(fr.operand);
        } else if (fr.cmd == 0x0 && fr.operand >= 0x6EF6 && fr.operand <= 0x6EF8) {  // MOVWF TBLPTRL, H, U
            const unsigned shift = (fr.operand - 0x6EF6U) * 8U;
            pointer = (pointer & ~(0xFFU << shift)) | (static_cast<std::uint32_t>(w) << shift);
        }
        if (fr.cmd == 0xF) {
            ++starts;
            const bool config = pointer >= 0x300000;
            const Frame& nop = frames[i + 1];
            EXPECT_EQ(nop.cmd, 0U);
            EXPECT_GE(nop.fourthHighUs, config ? rec.waits.config : rec.waits.program) << "P9 at " << i;
            EXPECT_GE(nop.fourthLowUs, rec.pic18.p10) << "P10 at " << i;
        }
        if (fr.cmd == 0xC && pointer == 0x3C0004) {
            ++erases;
            EXPECT_EQ(frames[i + 2].cmd, 0U);
            EXPECT_GE(frames[i + 2].fourthLowUs, rec.waits.erase + rec.pic18.p10) << "P11 + P10 at " << i;
        }
        if (fr.cmd == 0x0 && fr.operand == 0x82A6 && !rec.pic18.eepromPoll) {
            ++eepromWrites;
            std::size_t j = i + 1;
            while (j < frames.size() && frames[j].cmd == 0 && frames[j].operand == 0) {
                ++j;
            }
            ASSERT_LT(j, frames.size());
            EXPECT_GE(frames[j].startUs - frames[j - 1].endUs, rec.waits.data) << "P11 after WR at " << i;
        }
    }
    EXPECT_GE(starts, 5U) << "code rows, IDs, configuration";
    EXPECT_EQ(erases, 1U);
    EXPECT_EQ(eepromWrites, rec.pic18.eepromPoll ? 0U : 4U);
}

// Program memory alone: erased by its blocks' codes and written, the IDs
// and EEPROM kept; EEPROM alone; the IDs alone only clear bits, and one to
// be set is refused before anything is sent.
TEST_F(Pic18SessionTest, MemoriesWrittenAlone) {
    for (const Family18& f : {kFamilies[0], kFamilies[2], kFamilies[3]}) {
        SCOPED_TRACE(f.part);
        socket(f.part, f.part, f.vpp);
        load(f, false);
        ASSERT_TRUE(writeRegion(rep, Region::All).done()) << ::testing::PrintToString(rep.events);
        progbuf[0x80] = 0xABCD;  // byte 0x100
        *regionCell(RegionKind::Data, 0) = 0x99;
        ASSERT_TRUE(writeRegion(rep, Region::Program).done()) << ::testing::PrintToString(rep.events);
        EXPECT_EQ(chip->byte(0x100), 0xCD);
        EXPECT_EQ(chip->byte(0x101), 0xAB);
        EXPECT_EQ(chip->byte(0x7F2), 0x78);
        EXPECT_EQ(chip->eeprom(0), 'A');
        EXPECT_EQ(chip->byte(0x200000), 0x01);
        ASSERT_TRUE(writeRegion(rep, Region::Data).done()) << ::testing::PrintToString(rep.events);
        EXPECT_EQ(chip->eeprom(0), 0x99);
        *regionCell(RegionKind::UserId, 0) = 0x00;
        ASSERT_TRUE(writeRegion(rep, Region::Id).done()) << ::testing::PrintToString(rep.events);
        EXPECT_EQ(chip->byte(0x200000), 0x00);
        *regionCell(RegionKind::UserId, 0) = 0x02;
        rep.events.clear();
        EXPECT_TRUE(writeRegion(rep, Region::Id).stopped());
        EXPECT_EQ(rep.events, std::vector<std::string>{"needs erase 2000 chip 0000 want 0002"});
        EXPECT_EQ(chip->byte(0x200000), 0x00);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, Pic18SessionTest, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family18>& i) { return std::string(i.param.part); });

// The programming voltage: never on a K22 unless the board is declared at
// 8-9 V, and a 1XK50 takes nothing else; on a part that takes less than the board may give, only once the
// user agrees, and nothing at all is sent when not.
TEST_F(Pic18SessionTest, TheProgrammingVoltageGoesOnlyWhereItMay) {
    const auto vppSeen = [this] {
        for (const LineWrite& l : writes) {
            if ((l.value & 0x18) == 0x08) {
                return true;
            }
        }
        return false;
    };
    struct Case {
        const char* part;
        int vpp;
        bool agree;
        bool asked;
        bool runs;
        bool vpp8;
    };
    const Case cases[] = {
        {"18F45K22", 0, false, false, true, false},
        {"18F45K22", 130, false, false, true, false},
        {"18F45K22", 85, false, false, false, true},  // the simulated K22 enters by the key only
        {"18F2550", 0, false, true, false, false},
        {"18F2550", 0, true, true, false, true},  // 13 V on the simulated board: no entry
        {"18F2550", 120, false, false, true, true},
        {"18F252", 0, true, true, true, true},
        {"18F14K50", 0, true, false, false, false},  // refused, never asked: no answer stands in for --vpp
        {"18F14K50", 85, false, false, true, true},
        {"18F14K50", 79, false, false, false, false},  // outside what it takes: refused as declared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " at " + std::to_string(c.vpp));
        socket(c.part, c.part, c.vpp);
        rep.events.clear();
        rep.vppAnswer = c.agree;
        const OpResult r = checkRegion(rep, Op::Blank, Region::All);
        EXPECT_EQ(!rep.events.empty() && rep.events.front() == "board vpp? blank", c.asked);
        EXPECT_EQ(r.done() && r.count == 0, c.runs) << ::testing::PrintToString(rep.events);
        EXPECT_EQ(vppSeen(), c.vpp8);
        if (c.asked && !c.agree) {
            EXPECT_TRUE(writes.empty()) << "nothing sent";
        }
    }
}

}  // namespace
}  // namespace lptpic::testing

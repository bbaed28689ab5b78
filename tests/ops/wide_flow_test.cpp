// The 8-bit-command parts' sessions on a port that plays the chip from the
// line bytes (support/wide_fake_chip.h): the traffic decoded back into
// 8-bit commands and payloads and held against the programming sequence
// each family's sources give, per family: the key MSb first, the device ID
// read by Load PC, the bulk erase by the PC or by its region payload, rows
// of 32 latches (0x02 ... 0x00, then 0xE0) on the PIC16 parts and a word a
// payload on the PIC18-Q, the configuration written a word or byte at a
// time; no line byte ever with the programming voltage (D3); another chip
// refused before anything is erased or written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "device/device.h"
#include "hexfile/hexfile.h"
#include "image/image.h"
#include "ops/sequence.h"
#include "support/op_result_print.h"
#include "support/platform_fixture.h"
#include "support/recording_report.h"
#include "support/wide_fake_chip.h"

namespace lptpic::testing {
namespace {

// A frame as the sequences below write it: the command in hex, and where a
// payload follows it, ':' and the value it carries (payload >> 1).
std::string told(const WideFrame& f) {
    char buf[16];
    if (f.hasPayload) {
        std::snprintf(buf, sizeof buf, "%02X:%X", static_cast<unsigned>(f.cmd),
                      static_cast<unsigned>((f.payload >> 1U) & 0x3FFFFFU));
    } else {
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(f.cmd));
    }
    return buf;
}

using Seq = std::vector<std::string>;

Seq toldAll(const std::vector<WideFrame>& frames) {
    Seq out;
    for (const WideFrame& f : frames) {
        out.push_back(told(f));
    }
    return out;
}

// Whether `part` occurs in `all` as one run.
bool contains(const Seq& all, const Seq& part) {
    return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

Seq times(const std::string& frame, std::size_t n) { return Seq(n, frame); }
Seq operator+(Seq a, const Seq& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Flow {
    const char* device;
    const char* image;  // the test image scripts/wide_images.py writes
    Seq idRead;         // the session's first frames
    Seq erase;          // the whole chip's erase
    Seq firstRow;       // the program words at 0
    Seq config;         // the configuration cell the image changes
    Seq data;           // the first EEPROM byte (empty: none)
    Seq firstId;        // the first ID
};
void PrintTo(const Flow& f, std::ostream* os) { *os << f.device; }

// PIC16: the image's words 3180 2803 0064 3FFE at 0, the rest of the row erased.
const Seq kPic16Row = Seq{"80:0", "02:3180", "02:2803", "02:64", "02:3FFE"} + times("02:3FFF", 27) + Seq{"00:3FFF", "E0"};
// PIC18-Q: bytes EF 02 F0 00 12 34 at 0, a word a payload.
const Seq kQRow = {"80:0", "E0:2EF", "E0:F0", "E0:3412"};

const Flow kFlows[] = {
    {"16F18877", "16f18877.hex", {"80:8006", "FC:3075"}, {"80:8000", "18", "80:F000", "18"}, kPic16Row,
     {"80:8008", "00:3FFE", "E0"}, {"80:F000", "00:10", "E0"}, {"80:8000", "00:1", "E0"}},
    {"16F15355", "16f15355.hex", {"80:8006", "FC:30AE"}, {"80:8000", "18"}, kPic16Row, {"80:8008", "00:3FFE", "E0"}, {},
     {"80:8000", "00:1", "E0"}},
    {"16F15276", "16f15276.hex", {"80:8006", "FC:30EC"}, {"80:8000", "18"}, kPic16Row, {"80:8008", "00:3FFE", "E0"}, {},
     {"80:8000", "00:1", "E0"}},
    {"16F17146", "16f17146.hex", {"80:8006", "FC:30E1"}, {"18:F"}, kPic16Row, {"80:8008", "00:3FFE", "E0"},
     {"80:F000", "00:10", "E0"}, {"80:8000", "00:1", "E0"}},
    {"18F47Q10", "18f47q10.hex", {"80:3FFFFE", "FC:70E0"}, {"80:300000", "18", "80:310000", "18"}, kQRow,
     {"80:300000", "E0:FFFE"}, {"80:310000", "E0:20"}, {"80:200000", "E0:A1A0"}},
    {"18F47Q43", "18f47q43.hex", {"80:3FFFFE", "FC:74A0"}, {"18:F"}, kQRow, {"80:300000", "E0:FE"},
     {"80:380000", "E0:20"}, {"80:200000", "E0:A1A0"}},
    {"18F47Q84", "18f47q84.hex", {"80:3FFFFE", "FC:9904"}, {"18:F"}, kQRow, {"80:300000", "E0:FE"},
     {"80:380000", "E0:20"}, {"80:200000", "E0:A1A0"}},
};

class WideFlowTest : public PlatformTest, public ::testing::WithParamInterface<Flow> {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
        dev = *deviceByName(GetParam().device);
        tippic = static_cast<std::uint8_t>(dev);
        eraseImage();
        HexError error;
        ASSERT_EQ(loadihex(std::string(LPTPIC_TEST_DATA) + "/wide/" + GetParam().image, error), 0)
            << static_cast<int>(error.kind) << " at " << std::hex << error.address;
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        PlatformTest::TearDown();
    }
    // The chip in the socket answers `id`.
    WideFakeChip& socket(std::uint16_t id) {
        chip = std::make_unique<WideFakeChip>(dev, id);
        setPrinterPort(chip.get());
        return *chip;
    }
    [[nodiscard]] bool noProgrammingVoltage() const {
        return std::none_of(chip->writes.begin(), chip->writes.end(), [](int b) { return (b & 0x08) != 0; });
    }

    std::size_t dev = 0;
    std::unique_ptr<WideFakeChip> chip;
    RecordingReport rep;
};

TEST_P(WideFlowTest, WriteAllFollowsTheSequenceAndVerifies) {
    const Flow& f = GetParam();
    socket(kDevices[dev].deviceId);
    const Image loaded = progbuf;
    const OpResult r = writeRegion(rep, Region::All);
    EXPECT_EQ(r, OpResult{}) << ::testing::PrintToString(rep.events);
    const Seq frames = toldAll(chip->frames);
    ASSERT_GE(frames.size(), 2U);
    EXPECT_EQ(Seq(frames.begin(), frames.begin() + 2), f.idRead);
    EXPECT_TRUE(contains(frames, f.erase)) << "the whole chip's erase";
    if (f.erase.size() == 2) {
        EXPECT_FALSE(contains(frames, {"80:F000", "18"})) << "no EEPROM to erase";
    }
    EXPECT_TRUE(contains(frames, f.firstRow));
    EXPECT_TRUE(contains(frames, f.config));
    EXPECT_TRUE(f.data.empty() || contains(frames, f.data));
    EXPECT_TRUE(contains(frames, f.firstId));
    EXPECT_TRUE(noProgrammingVoltage());
    EXPECT_GE(chip->entries, 3) << "program, data or IDs, and the verify: each entered by the key";

    // Read back into a blank image: the same words.
    eraseImage();
    EXPECT_EQ(readRegion(rep, Region::All), OpResult{});
    const MemoryMap& map = memoryMap();
    for (const RegionKind kind : {RegionKind::Program, RegionKind::UserId, RegionKind::Data}) {
        if (const MemRegion* region = map.find(kind)) {
            for (std::uint32_t k = 0; k < region->cells; ++k) {
                ASSERT_EQ(progbuf[region->image + k], loaded[region->image + k]) << static_cast<int>(kind) << " " << k;
            }
        }
    }
    EXPECT_TRUE(noProgrammingVoltage());
}

TEST_P(WideFlowTest, EraseLeavesTheChipBlank) {
    socket(kDevices[dev].deviceId);
    ASSERT_EQ(writeRegion(rep, Region::All), OpResult{});
    chip->frames.clear();
    const OpResult r = eraseChip(rep);
    EXPECT_EQ(r, OpResult{});
    EXPECT_TRUE(contains(toldAll(chip->frames), GetParam().erase));
    EXPECT_TRUE(noProgrammingVoltage());
}

// On a port that queues, reads go out ahead of their collection: the same
// line bytes as one read at a time, and the same outcome.
TEST_P(WideFlowTest, APortThatQueuesGetsTheSameLineBytes) {
    const Image loaded = progbuf;
    socket(kDevices[dev].deviceId);
    ASSERT_EQ(writeRegion(rep, Region::All), OpResult{});
    const std::vector<int> once = chip->writes;
    progbuf = loaded;
    socket(kDevices[dev].deviceId).queueing = true;
    ASSERT_EQ(writeRegion(rep, Region::All), OpResult{});
    EXPECT_TRUE(chip->writes == once);
}

// Each step's wait at least the family's figure before the next clock: a
// row or word programmed, an ID, configuration or EEPROM cell, the bulk erase.
TEST_P(WideFlowTest, EveryProgramAndEraseCommandWaitsItsMinimum) {
    socket(kDevices[dev].deviceId);
    ASSERT_EQ(writeRegion(rep, Region::All), OpResult{});
    const Waits& waits = kDevices[dev].record->waits;
    const bool bytes = isPic18(dev);
    std::uint32_t pc = 0;
    unsigned checked = 0;
    for (std::size_t k = 0; k + 1 < chip->frames.size(); ++k) {
        const WideFrame& f = chip->frames[k];
        const std::uint32_t value = (f.payload >> 1U) & 0x3FFFFFU;
        if (f.cmd == 0x80) {
            pc = value;
            continue;
        }
        std::uint32_t least = 0;
        if (f.cmd == 0x18) {
            least = waits.erase;
        } else if (f.cmd == 0xE0) {
            const std::uint32_t at = bytes ? pc : chip->frames[k - 1].cmd == 0x00 ? pc : 0;
            const bool config = bytes ? at >= 0x300000 && at < 0x310000 : at >= 0x8000 && at < 0x800C;
            const bool eeprom = bytes ? at >= 0x310000 && at < 0x3FFFFC : at >= 0xF000;
            // The PIC18-Q's IDs are written as program words; the PIC16's as configuration words.
            least = eeprom ? waits.data : config || (!bytes && at >= 0x8000) ? waits.config : waits.program;
            if (bytes) {
                pc += at >= 0x300000 && !(kDevices[dev].record->wide.configAsWords && at < 0x310000) ? 1 : 2;
            }
        } else {
            continue;
        }
        EXPECT_GE(f.gapUs, least) << told(f) << " at " << std::hex << pc;
        ++checked;
    }
    EXPECT_GT(checked, 5U);
}

// Each memory alone on a blank chip: program memory after its own erase
// (rows by 0xF0, or the payload's flash bit on the Q43/Q84), the EEPROM,
// the IDs and configuration; then the whole chip verifies. IDs that would
// need a bit set are refused before anything is written.
TEST_P(WideFlowTest, EachMemoryAloneIsWrittenAndVerified) {
    socket(kDevices[dev].deviceId);
    const bool payload = std::string(GetParam().erase.front()) == "18:F";
    const bool pageErase = !payload || !isPic18(dev);
    EXPECT_EQ(writeRegion(rep, Region::Program), OpResult{});
    const Seq frames = toldAll(chip->frames);
    EXPECT_TRUE(contains(frames, pageErase ? Seq{"80:0", "F0"} : Seq{"18:2"})) << "program memory's own erase";
    EXPECT_FALSE(contains(frames, {"18:F"}) || contains(frames, {"80:8000", "18"}) || contains(frames, {"80:300000", "18"}))
        << "not the whole chip's";
    if (kDevices[dev].dataBytes != 0) {
        EXPECT_EQ(writeRegion(rep, Region::Data), OpResult{});
    }
    EXPECT_EQ(writeRegion(rep, Region::Id), OpResult{});
    EXPECT_EQ(checkRegion(rep, Op::Verify, Region::All), OpResult{}) << ::testing::PrintToString(rep.events);
    EXPECT_TRUE(noProgrammingVoltage());

    // The first ID back to erased needs its bits set: refused, nothing sent but reads.
    *regionCell(RegionKind::UserId, 0) = 0xFFFF;
    chip->frames.clear();
    EXPECT_TRUE(writeRegion(rep, Region::Id).stopped());
    for (const WideFrame& frame : chip->frames) {
        EXPECT_TRUE(frame.cmd == 0x80 || frame.cmd == 0xFC || frame.cmd == 0xFE) << told(frame);
    }
}

// Another chip's ID: nothing but the ID read before the session stops.
TEST_P(WideFlowTest, AnotherChipIsRefusedBeforeAnyWrite) {
    const std::uint16_t other = kDevices[dev + 1 < kDevices.size() && isWide(dev + 1) ? dev + 1 : dev - 1].deviceId;
    socket(other);
    for (const Region region : {Region::All, Region::Program, Region::Id}) {
        EXPECT_TRUE(writeRegion(rep, region).stopped());
    }
    EXPECT_TRUE(eraseChip(rep).stopped());
    for (const WideFrame& frame : chip->frames) {
        EXPECT_TRUE(frame.cmd == 0x80 || frame.cmd == 0xFC) << told(frame);
    }
    EXPECT_TRUE(noProgrammingVoltage());
}

INSTANTIATE_TEST_SUITE_P(Families, WideFlowTest, ::testing::ValuesIn(kFlows));

}  // namespace
}  // namespace lptpic::testing

// The frame shapes and entry sequences that no device speaks yet: their exact
// line bytes, samples and waits, what they leave live for the emergency
// switch-off, and their traffic on a port that queues.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "device/frames.h"
#include "link/link.h"
#include "link_log.h"
#include "platform/process.h"
#include "port/port.h"

namespace lptpic {
namespace {

// The two writes of a driven bit period on `lines` for each bit of `bits`, in
// the order they go out.
Log driven(int lines, const std::string& bits) {
    Log out;
    for (const char b : bits) {
        const int bit = b == '1' ? 1 : 0;
        out.push_back(hex2(lines | lineClock | bit));
        out.push_back(hex2(lines | bit));
    }
    return out;
}

// Released bit periods: 's' sampled after the fall, '-' not.
Log released(int lines, const std::string& clocks) {
    Log out;
    for (const char c : clocks) {
        out.push_back(hex2(lines | lineRelease | lineClock));
        out.push_back(hex2(lines | lineRelease));
        if (c == 's') {
            out.emplace_back("read");
        }
    }
    return out;
}

Log repeat(Log (*part)(int, const std::string&), int lines, char c, std::size_t n) {
    return part(lines, std::string(n, c));
}

struct FrameCase {
    const char* name;
    FrameShape shape;
    std::uint32_t cmd;
    std::uint32_t payload;
    int lines;
    std::string chipBits;  // what the chip drives at the samples, in the order sampled
    Log events;
    std::uint32_t result;
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FrameTest : public LinkTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTest, PutsItsBitsAndWaitsOnTheLines) {
    const FrameCase& c = GetParam();
    for (const char b : c.chipBits) {
        port.reads.push_back(b == '1' ? 0x90 : 0xD0);  // the status line carries the data inverted
    }
    if (c.shape.payload == Payload::Read) {
        EXPECT_EQ(readFrame(c.shape, c.cmd, c.lines), c.result);
    } else {
        sendFrame(c.shape, c.cmd, c.payload, c.lines);
    }
    EXPECT_EQ(log, c.events);
    EXPECT_TRUE(port.reads.empty()) << "every sample taken";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FrameTest,
    ::testing::Values(
        // Load PC Address 0x1D: start, 16 address bits LSb first, 6 zeros, stop; bits above 16 dropped.
        FrameCase{"MidAddress24",
                  frames::kMidAddress24,
                  0x1D,
                  0x38001,
                  linesProg,
                  "",
                  concat({{"wait 100", "08"},
                          driven(0x08, "101110"),
                          {"wait 1"},
                          driven(0x08, "0" "1000000000000001" "000000" "0")}),
                  0},
        // Load PC Address 0x80 with 0x8006, MSb first as value << 1, on a key session's lines.
        FrameCase{"WideLoadPc",
                  frames::kWideLoad,
                  0x80,
                  0x8006,
                  linesMclrLow,
                  "",
                  concat({{"wait 2", "00"},
                          driven(0x00, "10000000"),
                          {"wait 2"},
                          driven(0x00, "0000000" "1000000000000110" "0")}),
                  0},
        // Load Data 0x00 with a 14-bit word: bits 14:1 of the 24.
        FrameCase{"WideLoadWord",
                  frames::kWideLoad,
                  0x00,
                  0x3FFF,
                  linesMclrLow,
                  "",
                  concat({{"wait 2", "00"},
                          driven(0x00, "00000000"),
                          {"wait 2"},
                          driven(0x00, "000000000" "11111111111111" "0")}),
                  0},
        FrameCase{"WideIncrement", frames::kWideCommand, 0xF8, 0, linesMclrLow, "",
                  concat({{"wait 2", "00"}, driven(0x00, "11111000")}), 0},
        // Read Data 0xFC: all 24 clocks released, bits 16:1 kept, MSb first.
        FrameCase{"WideRead",
                  frames::kWideRead,
                  0xFC,
                  0,
                  linesMclrLow,
                  "0010101001011100",
                  concat({{"wait 2", "00"},
                          driven(0x00, "11111100"),
                          {"04", "wait 2"},
                          released(0x00, "-------ssssssssssssssss-")}),
                  0x2A5C},
        // PIC18F core instruction 0000 with operand 0x0E3C, both LSb first, no start or stop, after
        // a 1 us lead.
        FrameCase{"Pic18Operand",
                  frames::kPic18Operand,
                  0x0,
                  0x0E3C,
                  linesProg,
                  "",
                  concat({{"wait 1", "08"}, driven(0x08, "0000"), driven(0x08, "0011110001110000")}),
                  0},
        // Table read, post-increment 1001: 8 clocks driven low, the data line released with the clock
        // low, 8 data clocks LSb first.
        FrameCase{"Pic18Read",
                  frames::kPic18Read,
                  0x9,
                  0,
                  linesProg,
                  "01100101",
                  concat({{"wait 1", "08"},
                          driven(0x08, "1001"),
                          repeat(driven, 0x08, '0', 8),
                          {"0C"},
                          repeat(released, 0x08, 's', 8)}),
                  0xA6},
        // The NOP that starts a write: its fourth clock high for P9, low for P10, then 16 zeros.
        FrameCase{"Pic18WriteNop",
                  frames::kPic18WriteNop,
                  0x0,
                  0,
                  linesProg,
                  "",
                  concat({{"wait 1", "08"},
                          driven(0x08, "000"),
                          {"0A", "wait 2000", "08", "wait 200"},
                          repeat(driven, 0x08, '0', 16)}),
                  0},
        // A bulk erase's NOP: the data line low for P11 + P10 between the command and its operand.
        FrameCase{"Pic18EraseNop",
                  FrameShape{.commandBits = 4,
                             .payload = Payload::Load,
                             .clocks = 16,
                             .width = 16,
                             .gapUs = 5100},
                  0x0,
                  0,
                  linesProg,
                  "",
                  concat({{"wait 100", "08"}, driven(0x08, "0000"), {"wait 5100"}, repeat(driven, 0x08, '0', 16)}),
                  0},
        // The erase NOP as defined, on a K22 session's lines: P11 15 ms + P10 200 us.
        FrameCase{"Pic18EraseNopK22",
                  frames::kPic18EraseNop,
                  0x0,
                  0,
                  linesMclrHigh,
                  "",
                  concat({{"wait 1", "20"}, driven(0x20, "0000"), {"wait 15200"}, repeat(driven, 0x20, '0', 16)}),
                  0}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// The key "MCHP" (0x4D434850) as the two key entries clock it in, with MCLR low.
const char* const kKeyLsbFirst = "00001010" "00010010" "11000010" "10110010";  // 'P' 'H' 'C' 'M', each LSb first
const char* const kKeyMsbFirst = "01001101" "01000011" "01001000" "01010000";  // 4D 43 48 50

struct EntryCase {
    const char* name;
    EntrySequence sequence;
    Log events;
    int session;
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class EntryTest : public LinkTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTest, PutsItsStepsAndWaitsOnTheLinesAndLeavesThemLive) {
    const EntryCase& c = GetParam();
    ser_pic16(cmdPowerOff, 0);
    log.clear();
    EXPECT_EQ(enterBy(c.sequence), c.session);
    EXPECT_EQ(log, c.events);
    log.clear();
    runEmergencyHooks();
    EXPECT_EQ(log, Log{"34"}) << "the supply is on: a signal must switch it off";
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, EntryTest,
    ::testing::Values(
        EntryCase{"Together", entries::kTogether,
                  {"wait 100", "34", "wait 10000", "10", "wait 100", "08", "wait 10000"}, linesProg},
        EntryCase{"SupplyFirst", entries::kSupplyFirst,
                  {"wait 100", "34", "wait 10000", "00", "wait 100", "08", "wait 10000"}, linesProg},
        EntryCase{"VppFirst", entries::kVppFirst,
                  {"wait 100", "34", "wait 10000", "18", "wait 100", "08", "wait 10000"}, linesProg},
        EntryCase{"KeyLsbFirstWith33rdClock", entries::kKeyLsb33,
                  concat({{"wait 100", "34", "wait 10000", "00", "wait 10000"},
                          driven(0x00, kKeyLsbFirst),
                          driven(0x00, "0"),
                          {"00", "wait 10000"}}),
                  linesMclrLow},
        EntryCase{"KeyMsbFirst", entries::kKeyMsb32,
                  concat({{"wait 100", "34", "wait 10000", "00", "wait 10000"},
                          driven(0x00, kKeyMsbFirst),
                          {"00", "wait 11000"}}),
                  linesMclrLow},
        // PIC18F: the supply with MCLR low (0x00), then the programming voltage (0x08).
        EntryCase{"Pic18HighVoltage", entries::kPic18HighVoltage,
                  {"wait 100", "34", "wait 10000", "00", "wait 100", "08", "wait 10000"}, linesProg},
        // PIC18F K22: MCLR at the supply (0x20), low for P18, the key MSb first, then MCLR at the
        // supply again for P15, the session held there.
        EntryCase{"Pic18KeyMclrRaised", entries::kPic18Key,
                  concat({{"wait 100", "34", "wait 10000", "20", "wait 100", "00", "wait 1000"},
                          driven(0x00, kKeyMsbFirst),
                          {"20", "wait 1000"}}),
                  linesMclrHigh}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// Every frame byte leaves the chip powered, even on lines that hold MCLR at
// the supply, where a released clock-low byte is the running chip's linesRun.
TEST_F(LinkTest, EveryShapeLeavesTheLinesLiveOnAnySessionsLines) {
    const FrameShape shapes[] = {frames::kMidCommand,   frames::kMidLoad,   frames::kMidRead,
                                 frames::kMidAddress24, frames::kWideLoad,  frames::kWideRead,
                                 frames::kPic18Operand, frames::kPic18Read, frames::kPic18WriteNop,
                                 frames::kPic18EraseNop};
    for (const int lines : {linesProg, linesMclrLow, 0x20}) {
        for (const FrameShape& shape : shapes) {
            ser_pic16(cmdPowerOff, 0);
            sendFrame(shape, 0x1, 0x1, lines);
            log.clear();
            runEmergencyHooks();
            EXPECT_EQ(log, Log{"34"}) << "lines " << lines << ", " << int{shape.commandBits} << "-bit command";
        }
    }
}

// A port that queues: writes and status requests are logged as they are
// posted, statuses only when collected.
class QueueingPort final : public PrinterPort {
public:
    explicit QueueingPort(Log& log) : log_(log) {}
    int biosprint(int cmd, int byte) override {
        log_.push_back(cmd == kPrinterWrite ? hex2(byte) : "status");
        return 0x90;
    }
    void postWrite(int byte) override { log_.push_back(hex2(byte)); }
    int postStatus() override {
        log_.emplace_back("post");
        return posted_++;
    }
    int collectStatus(int ticket) override {
        log_.push_back("collect " + std::to_string(ticket));
        return (ticket % 2) != 0 ? 0xD0 : 0x90;  // the chip drives 1, 0, 1, 0 ...
    }
    [[nodiscard]] bool queues() const override { return true; }

private:
    Log& log_;
    int posted_ = 0;
};

// On a queueing port a read frame posts every byte and every sample before it
// collects any, so the whole frame goes out in one transfer; the bytes are the
// immediate port's.
TEST_F(LinkTest, ReadShapesPostTheirWholeFrameBeforeCollecting) {
    struct Case {
        FrameShape shape;
        std::uint32_t result;
    };
    for (const Case& c : {Case{frames::kMidRead, 0x1555}, Case{frames::kWideRead, 0xAAAA},
                          Case{frames::kPic18Read, 0x55}}) {
        log.clear();
        setPrinterPort(&port);
        readFrame(c.shape, 0x1, linesProg);
        const Log immediate = writes();
        log.clear();
        QueueingPort queueing(log);
        setPrinterPort(&queueing);
        EXPECT_EQ(readFrame(c.shape, 0x1, linesProg), c.result);
        setPrinterPort(&port);
        std::size_t firstCollect = log.size();
        int posts = 0;
        int collects = 0;
        for (std::size_t i = 0; i < log.size(); ++i) {
            posts += log[i] == "post" ? 1 : 0;
            if (log[i].rfind("collect ", 0) == 0) {
                firstCollect = std::min(firstCollect, i);
                EXPECT_EQ(log[i], "collect " + std::to_string(collects)) << "collected in the order posted";
                ++collects;
            }
        }
        EXPECT_EQ(posts, c.shape.width);
        EXPECT_EQ(collects, c.shape.width);
        EXPECT_EQ(firstCollect, log.size() - static_cast<std::size_t>(collects)) << "nothing collected mid-frame";
        EXPECT_EQ(writes(), immediate);
    }
}

}  // namespace
}  // namespace lptpic

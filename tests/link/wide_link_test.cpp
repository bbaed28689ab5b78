// The link's 8-bit-command frames and key entry against the simulated
// chips of those families: the shapes the link puts on the lines are the
// ones the chips decode.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "device/frames.h"
#include "link/link.h"
#include "platform/clock.h"
#include "port/port.h"
#include "sim/sim.h"
#include "sim/wide_model.h"

namespace lptpic {
namespace {

class WideLinkTest : public ::testing::Test {
protected:
    void SetUp() override { setClock(&clock); }
    void TearDown() override {
        setPrinterPort(nullptr);
        setClock(nullptr);
    }
    void use(const char* name) {
        const sim::WidePart* part = sim::widePart(name);
        ASSERT_NE(part, nullptr);
        sim = std::make_unique<SimPort>(std::make_unique<sim::Board>(*part, clock), an589Wiring());
        setPrinterPort(sim.get());
    }

    VirtualClock clock;
    std::unique_ptr<SimPort> sim;
};

// Entered by the key, the device ID read at its address; then a word
// written (a PIC16 row of latches, or one PIC18-Q program-data command)
// and read back.
TEST_F(WideLinkTest, KeyEntryReadsTheIdAndWritesAWord) {
    struct Case {
        const char* part;
        std::uint32_t idAddr;
        std::uint32_t id;
        std::uint32_t word;
    };
    for (const Case& c : {Case{"16F18877", 0x8006, 0x3075, 0x1A5C}, Case{"18F47Q43", 0x3FFFFE, 0x74A0, 0xBEEF}}) {
        SCOPED_TRACE(c.part);
        use(c.part);
        const int lines = enterBy(entries::kKeyMsb32);
        EXPECT_EQ(lines, linesMclrLow);
        sendFrame(frames::kWideLoad, 0x80, c.idAddr, lines);
        EXPECT_EQ(readFrame(frames::kWideRead, 0xFC, lines), c.id);
        sendFrame(frames::kWideLoad, 0x80, 0x100, lines);
        if (c.idAddr == 0x8006) {
            sendFrame(frames::kWideLoad, 0x00, c.word, lines);
            sendFrame(frames::kWideCommand, 0xE0, 0, lines);
            chipDelay(3);
        } else {
            sendFrame(frames::kWideLoad, 0xC0, c.word, lines);
            chipDelay(1);  // the word's 75 us
        }
        EXPECT_EQ(readFrame(frames::kWideRead, 0xFC, lines), c.word);
    }
}

}  // namespace
}  // namespace lptpic

// The simulated chip times its cycles from its own record of each family,
// written from Microchip's programming documents, not from the program's
// device table: a cycle given the document's time takes effect, one a
// microsecond shorter does not, so a wait wrongly shortened in the table
// leaves the simulated chip unprogrammed.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "device/device.h"
#include "platform/clock.h"
#include "sim/board.h"
#include "support/chip_lines.h"

namespace lptpic::sim {
namespace {

struct MinimumCase {
    const char* device;
    int load;        // 2 program word, 3 data byte; for an erase 0: Load Configuration first, -1: nothing
    int cmd;         // the cycle's command
    int end;         // End Programming after the wait, or -1
    unsigned words;  // words latched before it; 0: an erase
    std::uint32_t us;  // the programming document's time
};
void PrintTo(const MinimumCase& c, std::ostream* os) { *os << c.device << " command " << c.cmd; }

constexpr unsigned kBase = 0x40;  // aligned for every block and row
constexpr unsigned kByte = 0x2105;

class CycleTime : public ::testing::TestWithParam<MinimumCase> {
protected:
    // Whether the cycle, given `us` before the next command, took effect.
    static bool takesEffect(std::uint64_t us) {
        const MinimumCase& c = GetParam();
        VirtualClock clock;
        SimOptions o;
        o.device = static_cast<int>(*deviceByName(c.device));
        o.deviceGiven = true;
        Board board(o, clock);
        lptpic::testing::ChipLines lines(board, clock);
        board.chip().setWord(kBase, c.words == 0 ? 0 : 0x3FFF);
        lines.enter(true);
        if (c.load == 0) {
            lines.load(0, 0x3FFF);
        } else {
            lines.increment(c.load == 3 ? kByte - 0x2100 : kBase);
        }
        for (unsigned i = 0; i < c.words; ++i) {
            if (i != 0) {
                lines.increment(1);
            }
            lines.load(c.load, c.load == 3 ? 0x5A : 0x1234);
        }
        lines.command(c.cmd);
        lines.wait(us);
        if (c.end >= 0) {
            lines.command(c.end);
        }
        lines.command(6);
        lines.off();
        if (c.load == 3) {
            return board.chip().word(kByte) == 0x5A;
        }
        return board.chip().word(kBase) == (c.words == 0 ? 0x3FFF : 0x1234);
    }
};

TEST_P(CycleTime, IsTheDataSheetsNotTheTablesWait) {
    EXPECT_TRUE(takesEffect(GetParam().us));
    EXPECT_FALSE(takesEffect(GetParam().us - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Families, CycleTime,
    ::testing::Values(MinimumCase{"F84", 2, 8, -1, 1, 10000}, MinimumCase{"CE625", 2, 8, 14, 1, 100},
                      MinimumCase{"16F84A", 2, 8, -1, 1, 8000}, MinimumCase{"16F84A", 3, 24, -1, 1, 4000},
                      MinimumCase{"16F628A", 3, 8, -1, 1, 6000}, MinimumCase{"16F648A", -1, 9, -1, 0, 6000},
                      MinimumCase{"16F88", 2, 24, 23, 4, 2000}, MinimumCase{"16F88", 0, 31, -1, 0, 8000},
                      MinimumCase{"16F877A", 2, 8, -1, 8, 10000}, MinimumCase{"16F873A", 2, 24, 23, 8, 1000},
                      MinimumCase{"12F675", 2, 8, -1, 1, 2500}, MinimumCase{"16F676", -1, 9, -1, 0, 8000},
                      MinimumCase{"16F887", 3, 8, -1, 1, 6000}, MinimumCase{"16F887", -1, 17, -1, 0, 6000}),
    [](const ::testing::TestParamInfo<MinimumCase>& info) {
        return std::string("PIC") + info.param.device + "Command" + std::to_string(info.param.cmd);
    });

}  // namespace
}  // namespace lptpic::sim

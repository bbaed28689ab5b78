// Every chip operation on a part that takes at most 9 V and has no key
// entry (the 1XK50) stops before a line moves while the board's voltage is
// not declared: an AN589's 12-14 V would ruin it.
#include <gtest/gtest.h>

#include "image/image.h"
#include "device/device.h"
#include "ops/sequence.h"
#include "support/recording_report.h"

namespace lptpic {
namespace {

TEST(Pic18Refused, EveryOperationStopsBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        OpResult (*run)(Report&);
        const char* said;
    };
    const Case cases[] = {
        {"read", [](Report& r) { return readRegion(r, Region::All); }, "vpp undeclared read"},
        {"verify", [](Report& r) { return checkRegion(r, Op::Verify, Region::Program); }, "vpp undeclared verify"},
        {"blank", [](Report& r) { return checkRegion(r, Op::Blank, Region::All); }, "vpp undeclared blank"},
        {"write", [](Report& r) { return writeRegion(r, Region::All); }, "vpp undeclared write"},
        {"write ids", [](Report& r) { return writeRegion(r, Region::Id); }, "vpp undeclared write"},
        {"erase", [](Report& r) { return eraseChip(r); }, "vpp undeclared blank"},
    };
    declareBoardVpp(0);
    for (const char* device : {"18F13K50", "18F14K50"}) {
        tippic = static_cast<std::uint8_t>(*deviceByName(device));
        eraseImage();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(device) + " " + c.name);
            testing::RecordingReport rep;
            const OpResult r = c.run(rep);
            EXPECT_TRUE(r.stopped());
            EXPECT_EQ(rep.events, std::vector<std::string>{c.said});
        }
    }
    resetImageState();
}

}  // namespace
}  // namespace lptpic

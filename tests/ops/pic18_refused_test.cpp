// Every chip operation on a PIC18F part without sessions (the 1XK50, whose
// programming document was not found) stops before a line moves.
#include <gtest/gtest.h>

#include "image/image.h"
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
        {"read", [](Report& r) { return readRegion(r, Region::All); }, "no sessions read"},
        {"verify", [](Report& r) { return checkRegion(r, Op::Verify, Region::Program); }, "no sessions verify"},
        {"blank", [](Report& r) { return checkRegion(r, Op::Blank, Region::All); }, "no sessions blank"},
        {"write", [](Report& r) { return writeRegion(r, Region::All); }, "no sessions write"},
        {"write ids", [](Report& r) { return writeRegion(r, Region::Id); }, "no sessions write"},
        {"erase", [](Report& r) { return eraseChip(r); }, "no sessions blank"},
    };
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

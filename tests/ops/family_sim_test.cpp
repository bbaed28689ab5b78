// The newer families on their simulated chips where a real chip differs
// from the image: configuration bits the chip does not implement read 0,
// and a program command that does not erase only clears bits, so IDs and
// configuration written again on a used chip need their row erased first,
// or are refused before anything is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/device.h"
#include "image/image.h"
#include "link/link.h"
#include "ops/sequence.h"
#include "support/op_result_print.h"
#include "sim/sim.h"
#include "support/command_log.h"
#include "support/platform_fixture.h"
#include "support/recording_report.h"

namespace lptpic::testing {
namespace {

// One device of every family beyond the original seven.
const char* const kOnePerFamily[] = {"16F84A", "16F628A", "16F88", "16F877A", "16F630", "12F675", "16F887"};

class FamilySimTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        PlatformTest::TearDown();
    }

    // A chip of `name` as from the factory in the socket, and `name` selected.
    void use(const char* name) {
        tippic = static_cast<std::uint8_t>(*deviceByName(name));
        setPrinterPort(nullptr);
        SimOptions o;
        o.device = tippic;
        sim = std::make_unique<SimPort>(o, vclock);
        log = std::make_unique<CommandLog>(*sim, vclock);
        setPrinterPort(log.get());
        rep.events.clear();
    }

    // The image as an assembler gives it: a few program words, the IDs, and
    // configuration words that protect nothing, with every bit the device
    // leaves unimplemented at 1.
    static void image(std::uint16_t id0, std::uint16_t config) {
        eraseImage();
        for (std::uint16_t a = 0; a < 6; ++a) {
            progbuf[a] = static_cast<std::uint16_t>(0x0100 + a);
        }
        for (std::uint16_t k = 0; k < kIdCount; ++k) {
            progbuf[kIdFirst + k] = static_cast<std::uint16_t>(id0 + k);
        }
        progbuf[kConfigAddr] = config;
        progbuf[kConfig2Addr] = 0x3EFE;
        progbuf[kDataFirst] = 0x55;
    }

    // The bits of the first configuration word that come from the image:
    // those the chip implements, less the 629 range's band-gap bits.
    static std::uint16_t fromImage(std::uint16_t config) {
        const std::uint16_t calibration = familyOf(device()).calibration == Calibration::OscCalBandGap ? 0x3000 : 0;
        return static_cast<std::uint16_t>(config & device().implemented[0] & ~calibration);
    }

    // The chip's own reads of configuration memory: the IDs and configuration words.
    [[nodiscard]] std::vector<std::uint16_t> chipConfig() const {
        std::vector<std::uint16_t> out;
        for (std::uint16_t a = kIdFirst; a <= kIdLast; ++a) {
            out.push_back(sim->word(a));
        }
        for (unsigned k = 0; k < device().configWords; ++k) {
            out.push_back(static_cast<std::uint16_t>(sim->word(kConfigAddr + k) & device().implemented.at(k)));
        }
        return out;
    }

    std::unique_ptr<SimPort> sim;
    std::unique_ptr<CommandLog> log;
    RecordingReport rep;
};

// A blank chip blank-checks, an image written whole verifies, and the
// erase leaves the chip blank again, although the configuration words read
// with their unimplemented bits at 0 (and the 629 range's band-gap bits
// restored right after the erase compare as written).
TEST_F(FamilySimTest, UnimplementedConfigurationBitsAreLeftOutOfEveryComparison) {
    for (const char* name : kOnePerFamily) {
        SCOPED_TRACE(name);
        use(name);
        EXPECT_EQ(checkRegion(rep, Op::Blank, Region::All).count, 0) << ::testing::PrintToString(rep.events);
        image(1, 0x3FF4);  // an oscillator setting every family has, nothing protected
        const auto verified = writeRegion(rep, Region::All);
        ASSERT_TRUE(verified.done()) << ::testing::PrintToString(rep.events);
        EXPECT_EQ(verified.count, 0) << ::testing::PrintToString(rep.events);
        EXPECT_EQ(checkRegion(rep, Op::Verify, Region::Id).count, 0);
        EXPECT_EQ(fromImage(chipConfig().at(kIdCount)), fromImage(0x3FF4));
        rep.events.clear();
        EXPECT_EQ(eraseChip(rep).count, 0) << ::testing::PrintToString(rep.events);
        EXPECT_FALSE(sim->powered());
    }
}

// Writing the IDs and configuration alone on a used chip, with other
// values. Where the program command erases, or the family erases the
// configuration row first, the new words are written; where neither, a
// write that needs a bit set is refused with nothing sent but reads, and
// one that only clears bits goes ahead.
TEST_F(FamilySimTest, IdsAndConfigurationWrittenAgainOnAUsedChip) {
    struct Case {
        const char* device;
        int rowErase;  // the command that erases the configuration row, -1 for none sent
        bool refused;  // the second write needs a bit set that only an erase sets
    };
    const std::vector<Case> cases = {
        {"16F84A", -1, false}, {"16F877A", -1, false},  // the program command erases
        {"16F88", cmdBeginProg, false}, {"16F887", 17, false},
        {"16F628A", -1, true}, {"12F675", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        use(c.device);
        image(1, 0x3FF4);
        ASSERT_TRUE(writeRegion(rep, Region::All).done()) << ::testing::PrintToString(rep.events);
        const std::vector<std::uint16_t> before = chipConfig();
        // IDs 1, 2, 3, 4 become 4, 3, 2, 1 and the oscillator bits 100 become 010.
        image(1, 0x3FF2);
        for (std::uint16_t k = 0; k < kIdCount; ++k) {
            progbuf[kIdFirst + k] = static_cast<std::uint16_t>(kIdCount - k);
        }
        rep.events.clear();
        log->sent.clear();
        const auto written = writeRegion(rep, Region::Id);
        EXPECT_FALSE(sim->powered());
        if (c.refused) {
            EXPECT_TRUE(written.stopped());
            EXPECT_EQ(rep.events, (std::vector<std::string>{"needs erase 2000 chip 0001 want 0004"}));
            EXPECT_EQ(chipConfig(), before);
            for (const SentCommand& s : log->sent) {  // reads, increments and the power sequences only
                EXPECT_TRUE(s.code == cmdReadProgData || s.code == cmdIncAddress || s.code == cmdLoadConfig ||
                            s.code > 63)
                    << s.code;
            }
            // The same chip takes words that only clear bits.
            for (std::uint16_t k = 0; k < kIdCount; ++k) {
                progbuf[kIdFirst + k] = 0;
            }
            progbuf[kConfigAddr] = 0x3FF0;
            rep.events.clear();
            ASSERT_TRUE(writeRegion(rep, Region::Id).done()) << ::testing::PrintToString(rep.events);
            EXPECT_EQ(chipConfig().at(0), 0);
            EXPECT_EQ(fromImage(chipConfig().at(kIdCount)), fromImage(0x3FF0));
            continue;
        }
        ASSERT_TRUE(written.done()) << ::testing::PrintToString(rep.events);
        EXPECT_EQ(chipConfig().at(0), 4);
        EXPECT_EQ(chipConfig().at(3), 1);
        EXPECT_EQ(fromImage(chipConfig().at(kIdCount)), fromImage(0x3FF2));
        const std::vector<int> codes = log->codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), c.rowErase), c.rowErase < 0 ? 0 : 1);
        if (c.rowErase >= 0) {
            // Load Configuration and the row erase before the first word is loaded.
            const auto erase = std::find(codes.begin(), codes.end(), c.rowErase);
            ASSERT_NE(erase, codes.begin());
            EXPECT_EQ(*(erase - 1), cmdLoadConfig);
            EXPECT_LT(erase, std::find(codes.begin(), codes.end(), cmdLoadProgData));
        }
    }
}

// A protected chip keeps its configuration row: the IDs alone are refused
// there too, and only the erase of the whole chip lifts the protection.
TEST_F(FamilySimTest, AProtectedChipsRowIsNotErased) {
    for (const char* name : {"16F88", "16F887"}) {
        SCOPED_TRACE(name);
        use(name);
        image(1, static_cast<std::uint16_t>(0x3FF4 & ~device().protect[0]));
        rep.protectAnswer = true;
        ASSERT_TRUE(writeRegion(rep, Region::Id).done()) << ::testing::PrintToString(rep.events);
        image(5, 0x3FF4);
        rep.events.clear();
        log->sent.clear();
        EXPECT_TRUE(writeRegion(rep, Region::Id).stopped());
        EXPECT_EQ(rep.events, (std::vector<std::string>{"needs erase 2000 chip 0001 want 0005"}));
        EXPECT_EQ(log->count(cmdLoadProgData), 0);
        EXPECT_FALSE(sim->powered());
    }
}

}  // namespace
}  // namespace lptpic::testing

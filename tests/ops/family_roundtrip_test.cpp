// Each newer family end to end on its simulated chip: an image that gpasm
// builds from a small source is written, verified and read back; a
// protected chip is erased; a chip that is not the selected device is
// refused before anything changes; the factory calibration survives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/device.h"
#include "hexfile/hexfile.h"
#include "image/image.h"
#include "link/link.h"
#include "ops/sequence.h"
#include "support/op_result_print.h"
#include "sim/sim.h"
#include "support/assembler.h"
#include "support/command_log.h"
#include "support/platform_fixture.h"
#include "support/recording_report.h"
#include "support/scratch_dir.h"

namespace lptpic::testing {
namespace {

struct FamilyImage {
    const char* device;     // as --device names it
    const char* processor;  // as gpasm names it
    const char* source;     // assembled after the processor's include file
    const char* protectedConfig;  // __config line(s) that protect program and data memory
};
void PrintTo(const FamilyImage& f, std::ostream* os) { *os << f.device; }

// Every family: the first and last program words, a run that ends inside a
// write block, the ID nibbles; the data memory is added whole by load().
const FamilyImage kFamilies[] = {
    {"16F84A", "16f84a",
     "    __config _CP_OFF & _WDT_OFF & _XT_OSC\n    __idlocs 0x1234\n"
     "    org 0\n    movlw 0x12\n    movwf PORTB\n    goto 0\n    org 0x3FF\n    retlw 0x42\n",
     "    __config _CP_ON & _WDT_OFF & _XT_OSC\n"},
    {"16F628A", "16f628a",
     "    __config _CP_OFF & _LVP_OFF & _BOREN_OFF & _MCLRE_ON & _PWRTE_ON & _WDT_OFF & _INTOSC_OSC_NOCLKOUT\n"
     "    __idlocs 0x1234\n    org 0\n    movlw 0x55\n    movwf PORTB\n    goto 0\n    org 0x7FF\n    retlw 0x42\n",
     "    __config _CP_ON & _CPD_ON & _LVP_OFF & _WDT_OFF & _INTOSC_OSC_NOCLKOUT\n"},
    {"16F88", "16f88",
     "    __config _CONFIG1, _CP_OFF & _LVP_OFF & _WDT_OFF & _INTRC_IO\n"
     "    __config _CONFIG2, _IESO_OFF & _FCMEN_OFF\n    __idlocs 0x4321\n"
     "    org 0\n    movlw 1\n    movlw 2\n    movlw 3\n    movlw 4\n    movlw 5\n    movlw 6\n"
     "    org 0xFFF\n    retlw 0x42\n",
     "    __config _CONFIG1, _CP_ON & _CPD_ON & _LVP_OFF & _WDT_OFF & _INTRC_IO\n"
     "    __config _CONFIG2, _IESO_OFF & _FCMEN_OFF\n"},
    {"16F877A", "16f877a",
     "    __config _CP_OFF & _LVP_OFF & _WDT_OFF & _HS_OSC\n    __idlocs 0x1234\n"
     "    org 0\n    movlw 1\n    movlw 2\n    movlw 3\n    movlw 4\n    movlw 5\n    movlw 6\n"
     "    movlw 7\n    movlw 8\n    movlw 9\n    movlw 10\n    movlw 11\n"
     "    org 0x1FFF\n    retlw 0x42\n",
     "    __config _CP_ALL & _CPD_ON & _LVP_OFF & _WDT_OFF & _HS_OSC\n"},
    {"12F675", "12f675",
     "    __config _CP_OFF & _CPD_OFF & _BODEN_OFF & _MCLRE_ON & _PWRTE_ON & _WDT_OFF & _INTRC_OSC_NOCLKOUT\n"
     "    __idlocs 0x1234\n    org 0\n    movlw 0x55\n    movwf GPIO\n    goto 0\n    org 0x3FE\n    retlw 0x42\n",
     "    __config _CP_ON & _CPD_ON & _MCLRE_ON & _WDT_OFF & _INTRC_OSC_NOCLKOUT\n"},
    {"16F887", "16f887",
     "    __config _CONFIG1, _CP_OFF & _LVP_OFF & _WDT_OFF & _INTRC_OSC_NOCLKOUT & _MCLRE_ON\n"
     "    __config _CONFIG2, _WRT_OFF & _BOR40V\n    __idlocs 0x1234\n"
     "    org 0\n    movlw 1\n    movlw 2\n    movlw 3\n    movlw 4\n    movlw 5\n    movlw 6\n"
     "    movlw 7\n    movlw 8\n    movlw 9\n    movlw 10\n    movlw 11\n"
     "    org 0x1FFF\n    retlw 0x42\n",
     "    __config _CONFIG1, _CP_ON & _CPD_ON & _LVP_OFF & _WDT_OFF & _INTRC_OSC_NOCLKOUT & _MCLRE_ON\n"
     "    __config _CONFIG2, _WRT_OFF & _BOR40V\n"},
};

std::string deviceLabel(const ::testing::TestParamInfo<FamilyImage>& info) { return info.param.device; }

class FamilyRoundTrip : public PlatformTest, public ::testing::WithParamInterface<FamilyImage> {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
        if (!haveTool("gpasm")) {
            GTEST_SKIP() << "gpasm missing (gputils)";
        }
        const auto index = deviceByName(GetParam().device);
        ASSERT_TRUE(index.has_value());
        dev = static_cast<std::uint8_t>(*index);
        socket(dev);
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        PlatformTest::TearDown();
    }

    // A chip of `chip` as from the factory in the socket; the device selected stays `dev`.
    void socket(std::uint8_t chip) {
        setPrinterPort(nullptr);
        SimOptions opts;
        opts.device = chip;
        sim = std::make_unique<SimPort>(opts, vclock);
        log = std::make_unique<CommandLog>(*sim, vclock);
        setPrinterPort(log.get());
        tippic = dev;
    }

    // The image gpasm builds from `source`, loaded as File Load loads it.
    void load(const std::string& source) {
        std::string data = "    org 0x2100\n";
        for (unsigned i = 0; i < kDevices[dev].dataBytes; ++i) {
            data += (i % 16 == 0 ? "\n    de " : ", ") + std::to_string((i * 37U + 11U) & 0xFFU);
        }
        std::string error;
        const auto hex = assemble(GetParam().processor, source + data + "\n", dir, error);
        ASSERT_TRUE(hex.has_value()) << error;
        eraseImage();
        filename = *hex;
        ASSERT_EQ(readihex(), 0) << screenText();
    }

    static std::string screenText() {
        std::string text;
        for (int r = 1; r <= 25; ++r) {
            text += row(r) + "\n";
        }
        return text;
    }

    // Every address the device has, as the operations walk them.
    [[nodiscard]] std::vector<std::uint16_t> addresses() const {
        const DeviceInfo& d = kDevices[dev];
        std::vector<std::uint16_t> out;
        for (std::uint16_t a = 0; a < d.progWords; ++a) {
            out.push_back(a);
        }
        for (std::uint16_t a = kIdFirst; a <= kIdLast; ++a) {
            out.push_back(a);
        }
        for (std::uint16_t a = kConfigAddr; a < kConfigAddr + d.configWords; ++a) {
            out.push_back(a);
        }
        for (std::uint16_t a = kDataFirst; a < dataEnd(dev); ++a) {
            out.push_back(a);
        }
        return out;
    }

    // What the chip holds at `a` as a read shows it: a configuration word
    // without the bits the device does not implement.
    [[nodiscard]] std::uint16_t chipWord(std::uint16_t a) const {
        const std::uint16_t read = a == kConfigAddr || a == kConfig2Addr ? kDevices[dev].implemented.at(a - kConfigAddr)
                                   : a >= kDataFirst                     ? 0xFF
                                                                         : 0x3FFF;
        return static_cast<std::uint16_t>(sim->word(a) & read);
    }

    // The words of the device where the chip keeps its own calibration.
    [[nodiscard]] bool calibration(std::uint16_t a) const {
        return familyOf(kDevices[dev]).calibration == Calibration::OscCalBandGap && a == kDevices[dev].progWords - 1;
    }

    ScratchDir scratch{"family"};
    std::filesystem::path dir = scratch.path();
    std::uint8_t dev = 0;
    std::unique_ptr<SimPort> sim;
    std::unique_ptr<CommandLog> log;
    RecordingReport rep;
};

TEST_P(FamilyRoundTrip, WritesVerifiesAndReadsBackTheImage) {
    load(GetParam().source);
    const auto image = progbuf;
    const auto written = writeRegion(rep, Region::All);
    ASSERT_TRUE(written.done()) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(written.count, 0) << ::testing::PrintToString(rep.events);
    EXPECT_FALSE(sim->powered());
    const std::uint16_t bandGap = familyOf(kDevices[dev]).calibration == Calibration::OscCalBandGap ? 0x3000 : 0;
    for (const std::uint16_t a : addresses()) {
        if (calibration(a)) {
            continue;
        }
        // A configuration word as far as the chip holds it, the calibration left out.
        const std::uint16_t held = a == kConfigAddr || a == kConfig2Addr ? kDevices[dev].implemented.at(a - kConfigAddr)
                                                                         : 0xFFFF;
        const auto mask = static_cast<std::uint16_t>(held & (a == kConfigAddr ? ~bandGap : 0xFFFF));
        EXPECT_EQ(chipWord(a) & mask, (image[a] & (a >= kDataFirst ? 0xFFU : 0x3FFFU)) & mask) << std::hex << a;
    }
    eraseImage();
    readRegion(rep, Region::All);
    for (const std::uint16_t a : addresses()) {
        EXPECT_EQ(progbuf[a], chipWord(a)) << std::hex << a;
    }
    EXPECT_EQ(checkRegion(rep, Op::Verify, Region::All).count, 0);
}

TEST_P(FamilyRoundTrip, AProtectedChipIsErasedAndWrittenAgain) {
    load(GetParam().protectedConfig);
    rep.protectAnswer = true;
    ASSERT_TRUE(writeRegion(rep, Region::Id).done()) << ::testing::PrintToString(rep.events);
    load(GetParam().source);
    if (familyOf(kDevices[dev]).calibration == Calibration::OscCalBandGap) {
        // A protected chip reads its OSCCAL as 0: no calibration to keep, so
        // the erase waits for the user to insist, and then writes none back.
        EXPECT_TRUE(eraseChip(rep).stopped());
        rep.insistAnswer = true;
    }
    const OpResult erased = eraseChip(rep);
    EXPECT_EQ(erased.count, 0) << ::testing::PrintToString(rep.events);
    EXPECT_FALSE(erased.stopped());
    const auto written = writeRegion(rep, Region::All);
    ASSERT_TRUE(written.done()) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(written.count, 0) << ::testing::PrintToString(rep.events);
}

// Write All of an image that asks for protection. Declined, its verify leaves
// the protection bits out and finds the chip as written (a plain verify still
// sees them differ); accepted, the protected chip is read all the same, the
// report is told, and nothing is counted.
TEST_P(FamilyRoundTrip, WriteAllOfAProtectingImageVerifiesWhatItWrote) {
    load(GetParam().protectedConfig);
    std::array<int, 2> reads{};
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Y" : "N");
        socket(dev);
        rep.events.clear();
        rep.protectAnswer = yes;
        const auto written = writeRegion(rep, Region::All);
        ASSERT_TRUE(written.done()) << ::testing::PrintToString(rep.events);
        EXPECT_EQ(written.count, 0) << ::testing::PrintToString(rep.events);
        EXPECT_EQ(rep.protection(), yes ? Protection::Set : Protection::LeftOut);
        EXPECT_EQ(std::count(rep.events.begin(), rep.events.end(), "protected chip"), yes ? 1 : 0);
        reads.at(yes ? 1 : 0) = log->count(cmdReadProgData) + log->count(cmdReadDataMem);
        if (!yes) {
            EXPECT_EQ(checkRegion(rep, Op::Verify, Region::All, Protection::LeftOut).count, 0);
            EXPECT_EQ(checkRegion(rep, Op::Verify, Region::All).count, 1);
        }
    }
    EXPECT_EQ(reads[0], reads[1]) << "the protected chip's verify reads every word as the other does";
}

TEST_P(FamilyRoundTrip, AnotherChipInTheSocketIsRefusedBeforeAnythingChanges) {
    // The 16F84A's neighbour in the table is a 16F627A; every other device's is another known chip.
    const auto other = static_cast<std::uint8_t>(dev == kDevices.size() - 1 ? dev - 1 : dev + 1);
    socket(other);
    load(GetParam().source);
    std::vector<std::uint16_t> before;
    for (const std::uint16_t a : addresses()) {
        before.push_back(sim->word(a));
    }
    EXPECT_TRUE(writeRegion(rep, Region::All).stopped());
    EXPECT_TRUE(eraseChip(rep).stopped());
    for (const int code : {8, 9, 11, 17, 24, 31}) {
        EXPECT_EQ(log->count(code), 0) << "command " << code;
    }
    std::size_t i = 0;
    for (const std::uint16_t a : addresses()) {
        EXPECT_EQ(sim->word(a), before[i++]) << std::hex << a;
    }
    EXPECT_FALSE(sim->powered());
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyRoundTrip, ::testing::ValuesIn(kFamilies), deviceLabel);

// The devices that carry a factory calibration.
class FamilyCalibration : public FamilyRoundTrip {};

TEST_P(FamilyCalibration, TheFactoryCalibrationSurvivesWriteAndErase) {
    const bool oscCal = familyOf(kDevices[dev]).calibration == Calibration::OscCalBandGap;
    const std::uint16_t addr = oscCal ? static_cast<std::uint16_t>(kDevices[dev].progWords - 1) : kCalWordAddr;
    const std::uint16_t factory = sim->word(addr);
    const std::uint16_t bandGap = sim->word(kConfigAddr) & 0x3000;
    load(GetParam().source);
    if (oscCal) {
        progbuf[addr] = 0x3480;                                    // the file's own RETLW 0x80
        progbuf[kConfigAddr] = progbuf[kConfigAddr] & 0x0FFF;      // and band-gap bits 00
    }
    const auto written = writeRegion(rep, Region::All);
    ASSERT_TRUE(written.done()) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(written.count, 0) << ::testing::PrintToString(rep.events);  // verify leaves the calibration out
    EXPECT_EQ(sim->word(addr), factory);
    if (oscCal) {
        EXPECT_EQ(sim->word(kConfigAddr) & 0x3000, bandGap);
        EXPECT_NE(std::find_if(rep.events.begin(), rep.events.end(),
                               [](const std::string& e) { return e.rfind("kept ", 0) == 0; }),
                  rep.events.end())
            << "the file's calibration is left out with a warning";
    }
    EXPECT_EQ(eraseChip(rep).count, 0) << ::testing::PrintToString(rep.events);
    EXPECT_EQ(sim->word(addr), factory);
    if (oscCal) {
        EXPECT_EQ(sim->word(kConfigAddr) & 0x3000, bandGap);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyCalibration, ::testing::Values(kFamilies[4], kFamilies[5]), deviceLabel);

}  // namespace
}  // namespace lptpic::testing

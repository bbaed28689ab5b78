// --detect, --config and --device=auto on the 8-bit-command parts: after the 6-bit
// families' key finds nothing, their key MSb first, then the ID at 0x8006 or
// 0x3FFFFE, the revision word and the configuration raw; never a byte with
// the programming voltage, whatever part is in the socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "device/device.h"
#include "image/image.h"
#include "support/platform_fixture.h"
#include "support/wide_fake_chip.h"

namespace lptpic::testing {
namespace {

class WideDetectTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        PlatformTest::TearDown();
    }
    // `job` run with a chip of `socket` answering; its lines to stderr.
    // `id`: the chip's device ID where it is not the part's own.
    int run(const BatchJob& job, const char* socket, std::optional<std::uint16_t> id = std::nullopt) {
        const std::size_t d = *deviceByName(socket);
        chip = std::make_unique<WideFakeChip>(d, id.value_or(kDevices[d].deviceId));
        setPrinterPort(chip.get());
        char* buf = nullptr;
        std::size_t len = 0;
        char* outBuf = nullptr;
        std::size_t outLen = 0;
        std::FILE* err = ::open_memstream(&buf, &len);
        std::FILE* out = ::open_memstream(&outBuf, &outLen);
        const int status = runBatch(job, err, [] { return false; }, out);
        std::fclose(err);
        std::fclose(out);
        const std::unique_ptr<char, decltype(&std::free)> owned(buf, &std::free);
        const std::unique_ptr<char, decltype(&std::free)> ownedOut(outBuf, &std::free);
        printed.assign(outBuf, outLen);
        lines.clear();
        std::istringstream in(std::string(buf, len));
        for (std::string l; std::getline(in, l);) {
            lines.push_back(l);
        }
        return status;
    }
    [[nodiscard]] bool noProgrammingVoltage() const {
        return std::none_of(chip->writes.begin(), chip->writes.end(), [](int b) { return (b & 0x08) != 0; });
    }
    std::unique_ptr<WideFakeChip> chip;
    std::vector<std::string> lines;
    std::string printed;  // what --config prints
};

TEST_F(WideDetectTest, DetectNamesThePartItsRevisionAndItsConfiguration) {
    struct Case {
        const char* selected;  // before the run
        const char* socket;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"16F628A", "16F18877",
         {"detect: PIC16F18877 revision word 0x2002 (by the low-voltage key, MSb first, no programming voltage)",
          "  8007: 3FFF", "  8008: 3FFF", "  8009: 3FFF", "  800A: 3FFF", "  800B: 3FFF"}},
        {"16F18877", "18F47Q43",
         {"detect: PIC18F47Q43 revision word 0xA042 (by the low-voltage key, MSb first, no programming voltage)",
          "  300000: FF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.socket);
        tippic = static_cast<std::uint8_t>(*deviceByName(c.selected));
        BatchJob job;
        job.ops = {{BatchKind::Detect, {}}};
        EXPECT_EQ(run(job, c.socket), kBatchOk);
        for (const std::string& s : c.said) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), s), lines.end()) << s << "\n"
                                                                             << ::testing::PrintToString(lines);
        }
        EXPECT_TRUE(noProgrammingVoltage());
        EXPECT_EQ(chip->writes.back(), 0x34) << "the chip ends unpowered";
    }
}

// With one of these parts selected, a socket whose ID names none of them
// gets no programming voltage.
TEST_F(WideDetectTest, ASelectedPartGetsNoVoltageWhenNothingAnswers) {
    tippic = static_cast<std::uint8_t>(*deviceByName("18F47Q43"));
    BatchJob job;
    job.ops = {{BatchKind::Detect, {}}};
    EXPECT_EQ(run(job, "16F628A"), kBatchFailed);
    EXPECT_TRUE(noProgrammingVoltage());
}

// An LF twin (at most 3.6 V while programmed) is named and refused.
TEST_F(WideDetectTest, AnLfTwinIsRefused) {
    struct Case {
        std::uint16_t id;
        const char* said;
    };
    const Case cases[] = {
        {0x30AF, "detect: a PIC16LF15355 (device ID 0x30AF) takes at most 3.6 V while it is programmed and the "
                 "board gives 5 V: not supported"},
        {0x3077, "detect: a PIC16LF188xx (device ID 0x3077) takes at most 3.6 V while it is programmed and the "
                 "board gives 5 V: not supported"},
    };
    for (const Case& c : cases) {
        BatchJob job;
        job.ops = {{BatchKind::Detect, {}}};
        EXPECT_EQ(run(job, "16F15355", c.id), kBatchFailed);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.said), lines.end()) << ::testing::PrintToString(lines);
        job.autoDevice = true;
        job.ops = {{BatchKind::Blank, {}}};
        EXPECT_EQ(run(job, "16F15355", c.id), kBatchFailed);
        EXPECT_TRUE(noProgrammingVoltage());
    }
}

// --config reads the chip's configuration and prints it raw: no field
// tables for these parts. The image at hand is another device's map.
TEST_F(WideDetectTest, ConfigPrintsTheWordsOrBytesRaw) {
    struct Case {
        const char* device;
        const char* first;
        std::size_t rows;
    };
    for (const Case& c : {Case{"16F18877", "8007: 3FFF\n", 5}, Case{"18F47Q84", "300000: FF\n", 35}}) {
        tippic = static_cast<std::uint8_t>(*deviceByName(c.device));
        BatchJob job;
        job.ops = {{BatchKind::Config, {}}};
        EXPECT_EQ(run(job, c.device), kBatchOk) << ::testing::PrintToString(lines);
        EXPECT_EQ(printed.rfind(c.first, 0), 0U) << printed;
        EXPECT_EQ(static_cast<std::size_t>(std::count(printed.begin(), printed.end(), '\n')), c.rows) << printed;
    }
}

TEST_F(WideDetectTest, DeviceAutoTakesThePartTheIdNames) {
    BatchJob job;
    job.autoDevice = true;
    job.ops = {{BatchKind::Blank, {}}};
    EXPECT_EQ(run(job, "16F15355"), kBatchOk) << ::testing::PrintToString(lines);
    EXPECT_EQ(kDevices[tippic].name, "PIC16F15355");
    EXPECT_TRUE(noProgrammingVoltage());
}

}  // namespace
}  // namespace lptpic::testing

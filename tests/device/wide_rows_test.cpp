// The 8-bit-command rows against their sources: whole-word device IDs
// that name their own part, the LF parts refused by name, the key alone
// whatever voltage the board is declared to give, and the configurations
// that would lock the key out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/config_rules.h"
#include "device/device.h"

namespace lptpic {
namespace {

TEST(WideRows, EveryIdIsAWholeWordThatNamesItsOwnPart) {
    std::size_t rows = 0;
    for (std::size_t d = 0; d < kDevices.size(); ++d) {
        if (!isWide(d)) {
            continue;
        }
        ++rows;
        const DeviceInfo& info = kDevices[d];
        SCOPED_TRACE(info.name);
        EXPECT_EQ(info.idMask, 0xFFFF);
        const Identified got = isPic18(d) ? identifyPic18(info.deviceId) : identify(info.deviceId);
        ASSERT_EQ(got.what, Identified::What::Known);
        EXPECT_EQ(got.device, d);
        EXPECT_EQ(got.revision, 0);
    }
    EXPECT_EQ(rows, 70U);
    // A few of the sources' own figures: the 16F15354's is 0x30AC (0x30AD is its LF twin's).
    EXPECT_EQ(identify(0x30AC).name, "PIC16F15354");
    EXPECT_EQ(identifyPic18(0x9904).name, "PIC18F47Q84");
    EXPECT_EQ(identifyPic18(0xA300).name, "PIC18F26Q84");
}

TEST(WideRows, LowVoltagePartsAreRefusedByName) {
    for (const char* name : {"16LF18877", "PIC16LF15313", "16lf15386"}) {
        EXPECT_TRUE(lowVoltagePart(name).has_value()) << name;
    }
    EXPECT_FALSE(lowVoltagePart("16F18877").has_value());
}

// Never the board's programming voltage: their MCLR takes 9 V at most.
TEST(WideRows, EnteredByTheKeyWhateverTheBoardIsDeclaredToGive) {
    for (const int declared : {0, 85, 130}) {
        declareBoardVpp(declared);
        for (std::size_t d = 0; d < kDevices.size(); ++d) {
            if (isWide(d)) {
                EXPECT_EQ(entryFor(d), Entry::KeyMsb) << kDevices[d].name << " " << declared;
                EXPECT_TRUE(boardVppFits(d));
            }
        }
    }
    declareBoardVpp(0);
}

// LVP cleared ends the key on the PIC16 parts (CONFIG4 bit 13) and is asked
// about on the Q10 (any bit of CONFIG4H); the Q43/Q84 keep LVP themselves,
// and MCLRE is no lock-out on any of them.
TEST(WideRows, ClearingLvpIsTheOnlyLockOut) {
    struct Case {
        const char* device;
        std::vector<std::uint16_t> words;
        const char* setting;
    };
    const std::vector<std::uint16_t> pic16(5, 0x3FFF);
    const auto with = [](std::vector<std::uint16_t> w, std::size_t k, std::uint16_t v) {
        w.at(k) = v;
        return w;
    };
    const std::vector<std::uint16_t> q(35, 0xFF);
    const Case cases[] = {
        {"16F18877", pic16, ""},
        {"16F18877", with(pic16, 3, 0x1FFF), "LVP=OFF"},
        {"16F15313", with(pic16, 3, 0x1FFF), "LVP=OFF"},
        {"16F15213", with(pic16, 3, 0x1FFF), "LVP=OFF"},
        {"16F17176", with(pic16, 3, 0x1FFF), "LVP=OFF"},
        {"16F18877", with(pic16, 1, 0x3FFE), ""},  // MCLRE
        {"18F47Q10", with(q, 7, 0xDF), "LVP=OFF"},
        {"18F47Q10", with(q, 5, 0x00), ""},
        {"18F47Q43", with(q, 7, 0x00), ""},
        {"18F57Q84", with(q, 7, 0x00), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lockOutSetting(*deviceByName(c.device), c.words, true), c.setting) << c.device;
    }
}

}  // namespace
}  // namespace lptpic

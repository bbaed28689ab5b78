// What the configuration words mean beyond their fields: the bits worth
// showing, the lock-out of a board that enters a chip by the low-voltage key
// alone, and the protection question's reach.
#include "device/config_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/config_fields.h"
#include "device/device.h"

namespace lptpic {
namespace {

std::size_t dev(std::string_view name) {
    const auto d = deviceByName(name);
    EXPECT_TRUE(d.has_value()) << name;
    return d.value_or(0);
}

TEST(ConfigRules, BitsOutsideTheFieldsCountOnlyWhereTheChipHasThem) {
    EXPECT_EQ(configBitsOutsideFields(dev("C84"), 0, 0x3FFF), 0) << "an erased word says nothing";
    EXPECT_EQ(configBitsOutsideFields(dev("C84"), 0, 0x000F), 0x3FE0) << "the 16C84's CP of the F84 kind, bits 13:5";
    EXPECT_EQ(configBitsOutsideFields(dev("CE625"), 0, 0x3FFF), 0);
    EXPECT_EQ(configBitsOutsideFields(dev("CE625"), 0, 0x3F7F), 0x0080);
    EXPECT_EQ(configBitsOutsideFields(dev("16F628A"), 0, 0x3FFF), 0) << "an assembler's 1s in bits the chip lacks";
    EXPECT_EQ(configBitsOutsideFields(dev("12F675"), 0, 0x31FF), 0) << "the band-gap calibration";
    EXPECT_EQ(configBitsOutsideFields(dev("16F88"), 1, 0x3FFF), 0);
    EXPECT_EQ(configBitsOutsideFields(dev("16F84"), 1, 0x3FFF), 0) << "no second word";
}

// Unless the board is declared to give the 8-9 V they take on MCLR; the
// 8-bit-command parts whatever it is declared to give.
TEST(ConfigRules, OnlyTheKeyedFamiliesAreEnteredByTheLowVoltageKeyAlone) {
    for (const int declared : {0, 130, 90}) {
        declareBoardVpp(declared);
        for (std::size_t d = 0; d < kDevices.size(); ++d) {
            const Family f = kDevices[d].family;
            const bool keyed = f == Family::Enhanced || f == Family::Enhanced183xx;
            const bool k22 = f == Family::Pic18K22;
            EXPECT_EQ(enteredByLowVoltageKeyOnly(d), ((keyed || k22) && declared != 90) || isWide(d))
                << kDevices[d].name << " " << declared;
            EXPECT_EQ(entryFor(d) == Entry::Key, keyed && declared != 90) << kDevices[d].name << " " << declared;
        }
    }
    declareBoardVpp(0);
}

// The devices' fields, taken as if the board entered them by the
// low-voltage key alone: LVP cleared or MCLR given away locks the chip out,
// nothing else does.
TEST(ConfigRules, ClearingLvpOrMclrLocksOutOnlyAChipEnteredByTheLowVoltageKeyAlone) {
    struct Case {
        const char* device;
        std::vector<std::uint16_t> words;
        bool lowVoltageKeyOnly;
        const char* setting;
    };
    const Case cases[] = {
        {"16F628A", {0x3F70, 0x3FFF}, true, "LVP=OFF"},
        {"16F628A", {0x3F70, 0x3FFF}, false, ""},
        {"16F628A", {0x3FFC, 0x3FFF}, true, ""},  // INTOSCIO, LVP on
        {"16F628A", {0x3FDC, 0x3FFF}, true, "MCLRE=OFF"},
        {"16F628A", {0x1EFF, 0x3FFF}, true, ""},  // code and data protection: asked for elsewhere
        {"16F628A", {0x3FFE, 0x3FFF}, true, ""},  // an oscillator choice
        {"16F887", {0x2FFF, 0x3FFF}, true, "LVP=OFF"},
        {"16F877A", {0x3F7F, 0x3FFF}, true, "LVP=OFF"},
        {"16F84", {0x0000, 0x3FFF}, true, ""},    // no LVP field
        {"12F675", {0x0000, 0x3FFF}, true, "MCLRE=OFF"},  // its first field that would
        // The enhanced mid-range: LVP in the second word, MCLRE in the first;
        // the 16F183xx, with no header, by the record's LVP bit in the third.
        {"16F1827", {0x3FFF, 0x1FFF}, true, "LVP=OFF"},
        {"16F1827", {0x3FBF, 0x3FFF}, true, "MCLRE=OFF"},
        {"16F1827", {0x3E7F, 0x3FFF}, true, ""},  // CP and CPD on
        {"16F18345", {0x3FFF, 0x3FFF, 0x1FFF, 0x3FFF}, true, "LVP=OFF"},
        {"16F18345", {0x3FFF, 0x3FFF, 0x3FFF, 0x3FFC}, true, ""},
        {"16F18345", {0x3FFF, 0x3FFF}, true, ""},  // the word not given
        // A K22 by its key: LVP in CONFIG4L bit 2, MCLRE in CONFIG3H bit 7.
        {"18F45K22", {0x00, 0x25, 0x1F, 0x3F, 0x00, 0xBF, 0x81, 0x00}, true, "LVP=OFF"},
        {"18F45K22", {0x00, 0x25, 0x1F, 0x3F, 0x00, 0x3F, 0x85, 0x00}, true, "MCLRE=INTMCLR"},
        {"18F45K22", {0x00, 0x25, 0x1F, 0x3F, 0x00, 0xBF, 0x85, 0x00}, true, ""},
        {"18F45K22", {0x00, 0x25, 0x1F, 0x3F, 0x00, 0x3F, 0x81, 0x00}, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lockOutSetting(dev(c.device), c.words, c.lowVoltageKeyOnly), c.setting)
            << c.device << " " << c.words.at(0) << " " << c.lowVoltageKeyOnly;
    }
}

// The protection question asks for the protect bits: every code and data
// protection field lies within them, so nothing more need be asked.
TEST(ConfigRules, TheProtectionQuestionCoversEveryCodeAndDataProtectionField) {
    for (std::size_t d = 0; d < kDevices.size(); ++d) {
        if (isPic18(d)) {
            // CONFIG5L's CPn and CONFIG5H's CPB and CPD are the row's protect bits, exactly.
            for (std::size_t k : {std::size_t{8}, std::size_t{9}}) {
                std::uint16_t fields = 0;
                for (const ConfigField& f : configFields(d, k)) {
                    if (f.name.starts_with("CP")) {
                        fields |= f.mask;
                    }
                }
                EXPECT_EQ(fields, kDevices[d].protect.at(k - 8)) << kDevices[d].name << " 30000" << k;
            }
            continue;
        }
        for (std::size_t w = 0; w < kDevices[d].configWords; ++w) {
            for (const ConfigField& f : configFields(d, w)) {
                if (f.name == "CP" || f.name == "CPD") {
                    EXPECT_EQ(f.mask & ~kDevices[d].protect.at(w), 0) << kDevices[d].name << " " << f.name;
                }
            }
        }
    }
}

}  // namespace
}  // namespace lptpic

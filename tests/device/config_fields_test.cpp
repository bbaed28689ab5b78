// The configuration fields: the committed table against its generator and
// gputils' headers, against the device table's implemented bits, and the
// reading and editing of words by it.
#include "device/config_fields.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "device/device.h"
#include "support/assembler.h"
#include "support/scratch_dir.h"

namespace lptpic {
namespace {

using testing::quoted;
using testing::run;

const std::filesystem::path kRepo = std::filesystem::path(LPTPIC_TEST_DATA).parent_path().parent_path();
const char* const kHeaders = "/usr/share/gputils/header";

std::size_t dev(std::string_view name) {
    const auto d = deviceByName(name);
    EXPECT_TRUE(d.has_value()) << name;
    return d.value_or(0);
}

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ConfigFieldsTable, IsWhatTheGeneratorMakesOfTheInstalledHeaders) {
    if (!testing::haveTool("python3") || !std::filesystem::exists(std::string(kHeaders) + "/p16f84.inc")) {
        GTEST_SKIP() << "python3 or gputils' headers (" << kHeaders << ") missing";
    }
    const testing::ScratchDir dir("config-fields");
    const std::string out = dir.file("table.inc");
    const auto [log, rc] = run("python3 " + quoted((kRepo / "scripts/config_fields.py").string()) + " --headers " +
                               kHeaders + " -o " + quoted(out) + " 2>&1");
    ASSERT_EQ(rc, 0) << log;
    EXPECT_TRUE(slurp(out) == slurp(kRepo / "src/device/config_fields_table.inc"))
        << "src/device/config_fields_table.inc differs from what scripts/config_fields.py writes: run it again";
}

// Every device has its fields in each word it has, and the bits the device
// table says the chip implements are those of its fields, with the 12F629
// range's band-gap bits (13:12), which no field names. The differences
// listed are the original parts whose headers name fewer bits than the
// table implements: the 16C8x's header has CP in bit 4 alone (the 16F8x's
// in 13:4), the 16CE62x's leaves bit 7 out.
TEST(ConfigFieldsTable, FieldsCoverTheImplementedBits) {
    const std::map<std::string_view, std::uint16_t> known = {
        {"PIC16C83", 0x3FE0},   {"PIC16C84", 0x3FE0},   {"PIC16CE623", 0x0080},
        {"PIC16CE624", 0x0080}, {"PIC16CE625", 0x0080},
    };
    std::map<std::string_view, std::uint16_t> found;
    for (std::size_t d = 0; d < kDevices.size(); ++d) {
        const DeviceInfo& info = kDevices[d];
        // The 16F183xx, whose headers gputils 1.4 lacks, have no fields yet;
        // the PIC18F's bytes and the 8-bit-command parts' words are shown raw.
        if ((info.family == Family::Enhanced183xx && configFields(d, 0).empty()) || isPic18(d) || isWide(d)) {
            continue;
        }
        for (std::size_t w = 0; w < 2; ++w) {
            EXPECT_EQ(configFields(d, w).empty(), w >= info.configWords) << info.name << " word " << w;
            std::uint16_t fields = configFieldsMask(d, w);
            if (info.family == Family::F629 && w == 0) {
                fields |= 0x3000;
            }
            EXPECT_EQ(fields & ~info.implemented.at(w), 0) << info.name << ": a field outside the implemented bits";
            if (const auto missing = static_cast<std::uint16_t>(info.implemented.at(w) & ~fields); missing != 0) {
                found[info.name] |= missing;
            }
        }
    }
    EXPECT_EQ(found, known);
}

// Every value of every field, set by its printed name and by each alias,
// reads back as itself: no alias names two values.
TEST(ConfigFieldsTable, EveryValueAndAliasSetsAndReadsBack) {
    for (std::size_t d = 0; d < kDevices.size(); ++d) {
        for (std::size_t w = 0; w < kDevices[d].configWords; ++w) {
            for (const ConfigField& f : configFields(d, w)) {
                for (const ConfigValue& v : f.values) {
                    std::vector<std::string> names = {std::string(f.name) + "=" + std::string(v.name)};
                    std::istringstream aliases{std::string(v.aliases)};
                    for (std::string a; aliases >> a;) {
                        names.push_back("_" + a);
                    }
                    // A PIC18F's fourteen bytes, the others' two words.
                    const std::uint16_t erased = isPic18(d) ? 0xFF : 0x3FFF;
                    for (const std::string& n : names) {
                        std::vector<std::uint16_t> words(configFieldWords(d), erased);
                        ASSERT_EQ(applyConfigSettingsTo(d, words, n), "") << kDevices[d].name << " " << n;
                        const DecodedConfig dc = decodeConfig(d, w, words.at(w));
                        const auto it = std::find_if(dc.fields.begin(), dc.fields.end(),
                                                     [&](const FieldSetting& s) { return s.field == &f; });
                        ASSERT_NE(it, dc.fields.end());
                        EXPECT_EQ(it->value, &v) << kDevices[d].name << " " << n;
                        for (std::size_t other = 0; other < words.size(); ++other) {
                            EXPECT_TRUE(other == w || words[other] == erased) << kDevices[d].name << " " << n;
                        }
                    }
                }
            }
        }
    }
}

struct DecodeCase {
    const char* device;
    std::size_t word;
    std::uint16_t value;
    std::uint16_t outside;  // the bits set outside every field
    const char* text;
};

TEST(ConfigFields, DecodeAWordOfEachFamily) {
    const DecodeCase cases[] = {
        {"16F84", 0, 0x3FF1, 0, "FOSC=XT WDTE=OFF PWRTE=ON CP=OFF"},
        {"16F84", 0, 0x1FF3, 0, "FOSC=EXTRC WDTE=OFF PWRTE=ON CP=0x1FF0"},  // CP half cleared: no named value
        {"C84", 0, 0x3FFF, 0x3FE0, "CP=OFF PWRTE=ON WDTE=ON FOSC=RC"},       // the 16C84's PWRTE is on at 1
        {"16F84A", 0, 0x000D, 0, "FOSC=XT WDTE=ON PWRTE=OFF CP=ON"},
        {"CE625", 0, 0x2AEF, 0x0080, "FOSC=RC WDTE=ON PWRTE=OFF CP=50 BOREN=ON"},
        {"16F628A", 0, 0x3F70, 0x1E00, "FOSC=INTOSCIO WDTE=OFF PWRTE=ON MCLRE=ON BOREN=ON LVP=OFF CPD=OFF CP=OFF"},
        {"16F88", 0, 0x2F50, 0, "FOSC=INTOSCIO WDTE=OFF PWRTE=ON MCLRE=OFF BOREN=ON LVP=OFF CPD=OFF WRT=OFF DEBUG=OFF "
                             "CCPMX=RB3 CP=OFF"},
        {"16F88", 1, 0x3FFC, 0x3FFC, "FCMEN=OFF IESO=OFF"},
        {"16F877A", 0, 0x3F3A, 0x1030, "FOSC=HS WDTE=OFF PWRTE=OFF BOREN=OFF LVP=OFF CPD=OFF WRT=OFF DEBUG=OFF CP=OFF"},
        {"12F675", 0, 0x31B4, 0x3000, "FOSC=INTRCIO WDTE=OFF PWRTE=OFF MCLRE=ON BOREN=OFF CP=OFF CPD=OFF"},
        {"16F887", 0, 0x20D4, 0, "FOSC=INTRC_NOCLKOUT WDTE=OFF PWRTE=OFF MCLRE=OFF CP=OFF CPD=OFF BOREN=OFF IESO=OFF "
                              "FCMEN=OFF LVP=OFF DEBUG=OFF"},
        {"16F887", 1, 0x3EFF, 0x38FF, "BOR4V=BOR21V WRT=OFF"},
        // A PIC18F's byte: its erased FOSC bits name no value of the header.
        {"18F2550", 1, 0x000E, 0, "FOSC=HSPLL_HS FCMEN=OFF IESO=OFF"},
        {"18F2550", 1, 0x00FF, 0x0030, "FOSC=0x0F FCMEN=ON IESO=ON"},
        {"18F452", 1, 0x00FA, 0x00D8, "OSC=HS OSCS=OFF"},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(configText(dev(c.device), c.word, c.value), c.text) << c.device << " " << c.value;
        EXPECT_EQ(decodeConfig(dev(c.device), c.word, c.value).outside, c.outside) << c.device << " " << c.value;
    }
}

// A PIC18F's fourteen bytes from its header: a header's whole name (with
// the byte's suffix, as gpasm takes it) sets its byte to the header's
// value and leaves every other byte erased; the registers the part lacks
// have no fields, the others only fields within their implemented bits.
// The differences listed are the bits the device table implements beyond
// the header's fields: the 28-pin USB parts share their family's CONFIG4L
// mask with the 40/44-pin ones, whose ICPRT (bit 5) their headers lack.
TEST(ConfigFieldsTable, Pic18BytesAreTheirHeadersValues) {
    struct Case {
        const char* device;
        const char* name;  // as the header writes it
        std::size_t byte;  // from 0x300000
        std::uint16_t value;
    };
    const Case cases[] = {
        {"18F2550", "_PLLDIV_5_1L", 0, 0xFC},      {"18F2550", "_FOSC_HSPLL_HS_1H", 1, 0xFE},
        {"18F4550", "_ICPRT_OFF_4L", 6, 0xDF},     {"18F452", "_HS_OSC_1H", 1, 0xFA},
        {"18F452", "_BORV_27_2L", 2, 0xFB},        {"18F1220", "_WDTPS_1K_2H", 3, 0xF5},
        {"18F25K22", "_MCLRE_INTMCLR_3H", 5, 0x7F}, {"18F14K50", "_BBSIZ_OFF_4L", 6, 0xF7},
        {"18F4520", "_CCP2MX_PORTBE_3H", 5, 0xFE}, {"18F46K22", "_CP3_ON_5L", 8, 0xF7},
        {"18F46K22", "_WRTC_ON_6H", 11, 0xDF},     {"18F13K50", "_USBDIV_OFF_1L", 0, 0xDF},
    };
    for (const Case& c : cases) {
        std::vector<std::uint16_t> bytes(kPic18ConfigBytes, 0xFF);
        ASSERT_EQ(applyConfigSettingsTo(dev(c.device), bytes, c.name), "") << c.device << " " << c.name;
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            EXPECT_EQ(bytes[k], k == c.byte ? c.value : 0xFF) << c.device << " " << c.name << " byte " << k;
        }
    }
    const std::map<std::pair<std::string_view, std::size_t>, std::uint16_t> known = {
        {{"PIC18F2455", 6}, 0x20}, {{"PIC18F2458", 6}, 0x20}, {{"PIC18F2550", 6}, 0x20}, {{"PIC18F2553", 6}, 0x20}};
    std::map<std::pair<std::string_view, std::size_t>, std::uint16_t> found;
    for (std::size_t d = 0; d < kDevices.size(); ++d) {
        if (!isPic18(d) || isWide(d)) {
            continue;
        }
        for (std::size_t k = 0; k < kPic18ConfigBytes; ++k) {
            const std::uint16_t mask = pic18ConfigMask(d, k);
            EXPECT_EQ(configFields(d, k).empty(), mask == 0) << kDevices[d].name << " byte " << k;
            EXPECT_EQ(configFieldsMask(d, k) & ~mask, 0) << kDevices[d].name << " byte " << k;
            if (const auto missing = static_cast<std::uint16_t>(mask & ~configFieldsMask(d, k)); missing != 0) {
                found[{kDevices[d].name, k}] = missing;
            }
        }
    }
    EXPECT_EQ(found, known);
}

struct EditCase {
    const char* device;
    const char* settings;
    std::array<std::uint16_t, 2> words;  // after, from 0x3FFF each
    const char* error;                   // a part of it, "" for none
};

TEST(ConfigFields, ApplySettingsByNameAliasAndBits) {
    const EditCase cases[] = {
        // Any case, spaces, a header's whole name with or without '_', legacy fields and values.
        {"16F628A", "fosc=intoscio,WDT_OFF,_PWRTE_ON, MCLRE=off ,BODEN=ON,LVP=OFF,DATA_CP=ON,CP=OFF",
         {0x3E50, 0x3FFF}, ""},
        {"16F628A", "FOSC=INTOSC_OSC_NOCLKOUT", {0x3FFC, 0x3FFF}, ""},
        {"16F887", "FOSC=INTOSCIO,WRT=HALF,BOR=NSLEEP", {0x3EFC, 0x39FF}, ""},  // the second word too
        {"CE625", "CP=0x1510", {0x15DF, 0x3FFF}, ""},
        // Errors name what is wrong and what there is; the words stay as they were.
        {"16F628A", "FOSC=INTOSC", {0x3FFF, 0x3FFF},
         "unknown value 'INTOSC' of FOSC (PIC16F628A: LP XT HS ECIO INTOSCIO INTOSCCLK EXTRCIO EXTRCCLK)"},
        {"16F628A", "WDT=maybe", {0x3FFF, 0x3FFF}, "unknown value 'maybe' of WDTE (PIC16F628A: OFF ON)"},
        {"16F628A", "FOSC=XT,wrt=OFF", {0x3FFF, 0x3FFF},
         "unknown configuration field 'wrt' (fields of PIC16F628A: FOSC WDTE PWRTE MCLRE BOREN LVP CPD CP)"},
        {"16F628A", "INTOSCIO", {0x3FFF, 0x3FFF}, "unknown configuration setting 'INTOSCIO' (FIELD=VALUE;"},
        {"16F628A", "FOSC=XT,,CP=ON", {0x3FFF, 0x3FFF}, "configuration setting '' is not FIELD=VALUE"},
        {"16F628A", "CP=", {0x3FFF, 0x3FFF}, "'CP=' is not FIELD=VALUE"},
        {"16F628A", "CP=0x0100", {0x3FFF, 0x3FFF}, "unknown value '0x0100' of CP"},  // bits outside the field
        {"16F628A", "FOSC=XT,fosc=HS", {0x3FFF, 0x3FFF}, "FOSC is set twice"},
        {"16F84", "IESO=OFF", {0x3FFF, 0x3FFF}, "unknown configuration field 'IESO' (fields of PIC16F84: FOSC WDTE "
                                                "PWRTE CP)"},
    };
    for (const EditCase& c : cases) {
        const ConfigEdit e = applyConfigSettings(dev(c.device), {0x3FFF, 0x3FFF}, c.settings);
        EXPECT_EQ(e.words, c.words) << c.device << " " << c.settings;
        if (*c.error == '\0') {
            EXPECT_EQ(e.error, "") << c.device << " " << c.settings;
        } else {
            EXPECT_NE(e.error.find(c.error), std::string::npos) << c.settings << ": " << e.error;
        }
    }
}

// The word gpasm builds from a source's __config reads back as the source
// set it, field by field, and the same settings given by name make it.
TEST(ConfigFields, GpasmBuiltWordReadsAsTheSourceSetIt) {
    if (!testing::haveTool("gpasm")) {
        GTEST_SKIP() << "gpasm missing (gputils)";
    }
    const testing::ScratchDir dir("config-fields");
    std::string error;
    const auto hex = testing::assemble(
        "16f628a",
        "    __config _FOSC_INTOSCIO & _WDTE_OFF & _PWRTE_ON & _MCLRE_ON & _BOREN_ON & _LVP_OFF & _CPD_OFF & _CP_OFF\n"
        "    org 0\n    nop",
        dir.path(), error);
    ASSERT_TRUE(hex) << error;
    // The configuration word is the record at byte address 0x400E.
    std::ifstream in(*hex);
    std::optional<std::uint16_t> word;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(":02400E00")) {
            word = static_cast<std::uint16_t>(std::stoul(line.substr(9, 2), nullptr, 16) |
                                              std::stoul(line.substr(11, 2), nullptr, 16) << 8);
        }
    }
    ASSERT_TRUE(word) << slurp(*hex);
    const std::size_t d = dev("16F628A");
    EXPECT_EQ(configText(d, 0, *word), "FOSC=INTOSCIO WDTE=OFF PWRTE=ON MCLRE=ON BOREN=ON LVP=OFF CPD=OFF CP=OFF");
    // The printed form, given back as settings, makes the same word.
    const ConfigEdit e = applyConfigSettings(d, {0x3FFF, 0x3FFF}, configText(d, 0, *word));
    EXPECT_EQ(e.error, "");
    EXPECT_EQ(e.words[0], *word);
}

}  // namespace
}  // namespace lptpic

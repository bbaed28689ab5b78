// The device table against the assembler's own include files: each newer
// device's code-protection bits are the bits its _CP and _CPD settings clear,
// and the bits it implements in each configuration word those of its fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <regex>
#include <string>

#include "device/device.h"

namespace lptpic {
namespace {

const char* const kHeaderDir = "/usr/share/gputils/header/";

// The bits of the first configuration word that any "_CP..." or "_CPD..."
// setting other than an OFF one clears.
std::uint16_t protectionFromHeader(std::ifstream& in, std::uint16_t width) {
    const std::regex def(R"(^(_(CP|CPD|DATA_CP)[A-Z0-9_]*)\s+EQU\s+H'([0-9A-Fa-f]{4})')");
    std::uint16_t cleared = 0;
    bool secondWord = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("CONFIG2 Options") != std::string::npos) {
            secondWord = true;
        }
        std::smatch m;
        if (std::regex_search(line, m, def) && !m[1].str().ends_with("_OFF") && !secondWord) {
            cleared |= static_cast<std::uint16_t>(~std::stoul(m[3].str(), nullptr, 16) & width);
        }
    }
    return cleared;
}

// The bits of each configuration word that some setting clears: the union
// of the word's fields ("----- CONFIG Options", or CONFIG1 and CONFIG2).
std::array<std::uint16_t, 2> fieldsFromHeader(std::ifstream& in, std::uint16_t width) {
    const std::regex def(R"(^\s*\S+\s+EQU\s+H'([0-9A-Fa-f]{4})')");
    std::array<std::uint16_t, 2> fields{};
    int word = -1;  // -1: outside an Options section
    int sections = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(";-----", 0) == 0) {
            word = line.find("Options") != std::string::npos && sections < 2 ? sections++ : -1;
            continue;
        }
        std::smatch m;
        if (word >= 0 && std::regex_search(line, m, def)) {
            fields.at(static_cast<std::size_t>(word)) |=
                static_cast<std::uint16_t>(~std::stoul(m[1].str(), nullptr, 16) & width);
        }
    }
    return fields;
}

// The bits of a configuration word: 12 on the baseline parts, else 14.
std::uint16_t widthOf(const DeviceInfo& d) { return d.family == Family::Baseline ? 0x0FFF : 0x3FFF; }

// The newer devices' headers, each opened in turn; false when gputils is missing.
template <typename Check>
bool forEachHeader(Check check) {
    int checked = 0;
    for (std::size_t i = kOriginalDevices; i < kDevices.size(); ++i) {
        if (isPic18(i)) {
            continue;  // configuration bytes, not words: pic18_rows_test.cpp
        }
        std::string name(kDevices[i].name.substr(3));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::ifstream in(kHeaderDir + std::string("p") + name + ".inc");
        if (in) {
            check(kDevices[i], in);
            ++checked;
        }
    }
    return checked != 0;
}

// The 12F629 range keeps its band-gap calibration in bits 13:12 of the
// word, which no setting names: those bits are implemented too.
TEST(DeviceTable, ImplementedConfigurationBitsAreTheHeadersFields) {
    const bool found = forEachHeader([](const DeviceInfo& d, std::ifstream& in) {
        std::array<std::uint16_t, 2> fields = fieldsFromHeader(in, widthOf(d));
        if (familyOf(d).calibration == Calibration::OscCalBandGap) {
            fields[0] |= 0x3000;
        }
        EXPECT_EQ(d.implemented[0], fields[0]) << d.name;
        EXPECT_EQ(d.implemented[1], d.configWords == 2 ? fields[1] : 0) << d.name;
    });
    if (!found) {
        GTEST_SKIP() << "gputils headers missing";
    }
}

TEST(DeviceTable, ProtectionBitsAreThoseTheAssemblersHeadersName) {
    const bool found = forEachHeader([](const DeviceInfo& d, std::ifstream& in) {
        EXPECT_EQ(d.protect[0], protectionFromHeader(in, widthOf(d))) << d.name;
        EXPECT_EQ(d.protect[1], 0) << d.name << ": the second word protects nothing";
    });
    if (!found) {
        GTEST_SKIP() << "gputils headers missing";
    }
}

}  // namespace
}  // namespace lptpic

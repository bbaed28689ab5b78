// The device table against the assembler's own include files: each newer
// device's code-protection bits are the bits its _CP and _CPD settings clear.
#include <gtest/gtest.h>

#include <algorithm>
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
std::uint16_t protectionFromHeader(std::ifstream& in) {
    const std::regex def(R"(^(_(CP|CPD|DATA_CP)[A-Z0-9_]*)\s+EQU\s+H'([0-9A-Fa-f]{4})')");
    std::uint16_t cleared = 0;
    bool secondWord = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("CONFIG2 Options") != std::string::npos) {
            secondWord = true;
        }
        std::smatch m;
        if (std::regex_search(line, m, def) && !m[1].str().ends_with("_OFF") && !secondWord) {
            cleared |= static_cast<std::uint16_t>(~std::stoul(m[3].str(), nullptr, 16) & 0x3FFF);
        }
    }
    return cleared;
}

TEST(DeviceTable, ProtectionBitsAreThoseTheAssemblersHeadersName) {
    int checked = 0;
    for (std::size_t i = kOriginalDevices; i < kDevices.size(); ++i) {
        std::string name(kDevices[i].name.substr(3));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::ifstream in(kHeaderDir + std::string("p") + name + ".inc");
        if (!in) {
            continue;
        }
        EXPECT_EQ(kDevices[i].protect[0], protectionFromHeader(in)) << kDevices[i].name;
        EXPECT_EQ(kDevices[i].protect[1], 0) << kDevices[i].name << ": the second word protects nothing";
        ++checked;
    }
    if (checked == 0) {
        GTEST_SKIP() << "gputils headers missing";
    }
}

}  // namespace
}  // namespace lptpic

// PIC18F images from gpasm through the memory map and back: program words
// at byte addresses, IDs, configuration bytes (the absent registers left
// out) and EEPROM, in INHX32.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "hexfile/hexfile.h"
#include "image/image.h"
#include "support/assembler.h"
#include "support/scratch_dir.h"

namespace lptpic {
namespace {

// The bytes of an INHX32 text by address, blank ones (0xFF) left out.
std::map<std::uint32_t, unsigned> bytesOf(const std::string& text) {
    std::map<std::uint32_t, unsigned> out;
    std::istringstream in(text);
    std::uint32_t upper = 0;
    for (std::string line; std::getline(in, line);) {
        const auto at = [&line](std::size_t i) { return static_cast<unsigned>(std::stoul(line.substr(i, 2), nullptr, 16)); };
        const unsigned n = at(1);
        const unsigned addr = at(3) * 256 + at(5);
        const unsigned type = at(7);
        if (type == 4) {
            upper = (at(9) * 256 + at(11)) << 16U;
        } else if (type == 0) {
            for (unsigned k = 0; k < n; ++k) {
                if (const unsigned b = at(9 + 2 * k); b != 0xFF) {
                    out[upper + addr + k] = b;
                }
            }
        }
    }
    return out;
}

std::string slurp(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    std::string s;
    for (int c = 0; f != nullptr && (c = std::fgetc(f)) != EOF;) {
        s += static_cast<char>(c);
    }
    if (f != nullptr) {
        std::fclose(f);
    }
    return s;
}

TEST(Pic18Hex, GpasmImagesRoundTripPerFamily) {
    if (!testing::haveTool("gpasm")) {
        GTEST_SKIP() << "gpasm missing";
    }
    const testing::ScratchDir dir;
    struct Case {
        const char* processor;
        const char* device;
        const char* config;
    };
    const Case cases[] = {{"18f2550", "18F2550", "WDT=OFF, LVP=OFF, CP0=ON"},
                          {"18f4620", "18F4620", "WDT=OFF, LVP=OFF"},
                          {"18f452", "18F452", "WDT=OFF, LVP=OFF"},
                          {"18f1320", "18F1320", "WDT=OFF, LVP=OFF"},
                          {"18f14k50", "18F14K50", "WDTEN=OFF, LVP=OFF"},
                          {"18f46k22", "18F46K22", "WDTEN=OFF, LVP=OFF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.processor);
        std::string error;
        const auto hex = testing::assemble(c.processor,
                                           std::string("    config ") + c.config +
                                               "\n    org 0\n    goto 0x40\n    org 0x40\n    movlw 0x5A\n"
                                               "    org 0x200000\n    db 1,2,3,4,5,6,7,8\n"
                                               "    org 0xF00000\n    de \"AB\",0x11,0x22\n",
                                           dir.path(), error);
        ASSERT_TRUE(hex) << error;
        tippic = static_cast<std::uint8_t>(*deviceByName(c.device));
        eraseImage();
        HexError e;
        ASSERT_EQ(loadihex(*hex, e), 0) << hexErrorText(e, *hex);
        EXPECT_EQ(*regionCell(RegionKind::Program, 0), 0xEF20) << "GOTO 0x40, low byte first in the file";
        EXPECT_EQ(*regionCell(RegionKind::UserId, 7), 8);
        EXPECT_EQ(*regionCell(RegionKind::Data, 1), 'B');
        const std::string saved = (dir.path() / "saved.hex").string();
        ASSERT_EQ(saveihex(saved, e, SaveWords::NotBlank), 0);
        EXPECT_EQ(bytesOf(slurp(saved)), bytesOf(slurp(*hex)));
        ASSERT_EQ(saveihex(saved, e, SaveWords::All), 0);
        const auto all = bytesOf(slurp(saved));
        EXPECT_EQ(all.count(0x300004) + all.count(0x300007), 0U) << "no register the chip has not";
    }
    resetImageState();
}

}  // namespace
}  // namespace lptpic

// The reader and writer against files and checks of real assembler and HEX tools.
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "hex_fixture.h"
#include "support/assembler.h"

namespace lptpic::testing {
namespace {

// The bytes a HEX file holds, by byte address, as srec_cat reads them.
std::map<std::uint32_t, std::uint8_t> srecBytes(const std::string& hex) {
    const auto [out, rc] = run("srec_cat " + quoted(hex) + " -intel -o - -vmem 8");
    EXPECT_EQ(rc, 0) << out;
    std::map<std::uint32_t, std::uint8_t> bytes;
    std::istringstream in(out);
    std::uint32_t addr = 0;
    for (std::string tok; in >> tok;) {
        if (tok == "/*") {
            in.ignore(1 << 20, '\n');
        } else if (tok[0] == '@') {
            addr = static_cast<std::uint32_t>(std::stoul(tok.substr(1), nullptr, 16));
        } else {
            bytes[addr++] = static_cast<std::uint8_t>(std::stoul(tok, nullptr, 16));
        }
    }
    return bytes;
}

// Words 0x000-0x00A over two records, four ID nibbles, the configuration word
// and two runs of data memory.
constexpr const char* kProgram =
    "    __CONFIG 0x3FF1\n"
    "    __IDLOCS 0x1234\n"
    "    ORG 0\n"
    "start\n"
    "    movlw 0x12\n"
    "    movwf 0x0C\n"
    "    incf 0x0C, f\n"
    "    btfss 0x03, 2\n"
    "    goto start\n"
    "    clrf 0x0C\n"
    "    nop\n"
    "    movlw 0xFF\n"
    "    addlw 0x01\n"
    "    retlw 0x55\n"
    "    sleep\n"
    "    ORG 0x2100\n"
    "    DE 0x01, 0x02, 0xAB\n"
    "    ORG 0x2110\n"
    "    DE 0xDD, 0xEE\n"
    "    END\n";

class InteropTest : public HexFileTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        HexFileTest::SetUp();
        if (!haveTool("gpasm") || !haveTool("srec_cat") || !haveTool("srec_cmp")) {
            GTEST_SKIP() << "gpasm or srecord missing";
        }
    }
    // Assembles kProgram in the format named; the HEX file's path.
    std::string assemble(const char* format) {
        const std::string src = put("prog.asm", kProgram);
        const std::string hex = (dir / "prog.hex").string();
        const auto [out, rc] = run("gpasm -p 16f84 -a " + std::string(format) + " -o " + quoted(hex) + " " +
                                   quoted(src) + " 2>&1");
        EXPECT_EQ(rc, 0) << out;
        return hex;
    }
};

TEST_P(InteropTest, AssemblerFileLoadsAsTheToolReadsIt) {
    filename = assemble(GetParam());
    ASSERT_EQ(readihex(), 0) << screenText();
    const auto bytes = srecBytes(filename);
    ASSERT_EQ(bytes.size(), 2U * (11 + 4 + 1 + 3 + 2));
    std::map<std::uint32_t, std::uint16_t> words;
    for (const auto& [addr, b] : bytes) {
        words[addr / 2] |= static_cast<std::uint16_t>((addr % 2 != 0) ? b << 8U : b);
    }
    for (std::size_t a = 0; a < kImageWords; ++a) {
        const auto it = words.find(static_cast<std::uint32_t>(a));
        ASSERT_EQ(progbuf[a], it == words.end() ? kErased : it->second) << std::hex << a;
    }
    EXPECT_EQ(progbuf[0], 0x3012);      // movlw 0x12
    EXPECT_EQ(progbuf[0x2007], 0x3FF1);
    EXPECT_EQ(progbuf[0x2100], 0x0001);
}

TEST_P(InteropTest, SavedFileHoldsTheSameWordsForTheTools) {
    const std::string original = assemble(GetParam());
    filename = original;
    ASSERT_EQ(readihex(), 0);
    tippic = 3;  // F84: program, ID, configuration and data memory
    const std::string saved = (dir / "saved.hex").string();
    filename = saved;
    ASSERT_EQ(writePIC(), 0);

    const auto [cmp, rc] = run("srec_cmp " + quoted(saved) + " -intel -crop -within " + quoted(original) +
                               " -intel " + quoted(original) + " -intel 2>&1");
    EXPECT_EQ(rc, 0) << cmp;
    const auto bytes = srecBytes(saved);
    EXPECT_EQ(bytes.size(), 2U * (0x400 + 4 + 1 + 64));
    for (const auto& [addr, b] : bytes) {
        const std::uint16_t w = progbuf[addr / 2];
        ASSERT_EQ(b, (addr % 2 != 0) ? w >> 8U : w & 0xFFU) << std::hex << addr;
    }
}

// A two-configuration-word program for the 16F88 as gpasm builds it: its
// last program word, both configuration words and data memory from 0x2100.
constexpr const char* kProgram88 =
    "    __CONFIG 0x2007, 0x3F10\n"
    "    __CONFIG 0x2008, 0x3FFC\n"
    "    __IDLOCS 0x1234\n"
    "    ORG 0\n"
    "    movlw 0x12\n"
    "    ORG 0xFFF\n"
    "    retlw 0x34\n"
    "    ORG 0x2100\n"
    "    DE \"AB\", 0x7F\n"
    "    END\n";

TEST_P(InteropTest, NewDeviceFileLoadsForItsDeviceOnlyAndSavesBothConfigurationWords) {
    const std::string src = put("p88.asm", kProgram88);
    const std::string hex = (dir / "p88.hex").string();
    const auto [out, rc] = run("gpasm -p 16f88 -a " + std::string(GetParam()) + " -o " + quoted(hex) + " " +
                               quoted(src) + " 2>&1");
    ASSERT_EQ(rc, 0) << out;

    tippic = static_cast<std::uint8_t>(*deviceByName("16F88"));
    filename = hex;
    ASSERT_EQ(readihex(), 0) << screenText();
    EXPECT_EQ(progbuf[0x0000], 0x3012);
    EXPECT_EQ(progbuf[0x0FFF], 0x3434);
    EXPECT_EQ(progbuf[0x2003], 0x0004);
    EXPECT_EQ(progbuf[kConfigAddr], 0x3F10);
    EXPECT_EQ(progbuf[kConfig2Addr], 0x3FFC);
    EXPECT_EQ(progbuf[0x2100], 'A');
    EXPECT_EQ(progbuf[0x2102], 0x7F);

    // Saved, the file holds every word gpasm wrote, and the tools read them alike.
    const std::string saved = (dir / "saved88.hex").string();
    filename = saved;
    ASSERT_EQ(writePIC(), 0);
    const auto [cmp, crc] = run("srec_cmp " + quoted(saved) + " -intel -crop -within " + quoted(hex) + " -intel " +
                                quoted(hex) + " -intel 2>&1");
    EXPECT_EQ(crc, 0) << cmp;
    EXPECT_EQ(srecBytes(saved).size(), 2U * (0x1000 + 4 + 2 + 256));

    // The same file for a 16F628A: its last program word lies outside that chip.
    resetScreen();
    eraseImage();
    tippic = static_cast<std::uint8_t>(*deviceByName("16F628A"));
    filename = hex;
    EXPECT_EQ(readihex(), 1);
    EXPECT_NE(screenText().find("Got 0fffH outside the PIC16F628A at line"), std::string::npos) << screenText();
}

INSTANTIATE_TEST_SUITE_P(Formats, InteropTest, ::testing::Values("inhx8m", "inhx32"));

}  // namespace
}  // namespace lptpic::testing

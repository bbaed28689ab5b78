// The reader and writer through memory maps other than the mid-range image:
// a 16F1xxx-shaped one (configuration block at HEX 0x10000) and a
// PIC18F-shaped one (byte addresses up to 0xF00000), with type 04 records.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "hex_fixture.h"
#include "image/memmap.h"

namespace lptpic::testing {
namespace {

using K = RegionKind;

const MemoryMap kEnhanced =
    layoutMap(Layout::Enhanced, {.program = 0x1000, .config = 2, .data = 256, .calibration = 2, .deviceId = true});
const MemoryMap kPic18 = layoutMap(Layout::Pic18, {.program = 0x20000, .config = 14, .data = 1024, .deviceId = true});

std::string written(const MemoryMap& map, const Image& image, SaveWords words = SaveWords::All) {
    char* buf = nullptr;
    std::size_t size = 0;
    std::FILE* f = ::open_memstream(&buf, &size);
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(writeHex(f, map, image, words));
    std::fclose(f);
    const std::unique_ptr<char, decltype(&std::free)> owned(buf, &std::free);
    return {buf, size};
}

HexError readInto(const std::string& text, const MemoryMap& map, Image& image) {
    std::FILE* f = ::fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    EXPECT_NE(f, nullptr);
    HexError e = readHex(f, map, image);
    std::fclose(f);
    return e;
}

// One record with its checksum.
std::string record(std::uint16_t address, std::uint8_t type, const std::vector<std::uint8_t>& bytes) {
    std::string out = ":";
    unsigned sum = 0;
    const auto put = [&](unsigned v) {
        std::array<char, 3> hex{};
        std::snprintf(hex.data(), hex.size(), "%02X", v & 0xFFU);
        out += hex.data();
        sum += v;
    };
    put(static_cast<unsigned>(bytes.size()));
    put(address >> 8U);
    put(address & 0xFFU);
    put(type);
    for (const std::uint8_t b : bytes) {
        put(b);
    }
    put(0x100U - (sum & 0xFFU));
    return out + "\r\n";
}
// The type 04 record of the upper address `high`.
std::string upper(std::uint16_t high) {
    return record(0, 4, {static_cast<std::uint8_t>(high >> 8U), static_cast<std::uint8_t>(high)});
}
const std::string kEnd = ":00000001FF\r\n";

// Every cell of the map's regions a value of its width that differs from its neighbours and from blank.
Image pattern(const MemoryMap& map) {
    Image image = erasedImage(map);
    for (const MemRegion& r : map.regions()) {
        const unsigned mask = (1U << r.bits) - 1;
        for (std::uint32_t k = 0; k < r.cells; ++k) {
            image[r.image + k] = static_cast<std::uint16_t>((k * 37U + r.image + 5U) & mask);
        }
    }
    return image;
}

std::vector<std::string> recordLines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// What a save and a load keep of `image`: the saved regions; the chip's own stay blank.
void expectRoundTrip(const MemoryMap& map, const Image& image, const std::string& text) {
    Image back = erasedImage(map);
    const HexError e = readInto(text, map, back);
    ASSERT_EQ(e.kind, HexError::Kind::None) << hexErrorText(e, "saved") << "\n" << text.substr(0, 400);
    for (const MemRegion& r : map.regions()) {
        for (std::uint32_t k = 0; k < r.cells; ++k) {
            const std::uint16_t want = r.saved ? image[r.image + k] : r.erased;
            ASSERT_EQ(back[r.image + k], want) << "region " << static_cast<int>(r.memory) << " cell " << k;
        }
    }
}

TEST(MapFileTest, EnhancedMidRangeRoundTrip) {
    const Image image = pattern(kEnhanced);
    const std::string text = written(kEnhanced, image);
    const std::vector<std::string> ls = recordLines(text);
    // 512 program records, then the configuration block above 64 KB: IDs,
    // both configuration words in one record; then 32 data records.
    ASSERT_EQ(ls.size(), 512U + 1 + 1 + 1 + 32 + 1);
    EXPECT_EQ(ls[0].substr(0, 9), ":10000000");
    EXPECT_EQ(ls[511].substr(0, 9), ":101FF000");
    EXPECT_EQ(ls[512], ":020000040001F9");
    EXPECT_EQ(ls[513].substr(0, 9), ":08000000");
    EXPECT_EQ(ls[514].substr(0, 9), ":04000E00");
    EXPECT_EQ(ls[515].substr(0, 9), ":10E00000");
    EXPECT_EQ(ls[546].substr(0, 9), ":10E1F000");
    EXPECT_EQ(ls.back(), ":00000001FF");
    // One data byte per word, its high byte 0.
    EXPECT_EQ(ls[515].substr(11, 2), "00");
    expectRoundTrip(kEnhanced, image, text);
}

TEST(MapFileTest, Pic18RoundTripAbove64K) {
    const Image image = pattern(kPic18);
    const std::string text = written(kPic18, image);
    const std::vector<std::string> ls = recordLines(text);
    // 8192 program records with a type 04 record at 64 KB; the IDs, the 14
    // configuration bytes and the EEPROM each behind their own.
    ASSERT_EQ(ls.size(), 8192U + 1 + 1 + 1 + 1 + 1 + 1 + 64 + 1);
    EXPECT_EQ(ls[4095].substr(0, 9), ":10FFF000");
    EXPECT_EQ(ls[4096], ":020000040001F9");
    EXPECT_EQ(ls[4097].substr(0, 9), ":10000000");
    EXPECT_EQ(ls[8193], ":020000040020DA");
    EXPECT_EQ(ls[8194].substr(0, 9), ":08000000");
    EXPECT_EQ(ls[8195], ":020000040030CA");
    EXPECT_EQ(ls[8196].substr(0, 9), ":0E000000");
    EXPECT_EQ(ls[8197], ":0200000400F00A");
    EXPECT_EQ(ls[8198].substr(0, 9), ":10000000");
    // Words low byte first: the program's first cell 0x0005.
    EXPECT_EQ(ls[0].substr(9, 4), "0500");
    expectRoundTrip(kPic18, image, text);
}

// The type 04 record only where an address needs it: a save of program
// words alone is the INHX8M it always was.
TEST(MapFileTest, UpperAddressRecordOnlyWhereNeeded) {
    Image image = erasedImage(kEnhanced);
    image[3] = 0x1234;
    EXPECT_EQ(written(kEnhanced, image, SaveWords::NotBlank), record(0x0006, 0, {0x34, 0x12}) + kEnd);
    image[kEnhanced.find(K::Data)->image] = 0x0042;
    EXPECT_EQ(written(kEnhanced, image, SaveWords::NotBlank),
              record(0x0006, 0, {0x34, 0x12}) + upper(0x0001) + record(0xE000, 0, {0x42, 0x00}) + kEnd);
}

// A PIC18F file as its assembler writes it: byte records of any length at
// any address, one byte per ID and configuration address, words low byte first.
TEST(MapFileTest, Pic18BytesGoWhereTheirAddressesSay) {
    const std::string text = upper(0x0000) + record(0x0000, 0, {0x10, 0xEF, 0x00, 0xF0}) +
                             record(0x0005, 0, {0xAA, 0xBB, 0xCC}) + upper(0x0020) + record(0x0000, 0, {0x11}) +
                             record(0x0007, 0, {0x77}) + upper(0x0030) + record(0x0001, 0, {0x0E, 0x3F}) +
                             record(0x0008, 0, {0x0F}) + upper(0x00F0) + record(0x0000, 0, {0x41, 0x42, 0x11, 0x22}) +
                             kEnd;
    Image image = erasedImage(kPic18);
    ASSERT_EQ(readInto(text, kPic18, image).kind, HexError::Kind::None);
    Image want = erasedImage(kPic18);
    want[0] = 0xEF10;
    want[1] = 0xF000;
    want[2] = 0xAAFF;  // the high byte at 0x0005, the low byte at 0x0004 left blank
    want[3] = 0xCCBB;
    const std::uint32_t ids = kPic18.find(K::UserId)->image;
    want[ids] = 0x11;
    want[ids + 7] = 0x77;
    const std::uint32_t config = kPic18.find(K::Config)->image;
    want[config + 1] = 0x0E;
    want[config + 2] = 0x3F;
    want[config + 8] = 0x0F;
    const std::uint32_t data = kPic18.find(K::Data)->image;
    for (std::uint32_t i = 0; i < 4; ++i) {
        want[data + i] = std::array<std::uint16_t, 4>{0x41, 0x42, 0x11, 0x22}.at(i);
    }
    EXPECT_TRUE(image == want);
}

// An address the map has no cell for fails on its record, named by the
// chip's address: a word address where words are addressed, a byte's on the PIC18F.
TEST(MapFileTest, AddressesOutsideTheMapFail) {
    struct Case {
        const char* name;
        const MemoryMap& map;
        std::string text;
        unsigned address;
        int line;
    };
    const Case cases[] = {
        {"enhanced program end", kEnhanced, record(0x1FFE, 0, {1, 0, 2, 0}), 0x1000, 1},
        {"enhanced calibration", kEnhanced, upper(0x0001) + record(0x0012, 0, {1, 0}), 0x8009, 2},
        {"enhanced EEPROM end", kEnhanced, upper(0x0001) + record(0xE200, 0, {1, 0}), 0xF100, 2},
        {"PIC18 program end", kPic18, upper(0x0001) + record(0xFFFF, 0, {1, 2}), 0x20000, 2},
        {"PIC18 after the configuration", kPic18, upper(0x0030) + record(0x000D, 0, {1, 2}), 0x30000E, 2},
        {"PIC18 far above", kPic18, upper(0xFFFF) + record(0xFFFF, 0, {1}), 0xFFFFFFFF, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = erasedImage(c.map);
        const HexError e = readInto(c.text + kEnd, c.map, image);
        EXPECT_EQ(e.kind, HexError::Kind::OutsideDevice);
        EXPECT_EQ(e.address, c.address);
        EXPECT_EQ(e.line, c.line);
    }
}

// A save that fails says so in its error value only; the full screen's
// save prints the message from the same value.
// A 12F508's file: program words from 0, the IDs at 2 x 0x200, the
// configuration word at HEX 0x1FFE into the image's 0x2007; 12 bits of each
// word kept; the backup OSCCAL read from a file that has it, never saved.
TEST(MapFileTest, BaselineWordsGoWhereTheImageKeepsThem) {
    const MemoryMap map = layoutMap(Layout::Baseline, {.program = 0x200, .config = 1, .backupOscCal = true});
    Image image = erasedImage(map);
    const std::string text = record(0x0000, 0, {0x12, 0x3C, 0xFF, 0x0F}) + record(0x0400, 0, {0x01, 0x00}) +
                             record(0x0408, 0, {0x54, 0x0C}) + record(0x1FFE, 0, {0xEA, 0x0F}) + kEnd;
    const HexError e = readInto(text, map, image);
    ASSERT_EQ(e.kind, HexError::Kind::None) << hexErrorText(e, "in");
    EXPECT_EQ(image[0], 0x0C12) << "bits 13:12 of the file's word dropped";
    EXPECT_EQ(image[1], 0x0FFF);
    EXPECT_EQ(image[0x2000], 0x0001);
    EXPECT_EQ(image[0x2004], 0x0C54);
    EXPECT_EQ(image[0x2007], 0x0FEA);
    const std::vector<std::string> ls = recordLines(written(map, image, SaveWords::NotBlank));
    EXPECT_EQ(ls, (std::vector<std::string>{":02000000120CE0", ":020400000100F9", ":021FFE00EA0FE8", ":00000001FF"}));
    EXPECT_EQ(readInto(record(0x1FFC, 0, {0xFF, 0x0F}) + kEnd, map, image).kind, HexError::Kind::OutsideDevice);
    expectRoundTrip(map, pattern(map), written(map, pattern(map)));
}

TEST_F(HexFileTest, SaveFailureIsAValueWithoutAWordOnTheScreen) {
    const std::string path = (dir / "no" / "out.hex").string();
    HexError e;
    EXPECT_EQ(saveihex(path, e), 1);
    EXPECT_EQ(e.kind, HexError::Kind::CreateOutput);
    EXPECT_EQ(hexErrorText(e, path), "Could not open output file " + path + ": No such file or directory");
    EXPECT_EQ(screenText(), "");
    filename = path;
    printHexError(e);
    EXPECT_EQ(screenText(), "\n  Could not open output file " + path);
}

}  // namespace
}  // namespace lptpic::testing

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <string>

#include "hex_fixture.h"
#include "support/unprivileged.h"

namespace lptpic::testing {
namespace {

constexpr const char* kEnd = ":00000001FF\r\n";

using ReaderTest = HexFileTest;

struct Failure {
    const char* name;
    std::string content;
    const char* screen;  // what the reader leaves on the screen
    std::string words;   // what the command line says of it
};
// A failing case shows as its name, not as the bytes of the struct.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class ReaderFailure : public HexFileTest, public ::testing::WithParamInterface<Failure> {};

// The full screen's messages are fixed; the command line says what is wrong.
TEST_P(ReaderFailure, ReportsWithLineNumberAndBell) {
    EXPECT_EQ(load(GetParam().content), 1);
    EXPECT_EQ(screenText(), GetParam().screen);
    EXPECT_EQ(screen().bells, 1U);
    EXPECT_EQ(inputfile, nullptr);
    HexError error;
    EXPECT_EQ(loadihex(filename, error), 1);
    EXPECT_EQ(hexErrorText(error, "in.hex"), GetParam().words);
}

const char* const kColon1 = "  Need a colon as first character in each line\n  Colon missing in line 1";
const char* const kColon2 = "  Need a colon as first character in each line\n  Colon missing in line 2";
const char* const kColon3 = "  Need a colon as first character in each line\n  Colon missing in line 3";
const char* const kOnlyIntelHex = "lptpic reads Intel HEX (INHX8M, INHX32) only";

INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderFailure,
    ::testing::Values(
        Failure{"Empty", "", kColon1, "in.hex: the file is empty"},
        Failure{"NoEndRecord", ":020000003412B8\r\n:0200020078562E\r\n", kColon3,
                "in.hex: no end record (:00000001FF): the file ends after line 2"},
        Failure{"BlankLineBetweenRecords", ":020000003412B8\r\n\r\n:0200020078562E\r\n:00000001FF\r\n", kColon2,
                "in.hex:2: a blank line (every line is a record that begins with ':')"},
        Failure{"SpaceAfterChecksum", ":020000003412B8 \r\n:00000001FF\r\n", kColon2,
                "in.hex:1: a space after the checksum, where the line ends"},
        Failure{"TextBeforeColon", "x:00000001FF\r\n", kColon1, "in.hex:1: 'x' where a record's ':' belongs"},
        Failure{"RecordPastImageEnd", ":0643FC00010002000300B5\r\n",
                "  Address out of range\n  Got 2200H maximum is 2200H at line 1",
                "in.hex:1: word address 0x2200 lies beyond every device (0x0000-0x21FF)"},
        Failure{"TopByteAddress", ":020000003412B8\n:02FFFE00010000\n",
                "  Address out of range\n  Got 7fffH maximum is 2200H at line 2",
                "in.hex:2: word address 0x7FFF lies beyond every device (0x0000-0x21FF)"},
        Failure{"OddTopByteAddress", ":02FFFF000100FF\n", "  Address out of range\n  Got 7fffH maximum is 2200H at line 1",
                "in.hex:1: word address 0x7FFF lies beyond every device (0x0000-0x21FF)"},
        Failure{"IdRecordBadChecksum", ":08400000FF3FFF3FFF3FFF3FC1\r\n",
                "  Checksum error in input file.\n  Got c1H want c0H at line 1",
                "in.hex:1: checksum 0xC1 where the record's bytes want 0xC0"},
        Failure{"OddByteCount", ":0300000011223397\r\n", "  Checksum error in input file.\n  Got 33H want caH at line 1",
                "in.hex:1: an odd byte count (0x03): every word takes two bytes"},
        // Its last data byte, where the checksum belongs, makes the sum: it is never dropped unseen.
        Failure{"OddByteCountWithoutChecksum", ":030000001122CA\r\n:00000001FF\r\n",
                "  Checksum error in input file.\n  Got caH want 00H at line 1",
                "in.hex:1: an odd byte count (0x03): every word takes two bytes"},
        Failure{"EndRecordBadChecksum", ":020000003412B8\r\n:00000001FE\r\n",
                "  Checksum error in input file.\n  Got feH want ffH at line 2",
                "in.hex:2: checksum 0xFE where the record's bytes want 0xFF"},
        // Non-hex characters end a field without being taken: the record reads as zeros.
        Failure{"NonHexData", ":02000000ZZZZ\r\n", "  Checksum error in input file.\n  Got 00H want feH at line 1",
                "in.hex:1: 'Z' where a hex digit belongs"},
        Failure{"ShortLine", ":0200000034\r\n:00000001FF\r\n",
                "  Checksum error in input file.\n  Got 00H want caH at line 1",
                "in.hex:1: the line ends before the record's 2 data bytes and checksum (byte count 0x02)"},
        Failure{"EndOfFileInARecord", ":020000003412B8\r\n:0200",
                "  Checksum error in input file.\n  Got 00H want feH at line 2",
                "in.hex:2: the line ends before the record's 2 data bytes and checksum (byte count 0x02)"},
        Failure{"UnknownRecordType", ":020000003412B8\r\n:00000006FA\r\n", "  Unknown record type 06H at line 2",
                "in.hex:2: unknown record type 0x06"},
        Failure{"UnknownTypeFF", ":000000FF01\r\n", "  Unknown record type ffH at line 1",
                "in.hex:1: unknown record type 0xFF"},
        Failure{"ExtendedLinearAddressBeyondImage", ":020000040001F9\r\n:020000003412B8\r\n",
                "  Address out of range\n  Got 8000H maximum is 2200H at line 2",
                "in.hex:2: word address 0x8000 lies beyond every device (0x0000-0x21FF)"},
        Failure{"ExtendedSegmentAddressBeyondImage", ":020000021000EC\r\n:020000003412B8\r\n",
                "  Address out of range\n  Got 8000H maximum is 2200H at line 2",
                "in.hex:2: word address 0x8000 lies beyond every device (0x0000-0x21FF)"},
        Failure{"ExtendedAddressBadChecksum", ":020000040000FB\r\n",
                "  Checksum error in input file.\n  Got fbH want faH at line 1",
                "in.hex:1: checksum 0xFB where the record's bytes want 0xFA"},
        Failure{"StartAddressBadChecksum", ":04000005000000CD2B\r\n",
                "  Checksum error in input file.\n  Got 2bH want 2aH at line 1",
                "in.hex:1: checksum 0x2B where the record's bytes want 0x2A"},
        Failure{"SRecordFile", "S00600004844521B\r\nS1050000FF3FBC\r\nS9030000FC\r\n", kColon1,
                std::string("in.hex: a Motorola S-record file; ") + kOnlyIntelHex},
        Failure{"Binary", std::string("\x00\xff\x3a\x3a\x0a\x01", 6), kColon1,
                std::string("in.hex: a binary file, not Intel HEX text; ") + kOnlyIntelHex},
        Failure{"ElfBinary", "\x7f" "ELF\x02\x01\x01", kColon1,
                std::string("in.hex: a binary file, not Intel HEX text; ") + kOnlyIntelHex},
        Failure{"ByteOrderMark", "\xef\xbb\xbf:00000001FF\r\n", kColon1,
                "in.hex:1: a UTF-8 byte-order mark before the first ':'; save the file without it"},
        // Fields of no digits read as zeros, which add up: the NUL is taken as the line end.
        Failure{"BinaryAfterColon", std::string(":\x00\xff\x3a\x0a", 5), kColon2,
                "in.hex:1: byte 0x00 where a hex digit belongs"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, OpenFailureNamesThePath) {
    filename = (dir / "missing.hex").string();
    EXPECT_EQ(readihex(), 1);
    EXPECT_EQ(screenText(), "\n  Could not open input file " + filename);
    EXPECT_EQ(screen().bells, 1U);
    HexError error;
    EXPECT_EQ(loadihex(filename, error), 1);
    EXPECT_EQ(hexErrorText(error, "missing.hex"), "Could not open input file missing.hex: No such file or directory");
}

TEST_F(ReaderTest, NonRegularFilesFailToOpenWithoutBlocking) {
    const std::string fifo = (dir / "fifo.hex").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& [path, why] : {std::pair{dir.string(), "Is a directory"}, std::pair{fifo, "not a regular file"},
                                    std::pair{std::string("/dev/null"), "not a regular file"}}) {
        resetScreen();
        filename = path;
        EXPECT_EQ(readihex(), 1) << path;
        EXPECT_EQ(screenText(), "\n  Could not open input file " + path);
        HexError error;
        EXPECT_EQ(loadihex(path, error), 1);
        EXPECT_EQ(hexErrorText(error, path), "Could not open input file " + path + ": " + why);
    }
}

// As an ordinary user, also under root, who reads any file.
TEST_F(ReaderTest, UnreadableFileFailsToOpen) {
    giveToUnprivileged(dir);
    const std::string seen = asUnprivileged([&] {
        filename = put("secret.hex", kEnd);
        if (::chmod(filename.c_str(), 0) != 0) {
            return std::string("[chmod failed]");
        }
        const char result = readihex();
        return std::to_string(static_cast<unsigned char>(result)) + screenText();
    });
    EXPECT_EQ(seen, "1\n  Could not open input file " + (dir / "secret.hex").string());
}

TEST_F(ReaderTest, CyrillicPathIsShownInCodePage866) {
    filename = (dir / "прошивка.hex").string();
    EXPECT_EQ(readihex(), 1);
    EXPECT_EQ(screenText(), "\n  Could not open input file " + filename);
}

TEST_F(ReaderTest, StoresOnlyTheFilesWords) {
    // Lower-case digits, white space between fields, LF-only line ends, odd byte address.
    EXPECT_EQ(load(":02 0001 00 3412 b7\n:0200020078562e\n:02400E00FFFFB2\n:00000001FF\n"), 0);
    EXPECT_EQ(progbuf[0], 0x1234);
    EXPECT_EQ(progbuf[1], 0x5678);
    EXPECT_EQ(progbuf[0x2007], 0xFFFF);
    EXPECT_EQ(progbuf[2], kErased);
    EXPECT_EQ(screenText(), "");
    EXPECT_EQ(screen().bells, 0U);
}

TEST_F(ReaderTest, NothingAfterTheEndRecordIsRead) {
    // An end record with any address ends the load; what follows is never looked at.
    EXPECT_EQ(load(":020000003412B8\r\n:00123401B9\x01garbage:0200020078562E"), 0);
    EXPECT_EQ(progbuf[0], 0x1234);
    EXPECT_EQ(progbuf[1], kErased);
}

// A line that ends in CR alone reads as one that ends in CR LF, in a file of
// any mix, CRs doubled before the LF included.
TEST_F(ReaderTest, EveryKindOfLineEndIsRead) {
    EXPECT_EQ(load(":020000003412B8\r:0200020078562E\n:02000400BC9AA4\r\r\n:02000600F0DE2A\r\n:00000001FF\r"), 0)
        << screenText();
    EXPECT_EQ(progbuf[0], 0x1234);
    EXPECT_EQ(progbuf[1], 0x5678);
    EXPECT_EQ(progbuf[2], 0x9ABC);
    EXPECT_EQ(progbuf[3], 0xDEF0);
    resetScreen();
    EXPECT_EQ(load(":020000003412B8\r\r:00000001FF\r"), 0) << "CRs alone in a row are one line end";
    resetScreen();
    EXPECT_EQ(load(":020000003412B8\r\n\r:00000001FF\r"), 1) << "a CR after a line end is a blank line";
    EXPECT_EQ(screenText(), kColon2);
}

TEST_F(ReaderTest, EmptyRecordMakesNoRangeTest) {
    EXPECT_EQ(load(":00FFFE0003\r\n:00000001FF\r\n"), 0);
}

TEST_F(ReaderTest, WordsBeforeAFailureStay) {
    EXPECT_EQ(load(":0643FC00010002000300B5\r\n"), 1);
    EXPECT_EQ(progbuf[0x21FE], 0x0001);
    EXPECT_EQ(progbuf[0x21FF], 0x0002);
    eraseImage();
    EXPECT_EQ(load(":08400000FF3FFF3FFF3FFF3FC1\r\n"), 1);
    for (int a = 0x2000; a < 0x2004; ++a) {
        EXPECT_EQ(progbuf[a], 0x3FFF);
    }
}

TEST_F(ReaderTest, ExtendedLinearAddressZeroStoresNothing) {
    // The opening record of INHX32 files; read as data it would put 0x0000 at word 0.
    EXPECT_EQ(load(":020000040000FA\r\n:02400E00F93F78\r\n:00000001FF\r\n"), 0);
    EXPECT_EQ(progbuf[0], kErased);
    EXPECT_EQ(progbuf[0x2007], 0x3FF9);
}

TEST_F(ReaderTest, ExtendedSegmentAddressMovesTheData) {
    // Segment 0x0020 is byte 0x200, word 0x100.
    EXPECT_EQ(load(":020000020020DC\r\n:020000003412B8\r\n:00000001FF\r\n"), 0);
    EXPECT_EQ(progbuf[0x100], 0x1234);
    EXPECT_EQ(progbuf[0], kErased);
}

TEST_F(ReaderTest, BaseGoesBackToZero) {
    EXPECT_EQ(load(":020000040001F9\r\n:020000040000FA\r\n:020000003412B8\r\n:00000001FF\r\n"), 0);
    EXPECT_EQ(progbuf[0], 0x1234);
}

TEST_F(ReaderTest, StartAddressRecordsAreIgnored) {
    EXPECT_EQ(load(":0400000300001234B3\r\n:04000005000000CD2A\r\n:00000001FF\r\n"), 0);
    for (const std::uint16_t w : progbuf) {
        ASSERT_EQ(w, kErased);
    }
}

TEST_F(ReaderTest, AnOpenStreamIsReadUpToTheEndRecordAndLeftOpen) {
    std::string text = ":020000003412B8\r\n:00000001FF\r\nrest";
    std::FILE* f = ::fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readihexFrom(f), 0);
    EXPECT_EQ(progbuf[0], 0x1234);
    EXPECT_EQ(inputfile, nullptr);
    EXPECT_EQ(std::fgetc(f), '\r');  // still open, after the end record
    std::fclose(f);
}

// One data record of `words` at word address `addr`, with its checksum.
std::string record(unsigned addr, std::initializer_list<std::uint16_t> words) {
    std::string out;
    unsigned sum = 0;
    const auto put = [&](unsigned byte) {
        std::array<char, 3> hex{};
        std::snprintf(hex.data(), hex.size(), "%02X", byte & 0xFFU);
        out += hex.data();
        sum += byte;
    };
    out += ':';
    put(static_cast<unsigned>(2 * words.size()));
    put((2 * addr) >> 8U);
    put(2 * addr);
    put(0);
    for (const std::uint16_t w : words) {
        put(w);
        put(w >> 8U);
    }
    put(0x100U - (sum & 0xFFU));
    return out + "\r\n";
}

std::uint8_t deviceNamed(const char* name) { return static_cast<std::uint8_t>(*deviceByName(name)); }

// A newer device takes only the words it has, so a file built for a larger
// or another chip is refused on loading; the original seven take any word
// of the image, as they always have.
TEST_F(ReaderTest, ANewDeviceTakesOnlyItsOwnWords) {
    struct Case {
        const char* device;
        unsigned addr;
        bool taken;
    };
    const Case cases[] = {
        {"16F628A", 0x07FF, true},  {"16F628A", 0x0800, false}, {"16F628A", 0x2003, true},
        {"16F628A", 0x2004, true},  {"16F628A", 0x2006, true},  {"16F628A", 0x2007, true},
        {"16F628A", 0x2008, false}, {"16F628A", 0x2009, false}, {"16F628A", 0x2100, true},
        {"16F628A", 0x217F, true},  {"16F628A", 0x2180, false}, {"16F628A", 0x200A, false},
        {"16F88", 0x0FFF, true},    {"16F88", 0x2008, true},    {"16F88", 0x2009, false},
        {"16F88", 0x21FF, true},    {"16F886", 0x1FFF, true},   {"16F886", 0x2009, true},
        {"16F886", 0x200A, false},  {"16F882", 0x2180, false},  {"12F675", 0x03FF, true},
        {"12F675", 0x0400, false},  {"16F84A", 0x2140, false},  {"F84", 0x2180, true},
        {"F84", 0x0400, true},      {"CE625", 0x2100, true},    {"C83", 0x21FF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.addr));
        resetScreen();
        eraseImage();
        tippic = deviceNamed(c.device);
        EXPECT_EQ(load(record(0, {0x2805}) + record(c.addr, {0x0123}) + kEnd), c.taken ? 0 : 1);
        EXPECT_EQ(progbuf[c.addr], c.taken ? 0x0123 : kErased);
        std::array<char, 80> want{};
        std::snprintf(want.data(), want.size(), "  Address out of range\n  Got %04xH outside the %s at line 2", c.addr,
                      std::string(device().name).c_str());
        EXPECT_EQ(screenText(), c.taken ? "" : want.data());
    }
}

TEST_F(ReaderTest, ARecordAcrossTheDevicesEndKeepsTheWordsBelowIt) {
    tippic = deviceNamed("PIC16F627A");
    EXPECT_EQ(load(record(0x03FE, {1, 2, 3}) + kEnd), 1);
    EXPECT_EQ(progbuf[0x03FE], 1);
    EXPECT_EQ(progbuf[0x03FF], 2);
    EXPECT_EQ(progbuf[0x0400], kErased);
    EXPECT_EQ(screenText(), "  Address out of range\n  Got 0400H outside the PIC16F627A at line 1");
    EXPECT_EQ(screen().bells, 1U);
}

// A load reads onto a blank scratch image: the image and the name change
// only once the whole file read, whatever failed and wherever.
TEST_F(ReaderTest, LoadTakesTheImageAndTheNameOnlyWhenTheWholeFileRead) {
    tippic = deviceNamed("16F628A");
    const std::string good = put("good.hex", record(0, {0x2805}) + record(0x100, {0x0007}) + kEnd);
    progbuf[0x200] = 0x1234;
    ASSERT_EQ(loadihex(good), 0);
    EXPECT_EQ(filename, good);
    EXPECT_EQ(progbuf[0], 0x2805);
    EXPECT_EQ(progbuf[0x100], 0x0007);
    EXPECT_EQ(progbuf[0x200], kErased) << "read onto a blank image";
    const auto image = progbuf;
    struct Case {
        const char* name;
        std::string content;
        const char* message;
    };
    const Case failures[] = {
        {"checksum on line 2", record(0, {1, 2}) + ":02000200785600\r\n" + kEnd, "at line 2"},
        {"outside the device", record(0, {1}) + record(8, {2}) + record(0x800, {3}) + kEnd,
         "outside the PIC16F628A at line 3"},
        {"no end record", record(0, {1}), "Colon missing in line 2"},
        {"missing", "", "Could not open input file"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        resetScreen();
        const std::string bad = c.content.empty() ? (dir / "none.hex").string() : put("bad.hex", c.content);
        EXPECT_EQ(loadihex(bad), 1);
        EXPECT_TRUE(progbuf == image);
        EXPECT_EQ(filename, good);
        EXPECT_NE(screenText().find(c.message), std::string::npos) << screenText();
    }
}

TEST_F(ReaderTest, LongLineEndsInAMessage) {
    std::string huge = ":FF000000" + std::string(1 << 20, 'A') + "\r\n";
    EXPECT_EQ(load(huge), 1);
    EXPECT_EQ(screen().bells, 1U);
}

}  // namespace
}  // namespace lptpic::testing

namespace lptpic::testing {
namespace {

struct SeedFile {
    const char* name;
    std::uint16_t address;
    std::uint16_t word;
};
void PrintTo(const SeedFile& f, std::ostream* os) { *os << f.name; }

class SeedFiles : public HexFileTest, public ::testing::WithParamInterface<SeedFile> {};

// The fuzzer's seeds are valid files in the shapes tools write.
TEST_P(SeedFiles, Load) {
    filename = std::string(LPTPIC_TEST_DATA) + "/hex/" + GetParam().name;
    EXPECT_EQ(readihex(), 0) << screenText();
    EXPECT_EQ(progbuf[GetParam().address], GetParam().word);
}

INSTANTIATE_TEST_SUITE_P(Reader, SeedFiles,
                         ::testing::Values(SeedFile{"program.hex", 0x2100, 0x0001}, SeedFile{"inhx32.hex", 0x000A, 0x0063},
                                           SeedFile{"lowercase.hex", 0x0010, 0x2800},
                                           SeedFile{"records.hex", 0x07FF, 0x2FFF}));

}  // namespace
}  // namespace lptpic::testing

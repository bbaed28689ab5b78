// Serial numbers: how ADDR and FORM place a number on each kind of device,
// what is refused, and where a run that starts again takes its number from.
#include "batch/serial.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"

namespace lptpic::testing {
namespace {

namespace fs = std::filesystem;

// The name must be one the device table knows, because the result is dereferenced without a check.
std::size_t deviceOf(const char* name) { return *deviceByName(name); }

// Uses EXPECT because ASSERT cannot return from a function with a result. After a failed parse the
// test goes on with whatever the setting then holds.
SerialSetting parsed(const std::string& text) {
    SerialSetting setting;
    std::string error;
    EXPECT_TRUE(parseSerial(text, setting, error)) << text << ": " << error;
    return setting;
}

TEST(SerialTest, TheFormsPlaceTheNumberMostSignificantPartFirst) {
    struct Case {
        const char* device;
        const char* serial;  // ADDR,START[,FORM]: START is the number placed
        RegionKind memory;   // where the cells are
        // An index, not an address: 0x213F is cell 0x3F of a data EEPROM that starts at 0x2100.
        std::uint32_t first;  // the first cell's index in that memory
        std::vector<std::uint16_t> values;
    };
    // The most significant part goes to the lowest address. As retlw, 0x1234 splits into bytes
    // 0x12 and 0x34, each joined to the opcode 0x3400: 0x3412, 0x3434. As raw on a 14-bit device,
    // 0x12345 is 4 * 0x4000 + 0x2345, giving 0x0004, 0x2345. Where no form is given, the memory at
    // the address decides it.
    const Case cases[] = {
        {"16F84", "0x3F0,0", RegionKind::Program, 0x3F0, {0x3400}},               // at least one word
        {"16F84", "0x3F0,0x1234", RegionKind::Program, 0x3F0, {0x3412, 0x3434}},  // RETLW per byte
        {"16F84", "0x3F0,255,retlw", RegionKind::Program, 0x3F0, {0x34FF}},
        {"16F84", "0x3F0,256,retlw", RegionKind::Program, 0x3F0, {0x3401, 0x3400}},
        {"16F84", "1008,0x12345,raw", RegionKind::Program, 0x3F0, {0x0004, 0x2345}},  // 14 bits a word
        {"16F84", "0x3F0,0x3FFF,raw", RegionKind::Program, 0x3F0, {0x3FFF}},
        {"16F84", "0x2000,0xABC", RegionKind::UserId, 0, {0xA, 0xB, 0xC}},             // a nibble per ID
        {"16F84", "0x2001,0xFFF,nibble", RegionKind::UserId, 1, {0xF, 0xF, 0xF}},
        {"16F84", "0x2100,0x1234", RegionKind::Data, 0, {0x12, 0x34}},  // bytes in data EEPROM
        {"16F84", "0x213F,7,bytes", RegionKind::Data, 0x3F, {0x07}},
        {"16F1847", "0x1FFE,0xBEEF", RegionKind::Program, 0x1FFE, {0x34BE, 0x34EF}},
        {"16F1847", "0x8000,5", RegionKind::UserId, 0, {0x5}},
        {"16F1847", "0xF002,300", RegionKind::Data, 2, {0x01, 0x2C}},
        {"16F54", "0x1FF,7", RegionKind::Program, 0x1FF, {0x0807}},       // the baseline RETLW
        {"16F54", "0x100,0x1234,raw", RegionKind::Program, 0x100, {0x0001, 0x0234}},  // 12 bits a word
        {"16F54", "0x200,0x12", RegionKind::UserId, 0, {0x1, 0x2}},       // the IDs behind program memory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.serial);
        const SerialSetting setting = parsed(c.serial);
        std::string error;
        const std::size_t device = deviceOf(c.device);
        const std::vector<SerialCell> cells = serialCells(setting, setting.start, device, error);
        // Must stop the test on a mismatch, since the loop below indexes c.values by the number of
        // cells.
        ASSERT_EQ(cells.size(), c.values.size()) << error;
        // Cells carry positions in the image, not device addresses, so the expected position is
        // the start of the memory's region in the image plus the index. The cells must then follow
        // one another without a gap.
        const std::uint32_t image = deviceMap(static_cast<std::uint8_t>(device)).find(c.memory)->image + c.first;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].image, image + i);
            EXPECT_EQ(cells[i].value, c.values[i]) << i;
        }
    }
}

TEST(SerialTest, TheCommandLinesParts) {
    const SerialSetting a = parsed("0x2100,0x10,2,bytes");
    EXPECT_EQ(a.addr, 0x2100U);
    EXPECT_EQ(a.start, 16U);
    EXPECT_EQ(a.step, 2U);
    EXPECT_EQ(a.form, SerialForm::Bytes);
    // The third part may be a step or a form. Here it is a form, so the step stays at its default
    // of 1; with four parts, as above, the step comes before the form.
    const SerialSetting b = parsed("16,5,retlw");
    EXPECT_EQ(b.addr, 16U);
    EXPECT_EQ(b.step, 1U);
    EXPECT_EQ(b.form, SerialForm::Retlw);
    // The largest 64-bit number is still accepted; the table below refuses the one after it, which
    // would not fit.
    EXPECT_EQ(parsed("0,18446744073709551615").start, UINT64_MAX);

    // Each row pairs a text with a part of the message it must cause. A step of 0 is refused, as
    // it would give each chip the same number, and so is a prefix 0x with no digits after it.
    const std::pair<const char*, const char*> refused[] = {
        {"", "needs an address and a first number"},
        {"0x2000", "needs an address and a first number"},
        {"0x2000,1,2,3,4", "needs an address and a first number"},
        {"0x2000,1,words", "unknown form 'words'"},
        {"0x2000,1,0", "bad step '0'"},
        {"0x2000,0x,1", "bad first number '0x'"},
        {"20x0,1", "bad address '20x0'"},
        {"0,18446744073709551616", "bad first number"},
        {"0x2000,-1", "bad first number '-1'"},
    };
    for (const auto& [text, says] : refused) {
        SerialSetting setting;
        std::string error;
        EXPECT_FALSE(parseSerial(text, setting, error)) << text;
        EXPECT_NE(error.find(says), std::string::npos) << text << ": " << error;
    }
}

TEST(SerialTest, APlaceOutsideTheDeviceOrANumberTooBigIsRefused) {
    struct Case {
        const char* device;
        const char* serial;
        // The memories the run writes. A place that exists in the device is still refused if it
        // lies outside them.
        Region region;
        const char* says;
    };
    // These texts all parse; they are only wrong for a given device. For instance 256 needs two
    // retlw words, but at 0x3FF just one is left, and 65536 is 0x10000, five nibbles for four user
    // IDs.
    const Case cases[] = {
        {"16F84", "0x400,1", Region::All,
         "0x0400 is no place for a number in the PIC16F84 (program memory 0x0000-0x03FF, user IDs 0x2000-0x2003, "
         "data EEPROM 0x2100-0x213F)"},
        {"16F84", "0x2004,1", Region::All, "0x2004 is no place"},   // reserved
        {"16F84", "0x2007,1", Region::All, "0x2007 is no place"},   // the configuration word
        {"16F84", "0x2140,1", Region::All, "0x2140 is no place"},   // past its 64 bytes
        {"16F54", "0x2100,1", Region::All, "0x2100 is no place"},   // no data EEPROM
        {"16F1847", "0x2000,1", Region::All, "0x2000 is no place"}, // its IDs are at 0x8000
        {"16F84", "0x3FF,256", Region::All,
         "256 takes 2 cells in the form retlw from 0x03FF, past the end of the PIC16F84's program memory "
         "(0x0000-0x03FF)"},
        {"16F84", "0x2000,0x10000", Region::All, "65536 takes 5 cells in the form nibble from 0x2000"},
        {"16F84", "0x2000,1,bytes", Region::All, "the form bytes does not go in the user IDs (nibble)"},
        {"16F84", "0x2100,1,retlw", Region::All, "the form retlw does not go in the data EEPROM (bytes)"},
        {"16F84", "0x10,1,nibble", Region::All, "the form nibble does not go in the program memory"},
        {"16F84", "0x2100,1", Region::Program, "0x2100 is in the data EEPROM, which --memory leaves unwritten"},
        {"16F84", "0x10,1", Region::Id, "0x0010 is in the program memory, which --memory leaves unwritten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.serial);
        // The reason comes back as text, and an empty string means the setting is accepted.
        const std::string why = serialRules(parsed(c.serial), deviceOf(c.device), c.region);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    // The largest number that fits: 0xFFFF is four nibbles and fills 0x2000 to 0x2003 exactly.
    EXPECT_EQ(serialRules(parsed("0x2000,0xFFFF"), deviceOf("16F84"), Region::Id), "");
    EXPECT_EQ(serialRules(parsed("0x2100,1"), deviceOf("16F84"), Region::Data), "");
}

TEST(SerialTest, ANumberOverTheFilesWordsOnlyWithForce) {
    resetImageState();
    tippic = static_cast<std::uint8_t>(deviceOf("16F84"));
    eraseImage();
    // Stands for a word the hex file supplied, in the second cell that a two-byte number at 0x3F0
    // would take.
    progbuf[0x3F1] = 0x2805;
    const SerialSetting setting = parsed("0x3F0,0x1234");
    // The number placed is the second argument, not the setting's START. 0x12 needs one retlw
    // word, so it does not reach the occupied cell.
    EXPECT_EQ(placeSerial(setting, 0x12, false), "");  // one word: 0x3F1 is not touched
    EXPECT_EQ(progbuf[0x3F0], 0x3412);
    // Erased again, so that the next call can only collide at 0x3F1.
    progbuf[0x3F0] = kErased;
    EXPECT_NE(
        placeSerial(setting, 0x1234, false).find("the file holds 0x2805 in the program memory where 4660 would go"),
        std::string::npos);
    EXPECT_EQ(progbuf[0x3F1], 0x2805) << "nothing placed";
    // With force the same number goes in and replaces 0x2805 by 0x3434, the retlw word for the low
    // byte 0x34.
    EXPECT_EQ(placeSerial(setting, 0x1234, true), "");
    EXPECT_EQ(progbuf[0x3F1], 0x3434);
    // The image is global, so it is reset for the tests that follow in this process.
    resetImageState();
}

TEST(SerialTest, TheLastNumberUsedIsTheLargestOnALineThatPassed) {
    struct Case {
        const char* log;
        // Empty when no line that counts carries a decimal serial number.
        std::optional<std::uint64_t> last;
    };
    // The largest number wins, not the latest: 9 followed by 3 gives 9, even though the last line
    // has no newline. A quoted file name with a space in it must count as one field, or the fields
    // after it would shift.
    const Case cases[] = {
        {"", std::nullopt},
        {"2026-01-01T10:00:00+0000 1 PIC16F84 a.hex 0x1234 write ok -\n", std::nullopt},  // before --serial
        {"t 1 PIC16F84 a.hex 0x1234 write ok - 7\n", 7},
        {"t 1 PIC16F84 a.hex 0x1234 write ok - 7\nt 2 PIC16F84 a.hex 0x1235 write failed 0x0005 8\n", 7},
        {"t 1 PIC16F84 a.hex 0x1234 write ok - 9\nt 2 PIC16F84 a.hex 0x1235 write ok - 3", 9},
        {"t 1 PIC16F84 \"my file.hex\" 0x1234 write ok - 12\n", 12},
        {"t 1 - a.hex 0x1234 write failed - -\nt 2 PIC16F84 a.hex 0x1234 write ok - -\n", std::nullopt},
        {"t 1 PIC16F84 a.hex 0x1234 write ok - 0x10\n", std::nullopt},  // the log's numbers are decimal
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lastSerialInLog(c.log), c.last) << c.log;
    }
    // Depends on the order of the table: row 3 has 7 on a passed line and 8 on a failed one, so
    // counting failed lines raises the answer from 7 to 8.
    EXPECT_EQ(lastSerialInLog(cases[3].log, true), 8U) << "--serial-on-fail=use: a failed line's number was used";
}

TEST(SerialTest, ARunStartsAfterTheLastNumberTheLogOrTheSerialFileKeeps) {
    const fs::path dir = fs::path(::testing::TempDir()) / "serial-first";
    fs::create_directories(dir);
    const std::string log = (dir / "run.log").string();
    const std::string file = (dir / "next.txt").string();
    struct Case {
        const char* log;   // nullptr: no log file
        const char* file;  // nullptr: no serial file
        const char* serial;
        std::uint64_t first;
    };
    // The largest of three candidates wins: START, the log's last number plus the step, and the
    // serial file's number as it stands. With 50 in the log, 40 in the file and a step of 5, that
    // is 55; with 20 in the log it is 40, since 25 is smaller.
    const Case cases[] = {
        {nullptr, nullptr, "0,10,5", 10},
        {"t 1 D f 0x0 write ok - 20\n", nullptr, "0,10,5", 25},
        {"t 1 D f 0x0 write ok - 20\n", nullptr, "0,100,5", 100},  // START beyond the log's numbers
        {nullptr, "40\n", "0,10,5", 40},                           // the file holds the next number
        {"t 1 D f 0x0 write ok - 20\n", "40\n", "0,10,5", 40},
        {"t 1 D f 0x0 write ok - 50\n", "40\n", "0,10,5", 55},
    };
    for (const Case& c : cases) {
        // Both files go before each row, so a null entry really means a missing file, which is no
        // error.
        fs::remove(log);
        fs::remove(file);
        if (c.log != nullptr) {
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before firstSerial reads it.
            std::ofstream(log) << c.log;
        }
        if (c.file != nullptr) {
            std::ofstream(file) << c.file;
        }
        std::string error;
        EXPECT_EQ(firstSerial(parsed(c.serial), log, file, error), c.first) << error;
    }
    std::ofstream(file) << "twelve\n";
    std::string error;
    // An unreadable number in the serial file stops the run from getting a number at all; falling
    // back to START could repeat numbers already used.
    EXPECT_EQ(firstSerial(parsed("0,1"), "", file, error), std::nullopt);
    EXPECT_EQ(error, "--serial-file=" + file + ": not a number: 'twelve'");
    // The log holds the largest 64-bit number, so adding the step would wrap round to 0. That must
    // be reported as an error.
    std::ofstream(log) << "t 1 D f 0x0 write ok - 18446744073709551615\n";
    EXPECT_EQ(firstSerial(parsed("0,1"), log, "", error), std::nullopt);
    EXPECT_EQ(error, "--log=" + log + ": the numbers run out after 18446744073709551615");

    // The file still holds the word from above; saving must replace it completely.
    ASSERT_TRUE(saveNextSerial(file, 26, error)) << error;
    std::ifstream in(file);
    // Reads the file byte for byte, so leftover text or a missing newline would show.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "26\n");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace lptpic::testing

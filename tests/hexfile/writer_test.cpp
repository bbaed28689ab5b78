/*
 * Saves the image of a device to an Intel HEX file and checks the records, the question and
 * messages on the screen, and what is left on disk when a save is declined or fails. A test sets
 * tippic and progbuf and calls save(), which puts the path in filename and runs writePIC; the file
 * is then compared as text or taken back through readihex. The program and the tests share these
 * variables. A key has to be queued before save() meets an existing file, because it asks first.
 * Result 0 means written, 1 declined or failed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hex_fixture.h"
#include "platform/texts.h"
#include "support/file_faults.h"
#include "support/unprivileged.h"

namespace lptpic::testing {
namespace {

namespace fs = std::filesystem;

class WriterTest : public HexFileTest {
protected:
    // Saves into dir/name; the result of writePIC.
    char save(const std::string& name = "out.hex") {
        // filename keeps the full path after the save: the tests build the expected messages from
        // it, and readihex() opens it for the way back.
        filename = (dir / name).string();
        return writePIC();
    }
    // Saves over an old out.hex once `closed` (the file or its directory)
    // has `perms`, as an ordinary user, also under root, who writes anywhere:
    // the save's result, the file after it and the start of the message row.
    std::string saveOverReadOnly(const fs::path& closed, fs::perms perms) {
        // The directory changes hands first: the lambda creates out.hex in it, and only an owner
        // may change the permissions of what it closes.
        giveToUnprivileged(dir);
        return asUnprivileged([&] {
            const std::string path = put("out.hex", "old");
            std::error_code ec;
            fs::permissions(closed, perms, ec);
            // The bracketed reason equals no expected result, so the caller's comparison fails and
            // shows why the setup did not work.
            if (ec) {
                return "[" + ec.message() + "]";
            }
            // The old file is there, so the save asks; Enter takes it past the question to the
            // step that the permissions block.
            term.push(keys::kEnter);
            const char result = save();
            // One string carries all three results out of the lambda. Thirty characters of the row
            // are the 29 of the message and the first "/" of the path, so the name of the
            // temporary directory does not matter.
            return std::to_string(static_cast<unsigned char>(result)) + " " + slurp(path) + " " + row(3).substr(0, 30);
        });
    }
    // Counts what lies directly in dir, without going into subdirectories; a temporary file left
    // by a save would raise the number.
    [[nodiscard]] std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
};

struct DeviceLines {
    int tippic;
    std::size_t lines;
};
// GoogleTest calls this for a failing parameter, which then shows as a device name.
void PrintTo(const DeviceLines& d, std::ostream* os) { *os << deviceName(static_cast<std::uint8_t>(d.tippic)); }

class WriterLines : public WriterTest, public ::testing::WithParamInterface<DeviceLines> {};

// The image is blank here, and still every program word is written: the file holds whole memories,
// not just the programmed cells.
TEST_P(WriterLines, WritesTheDevicesMemoriesInOrder) {
    tippic = static_cast<std::uint8_t>(GetParam().tippic);
    ASSERT_EQ(save(), 0);
    const std::string text = slurp((dir / "out.hex").string());
    const auto ls = lines(text);
    ASSERT_EQ(ls.size(), GetParam().lines);
    // A full record holds eight words, so the program takes this many records and the same number
    // is the index of the first record behind them.
    const std::size_t program = progMemSize[tippic] / 8U;
    EXPECT_EQ(ls[0], ":10000000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3F00\r");
    // The file counts bytes and the image words, so addresses double: the four words at 0x2000
    // stand at 0x4000, the word at 0x2007 at 0x400E and the data from 0x2100 at 0x4200.
    EXPECT_EQ(ls[program], ":08400000FF3FFF3FFF3FFF3FC0\r");
    EXPECT_EQ(ls[program + 1], ":02400E00FF3F72\r");
    // The 64 data cells fill eight records, program + 2 to program + 9, and the last begins at
    // 0x4200 + 7 * 16 = 0x4270.
    if (tippic < 4) {
        EXPECT_EQ(ls[program + 2], ":10420000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3FBE\r");
        EXPECT_EQ(ls[program + 9], ":10427000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3F4E\r");
    }
    EXPECT_EQ(ls.back(), ":00000001FF\r");
    // Every line ends in CR LF; nothing above the data memory for the EPROM kind.
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), ls.size());
    EXPECT_EQ(text.find('\n'), text.find('\r') + 1);
    for (const std::string& l : ls) {
        ASSERT_EQ(l.back(), '\r');
        // Characters 3 and 4 are the high byte of the address. Program records of these devices
        // end below 0x1000, so 42 could come only from data memory.
        if (tippic >= 4) {
            ASSERT_NE(l.substr(3, 2), "42") << l;
        }
    }
}

// The counts add up from the sizes: 512 program words give 64 records, then one for the IDs, one
// for the configuration, eight for data and the end record, 75 in all. Devices 4 to 6 have no data
// records, so 64 + 3 = 67.
INSTANTIATE_TEST_SUITE_P(Writer, WriterLines,
                         ::testing::Values(DeviceLines{0, 75}, DeviceLines{1, 139}, DeviceLines{2, 75},
                                           DeviceLines{3, 139}, DeviceLines{4, 67}, DeviceLines{5, 131},
                                           DeviceLines{6, 259}));

// A newer device saves its whole program and data memory, and its second
// configuration word beside the first; never the device ID or the chip's
// calibration word.
TEST_F(WriterTest, NewDevicesSaveTheirOwnMemories) {
    struct Case {
        const char* device;
        std::size_t lines;
        const char* config;     // the configuration record
        const char* lastData;   // the last data-memory record
    };
    // For the 16F628A, 2048 words make 256 records, the IDs and configuration two, 128 data cells
    // 16 and the end record one: 275. Two configuration words share one record of four bytes,
    // 0x3F10 as 103F and 0x3FFC as FC3F.
    const Case cases[] = {
        {"16F628A", 275, ":02400E00103F61\r", ":1042F000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3FCE\r"},
        {"16F88", 547, ":04400E00103FFC3F24\r", ":1043F000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3FCD\r"},
        {"16F886", 1059, ":04400E00103FFC3F24\r", ":1043F000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3FCD\r"},
        {"12F675", 147, ":02400E00103F61\r", ":1042F000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3FCE\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        eraseImage();
        tippic = static_cast<std::uint8_t>(*deviceByName(c.device));
        // All four values differ from a blank word, so one that is saved wrongly, or lost, shows
        // in the records or in the read-back.
        progbuf[kDeviceIdAddr] = 0x1062;
        progbuf[kConfigAddr] = 0x3F10;
        progbuf[kConfig2Addr] = 0x3FFC;
        progbuf[kCalWordAddr] = 0x2ABC;
        const std::string name = std::string(c.device) + ".hex";
        ASSERT_EQ(save(name), 0);
        const auto ls = lines(slurp((dir / name).string()));
        ASSERT_EQ(ls.size(), c.lines);
        const std::size_t program = device().progWords / 8U;
        EXPECT_EQ(ls[program], ":08400000FF3FFF3FFF3FFF3FC0\r");
        EXPECT_EQ(ls[program + 1], c.config);
        // The end record is last, so the last data record is the one before it.
        EXPECT_EQ(ls[ls.size() - 2], c.lastData);
        // Read back: the device ID and the calibration word stay behind.
        eraseImage();
        // Erasing first matters: without it the words set above would still be in progbuf and the
        // checks would pass or fail without the file.
        ASSERT_EQ(readihex(), 0) << screenText();
        EXPECT_EQ(progbuf[kConfigAddr], 0x3F10);
        // On a part with one configuration word 0x3FFC was never written, so the cell stays blank.
        EXPECT_EQ(progbuf[kConfig2Addr], device().configWords == 2 ? 0x3FFC : kErased);
        EXPECT_EQ(progbuf[kDeviceIdAddr], kErased);
        EXPECT_EQ(progbuf[kCalWordAddr], kErased);
    }
}

TEST_F(WriterTest, WordsGoOutWholeLowByteFirst) {
    tippic = 3;
    progbuf[0] = 0x1234;
    progbuf[9] = 0xBEEF;
    // All 16 bits go out although a program word has 14; the writer does not mask, and FFFF in the
    // record proves it.
    progbuf[0x2007] = 0xFFFF;
    // This is the last of the 64 data cells, so AB00 ends the last data record, index 128 + 2 + 7
    // = 137.
    progbuf[0x213F] = 0x00AB;
    ASSERT_EQ(save(), 0);
    const auto ls = lines(slurp((dir / "out.hex").string()));
    EXPECT_EQ(ls[0], ":100000003412FF3FFF3FFF3FFF3FFF3FFF3FFF3FF8\r");
    EXPECT_EQ(ls[1], ":10001000FF3FEFBEFF3FFF3FFF3FFF3FFF3FFF3F81\r");
    EXPECT_EQ(ls[129], ":02400E00FFFFB2\r");
    EXPECT_EQ(ls[137], ":10427000FF3FFF3FFF3FFF3FFF3FFF3FFF3FAB00E1\r");
    // No out.hex existed, so nothing was asked, and a good save leaves the screen empty.
    EXPECT_EQ(screenText(), "");
}

// Both bounds of writeihex are word addresses and both are included: 5 to 5 is one word at byte
// address 0x0A, and 0 to 9 is a record of eight words and one of two. The range from 0x21FC stops
// at the image's last word, 0x21FF, and gives four words.
TEST_F(WriterTest, ShortLastRecord) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    outputfile = f;
    progbuf[5] = 0x0102;
    writeihex(5, 5);
    writeihex(0, 9);
    writeihex(7, 6);  // an empty range writes nothing
    writeihex(0x21FC, 0xFFFF);  // and none goes past the image
    // The global is cleared before the stream is closed, so it never points to a closed file.
    outputfile = nullptr;
    std::rewind(f);
    // The buffer is larger than the expected 112 bytes, so extra output would show up in the
    // comparison.
    std::string text(200, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    EXPECT_EQ(text,
              ":02000A000201F1\r\n"
              ":10000000FF3FFF3FFF3FFF3FFF3F0201FF3FFF3F3B\r\n"
              ":04001000FF3FFF3F70\r\n"
              ":0843F800FF3FFF3FFF3FFF3FC5\r\n");
}

TEST_F(WriterTest, OverwritePromptEnterReplaces) {
    const std::string path = put("out.hex", "old");
    term.push(keys::kEnter);
    EXPECT_EQ(save(), 0);
    EXPECT_EQ(screenText(), "\n  Файл " + path + " существует. Переписать? (Enter)");
    EXPECT_EQ(lines(slurp(path)).size(), 259U);
    EXPECT_EQ(term.left(), 0U);
}

TEST_F(WriterTest, OverwritePromptInEnglishNamesBothAnswers) {
    const std::string path = put("out.hex", "old");
    setLanguage(Language::English);
    term.push(keys::ch('n'));
    EXPECT_EQ(save(), 1);
    // The language is a shared setting, so it goes back right after the save; the English question
    // is already on the screen.
    setLanguage(Language::Russian);
    EXPECT_EQ(screenText(), "\n  File " + path + " exists. Replace it? (Enter: yes, other: no)");
    EXPECT_EQ(slurp(path), "old");
}

// A declined question leaves a 13 for the next getch(). F1 is one keystroke but two reads, and its
// second half, 0x3B, is still waiting behind that 13.
TEST_F(WriterTest, OverwritePromptOtherKeysDecline) {
    struct Case {
        std::vector<KeyStroke> keys;
        std::vector<int> after;  // what the next reads of the keyboard give
    };
    for (const Case& c : {Case{{keys::kEsc}, {13}}, Case{{keys::ch('y')}, {13}}, Case{{keys::kF1}, {13, 0x3B}}}) {
        // Screen and keyboard start afresh for each case, or what an earlier one left behind would
        // be read here.
        resetScreen();
        resetKeyboard();
        const std::string path = put("out.hex", "old");
        for (const KeyStroke k : c.keys) {
            term.push(k);
        }
        EXPECT_EQ(save(), 1);
        EXPECT_EQ(slurp(path), "old");
        for (const int k : c.after) {
            EXPECT_EQ(getch(), k);
        }
        EXPECT_EQ(term.left(), 0U);
        EXPECT_EQ(entries(), 1U);
    }
}

// A file that is not there raises no question, so no key is queued and the failure is the only
// text.
TEST_F(WriterTest, MissingDirectoryIsAnOpenFailure) {
    EXPECT_EQ(save("no/such/out.hex"), 1);
    EXPECT_EQ(screenText(), "\n  Could not open output file " + filename);
    EXPECT_EQ(screen().bells, 1U);
}

TEST_F(WriterTest, DirectoryInTheWayIsAnOpenFailure) {
    fs::create_directory(dir / "out.hex");
    term.push(keys::kEnter);
    EXPECT_EQ(save(), 1);
    // row() gives the full 80 columns: the message with its spaces takes 29, and the path must fit
    // in the other 51.
    EXPECT_EQ(row(3), "  Could not open output file " + filename + std::string(80 - 29 - filename.size(), ' '));
    EXPECT_TRUE(fs::is_directory(dir / "out.hex"));
    EXPECT_EQ(entries(), 1U);
}

// Only the directory is closed here. Replacing the file needs a new entry in it, so the save fails
// before the old text is touched.
TEST_F(WriterTest, ReadOnlyDirectoryKeepsTheOldFile) {
    EXPECT_EQ(saveOverReadOnly(dir, fs::perms(0555)), "1 old   Could not open output file /");
}

// A rename needs write permission for the directory alone, and would replace a read-only file; the
// save has to respect the file's own mode.
TEST_F(WriterTest, ReadOnlyFileIsNotReplaced) {
    EXPECT_EQ(saveOverReadOnly(dir / "out.hex", fs::perms(0444)), "1 old   Could not open output file /");
}

TEST_F(WriterTest, NameEndingInSlashIsAnOpenFailure) {
    EXPECT_EQ(save("sub/"), 1);
    EXPECT_EQ(screenText(), "\n  Could not open output file " + filename);
    EXPECT_EQ(entries(), 0U);
}

TEST_F(WriterTest, FailedWriteKeepsTheOldFileAndSaysSo) {
    const std::string path = put("out.hex", "old");
    term.push(keys::kEnter);
    char result = 0;
    {
        // The limit is far below the size of the save, whose 256 full program records take 45
        // bytes each, so writing fails partway. It ends with the block, before the checks.
        const FileSizeLimit limit(1000);
        result = save();
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(slurp(path), "old");
    EXPECT_EQ(entries(), 1U);  // no temporary file left behind
    EXPECT_EQ(row(3), "  Could not write output file " + path + std::string(80 - 30 - path.size(), ' '));
    EXPECT_EQ(screen().bells, 1U);
}

// A caller without a screen (batch mode) gets the message's words and the
// system's reason; the screen keeps its own text.
TEST_F(WriterTest, AFailedSaveSaysWhy) {
    fs::create_directory(dir / "sub.hex");
    struct Case {
        std::string name;
        rlim_t limit;  // bytes a file may hold, 0 for no limit
        const char* what;
        const char* why;
    };
    // No key is queued, though some of these names exist: savePIC does not ask. /dev/null could be
    // opened for writing, so its reason is the program's own wording, while the others are the
    // system's.
    const Case cases[] = {
        {(dir / "no" / "out.hex").string(), 0, "Could not open output file", "No such file or directory"},
        {(dir / "sub.hex").string(), 0, "Could not open output file", "Is a directory"},
        {(dir / "sub.hex/").string(), 0, "Could not open output file", "Is a directory"},
        {"/dev/null", 0, "Could not open output file", "not a regular file"},
        {(dir / "out.hex").string(), 1000, "Could not write output file", "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreen();
        filename = c.name;
        SaveFailure failure;
        char result = 0;
        {
            // std::in_place builds the limit inside the optional, so it holds only for a case that
            // names one and is lifted when the block ends.
            const std::optional<FileSizeLimit> limit =
                c.limit != 0 ? std::optional<FileSizeLimit>(std::in_place, c.limit) : std::nullopt;
            result = savePIC(failure);
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(failure.what, c.what);
        EXPECT_EQ(failure.why, c.why);
        EXPECT_EQ(screenText(), "\n  " + std::string(c.what) + " " + c.name);
    }
    // The write that hit the limit must leave no partial file under the final name.
    EXPECT_FALSE(fs::exists(dir / "out.hex"));
}

TEST_F(WriterTest, SymlinkStaysAndItsTargetIsReplaced) {
    fs::create_directory(dir / "real");
    const std::string real = put("real/prog.hex", "old");
    // The link's target is relative to the directory of the link. Renaming a new file onto the
    // link's own name would turn the link into a plain file, so the save must follow it first.
    fs::create_symlink("real/prog.hex", dir / "link.hex");
    term.push(keys::kEnter);
    EXPECT_EQ(save("link.hex"), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.hex"));
    EXPECT_EQ(lines(slurp(real)).size(), 259U);
    // Only prog.hex is in the target's directory, so no temporary file stayed there either.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
}

TEST_F(WriterTest, DanglingSymlinkCreatesItsTarget) {
    // The target does not exist yet, so the save asks nothing and needs no key.
    fs::create_symlink("made.hex", dir / "link.hex");
    EXPECT_EQ(save("link.hex"), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.hex"));
    EXPECT_EQ(lines(slurp((dir / "made.hex").string())).size(), 259U);
}

// The new contents must take over the old file's mode; the mask 07777 leaves out the file type
// bits that st_mode also holds.
TEST_F(WriterTest, ReplacedFileKeepsItsPermissions) {
    const std::string path = put("out.hex", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    term.push(keys::kEnter);
    EXPECT_EQ(save(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777U, 0640U);
}

TEST_F(WriterTest, NewFileFollowsTheUmask) {
    // A new file gets 0666 without the umask's bits, here 0644. The umask belongs to the whole
    // process, so the old one is put back before the checks.
    const mode_t old = ::umask(022);
    EXPECT_EQ(save(), 0);
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out.hex").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777U, 0644U);
}

class WriterRoundTrip : public WriterTest, public ::testing::WithParamInterface<int> {};

TEST_P(WriterRoundTrip, ReadBackGivesTheWrittenWords) {
    tippic = static_cast<std::uint8_t>(GetParam());
    for (std::size_t a = 0; a < kImageWords; ++a) {
        // The factor is odd, so no two cells of the image get the same value and a word read into
        // the wrong cell is noticed: cell 0 holds 0x1234, cell 1 0xB06B.
        progbuf[a] = static_cast<std::uint16_t>(a * 0x9E37U + 0x1234U);
    }
    const auto saved = progbuf;
    ASSERT_EQ(save(), 0);
    eraseImage();
    ASSERT_EQ(readihex(), 0);
    // Tells which cells a save covers; 0x2004 to 0x2006 are left out. dataEnd() is one past the
    // last data cell, and equals 0x2100 on a part without data memory, which makes that range
    // empty.
    const auto written = [](std::size_t a) {
        return a < progMemSize[tippic] || (a >= 0x2000 && a <= 0x2003) || a == 0x2007 ||
               (a == 0x2008 && device().configWords == 2) ||
               (a >= 0x2100 && a < dataEnd());
    };
    // A baseline part's words are 12 bits; the cells no region holds stay as erasedImage has them.
    const MemoryMap& map = memoryMap();
    const Image blank = erasedImage(map);
    // Cell 1 of a baseline part is saved from 0xB06B and comes back as 0x006B; the other parts
    // here keep all 16 bits.
    const std::uint16_t width = map.layout == Layout::Baseline ? 0x0FFF : 0xFFFF;
    for (std::size_t a = 0; a < kImageWords; ++a) {
        ASSERT_EQ(progbuf[a], written(a) ? saved[a] & width : blank[a]) << std::hex << a;
    }
}

// The devices of the mid-range image; the packed maps have their own below.
std::vector<int> devicesOf(bool keyed) {
    std::vector<int> out;
    for (int d = 0; d < kDeviceCount; ++d) {
        // The PIC18 parts are in neither list, whatever keyed says.
        if (isKeyed(static_cast<std::size_t>(d)) == keyed && !isPic18(static_cast<std::size_t>(d))) {
            out.push_back(d);
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterRoundTrip, ::testing::ValuesIn(devicesOf(false)));

// The enhanced mid-range's packed image: every cell a save writes comes
// back, the device ID and calibration (the chip's own) stay erased, and so
// does a configuration word the chip has not (the 16F152xx's third).
class KeyedWriterRoundTrip : public WriterTest, public ::testing::WithParamInterface<int> {};

TEST_P(KeyedWriterRoundTrip, ReadBackGivesTheWrittenWords) {
    tippic = static_cast<std::uint8_t>(GetParam());
    eraseImage();
    const MemoryMap& map = memoryMap();
    for (const MemRegion& r : map.regions()) {
        // Each value is cut to the width of its region, 8 bits for data and 14 for the rest, so
        // that it can come back unchanged.
        const unsigned mask = r.memory == RegionKind::Data ? 0xFFU : 0x3FFFU;
        for (std::uint32_t k = 0; k < r.cells; ++k) {
            progbuf[r.image + k] = static_cast<std::uint16_t>(((r.image + k) * 0x9E37U + 0x1234U) & mask);
        }
    }
    const auto saved = progbuf;
    ASSERT_EQ(save(), 0);
    eraseImage();
    ASSERT_EQ(readihex(), 0);
    for (const MemRegion& r : map.regions()) {
        for (std::uint32_t k = 0; k < r.cells; ++k) {
            // Bit k of absent marks cell k as missing: for the third word that is bit 2. The test
            // k < 32 keeps the shift within 32 bits, and later cells count as present.
            const bool absent = k < 32 && ((r.absent >> k) & 1U) != 0;
            ASSERT_EQ(progbuf[r.image + k], r.saved && !absent ? saved[r.image + k] : r.erased) << std::hex << r.chip + k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Writer, KeyedWriterRoundTrip, ::testing::ValuesIn(devicesOf(true)));

// The enhanced mid-range's HEX ranges: a word past program memory, in the
// reserved words 0x8004-0x8005, or EEPROM on a part without it, is outside.
TEST_F(WriterTest, AWordOutsideAnEnhancedMapIsRefused) {
    struct Case {
        const char* device;
        const char* record;
    };
    // The first record of each file sets the upper address half. With 0001 there, 0008 means byte
    // 0x10008, which is word 0x8004, and E000 means 0x1E000, where the EEPROM begins.
    const Case cases[] = {
        {"16F1827", ":020000040000FA\r\n:02200000FF3FA0\r\n:00000001FF\r\n"},  // word 0x1000 of a 4K part
        {"16F1827", ":020000040001F9\r\n:02000800FF3FB8\r\n:00000001FF\r\n"},  // 0x8004
        {"16F1455", ":020000040001F9\r\n:02E000005500C9\r\n:00000001FF\r\n"},  // EEPROM
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        tippic = static_cast<std::uint8_t>(*deviceByName(c.device));
        eraseImage();
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // readihex() opens it.
        std::ofstream(dir / "in.hex", std::ios::binary) << c.record;
        filename = (dir / "in.hex").string();
        EXPECT_NE(readihex(), 0);
    }
    // The record refused for the 16F1455 is accepted here, which shows that the device's map
    // decides and not the address alone.
    tippic = static_cast<std::uint8_t>(*deviceByName("16F1827"));
    std::ofstream(dir / "in.hex", std::ios::binary) << ":020000040001F9\r\n:02E000005500C9\r\n:00000001FF\r\n";
    EXPECT_EQ(readihex(), 0) << "the 16F1827 has EEPROM";
    EXPECT_EQ(*regionCell(RegionKind::Data, 0), 0x0055);
}

}  // namespace
}  // namespace lptpic::testing

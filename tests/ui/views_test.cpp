#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "device/config_fields.h"
#include "hexfile/hexfile.h"
#include "image/image.h"
#include "platform/texts.h"
#include "support/assembler.h"
#include "support/locales.h"
#include "support/platform_fixture.h"
#include "support/scratch_dir.h"
#include "ui/views.h"

namespace lptpic {
namespace {

class ViewsTest : public testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
    }
    void TearDown() override {
        setLanguage(Language::Russian);
        PlatformTest::TearDown();
    }
    // The main screen as the callers draw it: cleared in 30, then Dump.
    static void draw(std::uint16_t beg, std::uint8_t view) {
        textattr(30);
        clrscr();
        Dump(beg, View{view});
    }
    // `text` (UTF-8) stands at (col, r), every cell in attribute `a`.
    static void expectAt(int col, int r, const std::string& text, int a) {
        const std::string cp = utf8ToCp866(text);
        const int len = static_cast<int>(cp.size());
        EXPECT_EQ(screen().text(r, col, len), cp) << "row " << r << " col " << col;
        EXPECT_TRUE(allAttr(r, col, len, a)) << "attribute of \"" << text << "\" at row " << r << " col " << col;
    }
    static std::string hex4(unsigned v) {
        char b[8];
        std::snprintf(b, sizeof b, "%04X ", v);
        return b;
    }
};

// Column of each key name and label on row 25.
struct BarEntry {
    int keyCol;
    const char* key;
    int labelCol;
    const char* label;
};
constexpr BarEntry kBar[] = {{2, "F1", 5, "Help"},     {11, "F2", 14, "ProgMem"}, {23, "F3", 26, "Config"},
                             {34, "F4", 37, "DataMem"}, {46, "F5", 49, "Address"}, {58, "F10", 62, "Menu"},
                             {71, "Esc", 75, "Exit"}};

TEST_F(ViewsTest, ProgramViewFillsTheMainScreen) {
    progbuf[0x0000] = 0x0123;
    progbuf[0x0007] = 0xFFFF;  // all 16 bits are shown
    progbuf[0x007F] = 0x2ABC;
    draw(0, 1);

    expectAt(10, 1, "    Программатор контроллеров PIC16C/Fxxx (Uпр = 12...14v)   ", 32);
    EXPECT_TRUE(allAttr(1, 1, 9, 30));
    EXPECT_TRUE(allAttr(1, 71, 10, 30));
    expectAt(33, 4, "Program Memory", 28);
    for (int r = 0; r < 16; ++r) {
        char label[16];
        std::snprintf(label, sizeof label, " %04X: ", static_cast<unsigned>(r * 8));
        expectAt(15, 6 + r, label, 30);
        EXPECT_EQ(row(6 + r, 1, 14), std::string(14, ' '));
        EXPECT_EQ(row(6 + r, 63), std::string(18, ' '));
    }
    expectAt(23, 6, "0123 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF FFFF ", 30);
    expectAt(23, 21, "3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 2ABC ", 30);
    for (int r : {2, 3, 5, 22, 23}) {
        EXPECT_EQ(row(r), std::string(80, ' ')) << r;
        EXPECT_TRUE(allAttr(r, 1, 80, 30)) << r;
    }
}

// A baseline part's 12-bit words: four digits, the top one 0, blank 0FFF.
TEST_F(ViewsTest, TwelveBitWordsShowWithTheTopDigitZero) {
    tippic = static_cast<std::uint8_t>(*deviceByName("10F200"));
    eraseImage();
    progbuf[0x0001] = 0x0A12;
    draw(0, 1);
    expectAt(23, 6, "0FFF 0A12 0FFF 0FFF 0FFF 0FFF 0FFF 0FFF ", 30);
}

TEST_F(ViewsTest, LastProgramPageIsLabelledUpToTheTopOfTheRange) {
    progbuf[0x1FFF] = 0x0001;
    draw(0x1F80, 1);
    expectAt(15, 6, " 1F80: ", 30);
    expectAt(15, 21, " 1FF8: ", 30);
    expectAt(58, 21, "0001 ", 30);
}

// The data view shows every byte at once: F5 has nothing to do there and is
// left out of its key bar.
TEST_F(ViewsTest, KeyBarLabelsFollowViewAndDeviceKind) {
    struct Case {
        std::uint8_t view;
        std::uint8_t device;
        int dataMemAttr;
        const char* f5Label;  // "" for no F5 at all
    };
    const Case cases[] = {
        {1, 6, 120, "Address"}, {2, 6, 120, "Edit   "}, {3, 6, 120, ""},        {1, 3, 112, "Address"},
        {2, 0, 112, "Edit   "}, {3, 1, 112, ""},        {1, 4, 120, "Address"}, {1, 5, 120, "Address"},
        {1, 2, 112, "Address"}, {1, 9, 112, "Address"}, {3, 25, 112, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "view " << int{c.view} << " device " << int{c.device});
        resetScreen();
        tippic = c.device;
        draw(c.view == 1 ? 0 : c.view == 2 ? 0x2000 : 0x2100, c.view);
        const bool f5 = *c.f5Label != '\0';
        for (const BarEntry& e : kBar) {
            const bool isF5 = e.labelCol == 49;
            expectAt(e.keyCol, 25, isF5 && !f5 ? "  " : e.key, isF5 && !f5 ? 112 : 113);
            const std::string label = isF5 ? (f5 ? c.f5Label : "       ") : e.label;
            expectAt(e.labelCol, 25, label, e.labelCol == 37 ? c.dataMemAttr : 112);
        }
        std::string bar = " F1 Help  F2 ProgMem  F3 Config  F4 DataMem  F5 Address  F10 Menu     Esc Exit ";
        bar.replace(45, 10, f5 ? std::string("F5 ") + c.f5Label : std::string(10, ' '));
        EXPECT_EQ(row(25, 1, 79), bar);
        EXPECT_EQ(attrAt(80, 25), 30) << "column 80 stays in the main screen's blue";
    }
}

TEST_F(ViewsTest, ConfigViewShowsIdWordsFillerAndConfigurationWord) {
    progbuf[0x2000] = 0x0001;
    progbuf[0x2003] = 0xFFFF;
    progbuf[0x2004] = 0x1111;  // the unused words never show
    progbuf[0x2007] = 0x3FF1;
    draw(0x2000, 2);
    expectAt(23, 8, "ID Location and Configuration Word", 28);
    expectAt(15, 10, " 2000:  0001 3FFF 3FFF FFFF ---- ---- ---- 3FF1 ", 30);
    EXPECT_EQ(row(10, 63), std::string(18, ' '));
    EXPECT_EQ(row(4), std::string(80, ' ')) << "no program heading";
    EXPECT_EQ(row(6), std::string(80, ' '));

    setLanguage(Language::English);
    draw(0x2000, 2);
    expectAt(23, 8, "ID Locations and Configuration Word", 28);
    EXPECT_EQ(row(8, 58), std::string(23, ' '));
}

TEST_F(ViewsTest, DataViewShowsLowBytesWithOffsetLabels) {
    progbuf[0x2100] = 0x3FFF;
    progbuf[0x2101] = 0x1234;
    progbuf[0x213F] = 0x00A5;
    draw(0x2100, 3);
    expectAt(35, 8, "Data Memory", 28);
    const char* labels[] = {" 0000:  ", " 0010:  ", " 0020:  ", " 0030:  "};
    for (int r = 0; r < 4; ++r) {
        expectAt(12, 10 + r, labels[r], 30);
    }
    expectAt(20, 10, "FF 34 FF FF FF FF FF FF FF FF FF FF FF FF FF FF ", 30);
    expectAt(65, 13, "A5 ", 30);
    EXPECT_EQ(row(14), std::string(80, ' '));
}

// The newer devices' words: a second configuration word on the row, the
// device ID and the calibration below it; the original seven show none of them.
TEST_F(ViewsTest, ConfigViewAddsTheWordsEachDeviceHas) {
    struct Case {
        const char* name;
        std::uint8_t device;
        std::uint16_t id;     // the word at 0x2006
        const char* row10;    // from column 63
        const char* rows[3];  // rows 15-17 from column 15
    };
    const Case cases[] = {
        {"F84", 3, 0x0563, "", {"", "", ""}},
        {"CE625", 6, 0x0563, "", {"", "", ""}},
        {"F84A", 7, 0x0563, "", {" 2006:  0563  Device ID: PIC16F84A, revision 3", "", ""}},
        {"F887", 25, 0x2082, "1234",
         {" 2006:  2082  Device ID: PIC16F887, revision 2", " 2009:  2A5C  calibration word (read-only)", ""}},
        {"F88NotRead", 12, 0x3FFF, "1234", {" 2006:  3FFF  not read yet (or no chip)", "", ""}},
        {"F675", 18, 0x0FC1, "",
         {" 2006:  0FC1  Device ID: PIC12F675, revision 1", " 03FF:  3454  OSCCAL, oscillator calibration (read-only)",
          " 2007:  3000  band-gap bits 13:12 of 2007 (read-only)"}},
        {"RefusedPart", 9, 0x07C4, "", {" 2006:  07C4  Device ID: PIC16F628 - not supported", "", ""}},
        {"OtherKnownPart", 9, 0x1104, "", {" 2006:  1104  Device ID: PIC16F648A, revision 4", "", ""}},
        {"Unknown", 9, 0x1234, "", {" 2006:  1234  unknown device", "", ""}},
        // A baseline part: OSCCAL at its last word and the backup behind the IDs, at their chip addresses.
        {"F10F200", 52, 0x0563, "",
         {" 00FF:  3FFF  OSCCAL, oscillator calibration (read-only)", " 0104:  3FFF  backup OSCCAL (read-only)", ""}},
    };
    setLanguage(Language::English);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreen();
        resetImageState();
        tippic = c.device;
        progbuf[0x2006] = c.id;
        progbuf[0x2007] = 0x31FF;
        progbuf[0x2008] = 0x1234;
        progbuf[0x2009] = 0x2A5C;
        progbuf[0x03FF] = 0x3454;
        draw(0x2000, 2);
        expectAt(15, 10, " 2000:  3FFF 3FFF 3FFF 3FFF ---- ---- ---- 31FF ", 30);
        const std::string r10 = c.row10;
        EXPECT_EQ(row(10, 63, static_cast<int>(r10.size())), r10);
        EXPECT_EQ(row(10, 63 + static_cast<int>(r10.size())), std::string(18 - r10.size(), ' '));
        for (int r = 0; r < 3; ++r) {
            const std::string text = c.rows[r];
            EXPECT_EQ(row(15 + r, 1, 14), std::string(14, ' '));
            EXPECT_EQ(row(15 + r, 15, static_cast<int>(text.size())), text) << "row " << 15 + r;
            EXPECT_EQ(row(15 + r, 15 + static_cast<int>(text.size())), std::string(66 - text.size(), ' '));
        }
        for (int r : {11, 12, 13, 14}) {  // row 18 on holds the configuration fields
            EXPECT_EQ(row(r), std::string(80, ' ')) << r;
        }
    }
    setLanguage(Language::Russian);
    tippic = 18;
    resetScreen();
    draw(0x2000, 2);
    EXPECT_EQ(row(16, 15), " 03FF:  3454  OSCCAL, калибровка генератора (только чтение)" + std::string(7, ' '));
}

// Under the words, each configuration word by its fields, as the assemblers
// name them in either language, from row 18: a word's fields wrap onto the
// next row at a field, the set bits in no field that the chip has follow.
TEST_F(ViewsTest, ConfigViewShowsEachConfigurationWordByItsFields) {
    std::uint16_t f628a = 0x3F70;  // what gpasm makes of the source below
    if (testing::haveTool("gpasm")) {
        const testing::ScratchDir dir("views-config");
        std::string error;
        const auto hex = testing::assemble("16f628a",
                                           "    __config _FOSC_INTOSCIO & _WDTE_OFF & _PWRTE_ON & _MCLRE_ON & "
                                           "_BOREN_ON & _LVP_OFF & _CPD_OFF & _CP_OFF\n    org 0\n    nop",
                                           dir.path(), error);
        ASSERT_TRUE(hex) << error;
        tippic = 9;
        ASSERT_EQ(loadihex(*hex), 0);
        f628a = progbuf[0x2007];
    }
    struct Case {
        std::uint8_t device;
        std::uint16_t word0, word1;
        Language lang;
        std::array<const char*, 4> rows;  // rows 18-21
    };
    const Case cases[] = {
        {9, f628a, 0x3FFF, Language::Russian,
         {" 2007: FOSC=INTOSCIO WDTE=OFF PWRTE=ON MCLRE=ON BOREN=ON LVP=OFF CPD=OFF CP=OFF", "", "", ""}},
        {9, f628a, 0x3FFF, Language::English,
         {" 2007: FOSC=INTOSCIO WDTE=OFF PWRTE=ON MCLRE=ON BOREN=ON LVP=OFF CPD=OFF CP=OFF", "", "", ""}},
        {12, 0x3F13, 0x3FFC, Language::English,
         {" 2007: FOSC=EXTRCCLK WDTE=OFF PWRTE=ON MCLRE=OFF BOREN=OFF LVP=OFF CPD=OFF",
          "       WRT=OFF DEBUG=OFF CCPMX=RB0 CP=OFF", " 2008: FCMEN=OFF IESO=OFF", ""}},
        // Bit 7 of the CE62x is the chip's but in no field (said when it is
        // cleared; erased, it says nothing); bits 13:12 of the
        // 12F675 are its band-gap calibration, shown above; 16F628A's 1s in
        // bits it lacks are nothing.
        {6, 0x3F7F, 0x3FFF, Language::Russian,
         {" 2007: FOSC=RC WDTE=ON PWRTE=OFF CP=OFF BOREN=ON прочие биты 0080", "", "", ""}},
        {6, 0x3FFF, 0x3FFF, Language::Russian, {" 2007: FOSC=RC WDTE=ON PWRTE=OFF CP=OFF BOREN=ON", "", "", ""}},
        {6, 0x3F7F, 0x3FFF, Language::English,
         {" 2007: FOSC=RC WDTE=ON PWRTE=OFF CP=OFF BOREN=ON other bits 0080", "", "", ""}},
        {18, 0x31B4, 0x3FFF, Language::English,
         {" 2007: FOSC=INTRCIO WDTE=OFF PWRTE=OFF MCLRE=ON BOREN=OFF CP=OFF CPD=OFF", "", "", ""}},
        {3, 0x3FF1, 0x3FFF, Language::Russian, {" 2007: FOSC=XT WDTE=OFF PWRTE=ON CP=OFF", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "device " << int{c.device} << " " << languageCode(c.lang));
        resetScreen();
        setLanguage(c.lang);
        tippic = c.device;
        progbuf[0x2007] = c.word0;
        progbuf[0x2008] = c.word1;
        draw(0x2000, 2);
        for (int r = 0; r < 4; ++r) {
            const std::string text = utf8ToCp866(c.rows.at(static_cast<std::size_t>(r)));
            EXPECT_EQ(screen().text(18 + r), text + std::string(80 - text.size(), ' ')) << "row " << 18 + r;
            EXPECT_TRUE(allAttr(18 + r, 1, 80, 30)) << "row " << 18 + r;
        }
        for (int r : {22, 23}) {
            EXPECT_EQ(row(r), std::string(80, ' ')) << r;
        }
    }
}

// Every device's words, each field at its longest value and every bit in no
// field set, stay within rows 18-21 (a PIC18F's bytes within rows 17-22; an
// 80x24 terminal shows rows 1-24) and columns 2-79.
TEST_F(ViewsTest, EveryDevicesLongestFieldsFitTheirRows) {
    for (std::uint8_t d = 0; d < kDeviceCount; ++d) {
        SCOPED_TRACE(deviceName(d));
        resetScreen();
        resetImageState();
        tippic = d;
        eraseImage();
        std::vector<std::string> items;
        const bool pic18 = isPic18(d);
        for (std::size_t w = 0; w < device().configWords; ++w) {
            auto word = static_cast<std::uint16_t>(pic18 ? 0xFF : 0x3FFF);
            for (const ConfigField& f : configFields(d, w)) {
                const auto longest = std::max_element(f.values.begin(), f.values.end(), [](const auto& a, const auto& b) {
                    return a.name.size() < b.name.size();
                });
                word = static_cast<std::uint16_t>((word & ~f.mask) | longest->bits);
                items.push_back(std::string(f.name) + "=" + std::string(longest->name));
            }
            if (std::uint16_t* cell = regionCell(RegionKind::Config, static_cast<std::uint32_t>(w))) {
                *cell = word;
            }
        }
        draw(0x2000, 2);
        std::string shown;
        const int last = pic18 ? 22 : 21;
        for (int r = pic18 ? 17 : 18; r <= last; ++r) {
            shown += row(r) + " ";
            EXPECT_EQ(row(r, 80, 1), " ") << r;
        }
        for (const std::string& item : items) {
            EXPECT_NE(shown.find(" " + item + " "), std::string::npos) << item << " in: " << shown;
        }
        EXPECT_EQ(row(last + 1), std::string(80, ' '));
    }
}

// The enhanced mid-range's block from 0x8000 on one row, its device ID and
// calibration words below, its EEPROM bytes from the packed image, its
// program memory paged up to the 16K words of a 16F1939.
TEST_F(ViewsTest, EnhancedViewsShowTheirWordsThroughTheMap) {
    setLanguage(Language::English);
    tippic = static_cast<std::uint8_t>(*deviceByName("16F1827"));
    eraseImage();
    for (unsigned k = 0; k < 4; ++k) {
        *regionCell(RegionKind::UserId, k) = static_cast<std::uint16_t>(k + 1);
    }
    *regionCell(RegionKind::DeviceId, 0) = 0x27A1;
    *regionCell(RegionKind::Config, 0) = 0xFFE4;  // as gpasm writes it: shown in 14 bits
    *regionCell(RegionKind::Calibration, 1) = 0x1234;
    *regionCell(RegionKind::Data, 0xFF) = 0x00A5;
    draw(0x2000, 2);
    expectAt(15, 10, " 8000:  0001 0002 0003 0004 ---- ---- 27A1 3FE4 3FFF ", 30);
    EXPECT_EQ(row(15, 15, 47), " 8006:  27A1  Device ID: PIC16F1827, revision 1");
    EXPECT_EQ(row(17, 15, 14), " 800A:  1234  ");
    resetScreen();
    draw(0x2100, 3);
    expectAt(20, 21, "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF A5 ", 30);

    tippic = static_cast<std::uint8_t>(*deviceByName("16F1939"));
    eraseImage();
    progbuf[0x3FFF] = 0x3442;
    resetScreen();
    draw(0x3F80, 1);
    EXPECT_EQ(row(21, 15, 8), " 3FF8:  ");
    EXPECT_EQ(row(21, 58, 4), "3442");

    tippic = static_cast<std::uint8_t>(*deviceByName("16F18345"));
    eraseImage();
    resetScreen();
    draw(0x2000, 2);
    expectAt(15, 10, " 8000:  3FFF 3FFF 3FFF 3FFF ---- ---- 3FFF 3FFF 3FFF 3FFF 3FFF ", 30);
    EXPECT_EQ(row(19, 15, 8), " E003:  ");
    setLanguage(Language::Russian);
}

// Sixteen bytes a row: 64 bytes as always (also on a device without data
// memory), 128 on rows 10-17, 256 under a heading moved up to row 4.
TEST_F(ViewsTest, DataViewShowsEveryByteOfTheDevice) {
    struct Case {
        std::uint8_t device;
        int heading, first, rows;
    };
    const Case cases[] = {{3, 8, 10, 4}, {5, 8, 10, 4}, {7, 8, 10, 4}, {9, 8, 10, 8}, {10, 4, 6, 16}, {25, 4, 6, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.device));
        resetScreen();
        resetImageState();
        tippic = c.device;
        const int bytes = c.rows * 16;
        progbuf[0x2100 + bytes - 1] = 0x00A5;
        if (0x2100 + bytes < static_cast<int>(kImageWords)) {
            progbuf[0x2100 + bytes] = 0x005A;  // one past the device's memory: not shown
        }
        draw(0x2100, 3);
        expectAt(35, c.heading, "Data Memory", 28);
        char label[16];
        std::snprintf(label, sizeof label, " %04X:  ", static_cast<unsigned>(bytes - 16));
        expectAt(12, c.first + c.rows - 1, label, 30);
        expectAt(20, c.first + c.rows - 1, "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF A5 ", 30);
        for (int r : {c.heading - 1, c.heading + 1, c.first + c.rows, 22, 23}) {
            EXPECT_EQ(row(r), std::string(80, ' ')) << r;
        }
    }
}

TEST_F(ViewsTest, StatusLineNamesDeviceSizeAndFile) {
    struct Case {
        std::uint8_t device;
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {6, "", "  PIC16CE625 (800H)    "},
        {0, "", "  PIC16C83 (200H)    "},
        {3, "prog.hex", "  PIC16F84 (400H)   prog.hex "},
        {4, "../x/Файл.hex", "  PIC16CE623 (200H)   ../x/Файл.hex "},
        {9, "a.hex", "  PIC16F628A (800H)   a.hex "},
        {25, "", "  PIC16F887 (2000H)    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        resetScreen();
        tippic = c.device;
        filename = c.file;
        draw(0, 1);
        const std::string text = c.text;
        const int len = static_cast<int>(utf8ToCp866(text).size());
        expectAt(1, 24, text, 49);
        EXPECT_EQ(row(24, 1 + len), std::string(static_cast<std::size_t>(80 - len), ' '));
        for (int col = 1 + len; col <= 80; ++col) {
            EXPECT_EQ(attrAt(col, 24) & 0x70, 0x10) << "blue background at column " << col;
        }
    }
}

// A name as the file system holds it, in the locale's character set (from the
// command line, or built by the file prompt), is shown as what it says.
TEST_F(ViewsTest, StatusLineShowsANameInTheLocalesCharacterSet) {
    if (!testing::russianLocales().made()) {
        GTEST_SKIP() << "localedef cannot make the ru_RU locales here";
    }
    struct Case {
        const char* locale;
        const char* file;  // тест.hex
    };
    const Case cases[] = {
        {"ru_RU.KOI8-R", "\xD4\xC5\xD3\xD4.hex"},
        {"ru_RU.ISO-8859-5", "\xE2\xD5\xE1\xE2.hex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const testing::LocaleEnv env(c.locale);
        resetScreen();
        filename = c.file;
        draw(0, 1);
        EXPECT_EQ(row(24, 1, 32), "  PIC16CE625 (800H)   тест.hex  ");
    }
}

TEST_F(ViewsTest, StatusLineShortensANameThatDoesNotFit) {
    struct Case {
        std::string name;
        std::string shown;  // what the row shows after the device part
    };
    const std::string tail56(56, 'b');
    const Case cases[] = {
        {std::string(56, 'n'), std::string(56, 'n')},          // the longest name that fits whole
        {"a" + tail56, "..." + tail56.substr(3)},               // one more: shortened at the front
        {std::string(300, 'x') + "/end.hex", "..." + std::string(45, 'x') + "/end.hex"},
        {"dir/\n\t.hex", "dir/??.hex"},                          // control characters cannot move the cursor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        resetScreen();
        textattr(30);
        clrscr();
        gotoxy(1, 23);
        cprintf("row 23 stays");
        filename = c.name;
        Dump(0, View::Program);
        EXPECT_EQ(row(23, 1, 12), "row 23 stays");
        EXPECT_EQ(row(24, 1, 22), "  PIC16CE625 (800H)   ");
        EXPECT_EQ(row(24, 23, static_cast<int>(c.shown.size()) + 1), c.shown + " ");
        EXPECT_EQ(attrAt(80, 24) & 0x70, 0x10) << "the text never reaches column 80";
        EXPECT_EQ(row(25, 1, 3), " F1");
    }
    EXPECT_EQ(filename, "dir/\n\t.hex") << "only the display is shortened";
}

// Demonstration mode shows at the status row's right end, in the language
// chosen; a file name gives way to it, and column 80 stays blue.
TEST_F(ViewsTest, StatusLineMarksDemonstrationModeAtItsRightEnd) {
    struct Case {
        Language lang;
        std::string file;
        std::string shown;  // the file name as the row shows it
        const char* mark;
    };
    const Case cases[] = {
        {Language::Russian, "prog.hex", "prog.hex", " ДЕМО "},
        {Language::English, "prog.hex", "prog.hex", " DEMO "},
        {Language::English, std::string(60, 'n'), "..." + std::string(46, 'n'), " DEMO "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.size());
        setLanguage(c.lang);
        resetScreen();
        demo = 1;
        filename = c.file;
        draw(0, 1);
        const std::string text = "  PIC16CE625 (800H)   " + c.shown + " ";
        expectAt(1, 24, text, 49);
        expectAt(74, 24, c.mark, 49);
        for (int col = 1 + static_cast<int>(text.size()); col < 74; ++col) {
            EXPECT_EQ(attrAt(col, 24) & 0x70, 0x10) << "blue between the text and the mark, column " << col;
        }
        EXPECT_EQ(attrAt(80, 24) & 0x70, 0x10);
        EXPECT_EQ(screen().winBottom, 25) << "nothing scrolled";
        EXPECT_EQ(row(25, 1, 3), " F1");
    }
    demo = 0;
    filename = "prog.hex";
    pechatPic();
    EXPECT_EQ(row(24, 32), std::string(49, ' ')) << "no mark with a programmer";
}

TEST_F(ViewsTest, PechatPicAloneRedrawsOnlyTheStatusRow) {
    textattr(30);
    clrscr();
    Dump(0, View::Program);
    const std::string before = screen().text(6);
    tippic = 3;
    pechatPic();
    EXPECT_EQ(row(24, 1, 21), "  PIC16F84 (400H)    ");
    EXPECT_EQ(screen().text(6), before);
    EXPECT_EQ(screen().attr, 49);
    EXPECT_EQ(screen().winTop, 1);
    EXPECT_EQ(screen().winBottom, 25);
}

TEST_F(ViewsTest, DumpLeavesWholeScreenWindowAndAttribute30) {
    for (std::uint8_t view : {1, 2, 3, 0}) {
        Dump(view == 2 ? 0x2000 : 0, View{view});
        EXPECT_EQ(screen().attr, 30);
        EXPECT_EQ(screen().winLeft, 1);
        EXPECT_EQ(screen().winRight, 80);
        EXPECT_EQ(screen().winTop, 1);
        EXPECT_EQ(screen().winBottom, 25);
    }
}

}  // namespace
}  // namespace lptpic

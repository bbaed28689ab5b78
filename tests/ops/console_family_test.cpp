// What the operation box shows when the chip in the socket is not the
// selected device, when the image's calibration is left out, when a chip
// without calibration is to be erased, and when IDs written alone would
// need an erase.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "device/device.h"
#include "image/image.h"
#include "ops/ops_fixture.h"
#include "platform/keys.h"

namespace lptpic::testing {
namespace {

using Rows = std::vector<std::string>;

class ConsoleFamilyTest : public OpsTest {
protected:
    void SetUp() override {
        OpsTest::SetUp();
        tippic = static_cast<std::uint8_t>(*deviceByName("16F628A"));
        openBox();
    }
};

TEST_F(ConsoleFamilyTest, WrongChipNamesWhatIsInTheSocket) {
    struct Case {
        std::uint16_t word;
        Rows rows;
    };
    const std::vector<Case> cases = {
        {0x0763, {"  В панели PIC16F88 rev 3", "  Выбран PIC16F628A", "  Ничего не стерто и не записано"}},
        {0x07C1, {"  В панели PIC16F628 rev 1", "  Этот PIC не поддерживается", "  Ничего не стерто и не записано"}},
        {0x3FFF, {"  Нет чипа или нет питания", "  или PIC без ID (16F84 и т.п.)", "  Ничего не стерто и не записано"}},
        {0x1234, {"  Неизвестный чип, ID 1234", "  Ничего не стерто и не записано"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        clrscr();
        rep.wrongChip(Op::Verify, identify(c.word), c.word);  // the verify's own key wait follows
        EXPECT_EQ(boxRows(), c.rows);
    }
    // A write closes its box at once: the message waits for a key.
    clrscr();
    term.push(keys::kEnter);
    rep.wrongChip(Op::Write, identify(0x3FFF), 0x3FFF);
    EXPECT_EQ(term.left(), 0U);
    EXPECT_EQ(boxRows(), (Rows{"  Нет чипа или нет питания", "  или PIC без ID (16F84 и т.п.)",
                               "  Ничего не стерто и не записано", "      Нажмите любую клавишу"}));
}

TEST_F(ConsoleFamilyTest, ReadStoppedShowsItsMessageInTheOperationBox) {
    for (const auto& [lang, rows] :
         {std::pair{Language::Russian, Rows{"  Нет чипа или нет питания", "  или PIC без ID (16F84 и т.п.)", "  Ничего не прочитано", "      Нажмите любую клавишу"}},
          std::pair{Language::English, Rows{"  No chip, or no power", "  or a PIC without an ID (16F84)", "  Nothing was read", "          Press any key"}}}) {
        SCOPED_TRACE(languageCode(lang));
        setLanguage(lang);
        window(1, 1, kScreenCols, kScreenRows);  // as the read leaves it after its heading
        term.push(keys::kEnter);
        rep.wrongChip(Op::Read, identify(0x0000), 0x0000);
        EXPECT_EQ(term.left(), 0U);
        EXPECT_EQ(boxRows(), rows);
        EXPECT_EQ(wherex(), 1);  // the whole screen is the window again
    }
}

TEST_F(ConsoleFamilyTest, CalibrationKeptAndTheEraseQuestion) {
    term.push(keys::kEnter);
    rep.calibrationKept(0x3FF, 0x3450, 0x3480);
    EXPECT_EQ(boxRows(), (Rows{"  Оставлена калибровка чипа:", "  03FF = 3450, в файле 3480",
                               "      Нажмите любую клавишу"}));
    for (const char answer : {'y', 'n'}) {
        clrscr();
        term.push(keys::ch(answer));
        if (answer == 'n') {
            term.push(keys::kEnter);  // declined, a write waits for a key before its box closes
        }
        const bool yes = rep.insistOnErase(Op::Write, 0x3FF, 0x3FFF);
        EXPECT_EQ(yes, answer == 'y');
        if (yes) {
            EXPECT_EQ(boxRows(), Rows{});  // the box is cleared for the erase and write
        } else {
            EXPECT_EQ(boxRows(), (Rows{"  03FF = 3FFF", "  Не RETLW: калибровка потеряна",
                                       "  Стирать все равно? (Y/N)  N", "  Ничего не стерто и не записано",
                                       "      Нажмите любую клавишу"}));
            EXPECT_EQ(term.left(), 0U);
        }
    }
    setLanguage(Language::English);
    clrscr();
    term.push({keys::ch('n'), keys::kEnter});
    EXPECT_FALSE(rep.insistOnErase(Op::Write, 0x3FF, 0x3FFF));
    EXPECT_EQ(boxRows(), (Rows{"  03FF = 3FFF", "  No RETLW: calibration lost", "  Erase anyway? (Y/N)  N",
                               "  Nothing erased or written", "          Press any key"}));
}

TEST_F(ConsoleFamilyTest, AWriteThatNeedsAnEraseSaysSoAndWaitsForAKey) {
    term.push(keys::kEnter);
    rep.needsErase(0x2000, 0x0001, 0x0004);
    EXPECT_EQ(term.left(), 0U);
    EXPECT_EQ(boxRows(), (Rows{"  2000 = 0001, нужно 0004", "  Бит 0->1 - только стиранием!", "  Нужен Write > All memory",
                               "  Ничего не стерто и не записано", "      Нажмите любую клавишу"}));
}

// A board declared at a voltage the chip does not take: both, and nothing done.
TEST_F(ConsoleFamilyTest, ADeclaredVoltageTheChipDoesNotTakeIsToldInTheBox) {
    tippic = static_cast<std::uint8_t>(*deviceByName("16F882"));
    declareBoardVpp(130);
    for (const auto& [lang, rows] :
         {std::pair{Language::Russian, Rows{"  Плата дает Vpp (--vpp), В: 13.0", "  PIC берет, В: 10.0-12.0",
                                            "  Ничего не стерто и не записано", "      Нажмите любую клавишу"}},
          std::pair{Language::English, Rows{"  Board's Vpp (--vpp), V: 13.0", "  The PIC takes, V: 10.0-12.0",
                                            "  Nothing erased or written", "          Press any key"}}}) {
        setLanguage(lang);
        clrscr();
        term.push(keys::kEnter);
        rep.vppOutside(Op::Write);
        EXPECT_EQ(term.left(), 0U);
        EXPECT_EQ(boxRows(), rows);
    }
    declareBoardVpp(0);
}

// A part of at most 9 V without a key entry on a board whose voltage is not
// declared: its range, what to do, and nothing done.
TEST_F(ConsoleFamilyTest, AnUndeclaredVoltageIsRefusedForANineVoltPart) {
    tippic = static_cast<std::uint8_t>(*deviceByName("18F14K50"));
    for (const auto& [lang, rows] :
         {std::pair{Language::Russian, Rows{"  PIC берет, В: 8.0-9.0", "  Укажите Vpp платы (--vpp)",
                                            "  Ничего не стерто и не записано", "      Нажмите любую клавишу"}},
          std::pair{Language::English, Rows{"  The PIC takes, V: 8.0-9.0", "  Declare the board's Vpp (--vpp)",
                                            "  Nothing erased or written", "          Press any key"}}}) {
        setLanguage(lang);
        clrscr();
        term.push(keys::kEnter);
        rep.vppUndeclared(Op::Write);
        EXPECT_EQ(term.left(), 0U);
        EXPECT_EQ(boxRows(), rows);
    }
}

// The board's voltage not declared and perhaps above what the chip takes:
// its maximum, the question; Y goes ahead in a cleared box, N does nothing.
TEST_F(ConsoleFamilyTest, AnUndeclaredVoltageAboveTheChipsIsAskedFor) {
    tippic = static_cast<std::uint8_t>(*deviceByName("18F2550"));
    term.push(keys::ch('y'));
    EXPECT_TRUE(rep.boardVppAllowed(Op::Write));
    EXPECT_EQ(boxRows(), Rows{});
    setLanguage(Language::English);
    term.push({keys::ch('n'), keys::kEnter});
    EXPECT_FALSE(rep.boardVppAllowed(Op::Write));
    EXPECT_EQ(term.left(), 0U);
    EXPECT_EQ(boxRows(), (Rows{"  The PIC takes at most, V: 12.5", "  Use the board's Vpp? (Y/N)  N",
                               "  Nothing erased or written", "          Press any key"}));
}

}  // namespace
}  // namespace lptpic::testing

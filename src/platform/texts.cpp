#include "platform/texts.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <numeric>

#include "platform/cp866.h"

namespace lptpic {

namespace {

constexpr std::size_t kLanguageCount = kLanguages.size();
constexpr std::array<std::string_view, kLanguageCount> kCodes = {"ru", "en"};

struct Row {
    TextId id;
    TextPlace place;
    std::array<std::string_view, kLanguageCount> text;  // UTF-8, in the order of Language
};

constexpr Output kWin = Output::Window;
constexpr Output kOut = Output::Stdout;

// One row per text. A translation keeps its text's line breaks and stays
// within its place: pad or shorten the words, never move a box.
constexpr std::array<Row, kTextCount> kRows = {{
    {TextId::Title, {kWin, 80, 10, 0, true},
     {"    Программатор контроллеров PIC16C/Fxxx (Uпр = 12...14v)   ",
      "    PIC16C/Fxxx microcontroller programmer (Vpp = 12...14 V) "}},
    {TextId::DemoWarning, {kOut, 80, 1, 0, false},
     {"\nК порту LPT1 не подключен программатор!\nЖдите, через несколько секунд DEMO режим...\n",
      "\nNo programmer answers on the parallel port!\nPlease wait: DEMO mode in a few seconds...\n"}},
    {TextId::CommandLineLoadError, {kOut, 80, 1, 0, false},
     {"\n\nОшибка чтения HEX файла из командной строки.\nНажмите любую клавишу",
      "\n\nThe HEX file named on the command line could not be read.\nPress any key"}},
    // The current directory and an 11-character field follow the prompts.
    {TextId::LoadPrompt, {kWin, 80, 1, 22, false}, {"\n  Загрузить файл: ", "\n  Load from file: "}},
    {TextId::SavePrompt, {kWin, 80, 1, 22, false}, {"\n  Сохранить файл: ", "\n  Save to file: "}},
    // The file's name stands between the two halves, shortened to what is left.
    {TextId::OverwriteBefore, {kOut, 80, 1, 42, false}, {"  Файл ", "  File "}},
    {TextId::OverwriteAfter, {kOut, 80, 18, 1, false},
     {" существует. Переписать? (Enter)", " exists. Replace it? (Enter: yes, other: no)"}},
    {TextId::ReadHeading, {kWin, 28, 1, 0, false}, {"\n   Чтение PIC в буфер ОЗУ", "\n  Reading the PIC into RAM"}},
    {TextId::VerifyHeading, {kWin, 34, 1, 0, false},
     {"     Сравнение PIC c буфером\n\r", "  Comparing the PIC to the buffer\n\r"}},
    {TextId::BlankHeading, {kWin, 34, 1, 0, false},
     {"     Проверка PIC на чистоту\n\r", "  Checking that the PIC is blank\n\r"}},
    {TextId::WriteProgram, {kWin, 34, 1, 0, false},
     {"      Запись Program Memory\n\r", "      Writing Program Memory\n\r"}},
    {TextId::WriteData, {kWin, 34, 1, 0, false},
     {"        Запись Data Memory\n\r", "        Writing Data Memory\n\r"}},
    {TextId::WriteId, {kWin, 34, 1, 0, false}, {"        Запись ID, Config\n\r", "        Writing ID, Config\n\r"}},
    {TextId::WriteCheck, {kWin, 34, 1, 0, false},
     {"  Проверка записи Program Memory\n\r", "  Verifying Program Memory\n\r"}},
    // After "  Program memory:  " and a count of four digits.
    {TextId::Errors, {kWin, 34, 24, 0, false}, {" ошибок\n\r", " errors\n\r"}},
    {TextId::ErrorOne, {kWin, 34, 24, 0, false}, {" ошибок\n\r", " error\n\r"}},
    {TextId::Mismatch, {kWin, 34, 1, 0, false}, {"  Несовпадение данных!\a\n\r", "  Data mismatch!\a\n\r"}},
    {TextId::AllOk, {kWin, 34, 1, 0, false}, {"  Все ОК!\n\r", "  All OK!\n\r"}},
    {TextId::NotErased, {kWin, 34, 1, 0, false}, {"  ПЗУ не стерто!\a\n\r", "  Not erased!\a\n\r"}},
    {TextId::Blank, {kWin, 34, 1, 0, false}, {"  ПЗУ чисто\n\r", "  Blank\n\r"}},
    // Under the bar's Verify, as wide as the pull-down's other item.
    {TextId::MenuBlankCheck, {kWin, 80, 22, 0, true}, {" Blank ?    ", " Blank check"}},
    {TextId::ProtectedChip, {kWin, 34, 1, 0, false},
     {"  Защита установлена: PIC нельзя\n\r  сравнить с буфером. Все слова\n\r  проверены до установки защиты\n\r",
      "  Code protection is set: the PIC\n\r  cannot be compared. Every word\n\r  was read back before it was set\n\r"}},
    // Y sets the code protection in every language; the answer follows as "  Y".
    {TextId::ProtectQuestion, {kWin, 34, 1, 3, false},
     {"  Защиту устанавливать? (Y/N)", "  Code-protect the chip? (Y/N)"}},
    {TextId::ErrorAtAddress, {kWin, 34, 1, 4, false}, {"  Ошибка по адресу  ", "  Error at address  "}},
    {TextId::PressAnyKeyAfterError, {kWin, 34, 1, 0, false}, {"      Нажмите любую клавишу", "          Press any key"}},
    {TextId::PressAnyKey, {kWin, 34, 1, 0, false}, {"\n      Нажмите любую клавишу", "\n          Press any key"}},
    {TextId::ExitQuestion, {kWin, 24, 1, 0, false},
     {"\n   Выход из программы?           (Enter)", "\n   Quit the program?\r\n(Enter: yes, other: no)"}},
    // The ID words' entry fields follow the label that ends the text.
    {TextId::EditPrompt, {kWin, 50, 13, 0, true},
     {"Редактирование (xxxx, Enter)\n\r  2000:  ", "Editing (xxxx, Enter)\n\r  2000:  "}},
    {TextId::HelpTitle, {kWin, 61, 1, 0, false},
     {"\n       Программатор PIC контроллеров версия 2 (24.05.99)\n\n\r",
      "\n       lptpic, the PIC12F/16F and PIC16C/CE programmer\n\n\r"}},
    {TextId::HelpBody, {kWin, 61, 1, 0, false},
     {"     Программатор, собранный  по схеме  AN589  (DS00589A by\n\r"
      "  Microchip) подключается к порту LPT1. Исходный файл должен\n\r"
      "  быть в формате Intel HEX8M. Размещение данных в нем:\n\r"
      "  Program Memory - с адреса 0000H,\n\r"
      "  ID location ............. 2000H - 2003H,\n\r"
      "  Configuration Word ...... 2007H,\n\r"
      "  Data Memory ............. 2100H - 213FH.\n\r"
      "     По каждому  адресу  хранится  2 байта (lsb first), для\n\r"
      "  Data Memory значащим  является только младший байт. Такой\n\r"
      "  формат поддерживается MPASM (оператор DW).\n\r"
      "     HEX файл  должен  находиться  в директории, из которой\n\r"
      "  запускалась  эта программа. Допускается  ввод его имени в\n\r"
      "  командной строке.\n\n\r"
      "                     Нажмите любую клавишу",
      "     The programmer, an AN589 circuit (Microchip DS00589A),\n\r"
      "  is connected to the PC parallel port (--port= names it).\n\r"
      "  HEX files: Intel INHX8M (INHX32 is read too). Addresses:\n\r"
      "  Program Memory .......... from 0000H,\n\r"
      "  ID location ............. 2000H - 2003H,\n\r"
      "  Configuration Word ...... 2007H,\n\r"
      "  Data Memory ............. 2100H - 213FH.\n\r"
      "     Each address holds 2 bytes (low byte first); for Data\n\r"
      "  Memory only the low byte counts. This is the format of\n\r"
      "  MPASM (DW directive) and gpasm.\n\r"
      "     A file named in the File box is looked up in the\n\r"
      "  current directory; one named on the command line\n\r"
      "  (lptpic FILE.hex) may be given with its path.\n\n\r"
      "                        Press any key"}},
    // Each on its own row of the box, the port's own words between the first two.
    {TextId::PortFailed, {kWin, 80, 3, 0, false},
     {"Ошибка порта: операция прервана, дальше DEMO режим.",
      "Port error: the operation was stopped; DEMO mode from now on."}},
    {TextId::LinesOff, {kWin, 80, 3, 0, false}, {"Линии программатора выключены.", "The programmer's lines are off."}},
    {TextId::SwitchPowerOff, {kWin, 80, 3, 0, false},
     {"Выключите питание программатора!", "Switch the programmer's power off!"}},
    {TextId::PressAnyKeyAfterPortFailure, {kWin, 80, 3, 0, false}, {"Нажмите любую клавишу", "Press any key"}},
    {TextId::StateNotSaved, {kWin, 80, 3, 0, false},
     {"Файл состояния симулятора не записан: чип в нём не сохранён.",
      "The simulator's state file was not written: the chip is not kept."}},
    // After " 2006:  1063  " on the view's row: a name of up to 10 and a revision or a refusal follow.
    {TextId::IdDeviceId, {kWin, 80, 29, 34, false}, {"Код устройства: ", "Device ID: "}},
    {TextId::IdRevision, {kWin, 80, 55, 2, false}, {", ревизия ", ", revision "}},
    {TextId::IdRefused, {kWin, 80, 55, 0, false}, {" - не поддерживается", " - not supported"}},
    {TextId::IdUnknown, {kWin, 80, 29, 0, false}, {"неизвестное устройство", "unknown device"}},
    {TextId::IdNoChip, {kWin, 80, 29, 0, false}, {"нет чипа или не прочитан", "not read yet (or no chip)"}},
    {TextId::IdOscCal, {kWin, 80, 29, 0, false},
     {"OSCCAL, калибровка генератора (только чтение)", "OSCCAL, oscillator calibration (read-only)"}},
    {TextId::IdBandGap, {kWin, 80, 29, 0, false},
     {"band-gap, биты 13:12 слова 2007 (только чтение)", "band-gap bits 13:12 of 2007 (read-only)"}},
    {TextId::IdCalWord, {kWin, 80, 29, 0, false},
     {"калибровочное слово (только чтение)", "calibration word (read-only)"}},
    {TextId::IdHeading, {kWin, 80, 23, 0, false},
     {"ID Location and Configuration Word", "ID Locations and Configuration Word"}},
    // The box's rows from column 3; the heading follows a name of up to 10.
    // A Russian adapter row names both packages of its pair.
    {TextId::NoteHeading, {kWin, 80, 13, 0, false}, {" в программаторе AN589:", " on an AN589 board needs:"}},
    {TextId::NoteAdapter28, {kWin, 80, 3, 0, false},
     {"- переходник на 28/40 выводов: MCLR - 1, RB6/RB7 - 27/28 или 39/40",
      "- a 28-pin socket adapter: MCLR pin 1, RB6/RB7 pins 27/28"}},
    {TextId::NoteAdapter40, {kWin, 80, 3, 0, false},
     {"- переходник на 28/40 выводов: MCLR - 1, RB6/RB7 - 27/28 или 39/40",
      "- a 40-pin socket adapter: MCLR pin 1, RB6/RB7 pins 39/40"}},
    {TextId::NoteAdapter8, {kWin, 80, 3, 0, false},
     {"- переходник 8/14: MCLR 4, Vdd 1, Vss 8/14, данные GP0/RA0, такт GP1/RA1",
      "- an 8-pin adapter: MCLR 4, Vdd 1, Vss 8, data GP0, clock GP1"}},
    {TextId::NoteAdapter14, {kWin, 80, 3, 0, false},
     {"- переходник 8/14: MCLR 4, Vdd 1, Vss 8/14, данные GP0/RA0, такт GP1/RA1",
      "- a 14-pin adapter: MCLR 4, Vdd 1, Vss 14, data RA0, clock RA1"}},
    {TextId::NotePullDownRB4, {kWin, 80, 3, 0, false},
     {"- резистор с PGM (RB4) на землю: низковольтное программирование включено",
      "- a pull-down on PGM (RB4): low-voltage programming is on from the factory"}},
    {TextId::NotePullDownRB3, {kWin, 80, 3, 0, false},
     {"- резистор с PGM (RB3) на землю: низковольтное программирование включено",
      "- a pull-down on PGM (RB3): low-voltage programming is on from the factory"}},
    {TextId::NoteVpp12, {kWin, 80, 3, 0, false},
     {"- напряжение программирования не выше 12 В (плата дает 12...14 В)",
      "- a programming voltage of at most 12 V (the board is built for 12...14 V)"}},
    // The chip in the socket is not the selected device: operation box rows.
    {TextId::ChipInSocket, {kWin, 34, 1, 17, false}, {"  В панели ", "  Found: "}},
    {TextId::ChipSelected, {kWin, 34, 1, 10, false}, {"  Выбран ", "  Selected: "}},
    {TextId::ChipNotSupported, {kWin, 34, 1, 0, false},
     {"  Этот PIC не поддерживается\n\r", "  This PIC is not supported\n\r"}},
    {TextId::NoChip, {kWin, 34, 1, 0, false}, {"  Нет чипа или нет питания\n\r", "  No chip, or no power\n\r"}},
    {TextId::NoChipOrNoId, {kWin, 34, 1, 0, false},
     {"  или PIC без ID (16F84 и т.п.)\n\r", "  or a PIC without an ID (16F84)\n\r"}},
    {TextId::UnknownChip, {kWin, 34, 1, 4, false}, {"  Неизвестный чип, ID ", "  Unknown chip, ID "}},
    {TextId::NothingDone, {kWin, 34, 1, 0, false},
     {"  Ничего не стерто и не записано\n\r", "  Nothing erased or written\n\r"}},
    {TextId::NothingRead, {kWin, 34, 1, 0, false}, {"  Ничего не прочитано\n\r", "  Nothing was read\n\r"}},
    // The row after it: "  03FF = 3454" and the image's value after CalibrationInFile.
    {TextId::CalibrationKept, {kWin, 34, 1, 0, false},
     {"  Оставлена калибровка чипа:\n\r", "  The chip's calibration is kept:\n\r"}},
    {TextId::CalibrationInFile, {kWin, 34, 14, 4, false}, {", в файле ", ", the file has "}},
    // After "  03FF = 3FFF" on the row above.
    {TextId::NoCalibration, {kWin, 34, 1, 0, false},
     {"  Не RETLW: калибровка потеряна\n\r", "  No RETLW: calibration lost\n\r"}},
    {TextId::EraseAnyway, {kWin, 34, 1, 3, false}, {"  Стирать все равно? (Y/N)", "  Erase anyway? (Y/N)"}},
    {TextId::NoteVpp135, {kWin, 80, 3, 0, false},
     {"- напряжение программирования не выше 13,5 В (плата дает 12...14 В)",
      "- a programming voltage of at most 13.5 V (the board is built for 12...14 V)"}},
    // Columns 74-79 of the status row; the file name gives way to it.
    {TextId::StatusDemo, {kWin, 80, 74, 0, true}, {" ДЕМО ", " DEMO "}},
    // After "  Data Memory ............. " in the help window.
    {TextId::HelpNoDataMemory, {kWin, 61, 28, 0, false}, {"нет.", "none."}},
    // After "  2001 = 0002"; the wanted word follows.
    {TextId::WantedWord, {kWin, 34, 14, 4, false}, {", нужно ", ", wanted "}},
    {TextId::BitNeedsErase, {kWin, 34, 1, 0, false},
     {"  Бит 0->1 - только стиранием!\a\n\r", "  Bits 0->1 need an erase!\a\n\r"}},
    {TextId::UseWriteAll, {kWin, 34, 1, 0, false},
     {"  Нужен Write > All memory\n\r", "  Use Write > All memory\n\r"}},
    // A row of the view from column 8: four hex digits follow.
    {TextId::FieldsOutside, {kWin, 80, 8, 4, false}, {"прочие биты ", "other bits "}},
    // The chooser's box is 60 columns wide; ChooseValue follows a field's name of up to 8 and ": ".
    {TextId::ChooseField, {kWin, 60, 1, 0, false},
     {" Поле: стрелки - выбор, Enter - значения, Esc - отмена", " Field: arrows choose, Enter: its values, Esc: cancel"}},
    {TextId::ChooseValue, {kWin, 60, 11, 0, false},
     {"стрелки - выбор, Enter - установить, Esc - назад", "arrows choose, Enter: set it, Esc: back"}},
    // Operation box rows; the setting (up to 9) follows the first text, "  Y" or "  N" the second.
    {TextId::LockOutSetting, {kWin, 34, 1, 9, false}, {"  Плата не войдет в PIC: ", "  Board locked out by "}},
    {TextId::LockOutQuestion, {kWin, 34, 1, 3, false}, {"\n\r  Записать все равно? (Y/N)", "\n\r  Write all the same? (Y/N)"}},
    // Operation box rows; "13.0" follows the first, "10.0-12.0" the second.
    {TextId::VppDeclared, {kWin, 34, 1, 4, false}, {"  Плата дает Vpp (--vpp), В: ", "  Board's Vpp (--vpp), V: "}},
    {TextId::VppTaken, {kWin, 34, 1, 9, false}, {"  PIC берет, В: ", "  The PIC takes, V: "}},
    // Board note rows of the enhanced mid-range.
    {TextId::NoteAdapter20, {kWin, 80, 3, 0, false},
     {"- переходник 20 выв.: MCLR 4, Vdd 1, Vss 20, данные RA0 (19), такт RA1 (18)",
      "- a 20-pin adapter: MCLR 4, Vdd 1, Vss 20, data RA0 (19), clock RA1 (18)"}},
    {TextId::NoteIcspOnRc, {kWin, 80, 3, 0, false},
     {"- данные на RC0, такт на RC1 (выводы 10/9 у 14-выводного, 16/15 у 20-выв.)",
      "- data on RC0, clock on RC1 (pins 10/9 of 14, 16/15 of 20)"}},
    {TextId::NoteKeyEntry, {kWin, 80, 3, 0, false},
     {"- только вход по ключу (LVP=1), MCLR на земле: сперва тест линий, клавиша L",
      "- key entry only (LVP=1), MCLR held low: check it first (line test, key L)"}},
    {TextId::NoteVppEntry, {kWin, 80, 3, 0, false},
     {"- вход с Vpp платы 8-9 В (--vpp), сперва Vpp, затем питание",
      "- entered with the board's 8-9 V (--vpp), programming voltage first"}},
    {TextId::NoteBaselinePins, {kWin, 80, 3, 0, false},
     {"- данные, такт, MCLR, Vdd, Vss - по описанию чипа (10F: GP0, GP1, GP3)",
      "- data, clock, MCLR, Vdd, Vss as its data sheet says (10F: GP0, GP1, GP3)"}},
    {TextId::NoteVppBaseline, {kWin, 80, 3, 0, false},
     {"- напряжение программирования 12,5...13,5 В (12 В для 16F88x мало)",
      "- a programming voltage of 12.5...13.5 V (the 12 V for the 16F88x is too low)"}},
    // After "  03FF = 3FFF" on the row above.
    {TextId::ForeignWord, {kWin, 34, 1, 0, false},
     {"  Биты 13:12: чип не 12-битный\n\r", "  Bits 13:12 set: no 12-bit chip\n\r"}},
    {TextId::IdBackupOscCal, {kWin, 80, 29, 0, false},
     {"копия OSCCAL (только чтение)", "backup OSCCAL (read-only)"}},
    {TextId::NoMovlw, {kWin, 34, 1, 0, false},
     {"  Не MOVLW: калибровка потеряна\n\r", "  No MOVLW: calibration lost\n\r"}},
    {TextId::NoSessions, {kWin, 34, 1, 0, false},
     {"  Программирование PIC18F\n\r  пока не поддерживается\n\r",
      "  PIC18F programming is\n\r  not supported yet\n\r"}},
    // Operation box rows; "12.5" follows the first, "  Y" or "  N" the second.
    {TextId::VppAtMost, {kWin, 34, 1, 4, false}, {"  PIC берет до, В: ", "  The PIC takes at most, V: "}},
    {TextId::VppAnyway, {kWin, 34, 1, 3, false}, {"\n\r  Дать Vpp платы? (Y/N)", "\n\r  Use the board's Vpp? (Y/N)"}},
    // The dialog's window is columns 14-79; the ID bytes follow on the second row.
    {TextId::Pic18EditPrompt, {kWin, 66, 13, 0, true},
     {"Редактирование (xx, Enter)\n\r  200000:  ", "Editing (xx, Enter)\n\r  200000:  "}},
    {TextId::VppUndeclared, {kWin, 34, 1, 0, false},
     {"  Укажите Vpp платы (--vpp)\n\r", "  Declare the board's Vpp (--vpp)\n\r"}},
    {TextId::NotePic18K50, {kWin, 80, 3, 0, false},
     {"- RC3/PGM (14) на землю; вход только с Vpp платы 8-9 В (--vpp)",
      "- RC3/PGM (pin 14) held low; entered only by the board's 8-9 V (--vpp)"}},
    // Board note rows of the 8-bit-command parts.
    {TextId::NoteWideKey, {kWin, 80, 3, 0, false},
     {"- только ключ (LVP=1), MCLR на земле, без Vpp платы (до 9 В): тест, L",
      "- key entry only (LVP=1), MCLR low, never the board's Vpp (max 9 V): key L"}},
    {TextId::NoteAdapter48, {kWin, 80, 3, 0, false},
     {"- 48 выводов: MCLR, ICSPDAT, ICSPCLK, Vdd, Vss - по описанию чипа",
      "- 48 pins: MCLR, ICSPDAT, ICSPCLK, Vdd, Vss as its data sheet says"}},
}};

consteval bool inTextIdOrder() {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].id != static_cast<TextId>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(inTextIdOrder(), "the rows follow the order of TextId");

consteval bool everyTextTranslated() {
    return std::all_of(kRows.begin(), kRows.end(), [](const Row& r) {
        return std::none_of(r.text.begin(), r.text.end(), [](std::string_view t) { return t.empty(); });
    });
}
static_assert(everyTextTranslated(), "a text lacks a translation");

// The next character of UTF-8 text. Evaluated only at compile time (kPool),
// where one outside CP866 stops the build.
constexpr char cp866Char(std::string_view utf8, std::size_t& i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const auto next = [&](std::size_t k) {
        if (i + k >= utf8.size()) {
            throw "UTF-8 cut short";
        }
        return static_cast<char32_t>(static_cast<unsigned char>(utf8[i + k]) & 0x3FU);
    };
    char32_t u = 0;
    if (b < 0x80) {
        u = b;
        i += 1;
    } else if ((b & 0xE0U) == 0xC0U) {
        u = (static_cast<char32_t>(b & 0x1FU) << 6U) | next(1);
        i += 2;
    } else if ((b & 0xF0U) == 0xE0U) {
        u = (static_cast<char32_t>(b & 0x0FU) << 12U) | (next(1) << 6U) | next(2);
        i += 3;
    } else {
        throw "character outside CP866";
    }
    const int c = unicodeToCp866(u);
    if (c < 0) {
        throw "character outside CP866";
    }
    return static_cast<char>(c);
}

constexpr std::size_t cp866Length(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n) {
        cp866Char(utf8, i);
    }
    return n;
}

consteval std::size_t poolSize() {
    return std::accumulate(kRows.begin(), kRows.end(), std::size_t{0}, [](std::size_t n, const Row& r) {
        return std::accumulate(r.text.begin(), r.text.end(), n,
                               [](std::size_t m, std::string_view t) { return m + cp866Length(t) + 1; });
    });
}

// Every text of every language in CP866, each ending in a NUL, made at compile time.
struct Pool {
    std::array<char, poolSize()> bytes{};
    std::array<std::array<std::size_t, kLanguageCount>, kTextCount> start{};
    std::array<std::array<std::size_t, kLanguageCount>, kTextCount> length{};
};

consteval Pool makePool() {
    Pool p{};
    std::size_t o = 0;
    for (std::size_t t = 0; t < kRows.size(); ++t) {
        for (std::size_t l = 0; l < kLanguageCount; ++l) {
            const std::string_view utf8 = kRows[t].text[l];
            p.start[t][l] = o;
            for (std::size_t i = 0; i < utf8.size();) {
                p.bytes[o++] = cp866Char(utf8, i);
            }
            p.length[t][l] = o - p.start[t][l];
            p.bytes[o++] = '\0';
        }
    }
    return p;
}

constexpr Pool kPool = makePool();

Language g_language = Language::Russian;

std::size_t index(Language lang) { return static_cast<std::size_t>(lang); }
std::size_t index(TextId id) { return static_cast<std::size_t>(id); }

}  // namespace

std::string_view languageCode(Language lang) { return kCodes[index(lang)]; }

std::optional<Language> languageNamed(std::string_view code) {
    for (const Language lang : kLanguages) {
        const std::string_view known = languageCode(lang);
        if (std::equal(code.begin(), code.end(), known.begin(), known.end(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
            })) {
            return lang;
        }
    }
    return std::nullopt;
}

void setLanguage(Language lang) { g_language = lang; }
Language language() { return g_language; }

const char* tr(TextId id) { return &kPool.bytes[kPool.start[index(id)][index(g_language)]]; }

std::string_view text(TextId id, Language lang) {
    return {&kPool.bytes[kPool.start[index(id)][index(lang)]], kPool.length[index(id)][index(lang)]};
}

TextPlace textPlace(TextId id) { return kRows[index(id)].place; }

}  // namespace lptpic

// The words of the full-screen program in every language it speaks: one
// table with a column per language (texts.cpp), CP866 like the screen.
// The language is chosen once at start-up; Russian unless told otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lptpic {

enum class Language : std::uint8_t { Russian, English };
inline constexpr std::array<Language, 2> kLanguages = {Language::Russian, Language::English};

// "ru", "en": the names --lang and LPTPIC_LANG take.
std::string_view languageCode(Language lang);
// The language of a name, in any case; nullopt for one the program does not speak.
std::optional<Language> languageNamed(std::string_view code);

void setLanguage(Language lang);
Language language();

enum class TextId : std::uint8_t {
    Title,                 // main screen, row 1
    DemoWarning,           // no programmer: the warning and the wait before demonstration mode
    CommandLineLoadError,  // the HEX file named on the command line could not be read
    LoadPrompt,            // file box
    SavePrompt,
    OverwriteBefore,  // "  File NAME exists. Replace? (Enter)": before and after the name
    OverwriteAfter,
    ReadHeading,  // read box
    VerifyHeading,  // operation box
    BlankHeading,
    WriteProgram,
    WriteData,
    WriteId,
    WriteCheck,
    Errors,    // after a count: "   3 errors"
    ErrorOne,  // after a count of 1, where the language has a singular
    Mismatch,
    AllOk,
    NotErased,
    Blank,
    MenuBlankCheck,  // the Verify pull-down's second item
    ProtectedChip,    // in place of the verify's counts and verdict, after Write All protected the chip
    ProtectQuestion,  // answered Y or N
    ErrorAtAddress,   // followed by four hex digits
    PressAnyKeyAfterError,
    PressAnyKey,
    ExitQuestion,  // exit dialog
    EditPrompt,    // ID/configuration editing, ends with the first ID word's label
    HelpTitle,
    HelpBody,
    PortFailed,  // the port failed during an operation: a box of four rows
    LinesOff,
    SwitchPowerOff,
    PressAnyKeyAfterPortFailure,
    StateNotSaved,  // the simulator's state file: a box like the port's, the reason on the next row
    // ID/configuration view, the words read from the chip: after the word's
    // address and value, what it says.
    IdDeviceId,  // followed by the part's name
    IdRevision,  // followed by the revision number
    IdRefused,   // after the part's name: one this program cannot program
    IdUnknown,
    IdNoChip,
    IdOscCal,
    IdBandGap,
    IdCalWord,
    IdHeading,  // the view's heading
    // The board note on choosing a device: the device's name, then the heading,
    // then one row for each thing the board needs for it.
    NoteHeading,
    NoteAdapter28,
    NoteAdapter40,
    NoteAdapter8,
    NoteAdapter14,
    NotePullDownRB4,
    NotePullDownRB3,
    NoteVpp12,
    ChipInSocket,      // the chip's name and revision follow
    ChipSelected,      // the selected device's name follows
    ChipNotSupported,
    NoChip,
    NoChipOrNoId,      // the row after NoChip: a chip without an ID reads so too
    UnknownChip,       // followed by the word read at 0x2006
    NothingDone,       // after a session that stopped before it touched the chip
    NothingRead,       // the same for a read
    CalibrationKept,   // the address, the chip's value and the image's follow
    CalibrationInFile,
    NoCalibration,     // after the calibration word's address and value
    EraseAnyway,       // answered Y or N
    NoteVpp135,        // a board note row, as NoteVpp12
    StatusDemo,        // the status row's mark of demonstration mode, at its right end
    HelpNoDataMemory,  // the help's data memory row for a device without one, in place of the range
    // Writing the IDs and configuration alone would have to set a bit: after
    // the word's address and value, the wanted value follows WantedWord.
    WantedWord,
    BitNeedsErase,
    UseWriteAll,
    // The view's rows of configuration fields: set bits in no field follow.
    FieldsOutside,
    // The field chooser of the configuration word (F5, then Down): its title
    // row over the fields, and over a field's values after the field's name.
    ChooseField,
    ChooseValue,
    // Before a write whose configuration word would lock the chip out of
    // the board: the setting ("LVP=OFF") ends the first row; answered Y or N.
    LockOutSetting,
    LockOutQuestion,
    // The board is declared to give a voltage the chip does not take: the
    // declared volts follow the first, the chip's range the second.
    VppDeclared,
    VppTaken,
    // Board note rows of the enhanced mid-range.
    NoteAdapter20,
    NoteIcspOnRc,
    NoteKeyEntry,
    NoteVppEntry,
    // The baseline parts' board note rows.
    NoteBaselinePins,
    NoteVppBaseline,
    ForeignWord,     // after "  ADDR = WORD": a 12-bit chip was selected, another one answered
    IdBackupOscCal,  // the baseline backup OSCCAL's row in the ID/configuration view
    NoMovlw,         // NoCalibration for a baseline part
    NoSessions,      // a chip operation on a device whose programming is still to come (the PIC18F)
    // The board's voltage is not declared and may exceed what the chip
    // takes: its maximum follows the first; answered Y or N.
    VppAtMost,
    VppAnyway,
    Pic18EditPrompt,  // a PIC18F's ID/configuration editing, ends with the first ID byte's label
    // After VppTaken's row: a part of at most 9 V on a board whose voltage
    // is not declared.
    VppUndeclared,
    // The board note row of the 13K50/14K50.
    NotePic18K50,
    // Board note rows of the 8-bit-command parts: the key MSb first only,
    // and the 48-pin packages no adapter takes.
    NoteWideKey,
    NoteAdapter48,
};
inline constexpr std::size_t kTextCount = static_cast<std::size_t>(TextId::NoteAdapter48) + 1;

// The text in the active language: CP866, ending in a NUL.
const char* tr(TextId id);
// The text in `lang`, CP866.
std::string_view text(TextId id, Language lang);

// How a text reaches the screen: console output, bound by its window, where
// '\n' only moves down; or the standard-output path, the whole 80-column
// screen, where '\n' also returns to column 1.
enum class Output : std::uint8_t { Window, Stdout };

// Where a text stands, so that every translation can be checked to fit:
// the width of its window or row, the column it starts in, the cells that
// must stay free after it on its last row (a number or an answer follows),
// and whether it must end where the Russian text ends (a bar or an entry
// field is drawn to that length).
struct TextPlace {
    Output output;
    int width;
    int column;
    int tail;
    bool sameEnd;
};
TextPlace textPlace(TextId id);

}  // namespace lptpic

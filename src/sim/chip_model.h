// The simulated chip's own knowledge of each family: the commands it
// decodes and what each does, its latches, erases, protection, calibration,
// entry and the shortest time of every cycle. The records are written from
// Microchip's programming documents, not taken from the program's
// device table, so that a wrong wait or command in that table shows as a
// chip that is left unprogrammed. Of the table the simulator reads only a
// device's identity and sizes: its family (which picks the record), its
// names, its memory sizes and its device ID.
#pragma once

#include <array>
#include <cstdint>

namespace lptpic::sim {

// Chip commands as the chip decodes them.
inline constexpr int kLoadConfig = 0;
inline constexpr int kEraseSetup1 = 1;
inline constexpr int kLoadProg = 2;
inline constexpr int kLoadData = 3;
inline constexpr int kReadProg = 4;
inline constexpr int kReadData = 5;
inline constexpr int kIncrement = 6;
inline constexpr int kEraseSetup2 = 7;
inline constexpr int kBeginProg = 8;
inline constexpr int kBulkEraseProg = 9;
inline constexpr int kEndProgShort = 10;  // End Programming, 12F629 and 16F88x
inline constexpr int kBulkEraseData = 11;
inline constexpr int kEndProg = 14;  // End Programming, the EPROM kind
inline constexpr int kRowErase = 17;
inline constexpr int kEndProgLong = 23;  // End Programming, 16F87/88 and 16F87xA
inline constexpr int kBeginProgExternal = 24;
inline constexpr int kChipErase = 31;

// The most words any chip latches for one write.
inline constexpr unsigned kMostLatchWords = 8;

// What a begin-programming command does.
enum class Does : std::uint8_t {
    Nothing,  // the chip does not decode it
    Write,    // writes the latched word, block of words or data byte
    Pulse,    // starts an EPROM programming pulse, which End Programming ends
    // Program memory: erases the counter's row; configuration memory: the
    // IDs and configuration words; data memory: erases and writes the byte.
    EraseRow,
};

// One begin-programming command (8, or 24) and the shortest time it takes
// before its effect holds, in microseconds.
struct BeginCommand {
    Does does = Does::Nothing;
    bool external = false;     // ends with End Programming, and only once its time has passed
    bool erasesWords = false;  // program words are erased first; otherwise programming only clears bits
    bool erasesByte = false;   // a data byte is erased first
    std::uint32_t programUs = 0;  // a program word or block, an ID word (a row, for EraseRow)
    std::uint32_t configUs = 0;   // a configuration word (the configuration row, for EraseRow)
    std::uint32_t dataUs = 0;     // a data byte
};

// How a bulk erase (9 of program memory, 11 of data memory) starts.
enum class BulkStart : std::uint8_t {
    None,       // the chip does not decode 9 and 11
    ThenBegin,  // the begin-programming command 8 that follows starts it
    SelfTimed,  // the command itself starts it
};

struct BulkErase {
    BulkStart start = BulkStart::None;
    bool external = false;             // ends with End Programming
    bool refusedWhenProtected = false;  // does nothing on a chip that protects code or data
    std::uint32_t us = 0;
};

// An erase the chip has or lacks, and its shortest time; internally timed.
struct Erase {
    bool decoded = false;
    std::uint32_t us = 0;
};

// The factory's calibration, which a bulk erase spares.
enum class Factory : std::uint8_t {
    Nothing,
    OscCalBandGap,  // a RETLW at the last program word, band-gap bits 13:12 of 0x2007
    CalWord,        // a calibration word at 0x2009, erased only with the counter on it
    MovlwBackup,    // a MOVLW at the last program word and its backup behind the IDs (baseline)
};

// The baseline chips (12-bit words). Their counter starts on the
// configuration word, which the first increment leaves for address 0, and
// then counts through program memory, the four IDs and the backup OSCCAL.
// 8 begins the write of the loaded word (on the 16F57/59 of the latched
// group), ended by 14 once its time has passed; programming only clears bits. 9 is self-timed: from the
// configuration word it erases program memory and the configuration word,
// from the first ID everything. The memories keep the IDs at 0x2000-0x2003,
// the backup at 0x2004 and the configuration word at 0x2007.
struct Baseline {
    bool is = false;
    std::uint32_t programUs = 0;  // externally timed, the shortest
    std::uint32_t eraseUs = 0;    // bulk erase, self-timed
    std::uint32_t holdUs = 0;     // after End Programming before the next command (TDIS)
    // Under code protection program words from protectFrom up read 0;
    // OSCCAL, the last word, too where protectsLast.
    unsigned protectFrom = 0x40;
    bool protectsLast = false;
    // Program words latched for one write: a load goes to the latch of
    // PC<1:0>, and 8 writes the latches into the aligned group the counter
    // is in, then forgets them (a latch not loaded again writes nothing).
    // 1: the loaded word at the counter. The IDs and the configuration
    // word always take one.
    unsigned rowWords = 1;
};

// The configuration that runs the chip's program as soon as it has the
// supply (an internal oscillator, MCLR disabled), so that it sees the
// programming voltage only when that came first.
struct PowerUpRun {
    std::uint16_t oscMask = 0;  // the oscillator selection bits; 0: the chip is not modelled so
    std::array<std::uint16_t, 2> internalOsc{};  // the two internal-oscillator settings
    std::uint16_t mclrEnable = 0;
};

// The enhanced mid-range (16F1xxx/12F1xxx): entered only by the
// low-voltage key with MCLR held low (the programming voltage a board for
// the 16F84 gives ruins it), its configuration block at 0x8000, internally
// timed cycles that a command sent before their time cuts short.
struct KeyedModel {
    bool keyed = false;
    std::uint32_t programUs = 0;  // a latch group, an ID word (TPINT)
    std::uint32_t configUs = 0;   // a configuration word
    std::uint32_t dataUs = 0;     // a data byte
    std::uint32_t bulkUs = 0;     // Bulk Erase Program or Data (TERAB)
    std::uint32_t rowUs = 0;      // Row Erase (TERAR)
    bool loadPc = false;          // decodes Load PC Address (0x1D, 24 clocks)
    bool dataCommands = true;     // decodes Load and Read Data Memory (0x03, 0x05)
    bool calAtE000 = false;       // calibration words at 0xE000-0xE003, else 0x8009-0x800A
    unsigned configWords = 2;     // from 0x8007
    unsigned protectWord = 0;     // the configuration word with CP and CPD
    std::uint16_t cp = 0;
    std::uint16_t cpd = 0;
    // LVP, in configuration word lvpWord: cleared only in a session entered
    // by the programming voltage (a key session's write leaves it 1); while
    // it is 0 the key enters no more.
    unsigned lvpWord = 1;
    std::uint16_t lvp = 0x2000;
};

// Program words one Begin Programming writes and the row one Row Erase
// takes, per enhanced mid-range device (the fact sheet's latches and rows;
// where peers disagree, the larger).
struct KeyedGeometry {
    unsigned latches = 32;
    unsigned row = 32;
};
KeyedGeometry keyedGeometry(int device);

inline constexpr int kResetAddress = 0x16;
inline constexpr int kLoadPcAddress = 0x1D;
inline constexpr unsigned kKeyedMostLatches = 32;
inline constexpr std::uint32_t kKey = 0x4D434850;  // "MCHP", clocked in LSb first

struct ChipModel {
    // Commands.
    BeginCommand begin{};      // 8
    BeginCommand beginOnly{};  // 24
    int endProgramming = -1;  // End Programming's code; -1: the chip has none
    // Load Configuration's frame goes into the latch; otherwise it only moves the counter.
    bool loadConfigLatched = true;
    BulkErase bulkErase{};
    // 1 and 7 right before 8, the counter on 0x2007: the whole chip (the
    // 16F84's erase, which also lifts code protection).
    Erase eraseBy1And7{};
    Erase chipErase{};  // 31 after Load Configuration: everything but the device ID
    Erase rowErase{};   // 17
    unsigned rowWords = 0;  // the row a row erase takes (17, or 8 where it erases rows)

    // Latches, aligned blocks written when the command comes at the block's
    // last word; kMostLatchWords at most.
    unsigned latchWords = 1;    // program words, on a device of up to 4K words
    unsigned latchWords8K = 1;  // program words, on a device of 8K words
    unsigned idLatchWords = 1;  // ID words
    bool latchKept = false;     // a write leaves the latch as it was; otherwise blank again
    bool reservedWritable = false;  // 0x2004-0x2006 take writes (no device ID there)

    // Protection: the configuration bits that protect, each when 0.
    std::uint16_t codeProtect = 0;
    std::uint16_t dataProtect = 0;
    // The bits of each configuration word the chip implements; the others read 0.
    std::array<std::uint16_t, 2> implemented{};
    Factory factory = Factory::Nothing;

    // Entry: refuses the supply and the programming voltage in one write.
    bool refusesTogether = false;
    PowerUpRun powerUpRun{};
    KeyedModel keyed{};
    Baseline baseline{};
    // The programming voltage on MCLR (VIHH) that enters programming mode,
    // in tenths of a volt; above vppMax a part of the enhanced mid-range is
    // ruined.
    int vppMin = 120;
    int vppMax = 140;
};

// The record of the device's family (`device` indexes the device table).
const ChipModel& chipModel(int device);

// The EPROM kind (16CE62x), programmed by pulses, has no data memory and
// no erase; every other device is electrically erasable.
bool eepromDevice(int device);

// Program words latched per write on a device of `progWords` words.
unsigned latchWordsOf(const ChipModel& model, unsigned progWords);

// Whether a chip whose configuration word is `config` runs its program at power-up.
bool runsAtPowerUp(const ChipModel& model, std::uint16_t config);

}  // namespace lptpic::sim

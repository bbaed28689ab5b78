// The programming families: one record of data each, all a family's
// programming facts in one block (entry, waits, program and data cycles,
// erase sequences, calibration, board needs). The device table's rows point
// at them; the ops engine interprets them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "device/frames.h"

namespace lptpic {

// How a device is programmed; each family has its own command set, timing
// and erase sequence.
enum class Family : std::uint8_t {
    Eeprom84,  // 16C83/C84/F83/F84: one 13 ms cycle per word (the original EEPROM kind)
    Eprom62x,  // 16CE623/624/625: programming pulses (the original EPROM kind)
    F84A,      // 16F84A: as the 16F84, timed to its own data sheet, with a device ID
    F62xA,     // 16F627A/628A/648A: program-only command 8, bulk erase first, Vpp first
    F8x,       // 16F87/88: externally timed 4-word writes, row erase, chip erase
    F87xA,     // 16F873A-877A: internally timed 8-word erase+program, chip erase
    F629,      // 12F629/675, 16F630/676: OSCCAL and band-gap kept, Vpp first
    F88x,      // 16F882-887: 4- or 8-word writes, calibration word kept
    Enhanced,       // 16F1xxx/12F1xxx: configuration block at 0x8000, entered by the low-voltage key
    Enhanced183xx,  // 16F183xx: as Enhanced, four configuration words, Load PC Address
    Baseline,       // 10F2xx, 12F5xx, 16F5x: 12-bit words, externally timed writes, OSCCAL and its backup kept
    // PIC18F: 4-bit commands with 16-bit operands, byte addresses; grouped
    // by the programming document each follows.
    Pic18F2xxx,  // 18F2455-4553, 2420-4523, 2620/4620 (DS39622)
    Pic18Fxx2,   // 18F242/252/442/452 (DS39576)
    Pic18Fx220,  // 18F1220/1320 (DS39592)
    Pic18K50,    // 18F13K50/14K50 (no document found: the peers and DS41357)
    Pic18K22,    // 18F23K22-46K22 (DS41398), entered by the key
    // 8-bit commands with 24-clock payloads, entered by the key MSb first.
    Wide188xx,  // 16F18854-18877
    Wide153xx,  // 16F15313-15386
    Wide152xx,  // 16F15213-15276
    Wide171xx,  // 16F17114-17176: Bulk Erase with a region payload
    Pic18Q10,   // 18F24Q10-47Q10: byte addresses, Bulk Erase by the PC
    Pic18Q43,   // 18F25Q43-57Q43: Bulk Erase with a region payload
    Pic18Q84,   // 18F26Q84-57Q84: as the Q43, 35 configuration bytes
};

// How programming mode is entered. SupplyFirst is the board's original
// entry: the supply and the programming voltage come on in one write.
// SupplyThenVpp gives the supply first with MCLR held low and the
// programming voltage after it has settled; VppFirst the programming voltage
// before the supply.
// Key enters by the low-voltage key with MCLR held low, the programming
// voltage never on.
// Pic18HighVoltage and Pic18Key are the PIC18F's: the supply, then the
// programming voltage; and the key clocked MSb first between two pulses of
// MCLR to the supply, the programming voltage never on.
// KeyMsb is the 8-bit-command parts': the key MSb first, 32 clocks, MCLR
// low for the whole session, whatever voltage the board is declared to give.
enum class Entry : std::uint8_t { SupplyFirst, VppFirst, SupplyThenVpp, Key, Pic18HighVoltage, Pic18Key, KeyMsb };

// Entered by a low-voltage key (the board's programming voltage stays off).
constexpr bool keyEntry(Entry entry) {
    return entry == Entry::Key || entry == Entry::Pic18Key || entry == Entry::KeyMsb;
}

// The lines and waits of an entry.
constexpr const EntrySequence& entrySequence(Entry entry) {
    switch (entry) {
        case Entry::VppFirst: return entries::kVppFirst;
        case Entry::SupplyThenVpp: return entries::kSupplyFirst;
        case Entry::Key: return entries::kKeyLsb33;
        case Entry::Pic18HighVoltage: return entries::kPic18HighVoltage;
        case Entry::Pic18Key: return entries::kPic18Key;
        case Entry::KeyMsb: return entries::kKeyMsb32;
        case Entry::SupplyFirst: break;
    }
    return entries::kTogether;
}

// Calibration the chip carries from the factory and that must survive an erase.
enum class Calibration : std::uint8_t {
    None,
    OscCalBandGap,  // RETLW at the last program word, band-gap bits 13:12 of 0x2007
    Word2009,       // calibration word at 0x2009, kept by bulk erase
    MovlwBackup,    // MOVLW at the last program word and its backup behind the IDs (baseline)
};

// Where OscCalBandGap keeps its band-gap calibration: bits 13:12 of 0x2007.
inline constexpr std::uint16_t kBandGapBits = 0x3000;
// Whether `word` is the instruction the factory puts at OSCCAL (and its
// backup): RETLW k (11 01xx kkkk kkkk), or on the baseline parts MOVLW k
// (1100 kkkk kkkk). Anything else there means the calibration is gone.
constexpr bool isOscCalWord(Calibration c, std::uint16_t word) {
    switch (c) {
        case Calibration::OscCalBandGap: return (word & 0x3C00U) == 0x3400U;
        case Calibration::MovlwBackup: return (word & 0xFF00U) == 0x0C00U;
        case Calibration::None:
        case Calibration::Word2009: break;
    }
    return false;
}

// Waits in microseconds; each is the longest time Microchip's programming
// documents for the family give the step (or, for an externally timed step,
// the shortest they require), the newest revision and the peers' figures
// included, so the program never waits less. 0: no wait.
struct Waits {
    std::uint32_t program = 0;    // one program-memory write (or a block of wordsPerWrite), an ID word
    std::uint32_t data = 0;       // one data byte
    std::uint32_t erase = 0;      // a bulk erase (each memory)
    std::uint32_t chipErase = 0;  // chip erase, where there is one
    std::uint32_t config = 0;     // one configuration word
    std::uint32_t rowErase = 0;   // a row erase, where there is one (the configuration row among them)
};

// Chip commands (6-bit codes) of the families' cycles and erase sequences.
namespace chipcmd {
inline constexpr int kLoadConfig = 0;
inline constexpr int kEraseSetup1 = 1;
inline constexpr int kLoadProgData = 2;
inline constexpr int kIncAddress = 6;
inline constexpr int kEraseSetup2 = 7;
inline constexpr int kBeginProg = 8;
inline constexpr int kBulkEraseProg = 9;
inline constexpr int kBulkEraseData = 11;
inline constexpr int kEndProg = 14;  // End Programming of the EPROM kind
inline constexpr int kRowErase = 17;
inline constexpr int kEndProg23 = 23;       // End Programming of the 16F87/88 and 16F87xA
inline constexpr int kBeginProgOnly = 24;   // Begin Programming, externally timed (or program only)
inline constexpr int kChipErase = 31;
inline constexpr int kResetAddress = 22;  // the counter to 0 (enhanced mid-range)
inline constexpr int kLoadPcAddress = 29;  // the counter to a 16-bit address, in a 24-clock frame (16F183xx)
inline constexpr std::uint16_t kAllOnes = 0x3FFF;  // the frame of a load that only moves the counter
}  // namespace chipcmd

// How a loaded word (or block of words) is programmed: the command, the wait
// after it (a field of the family's Waits), and for an externally timed
// cycle the End Programming command that follows the wait (0 for none).
struct ProgramCycle {
    int begin = chipcmd::kBeginProg;
    std::uint32_t Waits::*wait = &Waits::program;
    int end = 0;
};

// The EPROM kind's pulse strategy: pulses of the program cycle until the
// word reads back, at most `most`, then `over` times as many again without
// reading; the configuration word gets `config` pulses. most == 0: a word is
// programmed by one cycle and read back.
struct Pulses {
    std::uint8_t most = 0;
    std::uint8_t over = 0;
    std::uint8_t config = 0;
};

// One step of an erase sequence, `times` times over: the command with its
// frame data (for a load; 0 otherwise), then the wait of the family's Waits
// (none when null).
struct EraseStep {
    int cmd;
    std::uint16_t data = 0;
    std::uint8_t times = 1;
    std::uint32_t Waits::*wait = nullptr;
};
using EraseSequence = std::span<const EraseStep>;

// The highest programming voltage an AN589 board built for the 16F84 gives
// (12 to 14 V), in tenths of a volt.
inline constexpr int kBoardVppMax = 140;
inline constexpr int kBoardVppMin = 120;

// What the family asks of an AN589 board built for the 16F84.
struct BoardRule {
    std::string_view pgm{};  // the low-voltage-programming pin to hold low ("RB4", "RB3"); "" for none
    int pgmPin = 0;        // its pin number on an 18- or 28-pin package
    int pgmPin40 = 0;      // on a 40-pin package
    int vppMax = kBoardVppMax;  // the highest programming voltage the family takes, tenths of a volt
    int vppMin = kBoardVppMin;  // the lowest that enters it, tenths of a volt
};

// What the enhanced mid-range families add: their configuration block, the
// words that protect, and the bit that keeps the low-voltage key working.
struct KeyedRule {
    bool keyed = false;
    std::uint8_t configWords = 2;      // from 0x8007
    std::uint8_t protectWord = 0;      // the configuration word (0: 0x8007) holding CP and CPD
    std::uint16_t protectBits = 0;     // CP and CPD, each protecting when 0
    std::uint8_t lvpWord = 1;          // the configuration word holding LVP
    std::uint16_t lvpBit = 0;          // LVP (0x2000): 0 ends low-voltage entry; 0 where no key is used
    bool loadPc = false;               // Load PC Address (0x1D, 24 clocks) reaches any address
    bool dataEeprom = true;            // the data EEPROM by Load/Read Data Memory (0x03/0x05)
    std::uint16_t calibrationAddr = 0x8009;  // the factory's calibration words, never erased
    std::uint8_t calibrationWords = 2;
    std::uint32_t exitUs = 300;        // after the lines go off (TDIS), before the next entry
    // Reset Address: the counter to 0 without leaving programming mode, sent
    // at the start of every memory's loop wherever the counter stands; 0
    // where the family has none and programming mode is entered again.
    int resetAddress = 0;
    // A data byte's own read-back is its check: the data memory is not read
    // back as a whole after its write.
    bool dataCheckedByByte = false;
    // Program memory alone is erased row by row, every row of this many
    // words, before its write (the smallest row of the family, so a larger
    // row erased twice loses nothing); 0 for none. The ID and configuration
    // words written alone then only clear bits.
    std::uint8_t rowWords = 0;
};

// What the PIC18F families add. Configuration bytes 0x300000-0x30000D;
// the implemented bits come from gputils' headers (the union of each
// register's fields), a register with none being one the chip does not
// have (gpasm writes nothing there). CONFIG5L, 6L and 7L hold one bit per
// code block, which the device row gives (its protect[0]).
inline constexpr std::size_t kPic18ConfigBytes = 14;
struct Pic18Rule {
    bool pic18 = false;
    // The engine runs sessions for the family. Until it does, every chip
    // operation on its parts is refused before a line moves: the mid-range
    // frames must never reach a PIC18F.
    bool sessions = false;
    std::uint8_t bufferBytes = 0;  // the write buffer: bytes latched per write
    std::uint32_t p10 = 0;         // microseconds low after the write pulse (P10)
    std::array<std::uint8_t, kPic18ConfigBytes> configMask{};
    bool cmd1110Decrements = false;  // command 1110 is a table write, post-decrement by 2 (DS39576/DS39592)
    bool wrenForWrites = false;      // code, ID and configuration writes need WREN (K22)
    // The 18LF twins take at most 3.6 V while programmed (the K parts'
    // documents): the board's 5 V would harm them.
    bool lowVoltageTwins = false;
    // How the sessions reach the memories. Code rows always end with 1111
    // (start programming, no increment) and the pointer is set again for
    // every row, so 1110, whose increment the documents disagree on, is
    // never sent.
    std::uint16_t chipErase = 0;      // 3C0005:3C0004 of the whole chip's bulk erase
    bool eraseHighByte = true;        // the code spans 3C0005:3C0004; else 3C0004 alone
    // The boot block's code, then block 0's, 1's ...: program memory alone
    // is erased by these, which keep the IDs, configuration and EEPROM.
    std::array<std::uint16_t, 7> blockErases{};
    bool panelSetup = false;          // 3C0006 cleared first: single-panel writes (DS39576)
    bool configGoto = false;          // GOTO 0x100000 before the configuration bytes (DS39576/DS39592)
    bool eepromUnlock = false;        // EECON2 0x55, 0xAA before WR
    std::uint8_t eepromNops = 0;      // NOPs after WR that start the EEPROM write
    bool eepromPoll = true;           // WR polled until clear; else the record's data wait
    bool tablatNop = true;            // a NOP between MOVWF TABLAT and the shift out
};

// What the 8-bit-command families add. The PIC16 parts keep the enhanced
// mid-range's map (their record's keyed rule), the PIC18-Q parts the
// PIC18F's byte addresses (their pic18 rule); these fields drive the
// sessions of both (ops/wide_access.h).
inline constexpr std::size_t kWideConfigMax = 35;
struct WideRule {
    bool wide = false;
    // PIC18-Q: byte addresses; words written one by one with their payload,
    // configuration and EEPROM a byte per address. Else the PIC16's rows of
    // latches, a word per address.
    bool bytes = false;
    // Bulk Erase (0x18) takes the region bit field as its payload; else the
    // PC picks the region and the command has none.
    bool erasePayload = false;
    std::uint32_t eraseAllPc = 0;  // PC-picked: where the whole chip's erase goes out
    std::uint32_t dataChip = 0;    // the EEPROM's first chip address (0: none)
    std::uint32_t dataHex = 0;     // and its first HEX byte address
    std::uint16_t idCells = 4;     // user ID words (bytes on the PIC18-Q)
    std::uint8_t configCells = 5;  // configuration words (bytes on the PIC18-Q)
    bool configAsWords = false;    // PIC18-Q: configuration written a word (two bytes) at a time
    // The configuration bits that exist, per cell; a cell of 0 the chip has not.
    std::array<std::uint16_t, kWideConfigMax> configMask{};
    std::uint8_t protectCell = 0;  // the cell holding CP (and CPD), each protecting when 0
    std::uint16_t protectBits = 0;
    // The cell and bits whose clearing would lock the key out (0: none the
    // chip lets go of over the key).
    std::uint8_t lvpCell = 0;
    std::uint16_t lvpBits = 0;
    std::uint16_t rowWords = 32;   // a row (page) erase takes this many words; the PIC16's latched row
};

struct FamilyRecord {
    Family family;
    Entry entry;
    // Every family today speaks the 6-bit frames that ser_pic16 sends.
    FrameSet frames = frames::kMidRange;
    Waits waits{};
    Calibration calibration = Calibration::None;
    ProgramCycle program{};  // program memory, ID locations and configuration words (their own wait)
    ProgramCycle data{};     // one data byte
    Pulses pulses{};
    // Write All erases the whole chip first.
    bool eraseBeforeWriteAll = true;
    // The program command does not erase: program memory is bulk-erased
    // before it is written alone, and ID words written alone only clear bits.
    bool eraseProgramFirst = false;
    // Nor does the data command: data memory is bulk-erased before it is written.
    bool eraseDataFirst = false;
    // ID locations written as one block of four (else one word at a time).
    bool idBlock = false;
    // The walk of the configuration memory posts its reads ahead on a port
    // that queues (else it reads each word at once).
    bool configReadAhead = true;
    // The configuration word is read back after its write even when it
    // already held the value.
    bool configReadTwice = false;
    // The counter starts on the configuration word at entry, the only time
    // it is there (the first increment takes it to 0), and there is no Load
    // Configuration: the IDs lie behind program memory, reached by
    // increments.
    bool entryOnConfig = false;
    // The whole chip's erase goes out with the counter on the first ID (on a
    // family whose counter starts on the configuration word; its program
    // memory erase goes out from there, as entered).
    bool eraseAllFromIds = false;
    // The program memory erase takes the configuration word too: the chip's
    // own goes back after program memory is written alone.
    bool eraseProgramTakesConfig = false;
    // Bulk erase of the program memory alone, of the data memory alone, and
    // of the whole chip (program, data, IDs, configuration, protected or
    // not), each from programming mode with the counter at 0.
    EraseSequence eraseProgram{};
    EraseSequence eraseData{};
    EraseSequence eraseAll{};
    // The IDs and configuration words alone, on a chip that protects
    // nothing; empty where the family cannot.
    EraseSequence eraseConfigRow{};
    BoardRule board{};
    // The enhanced mid-range's facts; keyed == false for every other family.
    KeyedRule keyed{};
    // The PIC18F's facts; pic18 == false for every other family.
    Pic18Rule pic18{};
    // The 8-bit-command families' facts; wide == false for every other family.
    WideRule wide{};
};

namespace family {
using namespace chipcmd;

// The erase that also clears code protection: the counter to 0x2007, then
// 1, 7, 8, the wait, 1, 7.
inline constexpr EraseStep kProtectedErase84[] = {
    {.cmd = kLoadConfig, .data = kAllOnes},
    {.cmd = kIncAddress, .times = 7},
    {.cmd = kEraseSetup1},
    {.cmd = kEraseSetup2},
    {.cmd = kBeginProg, .wait = &Waits::erase},
    {.cmd = kEraseSetup1},
    {.cmd = kEraseSetup2},
};

// 16C83/C84/F83/F84: command 8 erases and programs one word in a 13 ms
// cycle; no device ID; nothing is erased before Write All.
inline constexpr FamilyRecord kEeprom84{
    .family = Family::Eeprom84,
    .entry = Entry::SupplyFirst,
    .waits = {.program = 13000, .data = 13000, .erase = 13000, .config = 13000},
    .program = {.begin = kBeginProg, .wait = &Waits::program},
    .data = {.begin = kBeginProg, .wait = &Waits::data},
    .eraseBeforeWriteAll = false,
    .configReadAhead = false,
    .configReadTwice = true,
    .eraseAll = kProtectedErase84,
};

// 16CE623/624/625: EPROM, programmed by pulses (Load, Begin 8, End 14, no
// wait of their own); no data memory, no device ID, nothing to erase. The
// Erase entry sends the 16F84's sequence all the same, with its 13 ms.
inline constexpr FamilyRecord kEprom62x{
    .family = Family::Eprom62x,
    .entry = Entry::SupplyFirst,
    .waits = {.erase = 13000},
    .program = {.begin = kBeginProg, .wait = &Waits::program, .end = kEndProg},
    .pulses = {.most = 25, .over = 3, .config = 80},
    .eraseBeforeWriteAll = false,
    .configReadAhead = false,
    .configReadTwice = true,
    .eraseAll = kProtectedErase84,
};

// 16F84A: command 8 erases and programs one word, internally timed, so
// nothing is erased before a write; the whole chip goes by the 16F84's
// sequence. DS30262E.
inline constexpr FamilyRecord kF84A{
    .family = Family::F84A,
    .entry = Entry::SupplyThenVpp,
    .waits = {.program = 8000, .data = 8000, .erase = 10000, .config = 8000},
    .data = {.begin = kBeginProg, .wait = &Waits::data},
    .eraseAll = kProtectedErase84,
};

// 16F627A/628A/648A: command 8 programs without erasing (internally timed),
// so each memory is bulk-erased before it is written. With the counter on
// the configuration memory the program-memory erase takes the IDs and the
// configuration word with it, code protection or not. DS41196G.
inline constexpr EraseStep k62xAProgram[] = {
    {.cmd = kLoadProgData, .data = kAllOnes},
    {.cmd = kBulkEraseProg, .wait = &Waits::erase},
};
inline constexpr EraseStep k62xAData[] = {{.cmd = kBulkEraseData, .wait = &Waits::erase}};
inline constexpr EraseStep k62xAAll[] = {
    {.cmd = kLoadConfig, .data = kAllOnes},
    {.cmd = kBulkEraseProg, .wait = &Waits::erase},
    {.cmd = kBulkEraseData, .wait = &Waits::erase},
};
inline constexpr FamilyRecord kF62xA{
    .family = Family::F62xA,
    .entry = Entry::VppFirst,
    .waits = {.program = 4000, .data = 6000, .erase = 6000, .config = 4000},
    .data = {.begin = kBeginProg, .wait = &Waits::data},
    .eraseProgramFirst = true,
    .eraseDataFirst = true,
    .eraseProgram = k62xAProgram,
    .eraseData = k62xAData,
    .eraseAll = k62xAAll,
    .board = {.pgm = "RB4", .pgmPin = 10, .vppMax = 135, .vppMin = 100},
};

// 16F87/88: four words latched, then programmed by the externally timed
// command 24 and ended by 23; 24 does not erase, so each memory is
// bulk-erased first (started by 8, timed by the program, ended by 23). The
// whole chip goes by Chip Erase, which also clears code protection; the IDs
// and configuration words alone by Begin Erase of their row. Bulk and chip
// erase 10 ms (DS39607C), writes and row erase 2 ms (DS39607B at Vdd below
// 4.5 V).
inline constexpr EraseStep k8xProgram[] = {
    {.cmd = kBulkEraseProg},
    {.cmd = kBeginProg, .wait = &Waits::erase},
    {.cmd = kEndProg23},
};
inline constexpr EraseStep k8xData[] = {
    {.cmd = kBulkEraseData},
    {.cmd = kBeginProg, .wait = &Waits::erase},
    {.cmd = kEndProg23},
};
inline constexpr EraseStep kChipErase87[] = {
    {.cmd = kLoadConfig, .data = kAllOnes},
    {.cmd = kChipErase, .wait = &Waits::chipErase},
};
inline constexpr EraseStep k8xConfigRow[] = {
    {.cmd = kLoadConfig, .data = kAllOnes},
    {.cmd = kBeginProg, .wait = &Waits::rowErase},
    {.cmd = kEndProg23},
};
inline constexpr FamilyRecord kF8x{
    .family = Family::F8x,
    .entry = Entry::SupplyThenVpp,
    .waits = {.program = 2000, .data = 2000, .erase = 10000, .chipErase = 10000, .config = 2000, .rowErase = 2000},
    .program = {.begin = kBeginProgOnly, .wait = &Waits::program, .end = kEndProg23},
    .data = {.begin = kBeginProgOnly, .wait = &Waits::data, .end = kEndProg23},
    .eraseProgramFirst = true,
    .eraseDataFirst = true,
    .idBlock = true,
    .eraseProgram = k8xProgram,
    .eraseData = k8xData,
    .eraseAll = kChipErase87,
    .eraseConfigRow = k8xConfigRow,
    .board = {.pgm = "RB3", .pgmPin = 9, .vppMax = 135, .vppMin = 85},
};

// 16F873A-877A: command 8 erases and programs eight latched words (a data
// byte alone), internally timed, so nothing is erased before a write. The
// whole chip goes by Chip Erase, which also clears code protection. 10 ms
// for every cycle (DS39589C).
inline constexpr EraseStep k87xAProgram[] = {
    {.cmd = kBulkEraseProg},
    {.cmd = kBeginProg, .wait = &Waits::erase},
};
inline constexpr EraseStep k87xAData[] = {
    {.cmd = kBulkEraseData},
    {.cmd = kBeginProg, .wait = &Waits::erase},
};
inline constexpr FamilyRecord kF87xA{
    .family = Family::F87xA,
    .entry = Entry::SupplyThenVpp,
    .waits = {.program = 10000, .data = 10000, .erase = 10000, .chipErase = 10000, .config = 10000},
    .data = {.begin = kBeginProg, .wait = &Waits::data},
    .idBlock = true,
    .eraseProgram = k87xAProgram,
    .eraseData = k87xAData,
    .eraseAll = kChipErase87,
    .board = {.pgm = "RB3", .pgmPin = 24, .pgmPin40 = 36, .vppMax = 135, .vppMin = 85},
};

// 12F629/675, 16F630/676: command 8 programs a word without erasing it
// (internally timed; a data byte is erased first), so program memory is
// bulk-erased before it is written. The engine keeps OSCCAL and the
// band-gap bits across every erase. With the counter on the configuration
// memory the program-memory erase takes the IDs and the configuration word
// too, code protection or not. Program 3 ms (DS41191B), erase 8 ms
// (DS41191D).
inline constexpr EraseStep kBulkProgram[] = {{.cmd = kBulkEraseProg, .wait = &Waits::erase}};
inline constexpr EraseStep kBulkData[] = {{.cmd = kBulkEraseData, .wait = &Waits::erase}};
inline constexpr EraseStep k629All[] = {
    {.cmd = kLoadConfig, .data = kAllOnes},
    {.cmd = kBulkEraseProg, .wait = &Waits::erase},
    {.cmd = kBulkEraseData, .wait = &Waits::erase},
};
inline constexpr FamilyRecord kF629{
    .family = Family::F629,
    .entry = Entry::VppFirst,
    .waits = {.program = 3000, .data = 6000, .erase = 8000, .config = 3000},
    .calibration = Calibration::OscCalBandGap,
    .data = {.begin = kBeginProg, .wait = &Waits::data},
    .eraseProgramFirst = true,
    .eraseProgram = kBulkProgram,
    .eraseData = kBulkData,
    .eraseAll = k629All,
    .board = {.vppMax = 135, .vppMin = 85},
};

// 16F882-887: four or eight latched words programmed by command 8, which is
// internally timed: the externally timed 24 has a maximum of 2.5 ms that a
// host without real-time scheduling cannot promise. 8 does not erase program
// memory (a data byte it does), so program memory is bulk-erased first. No
// erase has the counter on 0x2009, so the calibration word stays; Row Erase
// with the counter in configuration memory takes the IDs and the
// configuration words. DS41287D; configuration word 5.3 ms (the PICkit 2
// device file waits 5.1-5.3 ms).
inline constexpr EraseStep k88xAll[] = {
    {.cmd = kBulkEraseProg, .wait = &Waits::erase},
    {.cmd = kLoadConfig, .data = kAllOnes},  // IDs and configuration words; 0x2009 is kept
    {.cmd = kBulkEraseProg, .wait = &Waits::erase},
    {.cmd = kBulkEraseData, .wait = &Waits::erase},
};
inline constexpr EraseStep k88xConfigRow[] = {
    {.cmd = kLoadConfig, .data = kAllOnes},
    {.cmd = kRowErase, .wait = &Waits::rowErase},
};
inline constexpr FamilyRecord kF88x{
    .family = Family::F88x,
    .entry = Entry::VppFirst,
    .waits = {.program = 3000, .data = 6000, .erase = 6000, .config = 5300, .rowErase = 6000},
    .calibration = Calibration::Word2009,
    .data = {.begin = kBeginProg, .wait = &Waits::data},
    .eraseProgramFirst = true,
    .eraseProgram = kBulkProgram,
    .eraseData = kBulkData,
    .eraseAll = k88xAll,
    .eraseConfigRow = k88xConfigRow,
    .board = {.pgm = "RB3", .pgmPin = 24, .pgmPin40 = 36, .vppMax = 120, .vppMin = 100},
};

// 16F1xxx/12F1xxx (the 16F1826/27 and 16F193X programming documents, and
// the peers' notes for the others). Only low-voltage entry: the board's
// 12-14 V exceed their 9 V on MCLR. Load Configuration puts the counter on
// 0x8000; from there Bulk Erase Program takes program memory, IDs,
// configuration and (unless CPD protects it, when 11 does) data EEPROM,
// protected or not; the calibration words at 0x8009-0x800A are never erased.
// Writes are internally timed per aligned latch group, a configuration word
// alone. Program 2.5 ms, configuration 5 ms, bulk erase 5 ms, row erase
// 2.5 ms; the data byte has no figure in the sheets: 5 ms, as the
// configuration word.
inline constexpr EraseStep kEnhancedAll[] = {
    {.cmd = kLoadConfig, .data = kAllOnes},
    {.cmd = kBulkEraseProg, .wait = &Waits::erase},
    {.cmd = kBulkEraseData, .wait = &Waits::erase},
};
inline constexpr FamilyRecord kEnhanced{
    .family = Family::Enhanced,
    .entry = Entry::Key,
    .waits = {.program = 2500, .data = 5000, .erase = 5000, .config = 5000, .rowErase = 2500},
    .data = {.begin = kBeginProg, .wait = &Waits::data},
    .eraseAll = kEnhancedAll,
    .board = {.vppMax = 90, .vppMin = 80},
    .keyed = {.keyed = true,
              .protectBits = 0x0180,
              .lvpBit = 0x2000,
              .resetAddress = kResetAddress,
              .dataCheckedByByte = true,
              .rowWords = 16},
};

// 16F183xx: four configuration words (0x8007-0x800A), CP and CPD in the
// fourth, LVP in the third; Load PC Address; calibration at 0xE000. No
// programming document was read: the peers' waits (3 ms a row, 6 ms a
// configuration word and the bulk erase) are longer than the others' and
// are taken. Their data EEPROM commands are known from no source, so it is
// neither read nor written.
inline constexpr FamilyRecord kEnhanced183xx{
    .family = Family::Enhanced183xx,
    .entry = Entry::Key,
    .waits = {.program = 3000, .data = 6000, .erase = 6000, .config = 6000, .rowErase = 3000},
    .data = {.begin = kBeginProg, .wait = &Waits::data},
    .eraseAll = kEnhancedAll,
    .board = {.vppMax = 90, .vppMin = 80},
    .keyed = {.keyed = true,
              .configWords = 4,
              .protectWord = 3,
              .protectBits = 0x0003,
              .lvpWord = 2,
              .lvpBit = 0x2000,
              .loadPc = true,
              .dataEeprom = false,
              .calibrationAddr = 0xE000,
              .calibrationWords = 4,
              .resetAddress = kResetAddress,
              .dataCheckedByByte = true,
              .rowWords = 16},
};

// 10F200-222, 12F508-510, 16F505/506, 16F54/57/59: 12-bit words; the
// chip enters programming mode with the counter on the configuration word,
// which only the first increment leaves (for address 0). A word is loaded,
// programmed by the externally timed 8, at least 2 ms, ended by 14; the
// 100 us before every command is the hold after it. Bulk erase 9 is
// self-timed, 10 ms at most: from the configuration word (the program
// memory erase) it takes program memory and the configuration word, from
// the first ID (the whole chip's) everything. OSCCAL, the last program
// word, and its backup behind the IDs are MOVLW words kept through every
// erase and write; the configuration word, reached only at entry, is
// written from a fresh entry.
// Supply first, then 12.5-13.5 V on MCLR: the only entry the sheets give.
// DS41228E, DS41266C, DS41227E, DS41257B, DS41226F, DS41258B, DS41207D,
// DS41208C, DS41243B.
inline constexpr FamilyRecord kBaseline{
    .family = Family::Baseline,
    .entry = Entry::SupplyThenVpp,
    .waits = {.program = 2000, .erase = 10000, .config = 2000},
    .calibration = Calibration::MovlwBackup,
    .program = {.begin = kBeginProg, .wait = &Waits::program, .end = kEndProg},
    .eraseProgramFirst = true,
    .configReadAhead = false,
    .entryOnConfig = true,
    .eraseAllFromIds = true,
    .eraseProgramTakesConfig = true,
    .eraseProgram = kBulkProgram,  // from the configuration word, as entered
    .eraseAll = kBulkProgram,      // from the first ID
    .board = {.vppMax = 135, .vppMin = 125},
};
// 16F54/57/59: the same without OSCCAL. The 16F57/59 (their device rows)
// latch an aligned group of four program words, loaded with increments
// between and programmed by one cycle with the counter still in the group,
// the one-word wait per group (DS41208C, DS41243B give no other); the IDs
// and the configuration word go one word each.
inline constexpr FamilyRecord kBaselineNoCal{
    .family = Family::Baseline,
    .entry = Entry::SupplyThenVpp,
    .waits = kBaseline.waits,
    .program = kBaseline.program,
    .eraseProgramFirst = true,
    .configReadAhead = false,
    .entryOnConfig = true,
    .eraseAllFromIds = true,
    .eraseProgramTakesConfig = true,
    .eraseProgram = kBaseline.eraseProgram,
    .eraseAll = kBaseline.eraseAll,
    .board = kBaseline.board,
};

// PIC18F. Waits are the documents' minimums: P9 the write pulse (the NOP's
// fourth clock held high), P9A a configuration byte's where the document
// has one, P11 the bulk erase; the data byte waits P11 too, all that
// DS39592 gives its EEPROM write (the others poll). Buffers are rows'.
inline constexpr FrameSet kPic18Frames{frames::kPic18Operand, frames::kPic18Operand, frames::kPic18Read};

// DS39622: VIHH VDD + 4.0 V to 12.5 V; P9 1 ms, P10 100 us, P11 5 ms. The
// USB parts (2455-4553) have CONFIG1L; their CONFIG4L mask is DS39622
// Table 5-5's for the 2550 (E5, as the PICkit 2 file has it), wider than
// the 28-pin headers' C5 by ICPRT.
// Bulk-erase codes of the boot block and blocks 0-5 (DS39622), 0-3 (DS39576, DS39592).
inline constexpr std::array<std::uint16_t, 7> kPic18S622Blocks{0x0081, 0x0180, 0x0280, 0x0480, 0x0880, 0x1080, 0x2080};
inline constexpr std::array<std::uint16_t, 7> kPic18Xx2Blocks{0x0083, 0x0088, 0x0089, 0x008A, 0x008B};
inline constexpr Waits kPic18S622Waits{.program = 1000, .data = 5000, .erase = 5000, .config = 1000};
inline constexpr BoardRule kPic18S622Board{.pgm = "RB5", .pgmPin = 26, .pgmPin40 = 38, .vppMax = 125, .vppMin = 90};
// A DS39622 record: its write buffer and configuration masks.
constexpr FamilyRecord pic18S622Record(std::uint8_t bufferBytes,
                                       const std::array<std::uint8_t, kPic18ConfigBytes>& mask) {
    return {.family = Family::Pic18F2xxx,
            .entry = Entry::Pic18HighVoltage,
            .frames = kPic18Frames,
            .waits = kPic18S622Waits,
            .board = kPic18S622Board,
            .pic18 = {.pic18 = true,
                      .sessions = true,
                      .bufferBytes = bufferBytes,
                      .p10 = 100,
                      .configMask = mask,
                      .chipErase = 0x3F8F,
                      .blockErases = kPic18S622Blocks}};
}
inline constexpr FamilyRecord kPic18Usb = pic18S622Record(
    32, {0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xE5, 0x00, 0x00, 0xC0, 0x00, 0xE0, 0x00, 0x40});
// 2420-4523 (32-byte buffer) and 2620/4620 (64): no CONFIG1L.
inline constexpr std::array<std::uint8_t, kPic18ConfigBytes> kPic18X520Mask{
    0x00, 0xCF, 0x1F, 0x1F, 0x00, 0x87, 0xC5, 0x00, 0x00, 0xC0, 0x00, 0xE0, 0x00, 0x40};
inline constexpr FamilyRecord kPic18X520 = pic18S622Record(32, kPic18X520Mask);
inline constexpr FamilyRecord kPic18X620 = pic18S622Record(64, kPic18X520Mask);

// DS39576: VIHH 9.0-13.25 V; P9 1 ms, P10 5 us, P11 5 ms; 8 bytes a panel.
inline constexpr FamilyRecord kPic18Fxx2{
    .family = Family::Pic18Fxx2,
    .entry = Entry::Pic18HighVoltage,
    .frames = kPic18Frames,
    .waits = {.program = 1000, .data = 5000, .erase = 5000, .config = 1000},
    .board = {.pgm = "RB5", .pgmPin = 26, .pgmPin40 = 38, .vppMax = 132, .vppMin = 90},
    .pic18 = {.pic18 = true,
              .sessions = true,
              .bufferBytes = 8,
              .p10 = 5,
              .configMask = {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x00, 0xC0, 0x00, 0xE0, 0x00, 0x40},
              .cmd1110Decrements = true,
              .chipErase = 0x0080,
              .eraseHighByte = false,
              .blockErases = kPic18Xx2Blocks,
              .panelSetup = true,
              .configGoto = true,
              .eepromUnlock = true,
              .tablatNop = false},
};

// DS39592: as DS39576; 18 pins, PGM on RB5 (pin 11).
inline constexpr FamilyRecord kPic18Fx220{
    .family = Family::Pic18Fx220,
    .entry = Entry::Pic18HighVoltage,
    .frames = kPic18Frames,
    .waits = {.program = 1000, .data = 5000, .erase = 5000, .config = 1000},
    .board = {.pgm = "RB5", .pgmPin = 11, .vppMax = 132, .vppMin = 90},
    .pic18 = {.pic18 = true,
              .sessions = true,
              .bufferBytes = 8,
              .p10 = 5,
              .configMask = {0x00, 0xCF, 0x0F, 0x1F, 0x00, 0x80, 0x85, 0x00, 0x00, 0xC0, 0x00, 0xE0, 0x00, 0x40},
              .cmd1110Decrements = true,
              .chipErase = 0x0080,
              .eraseHighByte = false,
              .blockErases = kPic18Xx2Blocks,
              .configGoto = true,
              .eepromUnlock = true,
              .eepromNops = 2,
              .eepromPoll = false,
              .tablatNop = false},
};

// 13K50/14K50: no programming document; the peers' longer figures (P9
// 2 ms as the PICkit 2 has it, P9A 5 ms, P10 120 us, P11 5 ms) and the
// sibling DS41357's VIHH of 8-9 V. Buffers 8 and 16 bytes.
inline constexpr Waits kPic18K50Waits{.program = 2000, .data = 5000, .erase = 5000, .config = 5000};
inline constexpr BoardRule kPic18K50Board{.pgm = "RC3", .pgmPin = 14, .vppMax = 90, .vppMin = 80};
inline constexpr std::array<std::uint8_t, kPic18ConfigBytes> kPic18K50Mask{
    0x38, 0xFF, 0x1F, 0x1F, 0x00, 0x88, 0xCD, 0x00, 0x00, 0xC0, 0x00, 0xE0, 0x00, 0x40};
// Without a document the flows take the side that works either way: WREN
// before every write and two NOPs after an EEPROM write's WR (the K22's;
// harmless where not needed); the bulk erase codes of the K22 (pickle's
// 0F8F for the chip; PICkit 2's 3F8F also names blocks 4-5, which no K
// part has), the boot block and blocks 0-1 by the DS39622 pattern. Entered
// only by the programming voltage, which the board must be declared to
// give at 8-9 V: no key entry is known for them.
constexpr Pic18Rule kPic18K50Rule(std::uint8_t bufferBytes) {
    return {.pic18 = true,
            .sessions = true,
            .bufferBytes = bufferBytes,
            .p10 = 120,
            .configMask = kPic18K50Mask,
            .wrenForWrites = true,
            .lowVoltageTwins = true,
            .chipErase = 0x0F8F,
            .blockErases = {0x0081, 0x0180, 0x0280},
            .eepromNops = 2};
}
constexpr FamilyRecord pic18K50Record(std::uint8_t bufferBytes) {
    return {.family = Family::Pic18K50,
            .entry = Entry::Pic18HighVoltage,
            .frames = kPic18Frames,
            .waits = kPic18K50Waits,
            .board = kPic18K50Board,
            .pic18 = kPic18K50Rule(bufferBytes)};
}
inline constexpr FamilyRecord kPic18K50Small = pic18K50Record(8);
inline constexpr FamilyRecord kPic18K50 = pic18K50Record(16);

// DS41398: the key entry; VIHH 8-9 V where the board is declared to give
// it (the document's VDD + 4.5 V minimum exceeds its 9 V maximum at 5 V).
// P9 1 ms, P9A 5 ms, P10 200 us, P11 15 ms (the X5/X6 parts' longer one
// for all).
inline constexpr FamilyRecord kPic18K22{
    .family = Family::Pic18K22,
    .entry = Entry::Pic18Key,
    .frames = kPic18Frames,
    .waits = {.program = 1000, .data = 15000, .erase = 15000, .config = 5000},
    .board = {.vppMax = 90, .vppMin = 80},
    .pic18 = {.pic18 = true,
              .sessions = true,
              .bufferBytes = 64,
              .p10 = 200,
              .configMask = {0x00, 0xFF, 0x1F, 0x3F, 0x00, 0xBF, 0xC5, 0x00, 0x00, 0xC0, 0x00, 0xE0, 0x00, 0x40},
              .wrenForWrites = true,
              .lowVoltageTwins = true,
              .chipErase = 0x0F8F,
              .blockErases = {0x0081, 0x0180, 0x0280, 0x0480, 0x0880},
              .eepromNops = 2},
};

// ---- 8-bit commands with 24-clock payloads ----
// The command MSb first, a payload of value << 1 in 24 clocks; the key
// MSb first with MCLR low for the whole session, never the programming
// voltage (these parts take at most 9 V on MCLR). Three of the programming
// documents could be read only in part: the waits are the longest any
// peer uses for the step, each a minimum. Code protection never stops a
// bulk erase on these parts.
inline constexpr FrameSet kWideFrames{frames::kWideCommand, frames::kWideLoad, frames::kWideRead};

// The PIC16 parts keep the enhanced mid-range's block at 0x8000 (IDs
// 0x8000-0x8003, revision 0x8005, device ID 0x8006, five configuration
// words 0x8007-0x800B); rows of 32 latches, each word loaded by 0x02
// (0x00 for the last, so the PC stays in the row), then 0xE0. The 16F152xx
// map shows a fifth ID word that one peer lacks: four are written, as all
// sources have them. A row 2.8 ms; an ID or configuration word 10 ms, an
// EEPROM byte 6 ms (OpenProgrammer); bulk erase 100 ms (a-p-prog); row
// erase 2.8 ms.
inline constexpr Waits kWide16Waits{.program = 2800, .data = 6000, .erase = 100000, .config = 10000, .rowErase = 2800};
inline constexpr BoardRule kWideBoard{.vppMax = 90, .vppMin = 79};
constexpr KeyedRule wideKeyed(std::uint16_t protect) {
    return {.keyed = true,
            .configWords = 5,
            .protectWord = 4,
            .protectBits = protect,
            .lvpWord = 3,
            .lvpBit = 0x2000,
            .loadPc = true,
            .dataEeprom = true,
            .calibrationWords = 0};
}
// The configuration masks are the narrower where the peers differ
// (16F153xx CONFIG4: PICkitminus' 0x2B9F, not 0x2F9F). LVP is CONFIG4 bit
// 13 (gputils 1.5's 16F18855 and 16F15355); the 16F152xx and 16F171xx
// documents name none: bit 13 of CONFIG4 is taken as LVP there too, so that
// clearing it is asked about (the safe side).
// A PIC16 family's record: its five configuration masks, its CP (and CPD)
// bits in CONFIG5, whether it has the EEPROM at 0xF000, and whether Bulk
// Erase takes the region payload (else the PC, from 0x8000, picks it).
constexpr FamilyRecord wide16Record(Family family, std::array<std::uint16_t, 5> masks, std::uint16_t protect,
                                    bool eeprom, bool payload = false, Waits waits = kWide16Waits) {
    WideRule rule{.wide = true,
                  .erasePayload = payload,
                  .eraseAllPc = payload ? 0U : 0x8000U,
                  .dataChip = eeprom ? 0xF000U : 0U,
                  .dataHex = eeprom ? 0x1E000U : 0U,
                  .protectCell = 4,
                  .protectBits = protect,
                  .lvpCell = 3,
                  .lvpBits = 0x2000};
    std::copy(masks.begin(), masks.end(), rule.configMask.begin());
    return {.family = family,
            .entry = Entry::KeyMsb,
            .frames = kWideFrames,
            .waits = waits,
            .board = kWideBoard,
            .keyed = wideKeyed(protect),
            .wide = rule};
}
inline constexpr FamilyRecord kWide188xx =
    wide16Record(Family::Wide188xx, {0x2977, 0x3EE3, 0x3F7F, 0x3003, 0x0003}, 0x0003, true);
inline constexpr FamilyRecord kWide153xx =
    wide16Record(Family::Wide153xx, {0x2977, 0x3EE3, 0x3F7F, 0x2B9F, 0x0001}, 0x0001, false);
inline constexpr FamilyRecord kWide152xx =
    wide16Record(Family::Wide152xx, {0x1133, 0x3ADF, 0x0000, 0x2B9F, 0x0001}, 0x0001, false);
// 16F171xx: Bulk Erase takes the region payload; 13 ms for all, 40 ms for
// program memory, IDs and configuration (PICkitminus): the longer.
inline constexpr FamilyRecord kWide171xx =
    wide16Record(Family::Wide171xx, {0x3977, 0x3FE7, 0x3F7F, 0x2F9F, 0x0003}, 0x0003, true, true,
                 {.program = 2800, .data = 6000, .erase = 40000, .config = 10000, .rowErase = 2800});

// The PIC18-Q parts: byte addresses, the PC loaded for every region, a
// word programmed by 0xE0 with its payload (PC + 2), configuration and
// EEPROM bytes a byte per address (PC + 1). The configuration registers
// with no implemented bit are the chip's absent ones (a save leaves them
// out). Their pic18 rule marks them PIC18 for the views and the map; the
// sessions are the wide rule's.
constexpr Pic18Rule wideQ() { return {.pic18 = true, .sessions = true, .bufferBytes = 2}; }
// 18F-Q10: Bulk Erase by the PC: 0x300000 takes program memory,
// configuration and IDs, 0x310000 the EEPROM; 100 ms (a-p-prog; 75 ms
// pickle and PICkitminus). A word or configuration word 65 us, an EEPROM
// byte 11 ms, a page erase 11 ms (pickle). Page size unread ([inferred] 128
// words): program memory alone is erased by 32-word steps, so that a page
// of any size from 32 words up is erased whole. The masks are pickle's for
// the 27/47Q10, with PICkitminus' narrower CONFIG4L and CONFIG6L (0x03) on
// the smaller parts. CP is 0x300008 bit 0, CPD bit 1. The documents read place no
// LVP here: CONFIG4H (0x300007) is taken as its register, unread, and
// every implemented bit of it is asked about before it is cleared (the
// safe side).
inline constexpr Waits kQ10Waits{.program = 65, .data = 11000, .erase = 100000, .config = 65, .rowErase = 11000};
inline constexpr WideRule kQ10Rule{.wide = true,
                                   .bytes = true,
                                   .eraseAllPc = 0x300000,
                                   .dataChip = 0x310000,
                                   .dataHex = 0x310000,
                                   .idCells = 256,
                                   .configCells = 12,
                                   .configAsWords = true,
                                   .configMask = {0x77, 0x29, 0xE3, 0xBF, 0x7F, 0x3F, 0x03, 0x37, 0x03, 0x00, 0x03, 0x02},
                                   .protectCell = 8,
                                   .protectBits = 0x03,
                                   .lvpCell = 7,
                                   .lvpBits = 0x37,
                                   .rowWords = 32};
// A PIC18-Q family's record, the wide rule giving its memories.
constexpr FamilyRecord wideQRecord(Family family, const Waits& waits, const WideRule& rule) {
    return {.family = family,
            .entry = Entry::KeyMsb,
            .frames = kWideFrames,
            .waits = waits,
            .board = kWideBoard,
            .pic18 = wideQ(),
            .wide = rule};
}
inline constexpr FamilyRecord kPic18Q10 = wideQRecord(Family::Pic18Q10, kQ10Waits, kQ10Rule);
constexpr WideRule q10Large() {
    WideRule r = kQ10Rule;
    r.configMask[6] = 0xFF;
    r.configMask[10] = 0xFF;
    return r;
}
inline constexpr FamilyRecord kPic18Q10Large = wideQRecord(Family::Pic18Q10, kQ10Waits, q10Large());
// 18F-Q43/Q84: Bulk Erase with the region payload; a word 75 us (pickle,
// OpenProgrammer; 64 us PICkitminus), a configuration or EEPROM byte, a
// bulk or page erase 11 ms; pages of 128 words. CP is 0x300009 bit 0,
// flash and EEPROM. The chip itself refuses LVP = 0 over the key (Q43
// 2.4), so no configuration locks it out. User IDs 0x200000-0x20003F (the
// Q43 map; one peer has half). Masks: pickle's for the Q43 with
// PICkitminus' narrower CONFIG1H (0x29); PICkitminus' for the Q84.
inline constexpr Waits kQ43Waits{.program = 75, .data = 11000, .erase = 11000, .config = 11000, .rowErase = 11000};
inline constexpr FamilyRecord kPic18Q43 = wideQRecord(
    Family::Pic18Q43, kQ43Waits,
    WideRule{.wide = true,
             .bytes = true,
             .erasePayload = true,
             .dataChip = 0x380000,
             .dataHex = 0x380000,
             .idCells = 64,
             .configCells = 10,
             .configMask = {0x77, 0x29, 0xFF, 0xBF, 0x7F, 0x3F, 0x3F, 0x8F, 0x00, 0x01},
             .protectCell = 9,
             .protectBits = 0x01,
             .rowWords = 128});
inline constexpr FamilyRecord kPic18Q84 = wideQRecord(
    Family::Pic18Q84, kQ43Waits,
    WideRule{.wide = true,
             .bytes = true,
             .erasePayload = true,
             .dataChip = 0x380000,
             .dataHex = 0x380000,
             .idCells = 64,
             .configCells = 35,
             .configMask = {0x77, 0xFB, 0xFF, 0xBF, 0x7F, 0x3F, 0x3F, 0x8F, 0x33, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
             .protectCell = 9,
             .protectBits = 0x01,
             .rowWords = 128});

}  // namespace family
}  // namespace lptpic

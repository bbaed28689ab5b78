// One record per family. The times are the shortest each cycle may take
// for the chip to keep its effect, in microseconds: for an internally timed
// cycle the longest its programming document lets it run (a program
// must wait that long), for an externally timed one the shortest it
// requires. Sources: DS30262E (16F8X), DS41196G (16F627A/628A/648A),
// DS39607B (16F87/88), DS39589B and C (16F87XA), DS41191D (12F629/675,
// 16F630/676), DS41287C (16F88X); the protection and implemented bits are
// the configuration words' layouts in the same sheets.
#include "sim/chip_model.h"

#include <array>
#include <string_view>

#include "sim/memory.h"
#include "sim/timing.h"

namespace lptpic::sim {
namespace {

constexpr auto kCycle = static_cast<std::uint32_t>(kEepromCycleUs);
constexpr auto kPulse = static_cast<std::uint32_t>(kEpromPulseUs);

// 16C83/C84/F83/F84: one erase-and-program cycle per word or byte, and the
// erase after 1 and 7, each of kEepromCycleUs.
constexpr ChipModel kEeprom84{
    .begin = {.does = Does::Write, .erasesWords = true, .erasesByte = true,
              .programUs = kCycle, .configUs = kCycle, .dataUs = kCycle},
    .eraseBy1And7 = {.decoded = true, .us = kCycle},
    .latchKept = true,
    .reservedWritable = true,
    .codeProtect = 0x3FF0,
    .implemented = {0x3FFF, 0},
};

// 16CE623/624/625: pulses of at least 100 us, each ended by 14.
constexpr ChipModel kEprom62x{
    .begin = {.does = Does::Pulse, .programUs = kPulse, .configUs = kPulse},
    .endProgramming = kEndProg,
    .latchKept = true,
    .reservedWritable = true,
    .codeProtect = 0x3F30,
    .implemented = {0x3FFF, 0},
};

// 16F84A (DS30262E): 8 erases and programs in 8 ms at most, 24 programs
// only in 4 ms at most, a bulk erase takes 10 ms; data memory is never
// protected from reading.
constexpr ChipModel kF84A{
    .begin = {.does = Does::Write, .erasesWords = true, .erasesByte = true,
              .programUs = 8000, .configUs = 8000, .dataUs = 8000},
    .beginOnly = {.does = Does::Write, .programUs = 4000, .configUs = 4000, .dataUs = 4000},
    .bulkErase = {.start = BulkStart::ThenBegin, .refusedWhenProtected = true, .us = 10000},
    .eraseBy1And7 = {.decoded = true, .us = 10000},
    .codeProtect = 0x3FF0,
    .implemented = {0x3FFF, 0},
    .refusesTogether = true,
};

// 16F627A/628A/648A (DS41196G): 8 programs without erasing in 4 ms at
// most, a data byte (erased first) in 6 ms, a bulk erase in 6 ms.
constexpr ChipModel kF62xA{
    .begin = {.does = Does::Write, .erasesByte = true, .programUs = 4000, .configUs = 4000, .dataUs = 6000},
    .bulkErase = {.start = BulkStart::SelfTimed, .us = 6000},
    .codeProtect = 0x2000,
    .dataProtect = 0x0100,
    .implemented = {0x21FF, 0},
    // FOSC2 is bit 4: INTOSC 100 and 101.
    .powerUpRun = {.oscMask = 0x0013, .internalOsc = {0x0010, 0x0011}, .mclrEnable = 0x0020},
    .vppMin = 100,
    .vppMax = 135,
};

// 16F87/88 (DS39607B), every cycle externally timed and ended by 23: 8 is
// Begin Erase of a 32-word row, 24 programs 4 words, each 2 ms at least
// (1 ms suffices above 4.5 V only: the simulator asks for the 2 ms that
// hold at every supply); the sheet does not time a data byte apart, so as
// the program words.
// Bulk erase 2 ms at least; chip erase (31) self-timed, 8 ms.
constexpr ChipModel kF8x{
    .begin = {.does = Does::EraseRow, .external = true, .erasesByte = true,
              .programUs = 2000, .configUs = 2000, .dataUs = 2000},
    .beginOnly = {.does = Does::Write, .external = true, .programUs = 2000, .configUs = 2000, .dataUs = 2000},
    .endProgramming = kEndProgLong,
    .loadConfigLatched = false,
    .bulkErase = {.start = BulkStart::ThenBegin, .external = true, .refusedWhenProtected = true, .us = 2000},
    .chipErase = {.decoded = true, .us = 8000},
    .rowWords = 32,
    .latchWords = 4,
    .latchWords8K = 4,
    .idLatchWords = 4,
    .codeProtect = 0x2000,
    .dataProtect = 0x0100,
    .implemented = {0x3FFF, 0x0003},
    .refusesTogether = true,
    .vppMin = 85,
    .vppMax = 135,
};

// 16F873A-877A: 8 erases and programs 8 words, self-timed; DS39589B gives
// 8 ms, its revision C 10 ms for every self-timed cycle, which the
// simulator asks for. 24 programs externally timed, 1 ms at least, ended by 23.
constexpr ChipModel kF87xA{
    .begin = {.does = Does::Write, .erasesWords = true, .erasesByte = true,
              .programUs = 10000, .configUs = 10000, .dataUs = 10000},
    .beginOnly = {.does = Does::Write, .external = true, .programUs = 1000, .configUs = 1000, .dataUs = 1000},
    .endProgramming = kEndProgLong,
    .bulkErase = {.start = BulkStart::ThenBegin, .refusedWhenProtected = true, .us = 10000},
    .chipErase = {.decoded = true, .us = 10000},
    .latchWords = 8,
    .latchWords8K = 8,
    .idLatchWords = 4,
    .codeProtect = 0x2000,
    .dataProtect = 0x0100,
    .implemented = {0x2FCF, 0},
    .refusesTogether = true,
    .vppMin = 85,
    .vppMax = 135,
};

// 12F629/675, 16F630/676 (DS41191D): 8 programs a word in 2.5 ms at most,
// a data byte (erased first) in 6 ms; a bulk erase takes 8 ms. The sheet
// gives no time for the externally timed 24 (ended by 10): 1 ms, the
// shortest the other families' sheets allow.
constexpr ChipModel kF629{
    .begin = {.does = Does::Write, .erasesByte = true, .programUs = 2500, .configUs = 2500, .dataUs = 6000},
    .beginOnly = {.does = Does::Write, .external = true, .erasesByte = true,
                  .programUs = 1000, .configUs = 1000, .dataUs = 6000},
    .endProgramming = kEndProgShort,
    .bulkErase = {.start = BulkStart::SelfTimed, .us = 8000},
    .codeProtect = 0x0080,
    .dataProtect = 0x0100,
    .implemented = {0x31FF, 0},
    .factory = Factory::OscCalBandGap,
    .powerUpRun = {.oscMask = 0x0007, .internalOsc = {0x0004, 0x0005}, .mclrEnable = 0x0020},
    .vppMin = 85,
    .vppMax = 135,
};

// 16F882-887 (DS41287C): 8 programs in 3 ms, a data byte (erased first)
// in 6 ms; bulk erase and the row erase of 16 words (17) 6 ms. The
// externally timed 24 (ended by 10) has only a maximum in the sheet: 1 ms,
// as 24 on the 16F87XA. A configuration word is not timed apart.
constexpr ChipModel kF88x{
    .begin = {.does = Does::Write, .erasesByte = true, .programUs = 3000, .configUs = 3000, .dataUs = 6000},
    .beginOnly = {.does = Does::Write, .external = true, .erasesByte = true,
                  .programUs = 1000, .configUs = 1000, .dataUs = 6000},
    .endProgramming = kEndProgShort,
    .bulkErase = {.start = BulkStart::SelfTimed, .us = 6000},
    .rowErase = {.decoded = true, .us = 6000},
    .rowWords = 16,
    .latchWords = 4,
    .latchWords8K = 8,
    .codeProtect = 0x0040,
    .dataProtect = 0x0080,
    .implemented = {0x3FFF, 0x0700},
    .factory = Factory::CalWord,
    .powerUpRun = {.oscMask = 0x0007, .internalOsc = {0x0004, 0x0005}, .mclrEnable = 0x0020},
    .vppMin = 100,
    .vppMax = 120,
};

// 16F1xxx/12F1xxx (DS41390A for the 16F1826/27, DS41360A for the
// 16F193X): TPINT 2.5 ms, a configuration word 5 ms, bulk erase (TERAB)
// 5 ms, row erase (TERAR) 2.5 ms; the data byte has no figure in them: 5 ms,
// as a configuration word. CP bit 7 and CPD bit 8 of CONFIG1.
constexpr ChipModel kEnhanced{
    .keyed = {.keyed = true,
              .programUs = 2500,
              .configUs = 5000,
              .dataUs = 5000,
              .bulkUs = 5000,
              .rowUs = 2500,
              .cp = 0x0080,
              .cpd = 0x0100},
    .vppMin = 80,
    .vppMax = 90,
};

// 16F183xx: no programming document was read; Microchip's example code for
// them waits 3 ms a row, 6 ms a configuration word and a bulk erase, which
// the simulator asks for. Four configuration words, CP and CPD bits 0 and 1
// of the fourth; Load PC Address; the calibration at 0xE000. Their data
// EEPROM commands are known from no source: not decoded.
constexpr ChipModel kEnhanced183xx{
    .keyed = {.keyed = true,
              .programUs = 3000,
              .configUs = 6000,
              .dataUs = 6000,
              .bulkUs = 6000,
              .rowUs = 3000,
              .loadPc = true,
              .dataCommands = false,
              .calAtE000 = true,
              .configWords = 4,
              .protectWord = 3,
              .cp = 0x0001,
              .cpd = 0x0002,
              .lvpWord = 2},
    .vppMin = 80,
    .vppMax = 90,
};
// 10F2xx, 12F5xx, 16F505/506 (DS41228E, DS41266C, DS41227E, DS41257B,
// DS41226F, DS41258B): TPROG 2 ms at least, TERA 10 ms at most; supply
// first, then the programming voltage, the only entry the sheets give;
// TDIS 100 us after End Programming, here 95 (below the link's 100 us
// before every command). Code protection hides 0x040 up to the word below
// OSCCAL.
constexpr ChipModel kBaselineOscCal{
    .endProgramming = kEndProg,
    .codeProtect = 0x0008,
    .implemented = {0x0FFF, 0},
    .factory = Factory::MovlwBackup,
    .baseline = {.is = true, .programUs = 2000, .eraseUs = 10000, .holdUs = 95, .protectFrom = 0x40},
    .vppMin = 125,
    .vppMax = 135,
};
// 16F505/506: code protection is bit 4.
constexpr ChipModel kBaselineCp4 = [] {
    ChipModel m = kBaselineOscCal;
    m.codeProtect = 0x0010;
    return m;
}();
// 16F54/57/59 (DS41207D, DS41208C, DS41243B): no OSCCAL; protection hides
// everything from 0x040 up.
constexpr ChipModel kBaselineNoCal = [] {
    ChipModel m = kBaselineOscCal;
    m.factory = Factory::Nothing;
    m.baseline.protectsLast = true;
    return m;
}();

constexpr bool latchesFit(const ChipModel& m) {
    return m.latchWords <= kMostLatchWords && m.latchWords8K <= kMostLatchWords && m.idLatchWords <= kMostLatchWords;
}
static_assert(latchesFit(kEeprom84) && latchesFit(kEprom62x) && latchesFit(kF84A) && latchesFit(kF62xA) &&
              latchesFit(kF8x) && latchesFit(kF87xA) && latchesFit(kF629) && latchesFit(kF88x));

// 16F57/59 (DS41208C, DS41243B): up to four words per write, loaded with
// increments between and written with the counter still in their aligned
// group; one word per write stays valid.
constexpr ChipModel kBaselineRow4 = [] {
    ChipModel m = kBaselineNoCal;
    m.baseline.rowWords = 4;
    return m;
}();
static_assert(kBaselineRow4.baseline.rowWords <= kMostLatchWords);

// The sheets differ by part: the protection bit, whether there is an
// OSCCAL, the words one write takes.
const ChipModel& baselineModel(std::string_view name) {
    if (name == "PIC16F505" || name == "PIC16F506") {
        return kBaselineCp4;
    }
    if (name == "PIC16F57" || name == "PIC16F59") {
        return kBaselineRow4;
    }
    if (name == "PIC16F54") {
        return kBaselineNoCal;
    }
    return kBaselineOscCal;
}

}  // namespace

const ChipModel& chipModel(int device) {
    switch (chipInfo(device).family) {
        case Family::Eeprom84: return kEeprom84;
        case Family::Eprom62x: return kEprom62x;
        case Family::F84A: return kF84A;
        case Family::F62xA: return kF62xA;
        case Family::F8x: return kF8x;
        case Family::F87xA: return kF87xA;
        case Family::F629: return kF629;
        case Family::F88x: return kF88x;
        case Family::Enhanced: return kEnhanced;
        case Family::Enhanced183xx: return kEnhanced183xx;
        case Family::Baseline: return baselineModel(chipInfo(device).name);
        // The PIC18F and 8-bit-command chips are their own models
        // (pic18_model.h, wide_model.h), never this one.
        case Family::Pic18F2xxx:
        case Family::Pic18Fxx2:
        case Family::Pic18Fx220:
        case Family::Pic18K50:
        case Family::Pic18K22:
        case Family::Wide188xx:
        case Family::Wide153xx:
        case Family::Wide152xx:
        case Family::Wide171xx:
        case Family::Pic18Q10:
        case Family::Pic18Q43:
        case Family::Pic18Q84: break;
    }
    return kEeprom84;
}

KeyedGeometry keyedGeometry(int device) {
    struct Row {
        std::string_view name;
        KeyedGeometry g;
    };
    static constexpr std::array<Row, 5> kSmaller = {{
        {"PIC12F1822", {16, 16}},
        {"PIC16F1823", {16, 16}},
        {"PIC16F1503", {16, 16}},
        {"PIC16F1507", {16, 16}},
        {"PIC16F1827", {8, 32}},
    }};
    const std::string_view name = chipInfo(device).name;
    if (name.starts_with("PIC16F193")) {
        return {8, 32};
    }
    for (const Row& r : kSmaller) {
        if (r.name == name) {
            return r.g;
        }
    }
    return {};
}

bool eepromDevice(int device) { return chipModel(device).begin.does != Does::Pulse; }

unsigned latchWordsOf(const ChipModel& model, unsigned progWords) {
    return progWords >= 0x2000 ? model.latchWords8K : model.latchWords;
}

bool runsAtPowerUp(const ChipModel& model, std::uint16_t config) {
    const PowerUpRun& r = model.powerUpRun;
    const auto osc = static_cast<std::uint16_t>(config & r.oscMask);
    return r.oscMask != 0 && (osc == r.internalOsc[0] || osc == r.internalOsc[1]) && (config & r.mclrEnable) == 0;
}

}  // namespace lptpic::sim

// The programming algorithms of the device families beyond the original
// seven. They share one memory map and one engine (family_session.cpp): a
// family says how a block of words, a data byte and a configuration word are
// programmed and how its memories are erased; the engine walks the memories,
// identifies the chip, keeps the calibration and verifies.
#pragma once

#include <cstdint>
#include <optional>

#include "device/device.h"
#include "ops/report.h"
#include "ops/sequence.h"

namespace lptpic {

// How the loaded word (or block of words) is programmed: the command, the
// wait after it (a field of device().waits), and for an externally timed
// cycle the End Programming command that follows the wait (0 for none).
struct ProgramCycle {
    int begin;
    std::uint32_t Waits::*wait;
    int end;
};

struct FamilyAlgorithm {
    ProgramCycle program;  // program memory, ID locations and configuration words
    ProgramCycle data;     // one data byte
    // The program command does not erase: program memory is bulk-erased
    // before it is written.
    bool eraseProgramFirst;
    // Nor does the data command: data memory is bulk-erased before it is written.
    bool eraseDataFirst;
    // ID locations written as one block of four (else one word at a time).
    bool idBlock;
    // Bulk erase of the program memory alone, with the counter at 0.
    void (*eraseProgram)();
    // Bulk erase of the data memory alone, with the counter at 0.
    void (*eraseData)();
    // The whole chip (program, data, IDs, configuration), protected or not,
    // with the counter at 0. The engine enters programming mode again after
    // every erase.
    void (*eraseAll)();
    // The IDs and configuration words alone, with the counter at 0, on a
    // chip that protects nothing; nullptr where the family cannot. Only for
    // a family whose program command does not erase (eraseProgramFirst).
    void (*eraseConfigRow)();
};

// The family's algorithm; nullptr for the original seven's two kinds.
const FamilyAlgorithm* familyAlgorithm(Family family);

// The algorithms, one per family (family_*.cpp).
extern const FamilyAlgorithm kAlgorithm84A;
extern const FamilyAlgorithm kAlgorithm62xA;
extern const FamilyAlgorithm kAlgorithm8x;
extern const FamilyAlgorithm kAlgorithm87xA;
extern const FamilyAlgorithm kAlgorithm629;
extern const FamilyAlgorithm kAlgorithm88x;

// Steps the families' erase sequences share.
namespace family {
// The command, the wait of device().waits, and the End Programming command where there is one.
void cycle(const ProgramCycle& c);
// A self-timed command followed by its wait in microseconds.
void timed(int cmd, std::uint32_t us);
// The counter to 0x2000 (the load frame carries 0x3FFF).
void loadConfig();
}  // namespace family

// The sessions of sequence.h for a device of these families.
void familyRead(Report& rep, const FamilyAlgorithm& fa, Region region);
std::uint16_t familyCheck(Report& rep, const FamilyAlgorithm& fa, Op op, Region region, Protection protection);
std::optional<std::uint16_t> familyWrite(Report& rep, const FamilyAlgorithm& fa, Region region);
std::uint16_t familyErase(Report& rep, const FamilyAlgorithm& fa);

// Chip commands the newer families add to the original set.
inline constexpr int cmdBulkEraseProg = 9;
inline constexpr int cmdEndProg10 = 10;      // End Programming of the 12F629 and 16F88x ranges
inline constexpr int cmdBulkEraseData = 11;
inline constexpr int cmdRowErase = 17;       // Row Erase of the 16F88x range
inline constexpr int cmdEndProg23 = 23;      // End Programming of the 16F87/88 and 16F87xA
inline constexpr int cmdBeginProgOnly = 24;  // Begin Programming, externally timed (or program only)
inline constexpr int cmdChipErase = 31;

}  // namespace lptpic

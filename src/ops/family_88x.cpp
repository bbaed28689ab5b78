// 16F882-887: four or eight latched words programmed by command 8, which is
// internally timed: the externally timed 24 has a maximum of 2.5 ms that a
// host without real-time scheduling cannot promise. 8 does not erase program
// memory (a data byte it does), so program memory is bulk-erased first. No
// erase has the counter on 0x2009, so the calibration word stays.
#include "image/image.h"
#include "link/link.h"
#include "ops/family.h"

namespace lptpic {
namespace {

void eraseProgram() { family::timed(cmdBulkEraseProg, device().waits.erase); }
void eraseData() { family::timed(cmdBulkEraseData, device().waits.erase); }

// Row Erase with the counter in configuration memory takes the IDs and the
// configuration words; 0x2009 is kept.
void eraseConfigRow() {
    family::loadConfig();
    family::timed(cmdRowErase, device().waits.rowErase);
}

void eraseAll() {
    eraseProgram();
    family::loadConfig();  // IDs and configuration words; 0x2009 is kept
    eraseProgram();
    eraseData();
}

}  // namespace

const FamilyAlgorithm kAlgorithm88x = {
    {cmdBeginProg, &Waits::program, 0},
    {cmdBeginProg, &Waits::data, 0},
    true,
    false,
    false,
    eraseProgram,
    eraseData,
    eraseAll,
    eraseConfigRow,
};

}  // namespace lptpic

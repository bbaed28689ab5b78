// 16F87/88: four words latched, then programmed by the externally timed
// command 24 and ended by 23; 24 does not erase, so each memory is
// bulk-erased first. The whole chip goes by Chip Erase, which also clears
// code protection; the IDs and configuration words alone by the erase of
// their row.
#include "image/image.h"
#include "link/link.h"
#include "ops/family.h"

namespace lptpic {
namespace {

// A bulk erase is started by 8, timed by the program and ended by 23.
void bulk(int cmd) {
    ser_pic16(cmd, 0);
    family::timed(cmdBeginProg, device().waits.erase);
    ser_pic16(cmdEndProg23, 0);
}

void eraseProgram() { bulk(cmdBulkEraseProg); }
void eraseData() { bulk(cmdBulkEraseData); }

void eraseAll() {
    family::loadConfig();
    family::timed(cmdChipErase, device().waits.chipErase);
}

// Begin Erase with the counter in configuration memory takes its row: the
// IDs and both configuration words.
void eraseConfigRow() {
    family::loadConfig();
    family::timed(cmdBeginProg, device().waits.rowErase);
    ser_pic16(cmdEndProg23, 0);
}

}  // namespace

const FamilyAlgorithm kAlgorithm8x = {
    {cmdBeginProgOnly, &Waits::program, cmdEndProg23},
    {cmdBeginProgOnly, &Waits::data, cmdEndProg23},
    true,
    true,
    true,
    eraseProgram,
    eraseData,
    eraseAll,
    eraseConfigRow,
};

}  // namespace lptpic

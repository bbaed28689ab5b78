// 16F873A-877A: command 8 erases and programs eight latched words (a data
// byte alone), internally timed, so nothing is erased before a write. The
// whole chip goes by Chip Erase, which also clears code protection.
#include "image/image.h"
#include "link/link.h"
#include "ops/family.h"

namespace lptpic {
namespace {

void eraseProgram() {
    ser_pic16(cmdBulkEraseProg, 0);
    family::timed(cmdBeginProg, device().waits.erase);
}

void eraseData() {
    ser_pic16(cmdBulkEraseData, 0);
    family::timed(cmdBeginProg, device().waits.erase);
}

void eraseAll() {
    family::loadConfig();
    family::timed(cmdChipErase, device().waits.chipErase);
}

}  // namespace

const FamilyAlgorithm kAlgorithm87xA = {
    {cmdBeginProg, &Waits::program, 0},
    {cmdBeginProg, &Waits::data, 0},
    false,
    false,
    true,
    eraseProgram,
    eraseData,
    eraseAll,
    nullptr,
};

}  // namespace lptpic

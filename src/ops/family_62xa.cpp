// 16F627A/628A/648A: command 8 programs without erasing (internally timed),
// so each memory is bulk-erased before it is written. With the counter on
// the configuration memory the program-memory erase takes the IDs and the
// configuration word with it, code protection or not.
#include "image/image.h"
#include "link/link.h"
#include "ops/family.h"

namespace lptpic {
namespace {

void eraseProgram() {
    ser_pic16(cmdLoadProgData, kErased);
    family::timed(cmdBulkEraseProg, device().waits.erase);
}

void eraseData() { family::timed(cmdBulkEraseData, device().waits.erase); }

void eraseAll() {
    family::loadConfig();
    family::timed(cmdBulkEraseProg, device().waits.erase);
    eraseData();
}

}  // namespace

const FamilyAlgorithm kAlgorithm62xA = {
    {cmdBeginProg, &Waits::program, 0},
    {cmdBeginProg, &Waits::data, 0},
    true,
    true,
    false,
    eraseProgram,
    eraseData,
    eraseAll,
    nullptr,
};

}  // namespace lptpic

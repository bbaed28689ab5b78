// 12F629/675, 16F630/676: command 8 programs a word without erasing it
// (internally timed; a data byte is erased first), so program memory is
// bulk-erased before it is written. The engine keeps OSCCAL and the
// band-gap bits across every erase.
#include "image/image.h"
#include "link/link.h"
#include "ops/family.h"

namespace lptpic {
namespace {

void eraseProgram() { family::timed(cmdBulkEraseProg, device().waits.erase); }
void eraseData() { family::timed(cmdBulkEraseData, device().waits.erase); }

// With the counter on the configuration memory the program-memory erase
// takes the IDs and the configuration word too, code protection or not; the
// chip must leave programming mode before it is written again.
void eraseAll() {
    family::loadConfig();
    eraseProgram();
    eraseData();
}

}  // namespace

const FamilyAlgorithm kAlgorithm629 = {
    {cmdBeginProg, &Waits::program, 0},
    {cmdBeginProg, &Waits::data, 0},
    true,
    false,
    false,
    eraseProgram,
    eraseData,
    eraseAll,
    nullptr,
};

}  // namespace lptpic

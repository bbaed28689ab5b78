// 16F84A: command 8 erases and programs one word, internally timed, so
// nothing is erased before a write. The whole chip is erased by the
// sequence that also clears code protection (the 16F84's).
#include "image/image.h"
#include "link/link.h"
#include "ops/family.h"

namespace lptpic {
namespace {

void eraseAll() {
    family::loadConfig();
    for (int k = 0; k < kConfigAddr - kIdFirst; ++k) {
        ser_pic16(cmdIncAddress, 0);
    }
    ser_pic16(cmdEraseSetup1, 0);
    ser_pic16(cmdEraseSetup2, 0);
    family::timed(cmdBeginProg, device().waits.erase);
    ser_pic16(cmdEraseSetup1, 0);
    ser_pic16(cmdEraseSetup2, 0);
}

}  // namespace

const FamilyAlgorithm kAlgorithm84A = {
    {cmdBeginProg, &Waits::program, 0},
    {cmdBeginProg, &Waits::data, 0},
    false,
    false,
    false,
    nullptr,
    nullptr,
    eraseAll,
    nullptr,
};

}  // namespace lptpic

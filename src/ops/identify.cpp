#include "ops/identify.h"

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"

namespace lptpic {

void enterProgramming(Entry entry) {
    if (entry == Entry::VppFirst) {
        progModeVppFirst();
    } else {
        ser_pic16(cmdProgMode, 0);
    }
}

void enterProgramming() { enterProgramming(device().entry); }

std::uint16_t readDeviceId() {
    ser_pic16(cmdLoadConfig, chipword::kWordMask);
    for (int k = 0; k < kDeviceIdAddr - kIdFirst; ++k) {
        chipword::incAddress();
    }
    return chipword::readProgWord();
}

}  // namespace lptpic

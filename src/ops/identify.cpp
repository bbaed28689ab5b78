#include "ops/identify.h"

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"

namespace lptpic {

void enterProgramming(Entry entry) {
    switch (entry) {
        case Entry::VppFirst: progModeVppFirst(); break;
        case Entry::SupplyThenVpp: progModeSupplyFirst(); break;
        case Entry::SupplyFirst: ser_pic16(cmdProgMode, 0); break;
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

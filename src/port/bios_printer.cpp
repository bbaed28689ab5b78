#include "port/bios_printer.h"

#include <time.h>

#include <cerrno>
#include <utility>

namespace lptpic {

void holdInitPulse() {
    timespec ts{0, 100000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

BiosPrinter::BiosPrinter(std::unique_ptr<LptRegisters> registers, std::function<void()> initHold)
    : registers_(std::move(registers)), initHold_(std::move(initHold)) {}

int BiosPrinter::biosprint(int cmd, int byte) {
    switch (cmd) {
        case kPrinterWrite:
            registers_->writeData(static_cast<std::uint8_t>(byte));
            registers_->writeControl(kControlIdle | kControlStrobe);  // the BIOS pulses the strobe after each byte
            registers_->writeControl(kControlIdle);
            break;
        case kPrinterInit:
            registers_->writeControl(kControlInitPulse);  // as the BIOS does
            initHold_();
            registers_->writeControl(kControlIdle);
            break;
        default:
            break;
    }
    return biosStatusFromRaw(registers_->readStatus());
}

}  // namespace lptpic

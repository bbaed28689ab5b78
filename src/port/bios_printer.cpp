#include "port/bios_printer.h"

#include <time.h>

#include <cerrno>
#include <utility>

#include "platform/process.h"

namespace lptpic {

void holdInitPulse() {
    timespec ts{0, 100000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

BiosPrinter::BiosPrinter(std::unique_ptr<LptRegisters> registers, std::function<void()> initHold)
    : BiosPrinter(std::string{}, std::move(registers), std::move(initHold)) {}

BiosPrinter::BiosPrinter(std::string name, std::unique_ptr<LptRegisters> registers, std::function<void()> initHold)
    : name_(std::move(name)), registers_(std::move(registers)), initHold_(std::move(initHold)) {}

void BiosPrinter::putByte(int byte) {
    registers_->writeData(static_cast<std::uint8_t>(byte));
    registers_->writeControl(kControlIdle | kControlStrobe);  // the BIOS pulses the strobe after each byte
    registers_->writeControl(kControlIdle);
}

int BiosPrinter::biosprint(int cmd, int byte) {
    switch (cmd) {
        case kPrinterWrite:
            putByte(byte);
            break;
        case kPrinterInit:
            registers_->writeControl(kControlInitPulse);  // as the BIOS does
            initHold_();
            registers_->writeControl(kControlIdle);
            break;
        default:
            break;
    }
    const int status = biosStatusFromRaw(registers_->readStatus());
    throwOnFailure();
    return status;
}

// The emergency switch-off runs in a signal handler: it gets the status,
// whatever it is, and nothing is allocated or thrown there.
void BiosPrinter::throwOnFailure() {
    if (!emergencyRunning()) {
        if (const std::string why = registers_->takeFailure(); !why.empty()) {
            throw PortFailure(name_.empty() ? why : name_ + ": " + why);
        }
    }
}

void BiosPrinter::postWrite(int byte) {
    if (!registers_->queues()) {
        (void)biosprint(kPrinterWrite, byte);
        return;
    }
    putByte(byte);
    throwOnFailure();
}

int BiosPrinter::postStatus() {
    const int ticket = registers_->postStatus();
    throwOnFailure();
    return ticket;
}

int BiosPrinter::collectStatus(int ticket) {
    const int status = biosStatusFromRaw(registers_->collectStatus(ticket));
    throwOnFailure();
    return status;
}

}  // namespace lptpic

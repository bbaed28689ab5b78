#include "port/wired_registers.h"

#include <utility>

#include "port/bios_printer.h"

namespace lptpic {

namespace {

constexpr int kLinesOff = 0x34;  // supply off, MCLR to it, data released: the board unpowered

}  // namespace

WiredRegisters::WiredRegisters(std::unique_ptr<LptRegisters> inner, const Wiring& wiring)
    : inner_(std::move(inner)), wiring_(wiring), lines_(kLinesOff), bios_(kControlIdle) {}

void WiredRegisters::writeData(std::uint8_t value) {
    const std::uint8_t before = wiring_.controlRegister(lines_, bios_);
    lines_ = value;
    inner_->writeData(wiring_.dataRegister(lines_));
    if (const std::uint8_t after = wiring_.controlRegister(lines_, bios_); after != before) {
        inner_->writeControl(after);
    }
}

void WiredRegisters::writeControl(std::uint8_t value) {
    bios_ = value;
    inner_->writeControl(wiring_.controlRegister(lines_, bios_));
}

std::uint8_t WiredRegisters::readStatus() { return wiring_.lineStatus(inner_->readStatus()); }

}  // namespace lptpic

#include "ops/pic18_access.h"

#include <algorithm>
#include <array>

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"
#include "platform/clock.h"

namespace lptpic::pic18 {

namespace {

// 4-bit commands.
constexpr std::uint32_t kCore = 0x0;
constexpr std::uint32_t kShiftTablat = 0x2;
constexpr std::uint32_t kTableReadInc = 0x9;
constexpr std::uint32_t kTableWrite = 0xC;
constexpr std::uint32_t kTableWriteInc2 = 0xD;
constexpr std::uint32_t kTableWriteStart = 0xF;

// Core instructions on EECON1 (0xFA6) and its neighbours.
constexpr std::uint16_t kBsfEepgd = 0x8EA6;
constexpr std::uint16_t kBcfEepgd = 0x9EA6;
constexpr std::uint16_t kBsfCfgs = 0x8CA6;
constexpr std::uint16_t kBcfCfgs = 0x9CA6;
constexpr std::uint16_t kBsfWren = 0x84A6;
constexpr std::uint16_t kBcfWren = 0x94A6;
constexpr std::uint16_t kBsfWr = 0x82A6;
constexpr std::uint16_t kBsfRd = 0x80A6;
constexpr std::uint16_t kMovfEecon1 = 0x50A6;
constexpr std::uint16_t kMovfEedata = 0x50A8;
constexpr std::uint16_t kMovwfTablat = 0x6EF5;
constexpr std::uint16_t kMovwfEeadr = 0x6EA9;
constexpr std::uint16_t kMovwfEeadrh = 0x6EAA;
constexpr std::uint16_t kMovwfEedata = 0x6EA8;
constexpr std::uint16_t kMovwfEecon2 = 0x6EA7;
constexpr std::uint16_t kNop = 0x0000;
constexpr std::uint16_t kGoto100000[] = {0xEF00, 0xF800};
constexpr std::uint8_t kWrBit = 0x02;

constexpr std::uint32_t kDevId1 = 0x3FFFFE;
constexpr std::uint32_t kEraseReg4 = 0x3C0004;
constexpr std::uint32_t kEraseReg5 = 0x3C0005;
constexpr std::uint32_t kPanelReg = 0x3C0006;

const Pic18Rule& rule() { return device().record->pic18; }
const Waits& waits() { return device().record->waits; }

std::uint16_t movlw(std::uint32_t k) { return static_cast<std::uint16_t>(0x0E00U | (k & 0xFFU)); }
// A byte in both halves of a table write's operand: the chip takes the half
// its address (even or odd) names.
std::uint16_t both(std::uint8_t b) { return static_cast<std::uint16_t>(b | (b << 8)); }

// On the lines of the selected device's session, or of another entry's.
void command(std::uint32_t cmd, std::uint16_t operand, int lines) {
    sendFrame(device().record->frames.load, cmd, operand, lines);
}
void command(std::uint32_t cmd, std::uint16_t operand) { command(cmd, operand, chipword::lines()); }
std::uint8_t read(std::uint32_t cmd, int lines) {
    return static_cast<std::uint8_t>(readFrame(device().record->frames.read, cmd, lines));
}
std::uint8_t read(std::uint32_t cmd) { return read(cmd, chipword::lines()); }

void pointer(std::uint32_t addr, int lines) {
    command(kCore, movlw(addr >> 16U), lines);
    command(kCore, 0x6EF8, lines);
    command(kCore, movlw(addr >> 8U), lines);
    command(kCore, 0x6EF7, lines);
    command(kCore, movlw(addr), lines);
    command(kCore, 0x6EF6, lines);
}

// The NOP that starts a write: its fourth clock held high `p9`, then low P10.
void writeNop(std::uint32_t p9) {
    FrameShape nop = frames::kPic18WriteNop;
    nop.hold.highUs = p9;
    nop.hold.lowUs = rule().p10;
    sendFrame(nop, kCore, kNop, chipword::lines());
}

void wrenIfNeeded() {
    if (rule().wrenForWrites) {
        core(kBsfWren);
    }
}

void eepromAddress(std::uint16_t addr) {
    core(kBcfEepgd);
    core(kBcfCfgs);
    core(movlw(addr));
    core(kMovwfEeadr);
    core(movlw(addr >> 8U));
    core(kMovwfEeadrh);
}

// EECON1 (or EEDATA) through TABLAT, shifted out.
std::uint8_t shiftOut(std::uint16_t movf) {
    core(movf);
    core(kMovwfTablat);
    if (rule().tablatNop) {
        core(kNop);
    }
    return read(kShiftTablat);
}

}  // namespace

void core(std::uint16_t op) { command(kCore, op); }

void pointer(std::uint32_t addr) { pointer(addr, chipword::lines()); }

std::vector<std::uint8_t> readBytes(std::uint32_t addr, std::uint32_t count) {
    pointer(addr);
    std::vector<std::uint8_t> out(count);
    // On a port that queues (an FTDI adapter), up to readAhead() table reads
    // go out before the first is collected: a USB round trip for each would
    // be most of the session. Elsewhere one at a time, as readFrame sends it.
    const FrameShape& shape = device().record->frames.read;
    const auto window = static_cast<std::uint32_t>(readAhead());
    std::array<PostedRead, kMaxReadAhead> posted{};
    for (std::uint32_t k = 0; k < count;) {
        const std::uint32_t n = std::min(window, count - k);
        for (std::uint32_t j = 0; j < n; ++j) {
            posted.at(j) = postFrame(shape, kTableReadInc, chipword::lines());
        }
        for (std::uint32_t j = 0; j < n; ++j, ++k) {
            out[k] = static_cast<std::uint8_t>(collectFrame(shape, posted.at(j)));
        }
    }
    return out;
}

std::uint16_t deviceId() { return deviceId(chipword::lines()); }

std::uint16_t deviceId(int lines) {
    pointer(kDevId1, lines);
    const std::uint8_t low = read(kTableReadInc, lines);
    const std::uint8_t high = read(kTableReadInc, lines);
    return static_cast<std::uint16_t>(low | (high << 8));
}

void startCodeWrites() {
    if (rule().panelSetup) {
        core(kBsfEepgd);
        core(kBsfCfgs);
        pointer(kPanelReg);
        command(kTableWrite, 0x0000);
    }
    core(kBsfEepgd);
    core(kBcfCfgs);
    wrenIfNeeded();
}

void writeRow(std::uint32_t addr, std::span<const std::uint16_t> words) {
    pointer(addr);
    for (std::size_t k = 0; k + 1 < words.size(); ++k) {
        command(kTableWriteInc2, words[k]);
    }
    command(kTableWriteStart, words.back());
    writeNop(waits().program);
}

void writeConfig(std::span<const std::uint8_t> values, std::span<const unsigned> order) {
    if (rule().configGoto) {
        core(kGoto100000[0]);
        core(kGoto100000[1]);
    }
    core(kBsfEepgd);
    core(kBsfCfgs);
    wrenIfNeeded();
    for (const unsigned k : order) {
        pointer(0x300000U + k);
        command(kTableWriteStart, both(values[k]));
        writeNop(waits().config);
    }
}

std::uint8_t readEeprom(std::uint16_t addr) {
    eepromAddress(addr);
    core(kBsfRd);
    return shiftOut(kMovfEedata);
}

bool writeEeprom(std::uint16_t addr, std::uint8_t value) {
    eepromAddress(addr);
    core(movlw(value));
    core(kMovwfEedata);
    core(kBsfWren);
    if (rule().eepromUnlock) {
        core(movlw(0x55));
        core(kMovwfEecon2);
        core(movlw(0xAA));
        core(kMovwfEecon2);
    }
    core(kBsfWr);
    for (unsigned k = 0; k < rule().eepromNops; ++k) {
        core(kNop);
    }
    bool done = true;
    if (rule().eepromPoll) {
        // Polled every 100 us, for ten times the family's longest figure at most.
        constexpr unsigned kPollUs = 100;
        const std::uint32_t most = 10 * waits().data / kPollUs + 1;
        done = false;
        for (std::uint32_t k = 0; k < most && !done; ++k) {
            done = (shiftOut(kMovfEecon1) & kWrBit) == 0;
            if (!done) {
                chipWait(kPollUs);
            }
        }
        chipWait(rule().p10);
    } else {
        chipWait(waits().data);
    }
    core(kBcfWren);
    return done;
}

void bulkErase(std::uint16_t code) {
    if (rule().eraseHighByte) {
        pointer(kEraseReg5);
        command(kTableWrite, both(static_cast<std::uint8_t>(code >> 8U)));
    }
    pointer(kEraseReg4);
    command(kTableWrite, both(static_cast<std::uint8_t>(code)));
    core(kNop);
    FrameShape nop = frames::kPic18EraseNop;
    nop.gapUs = waits().erase + rule().p10;
    sendFrame(nop, kCore, kNop, chipword::lines());
}

}  // namespace lptpic::pic18

// Programming the chip from the image and verifying the result. The EEPROM
// kind gets one timed cycle per word; the EPROM kind gets short pulses until
// the word reads back, then three times as many again. A write stops at the
// first word that does not read back and returns its position + 1.
#include <cstdint>
#include <optional>

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"
#include "ops/ops.h"
#include "platform/clock.h"

namespace lptpic {
namespace {

using namespace chipword;  // the shared steps read as the code's own words

constexpr unsigned kCycleMs = 13;           // EEPROM programming cycle
constexpr std::uint8_t kMaxPulses = 25;     // EPROM: pulses before a word counts as failed
constexpr std::uint8_t kOverprogram = 3;    // EPROM: further pulses per pulse needed
constexpr int kConfigPulses = 80;           // EPROM: the configuration word's pulses

// EEPROM kind: one programming cycle of the loaded word or byte.
void eepromCycle(int loadCmd, std::uint16_t data) {
    ser_pic16(loadCmd, data);
    ser_pic16(cmdBeginProg, 0);
    chipDelay(kCycleMs);
}

// EPROM kind: pulses until the word reads back, at most kMaxPulses, then
// kOverprogram times as many again without reading. A word that first reads
// back on the last allowed pulse is written too and gets its further pulses.
// `got` is the last word read back.
bool pulseWord(std::uint16_t data, std::uint16_t& got) {
    std::uint8_t j = 0;
    do {
        wrCEprom(data);
        ++j;
        got = readProgWord();
    } while (got != data && j < kMaxPulses);
    if (got != data) {
        return false;
    }
    j = static_cast<std::uint8_t>(kOverprogram * j);
    for (; j > 0; --j) {
        wrCEprom(data);
    }
    return true;
}

// A word or byte that did not read back: reported, and the position + 1 returned.
std::uint16_t failed(Report& rep, Op op, Memory mem, std::uint16_t addr, std::uint16_t got, std::uint16_t want,
                     std::uint16_t position) {
    rep.mismatch(op, mem, addr, got, want);
    return static_cast<std::uint16_t>(position + 1);
}

// One word at the counter: skipped when it already reads back equal,
// otherwise programmed by the method of the device kind; then the counter
// moves on. 0 when it reads back, otherwise its address + 1. `more`: a word
// follows, whose pre-read may come with this one's read-back (in `next`).
std::uint16_t writeWord(Report& rep, Memory mem, std::uint16_t i, bool more, std::optional<std::uint16_t>& next) {
    const std::uint16_t data = imageWord(i);
    std::uint16_t got = preRead(mem, next);
    if (got != data) {
        if (eepromKind()) {
            eepromCycle(cmdLoadProgData, data);
            if (!readBackAndMoveOn(mem, data, more, got, next)) {
                return failed(rep, Op::Write, mem, i, got, data, i);
            }
            return 0;
        }
        if (!pulseWord(data, got)) {
            return failed(rep, Op::Write, mem, i, got, data, i);
        }
    }
    incAddress();
    return 0;
}

// The read-back of words written: 0 when each reads as the image, otherwise
// the address + 1 of the first that does not.
std::uint16_t checkWords(Report& rep, Memory mem, std::uint16_t Addr, std::uint16_t Addrmax) {
    std::uint16_t err = 0;
    (void)readEach(
        cmdReadProgData, kWordMask, Addrmax > Addr ? Addrmax - Addr : 0U,
        [&](unsigned k, std::uint16_t got) {
            const auto i = static_cast<std::uint16_t>(Addr + k);
            if (got != imageWord(i)) {
                err = failed(rep, Op::WriteCheck, mem, i, got, imageWord(i), i);
            }
            return err == 0;
        },
        [](unsigned /*k*/) {});
    return err;
}

// The configuration word as it is to be programmed: when the image asks for
// code protection, the user decides; the image itself is never changed.
std::uint16_t configToWrite(Report& rep) {
    const std::uint16_t data = imageWord(kConfigAddr);
    if (decideProtection(rep) == Protection::LeftOut) {
        return static_cast<std::uint16_t>(data | protectionBits());
    }
    return data;
}

}  // namespace

std::uint16_t protectionBits() { return device().protect[0]; }

bool imageAsksProtection() {
    for (unsigned k = 0; k < device().configWords; ++k) {
        const std::uint16_t bits = device().protect.at(k);
        if ((imageWord(static_cast<std::uint16_t>(kConfigAddr + k)) & bits) != bits) {
            return true;
        }
    }
    return false;
}

Protection decideProtection(Report& rep) {
    Protection p = Protection::None;
    if (imageAsksProtection()) {
        p = rep.protect() ? Protection::Set : Protection::LeftOut;
    }
    rep.setProtection(p);
    return p;
}

std::uint16_t protectionBitsAt(std::uint16_t addr) {
    if (addr < kConfigAddr || addr >= kConfigAddr + device().configWords) {
        return 0;
    }
    return device().protect.at(addr - kConfigAddr);
}

bool protectionAloneDiffers(std::uint16_t addr, std::uint16_t got, std::uint16_t want, std::uint16_t compared) {
    return (compared & ~protectionBitsAt(addr) & (got ^ want)) == 0;
}

void wrCEprom(std::uint16_t data) {
    ser_pic16(cmdLoadProgData, data);
    ser_pic16(cmdBeginProg, 0);
    ser_pic16(cmdEndProg, 0);
}

std::uint16_t wrPrg(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax) {
    rep.begin(Op::Write, Memory::Program);
    std::optional<std::uint16_t> next;
    for (std::uint16_t i = Addr; i < Addrmax; ++i) {
        if (const std::uint16_t err = writeWord(rep, Memory::Program, i, i + 1 < Addrmax, next); err != 0) {
            return err;
        }
        rep.progress(Op::Write, Memory::Program, i, Addr, Addrmax);
    }
    rep.begin(Op::WriteCheck, Memory::Program);
    ser_pic16(cmdProgMode, 0);
    return checkWords(rep, Memory::Program, Addr, Addrmax);
}

std::uint16_t wrData(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax) {
    rep.begin(Op::Write, Memory::Data);
    std::optional<std::uint16_t> next;
    for (std::uint16_t i = Addr; i < Addrmax; ++i) {
        const std::uint16_t data = imageByte(i);
        std::uint16_t got = preRead(Memory::Data, next);
        if (got == data) {
            incAddress();
        } else {
            eepromCycle(cmdLoadDataMem, data);
            if (!readBackAndMoveOn(Memory::Data, data, i + 1 < Addrmax, got, next)) {
                return failed(rep, Op::Write, Memory::Data, i, got, data, static_cast<std::uint16_t>(i - Addr));
            }
        }
        rep.progress(Op::Write, Memory::Data, i, Addr, Addrmax);
    }
    rep.begin(Op::WriteCheck, Memory::Data);
    ser_pic16(cmdProgMode, 0);
    std::uint16_t err = 0;
    (void)readEach(
        cmdReadDataMem, kByteMask, Addrmax > Addr ? Addrmax - Addr : 0U,
        [&](unsigned k, std::uint16_t got) {
            const auto i = static_cast<std::uint16_t>(Addr + k);
            if (got != imageByte(i)) {
                err = failed(rep, Op::WriteCheck, Memory::Data, i, got, imageByte(i), static_cast<std::uint16_t>(k));
            }
            return err == 0;
        },
        [](unsigned /*k*/) {});
    return err;
}

std::uint16_t wrID(Report& rep) {
    rep.begin(Op::Write, Memory::Id);
    ser_pic16(cmdLoadConfig, kWordMask);
    std::optional<std::uint16_t> next;
    for (std::uint16_t i = kIdFirst; i <= kIdLast; ++i) {
        if (const std::uint16_t err = writeWord(rep, Memory::Id, i, i < kIdLast, next); err != 0) {
            return err;
        }
    }
    ser_pic16(cmdProgMode, 0);
    ser_pic16(cmdLoadConfig, kWordMask);
    if (const std::uint16_t err = checkWords(rep, Memory::Id, kIdFirst, kIdLast + 1); err != 0) {
        return err;
    }
    for (int k = 0; k < 3; ++k) {
        incAddress();
    }
    const std::uint16_t data = configToWrite(rep);
    if (readProgWord() != data) {
        if (eepromKind()) {
            eepromCycle(cmdLoadProgData, data);
        } else {
            for (int k = 0; k < kConfigPulses; ++k) {
                wrCEprom(data);
            }
        }
    }
    if (const std::uint16_t got = readProgWord(); got != data) {
        return failed(rep, Op::Write, Memory::Id, kConfigAddr, got, data, kConfigAddr);
    }
    return 0;
}

void errwr(Report& rep, std::uint16_t err) { rep.writeFailed(static_cast<std::uint16_t>(err - 1)); }

}  // namespace lptpic

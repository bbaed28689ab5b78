// Programming the chip from the image and verifying the result. The EEPROM
// kind gets one timed cycle per word; the EPROM kind gets short pulses until
// the word reads back, then three times as many again. A write stops at the
// first word that does not read back and returns its position + 1.
#include <cstdint>

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"
#include "ops/ops.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/keyboard.h"

namespace lptpic {
namespace {

using namespace chipword;  // NOLINT(google-build-using-namespace): the shared steps read as the code's own words

constexpr unsigned kCycleMs = 13;           // EEPROM programming cycle
constexpr std::uint8_t kMaxPulses = 25;     // EPROM: pulses before a word counts as failed
constexpr std::uint8_t kOverprogram = 3;    // EPROM: further pulses per pulse needed
constexpr int kConfigPulses = 80;           // EPROM: the configuration word's pulses
constexpr std::uint16_t kProtectEeprom = 0x3FF0;
constexpr std::uint16_t kProtectEprom = 0x3F30;

// EEPROM kind: one programming cycle of the loaded word or byte.
void eepromCycle(int loadCmd, std::uint16_t data) {
    ser_pic16(loadCmd, data);
    ser_pic16(cmdBeginProg, 0);
    delay(kCycleMs);
}

// EPROM kind: pulses until the word reads back, at most kMaxPulses, then
// kOverprogram times as many again without reading. A word that first reads
// back on the last allowed pulse is written too and gets its further pulses.
bool pulseWord(std::uint16_t data) {
    std::uint8_t j = 0;
    std::uint16_t got = 0;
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

// One word at the counter: skipped when it already reads back equal,
// otherwise programmed by the method of the device kind; then the counter
// moves on. False when the word does not read back.
bool writeWord(std::uint16_t i) {
    const std::uint16_t data = imageWord(i);
    if (readProgWord() != data) {
        if (eepromKind()) {
            eepromCycle(cmdLoadProgData, data);
            if (readProgWord() != data) {
                return false;
            }
        } else if (!pulseWord(data)) {
            return false;
        }
    }
    incAddress();
    return true;
}

// The configuration word as it is to be programmed: when the image asks for
// code protection, the user decides; the image itself is never changed.
std::uint16_t configToWrite() {
    const std::uint16_t mask = eepromKind() ? kProtectEeprom : kProtectEprom;
    std::uint16_t data = imageWord(kConfigAddr);
    if ((data & mask) == mask) {
        return data;
    }
    cprintf("%s", cp866("  Защиту устанавливать? (Y/N)").c_str());
    const auto answer = static_cast<unsigned char>(static_cast<unsigned>(mygetch()) & 0xFFU);
    if (answer == 'Y' || answer == 'y') {
        cprintf("  Y\n\r");
    } else {
        cprintf("  N\n\r");
        data = static_cast<std::uint16_t>(data | mask);
    }
    return data;
}

}  // namespace

void wrCEprom(std::uint16_t data) {
    ser_pic16(cmdLoadProgData, data);
    ser_pic16(cmdBeginProg, 0);
    ser_pic16(cmdEndProg, 0);
}

std::uint16_t wrPrg(std::uint16_t Addr, std::uint16_t Addrmax) {
    cprintf("%s", cp866("      Запись Program Memory\n\r").c_str());
    for (std::uint16_t i = Addr; i < Addrmax; ++i) {
        if (!writeWord(i)) {
            return static_cast<std::uint16_t>(i + 1);
        }
        cprintf(" %04X\r", static_cast<unsigned>(i));
    }
    clrscr();
    cprintf("%s", cp866("  Проверка записи Program Memory\n\r").c_str());
    ser_pic16(cmdProgMode, 0);
    for (std::uint16_t i = Addr; i < Addrmax; ++i) {
        if (readProgWord() != imageWord(i)) {
            return static_cast<std::uint16_t>(i + 1);
        }
        incAddress();
    }
    return 0;
}

std::uint16_t wrData(std::uint16_t Addr, std::uint16_t Addrmax) {
    cprintf("%s", cp866("        Запись Data Memory\n\r").c_str());
    for (std::uint16_t i = Addr; i < Addrmax; ++i) {
        const std::uint16_t data = imageByte(i);
        if (readDataByte() != data) {
            eepromCycle(cmdLoadDataMem, data);
            if (readDataByte() != data) {
                return static_cast<std::uint16_t>(i - Addr + 1);
            }
        }
        incAddress();
        cprintf(" %04X\r", static_cast<unsigned>(i - Addr));
    }
    ser_pic16(cmdProgMode, 0);
    for (std::uint16_t i = Addr; i < Addrmax; ++i) {
        if (readDataByte() != imageByte(i)) {
            return static_cast<std::uint16_t>(i - Addr + 1);
        }
        incAddress();
    }
    return 0;
}

std::uint16_t wrID() {
    cprintf("%s", cp866("        Запись ID, Config\n\r").c_str());
    ser_pic16(cmdLoadConfig, kWordMask);
    for (std::uint16_t i = kIdFirst; i < kIdFirst + kIdCount; ++i) {
        if (!writeWord(i)) {
            return static_cast<std::uint16_t>(i + 1);
        }
    }
    ser_pic16(cmdProgMode, 0);
    ser_pic16(cmdLoadConfig, kWordMask);
    for (std::uint16_t i = kIdFirst; i < kIdFirst + kIdCount; ++i) {
        if (readProgWord() != imageWord(i)) {
            return static_cast<std::uint16_t>(i + 1);
        }
        incAddress();
    }
    for (int k = 0; k < 3; ++k) {
        incAddress();
    }
    const std::uint16_t data = configToWrite();
    if (readProgWord() != data) {
        if (eepromKind()) {
            eepromCycle(cmdLoadProgData, data);
        } else {
            for (int k = 0; k < kConfigPulses; ++k) {
                wrCEprom(data);
            }
        }
    }
    if (readProgWord() != data) {
        return static_cast<std::uint16_t>(kConfigAddr + 1);
    }
    return 0;
}

void errwr(std::uint16_t err) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    cprintf(cp866("  Ошибка по адресу  %04X\a\n\r").c_str(), static_cast<unsigned>(static_cast<std::uint16_t>(err - 1)));
#pragma GCC diagnostic pop
    cprintf("%s", cp866("      Нажмите любую клавишу").c_str());
    mygetch();
}

}  // namespace lptpic

// Reading the chip into the image, comparing it with the image and checking
// that it is blank. Every operation expects the chip in programming mode;
// the range operations start wherever the address counter stands.
#include <cstdint>

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"
#include "ops/ops.h"
#include "platform/console.h"
#include "platform/cp866.h"

namespace lptpic {
namespace {

using namespace chipword;  // NOLINT(google-build-using-namespace): the shared steps read as the code's own words

constexpr std::uint16_t kBlankByte = 0xFF;
constexpr std::uint16_t kDataFirst = 0x2100;
constexpr std::uint16_t kDataEnd = 0x2140;

// The five-word ID group: 0x2000-0x2003, then 0x2007 after three more
// increments, so 0x2004-0x2006 are never read. `visit` gets each address
// and the word read there; the counter is left on 0x2007.
template <typename Visit>
void idWalk(Visit visit) {
    ser_pic16(cmdLoadConfig, kWordMask);
    for (std::uint16_t i = kIdFirst; i < kIdFirst + kIdCount; ++i) {
        visit(i, readProgWord());
        incAddress();
    }
    for (int k = 0; k < 3; ++k) {
        incAddress();
    }
    visit(kConfigAddr, readProgWord());
}

std::uint16_t countIf(bool differs, std::uint16_t count) {
    return differs ? static_cast<std::uint16_t>(count + 1) : count;
}

// The range loop of the verify and blank-check counters: one read and one
// increment per word, counting the words for which `differs` holds.
template <typename Differs>
std::uint16_t countRange(std::uint16_t Addr, std::uint16_t Addrmax, std::uint16_t (*read)(), Differs differs) {
    std::uint16_t err = 0;
    for (std::uint16_t i = Addr; i < Addrmax; ++i) {
        err = countIf(differs(read(), i), err);
        incAddress();
    }
    return err;
}

// The report shared by verPic and blankPic: the three counters, power off,
// then the verdict on their total.
struct Report {
    const char* heading;
    std::uint16_t (*prg)(std::uint16_t, std::uint16_t);
    std::uint16_t (*id)();
    std::uint16_t (*data)(std::uint16_t, std::uint16_t);
    const char* failed;
    const char* passed;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
std::uint16_t runReport(const Report& r) {
    static constexpr auto kCountThenId = cp866("%4d ошибок\n\r  ID, Config:      ");
    static constexpr auto kCount = cp866("%4d ошибок\n\r");

    cprintf("%s", r.heading);
    const std::uint16_t errPrg = r.prg(0, progMemSize[tippic]);
    cprintf(kCountThenId.c_str(), static_cast<int>(errPrg));
    const std::uint16_t errId = r.id();
    cprintf(kCount.c_str(), static_cast<int>(errId));
    std::uint16_t errData = 0;
    if (tippic < 4) {
        ser_pic16(cmdProgMode, 0);
        cprintf("  Data memory:     ");
        errData = r.data(kDataFirst, kDataEnd);
        cprintf(kCount.c_str(), static_cast<int>(errData));
    }
    ser_pic16(cmdPowerOff, 0);
    const auto total = static_cast<std::uint16_t>(errPrg + errId + errData);
    cprintf("%s", total != 0 ? r.failed : r.passed);
    return total;
}
#pragma GCC diagnostic pop

}  // namespace

void rdPrg(std::uint16_t Addr, std::uint16_t Addrmax) {
    for (std::uint16_t i = Addr; i < Addrmax; ++i) {
        progbuf[i] = readProgWord();
        incAddress();
    }
}

void rdId() {
    idWalk([](std::uint16_t addr, std::uint16_t word) { progbuf[addr] = word; });
}

void rdData(std::uint16_t Addr, std::uint16_t Addrmax) {
    for (std::uint16_t i = Addr; i < Addrmax; ++i) {
        progbuf[i] = readDataByte();
        incAddress();
    }
}

std::uint16_t verPrg(std::uint16_t Addr, std::uint16_t Addrmax) {
    return countRange(Addr, Addrmax, readProgWord, [](std::uint16_t word, std::uint16_t i) { return word != imageWord(i); });
}

std::uint16_t verId() {
    std::uint16_t err = 0;
    idWalk([&err](std::uint16_t addr, std::uint16_t word) { err = countIf(word != imageWord(addr), err); });
    return err;
}

std::uint16_t verData(std::uint16_t Addr, std::uint16_t Addrmax) {
    return countRange(Addr, Addrmax, readDataByte, [](std::uint16_t byte, std::uint16_t i) { return byte != imageByte(i); });
}

std::uint16_t blankPrg(std::uint16_t Addr, std::uint16_t Addrmax) {
    return countRange(Addr, Addrmax, readProgWord, [](std::uint16_t word, std::uint16_t /*i*/) { return word != kErased; });
}

std::uint16_t blankId() {
    std::uint16_t err = 0;
    idWalk([&err](std::uint16_t /*addr*/, std::uint16_t word) { err = countIf(word != kErased, err); });
    return err;
}

std::uint16_t blankData(std::uint16_t Addr, std::uint16_t Addrmax) {
    return countRange(Addr, Addrmax, readDataByte, [](std::uint16_t byte, std::uint16_t /*i*/) { return byte != kBlankByte; });
}

std::uint16_t verPic() {
    static constexpr auto kHeading = cp866("     Сравнение PIC c буфером\n\r  Program memory:  ");
    static constexpr auto kFailed = cp866("  Несовпадение данных!\a\n\r");
    static constexpr auto kPassed = cp866("  Все ОК!\n\r");
    return runReport({kHeading.c_str(), verPrg, verId, verData, kFailed.c_str(), kPassed.c_str()});
}

std::uint16_t blankPic() {
    static constexpr auto kHeading = cp866("     Проверка PIC на чистоту\n\r  Program memory:  ");
    static constexpr auto kFailed = cp866("  ПЗУ не стерто!\a\n\r");
    static constexpr auto kPassed = cp866("  ПЗУ чисто\n\r");
    return runReport({kHeading.c_str(), blankPrg, blankId, blankData, kFailed.c_str(), kPassed.c_str()});
}

}  // namespace lptpic

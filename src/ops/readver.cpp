// Reading the chip into the image, comparing it with the image and checking
// that it is blank. Every operation expects the chip in programming mode;
// the range operations start wherever the address counter stands.
#include <cstdint>

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"
#include "ops/ops.h"

namespace lptpic {
namespace {

using namespace chipword;  // the shared steps read as the code's own words

constexpr std::uint16_t kBlankByte = 0xFF;

// The five-word ID group: the ID words, then the configuration word after
// three more increments, so the words between are never read. `visit` gets
// each address and the word read there; the counter is left on the
// configuration word.
template <typename Visit>
void idWalk(Visit visit) {
    ser_pic16(cmdLoadConfig, kWordMask);
    for (std::uint16_t i = kIdFirst; i <= kIdLast; ++i) {
        visit(i, readProgWord());
        incAddress();
    }
    for (int k = 0; k < 3; ++k) {
        incAddress();
    }
    visit(kConfigAddr, readProgWord());
}

// What a verify or blank check expects at an address.
using Expected = std::uint16_t (*)(std::uint16_t addr);
std::uint16_t erasedWord(std::uint16_t /*addr*/) { return kErased; }
std::uint16_t erasedByte(std::uint16_t /*addr*/) { return kBlankByte; }

// One word compared: a difference is reported and counted.
void compare(Report& rep, Op op, Memory mem, std::uint16_t addr, std::uint16_t got, std::uint16_t want,
             std::uint16_t& count) {
    if (got != want) {
        rep.mismatch(op, mem, addr, got, want);
        ++count;
    }
}

// The range loop of the verify and blank-check counters: one read and one
// increment per word, counting the words that differ from `expected`.
std::uint16_t countRange(Report& rep, Op op, Memory mem, std::uint16_t Addr, std::uint16_t Addrmax,
                         Expected expected) {
    std::uint16_t err = 0;
    const auto at = [Addr](unsigned k) { return static_cast<std::uint16_t>(Addr + k); };
    (void)readEach(
        readCommand(mem), maskOf(mem), Addrmax > Addr ? Addrmax - Addr : 0U,
        [&](unsigned k, std::uint16_t got) {
            compare(rep, op, mem, at(k), got, expected(at(k)), err);
            return true;
        },
        [&](unsigned k) { rep.progress(op, mem, at(k), Addr, Addrmax); });
    return err;
}

// Reads a range into the image, as the verify reads it.
void readRange(Report& rep, Memory mem, std::uint16_t Addr, std::uint16_t Addrmax) {
    const auto at = [Addr](unsigned k) { return static_cast<std::uint16_t>(Addr + k); };
    (void)readEach(
        readCommand(mem), maskOf(mem), Addrmax > Addr ? Addrmax - Addr : 0U,
        [&](unsigned k, std::uint16_t got) {
            progbuf[at(k)] = got;
            return true;
        },
        [&](unsigned k) { rep.progress(Op::Read, mem, at(k), Addr, Addrmax); });
}

std::uint16_t countId(Report& rep, Op op, Expected expected, Protection protection = Protection::None) {
    std::uint16_t err = 0;
    idWalk([&](std::uint16_t addr, std::uint16_t word) {
        const std::uint16_t want = expected(addr);
        // One that differs elsewhere is reported as it stands.
        if (protection == Protection::LeftOut && protectionAloneDiffers(addr, word, want, kWordMask)) {
            return;
        }
        compare(rep, op, Memory::Id, addr, word, want, err);
    });
    return err;
}

// The report shared by verPic and blankPic: the three counters, power off,
// then the verdict on their total.
struct Check {
    Op op;
    std::uint16_t (*prg)(Report&, std::uint16_t, std::uint16_t);
    std::uint16_t (*id)(Report&, Protection);
    std::uint16_t (*data)(Report&, std::uint16_t, std::uint16_t);
};

// A chip just protected is read all the same, so that the session's port
// traffic does not depend on the answer; what it counts is not the result.
std::uint16_t runCheck(Report& rep, const Check& c, Protection protection) {
    if (protection == Protection::Set) {
        rep.protectedChip();
    }
    rep.heading(c.op);
    rep.begin(c.op, Memory::Program);
    const std::uint16_t errPrg = c.prg(rep, kProgFirst, progMemSize[tippic]);
    rep.counted(c.op, Memory::Program, errPrg);
    rep.begin(c.op, Memory::Id);
    const std::uint16_t errId = c.id(rep, protection);
    rep.counted(c.op, Memory::Id, errId);
    std::uint16_t errData = 0;
    if (eepromKind()) {
        ser_pic16(cmdProgMode, 0);
        rep.begin(c.op, Memory::Data);
        errData = c.data(rep, kDataFirst, dataEnd());
        rep.counted(c.op, Memory::Data, errData);
    }
    ser_pic16(cmdPowerOff, 0);
    const auto total = static_cast<std::uint16_t>(errPrg + errId + errData);
    rep.verdict(c.op, total);
    return protection == Protection::Set ? 0 : total;
}

}  // namespace

void rdPrg(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax) { readRange(rep, Memory::Program, Addr, Addrmax); }

void rdId(Report& /*rep*/) {
    idWalk([](std::uint16_t addr, std::uint16_t word) { progbuf[addr] = word; });
}

void rdData(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax) { readRange(rep, Memory::Data, Addr, Addrmax); }

std::uint16_t verPrg(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax) {
    return countRange(rep, Op::Verify, Memory::Program, Addr, Addrmax, imageWord);
}

std::uint16_t verId(Report& rep, Protection protection) { return countId(rep, Op::Verify, imageWord, protection); }

std::uint16_t verData(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax) {
    return countRange(rep, Op::Verify, Memory::Data, Addr, Addrmax, imageByte);
}

std::uint16_t blankPrg(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax) {
    return countRange(rep, Op::Blank, Memory::Program, Addr, Addrmax, erasedWord);
}

std::uint16_t blankId(Report& rep) { return countId(rep, Op::Blank, erasedWord); }

std::uint16_t blankData(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax) {
    return countRange(rep, Op::Blank, Memory::Data, Addr, Addrmax, erasedByte);
}

std::uint16_t verPic(Report& rep, Protection protection) {
    return runCheck(rep, {Op::Verify, verPrg, verId, verData}, protection);
}

std::uint16_t blankPic(Report& rep) {
    const auto id = [](Report& r, Protection /*protection*/) { return blankId(r); };
    return runCheck(rep, {Op::Blank, blankPrg, id, blankData}, Protection::None);
}

}  // namespace lptpic

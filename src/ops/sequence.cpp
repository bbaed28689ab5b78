#include "ops/sequence.h"

#include "image/image.h"
#include "link/link.h"
#include "ops/family.h"
#include "ops/identify.h"
#include "ops/ops.h"
#include "platform/clock.h"

namespace lptpic {

namespace {

constexpr unsigned kEraseMs = 13;

void powerOn() { ser_pic16(cmdProgMode, 0); }
void powerOff() { ser_pic16(cmdPowerOff, 0); }

std::uint16_t progEnd() { return progMemSize[tippic]; }

// One memory written and powered off; false (after the report) when it failed.
using WriteFn = std::uint16_t (*)(Report&);
bool writeStage(Report& rep, WriteFn write) {
    const std::uint16_t err = write(rep);
    powerOff();
    if (err != 0) {
        errwr(rep, err);
        return false;
    }
    return true;
}

std::uint16_t writeProg(Report& rep) { return wrPrg(rep, kProgFirst, progEnd()); }
std::uint16_t writeData(Report& rep) { return wrData(rep, kDataFirst, dataEnd()); }

// The next memory of Write All in a fresh programming session.
bool nextStage(Report& rep, WriteFn write) {
    rep.nextStage();
    powerOn();
    return writeStage(rep, write);
}

std::optional<std::uint16_t> writeAll(Report& rep) {
    if (!writeStage(rep, writeProg)) {
        return std::nullopt;
    }
    if (eepromKind() && !nextStage(rep, writeData)) {
        return std::nullopt;
    }
    if (!nextStage(rep, wrID)) {
        return std::nullopt;
    }
    rep.nextStage();
    powerOn();
    return verPic(rep, rep.protection());
}

// One memory's verify or blank check, counted as the whole-chip report counts it.
std::uint16_t checkOne(Report& rep, Op op, Region region, Protection protection) {
    const bool blank = op == Op::Blank;
    std::uint16_t count = 0;
    Memory mem = Memory::Program;
    switch (region) {
        case Region::Id:
            mem = Memory::Id;
            rep.begin(op, mem);
            count = blank ? blankId(rep) : verId(rep, protection);
            break;
        case Region::Data:
            mem = Memory::Data;
            rep.begin(op, mem);
            count = blank ? blankData(rep, kDataFirst, dataEnd()) : verData(rep, kDataFirst, dataEnd());
            break;
        default:
            rep.begin(op, mem);
            count = blank ? blankPrg(rep, kProgFirst, progEnd()) : verPrg(rep, kProgFirst, progEnd());
            break;
    }
    rep.counted(op, mem, count);
    powerOff();
    return count;
}

}  // namespace

std::uint16_t regionWords(Region region) {
    const auto prog = progEnd();
    const auto config = static_cast<std::uint16_t>(kIdCount + device().configWords);
    const auto data = device().dataBytes;
    switch (region) {
        case Region::Program: return prog;
        case Region::Id: return config;
        case Region::Data: return data;
        case Region::All: break;
    }
    return static_cast<std::uint16_t>(prog + config + data);
}

void readRegion(Report& rep, Region region) {
    if (const FamilyAlgorithm* fa = familyAlgorithm(device().family)) {
        familyRead(rep, *fa, region);
        return;
    }
    rep.setStopped(false);
    powerOn();
    switch (region) {
        case Region::All:
            rdPrg(rep, kProgFirst, progEnd());
            rdId(rep);
            if (eepromKind()) {
                powerOn();  // the data memory is reached from address 0 again
                rdData(rep, kDataFirst, dataEnd());
            }
            break;
        case Region::Program: rdPrg(rep, kProgFirst, progEnd()); break;
        case Region::Id: rdId(rep); break;
        case Region::Data: rdData(rep, kDataFirst, dataEnd()); break;
    }
    powerOff();
}

std::uint16_t checkRegion(Report& rep, Op op, Region region, Protection protection) {
    if (const FamilyAlgorithm* fa = familyAlgorithm(device().family)) {
        return familyCheck(rep, *fa, op, region, protection);
    }
    rep.setStopped(false);
    powerOn();
    if (region != Region::All) {
        return checkOne(rep, op, region, protection);
    }
    return op == Op::Blank ? blankPic(rep) : verPic(rep, protection);
}

std::optional<std::uint16_t> writeRegion(Report& rep, Region region) {
    if (const FamilyAlgorithm* fa = familyAlgorithm(device().family)) {
        return familyWrite(rep, *fa, region);
    }
    if (!checkSocket(rep, Op::Write)) {
        return std::nullopt;
    }
    powerOn();
    switch (region) {
        case Region::All: return writeAll(rep);
        case Region::Program: return writeStage(rep, writeProg) ? std::optional<std::uint16_t>{0} : std::nullopt;
        case Region::Id: return writeStage(rep, wrID) ? std::optional<std::uint16_t>{0} : std::nullopt;
        case Region::Data: return writeStage(rep, writeData) ? std::optional<std::uint16_t>{0} : std::nullopt;
    }
    return std::nullopt;
}

std::uint16_t eraseChip(Report& rep) {
    if (const FamilyAlgorithm* fa = familyAlgorithm(device().family)) {
        return familyErase(rep, *fa);
    }
    if (!checkSocket(rep, Op::Blank)) {
        return regionWords(Region::All);
    }
    powerOn();
    ser_pic16(cmdLoadConfig, kErased);
    for (std::uint8_t j = 0; j < kConfigAddr - kIdFirst; ++j) {
        ser_pic16(cmdIncAddress, 0);
    }
    ser_pic16(cmdEraseSetup1, 0);
    ser_pic16(cmdEraseSetup2, 0);
    ser_pic16(cmdBeginProg, 0);
    chipDelay(kEraseMs);
    ser_pic16(cmdEraseSetup1, 0);
    ser_pic16(cmdEraseSetup2, 0);
    powerOn();
    return blankPic(rep);
}

}  // namespace lptpic

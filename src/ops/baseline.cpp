// The baseline writes and erase (their reads and checks are the engine's
// sessions). Every one enters programming mode with the supply first and
// the counter on the configuration word; the first increment takes it to
// 0, and from there on it only counts up through program memory, the IDs
// and the backup OSCCAL, so a step back is a new entry.
//
// A baseline chip has no device ID. What tells another chip in the socket
// is a word with bits 13:12 set, which a 12-bit chip always reads as 0:
// before anything is erased or written the configuration word, the last
// program word and the backup OSCCAL are read, and such a word stops the
// session. OSCCAL and its backup are MOVLW words; of the two the one that
// is a MOVLW is written back after an erase, each its own value when both
// are, and when neither is the user decides (a word that is no MOVLW is
// never written back).
#include "ops/baseline.h"

#include <array>
#include <cstdint>
#include <optional>

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"
#include "ops/engine.h"
#include "ops/identify.h"
#include "platform/clock.h"

namespace lptpic::baseline {
namespace {

using chipword::incAddress;
using chipword::readProgWord;

constexpr std::uint16_t kWord12 = 0x0FFF;
constexpr std::uint16_t kAbove12 = 0x3000;  // what a 12-bit chip never reads as 1

// Where the device's words are, on the chip and in the image.
struct Places {
    std::uint16_t prog = 0;  // program words; the first ID's chip address
    std::uint16_t idImage = kIdFirst;
    bool backup = false;  // a backup OSCCAL behind the IDs
    std::uint16_t backupChip = 0;
    std::uint16_t backupImage = 0;
    std::uint16_t configImage = kConfigAddr;
};

Places places() {
    const MemoryMap map = memoryMap();
    Places at;
    at.prog = static_cast<std::uint16_t>(map.find(RegionKind::Program)->cells);
    at.idImage = static_cast<std::uint16_t>(map.find(RegionKind::UserId)->image);
    at.configImage = static_cast<std::uint16_t>(map.find(RegionKind::Config)->image);
    if (const MemRegion* b = map.find(RegionKind::Calibration)) {
        at.backup = true;
        at.backupChip = static_cast<std::uint16_t>(b->chip);
        at.backupImage = static_cast<std::uint16_t>(b->image);
    }
    return at;
}

const FamilyRecord& record() { return familyOf(device()); }

void powerOff() { ser_pic16(cmdPowerOff, 0); }

// A MOVLW k: what the factory puts at OSCCAL and its backup.
bool isMovlw(std::uint16_t word) { return isOscCalWord(record().calibration, word); }

std::uint16_t imageWord(std::uint16_t at) { return static_cast<std::uint16_t>(progbuf[at] & kWord12); }


// The address counter as the chip has it.
class Counter {
public:
    void enter() {
        enterProgramming();
        onConfig_ = true;
        pc_ = 0;
    }
    // On `chip` (program memory, an ID or the backup) by increments; a new
    // entry first when it lies behind.
    void to(std::uint16_t chip) {
        if (!onConfig_ && chip < pc_) {
            enter();
        }
        const unsigned steps = onConfig_ ? chip + 1U : static_cast<unsigned>(chip - pc_);
        for (unsigned k = 0; k < steps; ++k) {
            incAddress();
        }
        onConfig_ = false;
        pc_ = chip;
    }
    void toConfig() {
        if (!onConfig_) {
            enter();
        }
    }
    void moved(unsigned words) {
        pc_ = static_cast<std::uint16_t>(pc_ + words);
        onConfig_ = false;
    }

private:
    bool onConfig_ = true;
    std::uint16_t pc_ = 0;
};

// OSCCAL and its backup as they go back after an erase; kWord12: nothing.
struct Calib {
    std::uint16_t osccal = kWord12;
    std::uint16_t backup = kWord12;
    std::uint16_t config = kWord12;  // the configuration word the chip held
};

std::optional<Calib> refuse(Report& rep, Op op, std::uint16_t addr, std::uint16_t word) {
    powerOff();
    rep.foreignWord(op, addr, word);
    return std::nullopt;
}

// The chip looked at before anything is erased or written: no word with
// bits above 12, and OSCCAL and its backup as they are to be kept. Nullopt:
// the session stops (the report said why), the chip off.
std::optional<Calib> examine(Report& rep, Op op, Counter& c, const Places& at, bool warn) {
    c.enter();
    const std::uint16_t config = readProgWord();
    if ((config & kAbove12) != 0) {
        return refuse(rep, op, at.configImage, config);
    }
    const auto last = static_cast<std::uint16_t>(at.prog - 1);
    c.to(last);
    const std::uint16_t osccal = readProgWord();
    if ((osccal & kAbove12) != 0) {
        return refuse(rep, op, last, osccal);
    }
    Calib cal;
    cal.config = config;
    if (!at.backup) {
        powerOff();
        return cal;
    }
    c.to(at.backupChip);
    const std::uint16_t backup = readProgWord();
    powerOff();
    if ((backup & kAbove12) != 0) {
        return refuse(rep, op, at.backupImage, backup);
    }
    if (isMovlw(osccal) && isMovlw(backup)) {
        cal = {osccal, backup, config};  // should they differ, neither is known to be the wrong one
    } else if (isMovlw(osccal) || isMovlw(backup)) {
        const std::uint16_t kept = isMovlw(osccal) ? osccal : backup;
        cal = {kept, kept, config};
    } else {
        if (!rep.insistOnErase(op, last, osccal)) {
            return std::nullopt;
        }
        // An image that carries a MOVLW there supplies one; otherwise none.
        const std::uint16_t image = imageWord(last);
        cal = isMovlw(image) ? Calib{image, image, config} : Calib{.config = config};
        return cal;
    }
    if (const std::uint16_t image = imageWord(last); warn && image != kWord12 && image != cal.osccal) {
        rep.calibrationKept(last, cal.osccal, image);
    }
    return cal;
}

// Bulk erase from the configuration word (program memory and the
// configuration word), or from the first ID (everything); then OSCCAL, and
// with everything its backup, written back. Ends in programming mode.
OpResult eraseAndRestore(Report& rep, Counter& c, const Places& at, const Calib& cal, bool everything) {
    c.enter();
    if (everything) {
        c.to(at.prog);
    }
    engine::runSequence(everything ? record().eraseAll : record().eraseProgram);
    c.enter();
    if (!at.backup) {
        return {};
    }
    if (cal.osccal != kWord12) {
        const auto last = static_cast<std::uint16_t>(at.prog - 1);
        c.to(last);
        if (OpResult r = engine::Writer(rep, Op::Write).wordInPlace(Memory::Program, last, cal.osccal); !r.done()) {
            return r;
        }
    }
    if (everything && cal.backup != kWord12) {
        c.to(at.backupChip);
        if (OpResult r = engine::Writer(rep, Op::Write).wordInPlace(Memory::Id, at.backupImage, cal.backup);
            !r.done()) {
            return r;
        }
    }
    return {};
}

// Program memory from 0, just erased, OSCCAL already written back.
OpResult writeProgram(Report& rep, Counter& c, const Places& at) {
    rep.begin(Op::Write, Memory::Program);
    c.to(0);
    engine::Writer w(rep, Op::Write);
    for (std::uint16_t addr = 0; addr < at.prog; ++addr) {
        const bool osccal = at.backup && addr + 1U == at.prog;
        const std::uint16_t want = osccal ? kWord12 : imageWord(addr);
        if (OpResult r = w.word(Memory::Program, addr, want, true); !r.done()) {
            return r;
        }
        c.moved(1);
        rep.progress(Op::Write, Memory::Program, addr, 0, at.prog);
    }
    return {};
}

// The IDs (`blank`: just erased), then the configuration word with the
// protection the user chose.
OpResult writeIds(Report& rep, Counter& c, const Places& at, bool blank) {
    rep.begin(Op::Write, Memory::Id);
    c.to(at.prog);
    engine::Writer w(rep, Op::Write);
    for (std::uint16_t k = 0; k < kIdCount; ++k) {
        const auto addr = static_cast<std::uint16_t>(at.idImage + k);
        if (OpResult r = w.word(Memory::Id, addr, imageWord(addr), blank); !r.done()) {
            return r;
        }
        c.moved(1);
    }
    std::uint16_t want = imageWord(at.configImage);
    if (engine::decideProtection(rep) == Protection::LeftOut) {
        want = static_cast<std::uint16_t>(want | device().protect[0]);
    }
    c.toConfig();
    return w.wordInPlace(Memory::Id, at.configImage, want);
}

// The configuration word the chip held before the erase that took it.
OpResult restoreConfig(Report& rep, Counter& c, const Places& at, const Calib& cal) {
    c.toConfig();
    return engine::Writer(rep, Op::Write).wordInPlace(Memory::Id, at.configImage, cal.config);
}

// The IDs and the configuration word over what they hold, where that only
// clears bits; otherwise nothing is sent (only the erase of everything sets
// an ID's bits).
bool idsFit(Report& rep, Counter& c) {
    c.enter();
    const bool fits = engine::Writer(rep, Op::Write).canWriteOver(engine::start());
    powerOff();
    return fits;
}

OpResult stopped(Region region) { return {.outcome = OpResult::Outcome::Stopped, .count = regionWords(region)}; }

OpResult writeAll(Report& rep, Counter& c, const Places& at, const Calib& cal) {
    OpResult r = eraseAndRestore(rep, c, at, cal, true);
    if (r.done()) {
        r = writeProgram(rep, c, at);
    }
    if (!r.done()) {
        return engine::endStage(rep, r);
    }
    // The IDs follow program memory: the counter is on the first already.
    rep.nextStage();
    if (r = engine::endStage(rep, writeIds(rep, c, at, true)); !r.done()) {
        return r;
    }
    rep.nextStage();
    enterProgramming();
    return engine::checkAll(rep, Op::Verify, rep.protection());
}

}  // namespace

bool selected() { return device().family == Family::Baseline; }

OpResult writeRegion(Report& rep, Region region) {
    if (region == Region::Data) {
        return {};
    }
    const Places at = places();
    Counter c;
    const std::optional<Calib> cal = examine(rep, Op::Write, c, at, region != Region::Id);
    if (!cal) {
        return stopped(region);
    }
    OpResult r;
    switch (region) {
        case Region::All:
            r = writeAll(rep, c, at, *cal);
            return r.stopped() ? stopped(region) : r;
        case Region::Program:
            // The erase from the configuration word takes that word too: the
            // chip's own goes back after the program, so that only program
            // memory changes.
            r = eraseAndRestore(rep, c, at, *cal, false);
            if (r.done()) {
                r = writeProgram(rep, c, at);
            }
            if (r.done()) {
                r = restoreConfig(rep, c, at, *cal);
            }
            break;
        case Region::Id:
            if (!idsFit(rep, c)) {
                return stopped(region);
            }
            c.enter();
            r = writeIds(rep, c, at, false);
            break;
        case Region::Data: break;
    }
    return engine::endStage(rep, r);
}

OpResult eraseChip(Report& rep) {
    const Places at = places();
    Counter c;
    const std::optional<Calib> cal = examine(rep, Op::Blank, c, at, false);
    if (!cal) {
        return stopped(Region::All);
    }
    if (const OpResult r = eraseAndRestore(rep, c, at, *cal, true); !r.done()) {
        OpResult notChecked = engine::endStage(rep, r);
        notChecked.count = regionWords(Region::All);
        return notChecked;
    }
    powerOff();
    enterProgramming();
    return engine::checkAll(rep, Op::Blank);
}

}  // namespace lptpic::baseline

#include "ops/sequence.h"

#include <algorithm>

#include "image/image.h"
#include "link/link.h"
#include "ops/engine.h"
#include "ops/identify.h"

namespace lptpic {

namespace {

using engine::progEnd;
using engine::Writer;

void powerOff() { ser_pic16(cmdPowerOff, 0); }

OpResult stopped(Region region) { return {.outcome = OpResult::Outcome::Stopped, .count = regionWords(region)}; }

// Programming mode with the counter at 0 for a session. One that erases or
// writes (`changes`) first asks the chip in the socket; a read or a check
// asks only where the device has an ID to answer with.
bool startSession(Report& rep, Op op, bool changes) {
    if (!hasSessions(tippic)) {
        rep.noSessions(op);
        return false;
    }
    if (vppMustBeDeclared(tippic)) {
        rep.vppUndeclared(op);
        return false;
    }
    if (!boardVppFits(tippic)) {
        rep.vppOutside(op);
        return false;
    }
    if (vppMayExceed(tippic) && !rep.boardVppAllowed(op)) {
        return false;
    }
    if (changes || hasDeviceId(tippic)) {
        if (!engine::socketHolds(rep, op)) {
            return false;
        }
        engine::rewind();
    } else {
        engine::enter();
    }
    return true;
}

// One stage of a write: its result handed on, the chip switched off, a
// failure reported.
OpResult endStage(Report& rep, const OpResult& r) {
    powerOff();
    if (r.failed()) {
        engine::reportFailure(rep, r);
    }
    return r;
}

Memory memoryOf(Region region) {
    return region == Region::Id ? Memory::Id : region == Region::Data ? Memory::Data : Memory::Program;
}

OpResult countRegion(Report& rep, Op op, Region region, Protection protection) {
    switch (region) {
        case Region::Id: return engine::countConfig(rep, op, protection);
        case Region::Data: return engine::countRange(rep, op, Memory::Data, kDataFirst, engine::dataRangeEnd());
        default: return engine::countRange(rep, op, Memory::Program, kProgFirst, progEnd());
    }
}

// The next memory of Write All in a fresh programming session.
template <typename Write>
OpResult nextStage(Report& rep, Write write) {
    rep.nextStage();
    enterProgramming();
    return endStage(rep, write());
}

// Erase first where the record says, program memory, data memory where
// the device has it, IDs and configuration, then the whole-chip verify.
OpResult writeAll(Report& rep, Writer& w) {
    const bool erase = familyOf(device()).eraseBeforeWriteAll;
    OpResult r = erase ? w.eraseAll(true) : OpResult{};
    if (r.done()) {
        r = w.program(erase);
    }
    if (!endStage(rep, r).done()) {
        return r;
    }
    if (engine::dataRangeEnd() != kDataFirst) {
        if (r = nextStage(rep, [&w] { return w.data(); }); !r.done()) {
            return r;
        }
    }
    if (r = nextStage(rep, [&w] { return w.ids(); }); !r.done()) {
        return r;
    }
    rep.nextStage();
    engine::enter();
    return engine::checkAll(rep, Op::Verify, rep.protection());
}

}  // namespace

std::uint16_t regionWords(Region region) {
    const auto prog = progEnd();
    const MemoryMap& map = memoryMap();
    // The IDs and the configuration words (bytes on the PIC18F), as the map has them.
    const auto config = static_cast<std::uint16_t>(map.find(RegionKind::UserId)->cells + map.find(RegionKind::Config)->cells);
    const MemRegion* dataRegion = map.find(RegionKind::Data);
    const auto data = static_cast<std::uint16_t>(dataRegion != nullptr ? dataRegion->cells : 0);
    switch (region) {
        case Region::Program: return static_cast<std::uint16_t>(std::min<std::uint32_t>(prog, 0xFFFF));
        case Region::Id: return config;
        case Region::Data: return data;
        case Region::All: break;
    }
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(prog + config + data, 0xFFFF));
}

OpResult readRegion(Report& rep, Region region) {
    if (!startSession(rep, Op::Read, false)) {
        return stopped(region);
    }
    switch (region) {
        case Region::All:
            engine::readRange(rep, Memory::Program, kProgFirst, progEnd());
            engine::readConfig(true);
            if (engine::dataRangeEnd() != kDataFirst) {
                engine::restartForData();
                engine::readRange(rep, Memory::Data, kDataFirst, engine::dataRangeEnd());
            }
            break;
        case Region::Program: engine::readRange(rep, Memory::Program, kProgFirst, progEnd()); break;
        case Region::Id: engine::readConfig(true); break;
        case Region::Data: engine::readRange(rep, Memory::Data, kDataFirst, engine::dataRangeEnd()); break;
    }
    powerOff();
    return {};
}

OpResult checkRegion(Report& rep, Op op, Region region, Protection protection) {
    if (!startSession(rep, op, false)) {
        return stopped(region);
    }
    if (region == Region::All) {
        return engine::checkAll(rep, op, protection);
    }
    rep.begin(op, memoryOf(region));
    const OpResult r = countRegion(rep, op, region, protection);
    rep.counted(op, memoryOf(region), r.count);
    powerOff();
    return r;
}

OpResult writeRegion(Report& rep, Region region) {
    if (!startSession(rep, Op::Write, true)) {
        return stopped(region);
    }
    Writer w(rep, Op::Write);
    OpResult r;
    switch (region) {
        case Region::All:
            r = writeAll(rep, w);
            return r.stopped() ? stopped(region) : r;
        case Region::Program:
            r = w.eraseProgram();
            if (r.done()) {
                r = w.program(familyOf(device()).eraseProgramFirst || familyOf(device()).keyed.rowWords != 0);
            }
            if (r.done()) {
                r = w.configBack();
            }
            break;
        case Region::Data:
            w.eraseData();
            r = w.data();
            break;
        case Region::Id: r = w.idsAlone(); break;
    }
    r = endStage(rep, r);
    return r.stopped() ? stopped(region) : r;
}

OpResult eraseChip(Report& rep) {
    if (!startSession(rep, Op::Blank, true)) {
        return stopped(Region::All);
    }
    Writer w(rep, Op::Blank);
    if (const OpResult r = w.eraseAll(false); !r.done()) {
        // Nothing was checked: every word counts as not blank.
        OpResult notChecked = endStage(rep, r).stopped() ? stopped(Region::All) : r;
        notChecked.count = regionWords(Region::All);
        return notChecked;
    }
    return engine::checkAll(rep, Op::Blank);
}

}  // namespace lptpic

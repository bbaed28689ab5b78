#include "ops/sequence.h"

#include "image/image.h"
#include "link/link.h"
#include "ops/baseline.h"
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
    if ((changes || hasDeviceId(tippic)) && !checkSocket(rep, op)) {
        return false;
    }
    enterProgramming();
    return true;
}

Memory memoryOf(Region region) {
    return region == Region::Id ? Memory::Id : region == Region::Data ? Memory::Data : Memory::Program;
}

OpResult countRegion(Report& rep, Op op, Region region, Protection protection) {
    if (region == Region::Data) {
        return engine::countRange(rep, op, Memory::Data, kDataFirst, dataEnd());
    }
    const engine::Start from = engine::start();
    switch (region) {
        case Region::Id: return engine::countConfig(rep, op, protection, from);
        case Region::Data: return engine::countRange(rep, op, Memory::Data, kDataFirst, dataEnd());
        default: return engine::countRange(rep, op, Memory::Program, kProgFirst, progEnd());
    }
}

// The next memory of Write All in a fresh programming session.
template <typename Write>
OpResult nextStage(Report& rep, Write write) {
    rep.nextStage();
    enterProgramming();
    return engine::endStage(rep, write());
}

// Erase first where the record says, program memory, data memory where
// the device has it, IDs and configuration, then the whole-chip verify.
OpResult writeAll(Report& rep, Writer& w) {
    const bool erase = familyOf(device()).eraseBeforeWriteAll;
    OpResult r = erase ? w.eraseAll(true) : OpResult{};
    if (r.done()) {
        r = w.program(erase);
    }
    if (!engine::endStage(rep, r).done()) {
        return r;
    }
    if (hasDataMemory(tippic)) {
        if (r = nextStage(rep, [&w] { return w.data(); }); !r.done()) {
            return r;
        }
    }
    if (r = nextStage(rep, [&w] { return w.ids(); }); !r.done()) {
        return r;
    }
    rep.nextStage();
    enterProgramming();
    return engine::checkAll(rep, Op::Verify, rep.protection());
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

OpResult readRegion(Report& rep, Region region) {
    if (!startSession(rep, Op::Read, false)) {
        return stopped(region);
    }
    const engine::Start from = region == Region::Data ? engine::Start{} : engine::start();
    switch (region) {
        case Region::All:
            engine::readRange(rep, Memory::Program, kProgFirst, progEnd());
            engine::readConfig(true, engine::throughProgram(from));
            if (hasDataMemory(tippic)) {
                enterProgramming();  // the data memory is reached from address 0 again
                engine::readRange(rep, Memory::Data, kDataFirst, dataEnd());
            }
            break;
        case Region::Program: engine::readRange(rep, Memory::Program, kProgFirst, progEnd()); break;
        case Region::Id: engine::readConfig(true, from); break;
        case Region::Data: engine::readRange(rep, Memory::Data, kDataFirst, dataEnd()); break;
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
    if (baseline::selected()) {
        return baseline::writeRegion(rep, region);
    }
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
                r = w.program(familyOf(device()).eraseProgramFirst);
            }
            break;
        case Region::Data:
            w.eraseData();
            r = w.data();
            break;
        case Region::Id: r = w.idsAlone(); break;
    }
    r = engine::endStage(rep, r);
    return r.stopped() ? stopped(region) : r;
}

OpResult eraseChip(Report& rep) {
    if (baseline::selected()) {
        return baseline::eraseChip(rep);
    }
    if (!startSession(rep, Op::Blank, true)) {
        return stopped(Region::All);
    }
    Writer w(rep, Op::Blank);
    if (const OpResult r = w.eraseAll(false); !r.done()) {
        // Nothing was checked: every word counts as not blank.
        OpResult notChecked = engine::endStage(rep, r).stopped() ? stopped(Region::All) : r;
        notChecked.count = regionWords(Region::All);
        return notChecked;
    }
    return engine::checkAll(rep, Op::Blank);
}

}  // namespace lptpic

// The enhanced mid-range from its family record: the key entry, Load
// Configuration to 0x8000, internally timed writes per aligned latch group,
// the configuration words one at a time, the bulk erase from 0x8000 (which
// clears protection), row erases before a write of program memory alone.
// The calibration words are read and shown, never written.
#include "ops/keyed.h"

#include <array>
#include <cstdint>
#include <exception>

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"
#include "ops/engine.h"
#include "ops/identify.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace lptpic::keyed {
namespace {

constexpr std::uint16_t kWord = 0x3FFF;
constexpr std::uint16_t kByte = 0xFF;
constexpr std::uint16_t kConfigBlock = 0x8000;
constexpr std::uint16_t kConfigFirst = 0x8007;
// Row erase steps: the smallest row of these parts. Every row is erased
// before anything is written, so a larger row erased twice loses nothing.
constexpr unsigned kRowStep = 16;

const FamilyRecord& record() { return familyOf(device()); }
const KeyedRule& rule() { return record().keyed; }

// One programming session on the lines the key entry leaves: MCLR low
// throughout, the programming voltage never on.
class Session {
public:
    Session() = default;
    // Every path switches off before it ends; a port that failed meanwhile
    // is switched off by whoever catches its failure, so nothing more is
    // sent from here then (and nothing may throw out of a destructor).
    ~Session() {
        if (on_ && std::uncaught_exceptions() == 0) {
            try {
                off();
            } catch (...) {  // NOLINT(bugprone-empty-catch): the caller's switch-off follows the failure
            }
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void command(int c) { chipword::send(c); }
    void load(int c, std::uint16_t value) { chipword::send(c, value); }
    std::uint16_t read(int c, std::uint16_t mask) { return static_cast<std::uint16_t>(chipword::send(c) & mask); }
    void increment(unsigned n = 1) {
        for (unsigned k = 0; k < n; ++k) {
            command(cmdIncAddress);
        }
    }
    void at(std::uint32_t addr) { engine::seek(addr); }
    void wait(std::uint32_t Waits::*w) { chipWait(record().waits.*w); }
    // Out and in again: what the chip latched or counted starts afresh.
    void reenter() {
        off();
        enter();
    }
    // Programming mode entered by the socket's check.
    void entered() { on_ = true; }
    // The rest of the session is the engine's, which switches off itself.
    void handOver() { on_ = false; }
    void off() {
        if (on_) {
            ser_pic16(cmdPowerOff, 0);
            on_ = false;
        }
    }

private:
    void enter() {
        enterProgramming();
        on_ = true;
    }
    bool on_ = false;
};

std::uint16_t cell(RegionKind kind, std::uint32_t k) {
    const std::uint16_t* c = regionCell(kind, k);
    return c != nullptr ? *c : kWord;
}

std::uint32_t cellsOf(RegionKind kind) {
    const MemoryMap map = memoryMap();
    const MemRegion* r = map.find(kind);
    return r != nullptr ? r->cells : 0;
}

std::uint16_t progWords() { return device().progWords; }
std::uint16_t dataBytes() { return static_cast<std::uint16_t>(cellsOf(RegionKind::Data)); }
unsigned configWords() { return rule().configWords; }
std::uint16_t configAddr(unsigned k) { return static_cast<std::uint16_t>(kConfigFirst + k); }
std::uint16_t dataAddr(unsigned n) { return static_cast<std::uint16_t>(kDataFirst + n); }

// The chip in the socket must be the selected device; otherwise the report
// says what it is and the session is over.
bool socketHolds(Session& s, Report& rep, Op op) {
    if (!checkSocket(rep, op)) {
        return false;
    }
    s.entered();
    s.at(0);
    return true;
}

OpResult stopped(Region region) { return {.outcome = OpResult::Outcome::Stopped, .count = regionWords(region)}; }

// The word wanted at the k-th cell of a memory.
std::uint16_t wanted(Op op, RegionKind kind, std::uint32_t k) {
    if (kind == RegionKind::Data) {
        return op == Op::Blank ? kByte : static_cast<std::uint16_t>(cell(kind, k) & kByte);
    }
    return op == Op::Blank ? kWord : static_cast<std::uint16_t>(cell(kind, k) & kWord);
}

// The bits of configuration word k that protect when 0: the table's for
// the parts with two words, the record's for the 16F183xx.
std::uint16_t protectMask(unsigned k) {
    if (configWords() <= 2) {
        return device().protect.at(k);
    }
    return k == rule().protectWord ? rule().protectBits : 0;
}

// The bits of configuration word k that the part's fields name; the others
// are not compared (the 16F183xx, without a header here, compare all 14).
std::uint16_t implemented(unsigned k) { return configWords() <= 2 ? device().implemented.at(k) : kWord; }

// ---- writing ----

OpResult failed(Report& rep, Memory mem, std::uint16_t addr, std::uint16_t got, std::uint16_t want) {
    rep.mismatch(Op::Write, mem, addr, got, want);
    return {OpResult::Outcome::Failed, addr, got, want, 0};
}

// The whole chip from 0x8000: program memory, IDs, configuration and the
// data EEPROM, protected or not; the calibration words stay.
void eraseAll(Session& s) {
    engine::runSequence(record().eraseAll);
    s.reenter();
}

// Program memory alone: every row erased (ignored under code protection).
void eraseRows(Session& s) {
    s.at(0);
    for (unsigned a = 0; a < progWords(); a += kRowStep) {
        s.command(chipcmd::kRowErase);
        s.wait(&Waits::rowErase);
        s.increment(kRowStep);
    }
    s.at(0);
}

// Program memory by aligned latch groups on an erased chip, then read back.
OpResult writeProgram(Report& rep) { return engine::Writer(rep, Op::Write).program(true); }

// Each byte that differs: Load Data, Begin Programming (which erases the
// byte first), the wait, read back.
OpResult writeData(Report& rep) { return engine::Writer(rep, Op::Write).data(kDataFirst, dataAddr(dataBytes())); }

// One word at the counter written and read back, the bits in `bits`
// compared; the counter stays.
OpResult writeWord(Session& s, Report& rep, std::uint16_t addr, std::uint16_t want, std::uint32_t Waits::*w,
                   std::uint16_t bits = kWord) {
    std::uint16_t got = s.read(cmdReadProgData, kWord);
    if ((got & bits) != (want & bits)) {
        s.load(cmdLoadProgData, want);
        s.command(cmdBeginProg);
        s.wait(w);
        got = s.read(cmdReadProgData, kWord);
    }
    return (got & bits) == (want & bits) ? OpResult{} : failed(rep, Memory::Id, addr, got, want);
}

}  // namespace

bool asksProtection() {
    for (unsigned k = 0; k < configWords(); ++k) {
        const std::uint16_t bits = protectMask(k);
        if ((cell(RegionKind::Config, k) & bits) != bits) {
            return true;
        }
    }
    return false;
}

namespace {

Protection decideProtection(Report& rep) {
    Protection p = Protection::None;
    if (asksProtection()) {
        p = rep.protect() ? Protection::Set : Protection::LeftOut;
    }
    rep.setProtection(p);
    return p;
}

// The IDs one word each, then the configuration words, the protection as
// the user decides.
OpResult writeIds(Session& s, Report& rep) {
    rep.begin(Op::Write, Memory::Id);
    s.at(kConfigBlock);
    for (unsigned k = 0; k < kIdCount; ++k) {
        const auto addr = static_cast<std::uint16_t>(kConfigBlock + k);
        if (const OpResult r = writeWord(s, rep, addr, wanted(Op::Write, RegionKind::UserId, k), &Waits::program);
            !r.done()) {
            return r;
        }
        s.increment();
    }
    const Protection p = decideProtection(rep);
    s.increment(kConfigFirst - kConfigBlock - kIdCount);
    for (unsigned k = 0; k < configWords(); ++k) {
        std::uint16_t want = wanted(Op::Write, RegionKind::Config, k);
        if (p == Protection::LeftOut) {
            want = static_cast<std::uint16_t>(want | protectMask(k));
        }
        if (const OpResult r = writeWord(s, rep, configAddr(k), want, &Waits::config, implemented(k)); !r.done()) {
            return r;
        }
        s.increment();
    }
    return {};
}

// The IDs and configuration words of a chip that was not erased: a write
// only clears bits, and no erase short of the whole chip's sets the
// configuration words again; one that would need a bit set is refused
// before anything is written.
bool idsWritableOver(Session& s, Report& rep) {
    s.at(kConfigBlock);
    for (unsigned a = 0; a < kConfigFirst - kConfigBlock + configWords(); ++a) {
        const std::uint16_t chip = s.read(cmdReadProgData, kWord);
        s.increment();
        std::uint16_t want = 0;
        if (a < kIdCount) {
            want = wanted(Op::Write, RegionKind::UserId, a);
        } else if (a >= kConfigFirst - kConfigBlock) {
            const unsigned k = a - (kConfigFirst - kConfigBlock);
            want = static_cast<std::uint16_t>((wanted(Op::Write, RegionKind::Config, k) | protectMask(k) |
                                               ~implemented(k)) & kWord);
        } else {
            continue;
        }
        if ((want & ~chip) != 0) {
            s.off();
            rep.needsErase(static_cast<std::uint16_t>(kConfigBlock + a), chip, want);
            return false;
        }
    }
    return true;
}

// Reported through the report, the chip off: a stage that failed.
OpResult endStage(Session& s, Report& rep, const OpResult& r) {
    s.off();
    if (r.failed()) {
        rep.writeFailed(r.addr >= kDataFirst && r.addr < kConfigBlock ? static_cast<std::uint16_t>(r.addr - kDataFirst)
                                                                       : r.addr);
    }
    return r;
}

bool lockOutAllowed(Report& rep) {
    if (const auto l = wouldLockOut()) {
        return rep.lockOut(l->addr, l->word);
    }
    return true;
}

OpResult writeAll(Session& s, Report& rep) {
    eraseAll(s);
    OpResult r = writeProgram(rep);
    if (!r.done()) {
        return endStage(s, rep, r);
    }
    if (dataBytes() != 0) {
        rep.nextStage();
        s.reenter();
        if (r = writeData(rep); !r.done()) {
            return endStage(s, rep, r);
        }
    }
    rep.nextStage();
    s.reenter();
    if (r = writeIds(s, rep); !r.done()) {
        return endStage(s, rep, r);
    }
    rep.nextStage();
    s.reenter();
    s.handOver();
    return engine::checkAll(rep, Op::Verify, rep.protection());
}

}  // namespace

std::optional<LockOut> wouldLockOut() {
    const std::uint16_t word = cell(RegionKind::Config, rule().lvpWord);
    if ((word & rule().lvpBit) == 0) {
        return LockOut{configAddr(rule().lvpWord), word};
    }
    return std::nullopt;
}

OpResult writeRegion(Report& rep, Region region) {
    if (region != Region::Program && region != Region::Data && !lockOutAllowed(rep)) {
        return stopped(region);
    }
    Session s;
    if (!socketHolds(s, rep, Op::Write)) {
        return stopped(region);
    }
    OpResult r;
    switch (region) {
        case Region::All: return writeAll(s, rep);
        case Region::Program:
            eraseRows(s);
            r = writeProgram(rep);
            break;
        case Region::Data: r = writeData(rep); break;
        case Region::Id:
            if (!idsWritableOver(s, rep)) {
                return stopped(region);
            }
            r = writeIds(s, rep);
            break;
    }
    return endStage(s, rep, r);
}

}  // namespace lptpic::keyed

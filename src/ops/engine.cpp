// The engine's steps, every family's from its record: the EEPROM kind and
// the newer families program a word by one cycle and read it back, the
// EPROM kind by pulses until it reads back; an erase is the record's
// sequence, with the chip's own calibration read before and written back
// after; every write is read back.
#include "ops/engine.h"

#include <array>
#include <cstdint>
#include <optional>

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"
#include "ops/identify.h"
#include "ops/sequence.h"
#include "platform/clock.h"

namespace lptpic::engine {
namespace {

using namespace chipword;  // the shared steps read as the code's own words

// The records name the chip's commands below the link; they are the link's.
static_assert(chipcmd::kLoadConfig == cmdLoadConfig && chipcmd::kEraseSetup1 == cmdEraseSetup1 &&
              chipcmd::kLoadProgData == cmdLoadProgData && chipcmd::kIncAddress == cmdIncAddress &&
              chipcmd::kEraseSetup2 == cmdEraseSetup2 && chipcmd::kBeginProg == cmdBeginProg &&
              chipcmd::kEndProg == cmdEndProg && chipcmd::kAllOnes == kErased);

// The engine talks to the chip through ser_pic16, the gateway of the 6-bit
// frames: a family that speaks other frames needs its own gateway first.
constexpr bool everyFamilySpeaksMidRangeFrames() {
    for (const DeviceInfo& d : kDevices) {
        if (familyOf(d).frames != frames::kMidRange) {
            return false;
        }
    }
    return true;
}
static_assert(everyFamilySpeaksMidRangeFrames());

constexpr std::uint16_t kBlankByte = 0xFF;
constexpr std::uint16_t kBandGapBits = 0x3000;  // bits 13:12 of the configuration word

const FamilyRecord& record() { return familyOf(device()); }
std::uint16_t configEnd() { return static_cast<std::uint16_t>(kConfigAddr + device().configWords); }
bool oscCalDevice() { return record().calibration == Calibration::OscCalBandGap; }
// OSCCAL (a RETLW, or a MOVLW on a baseline part) is the last program word.
bool oscCalLastWord() {
    return oscCalDevice() || record().calibration == Calibration::MovlwBackup;
}
std::uint16_t oscCalAddr() { return static_cast<std::uint16_t>(progEnd() - 1); }

// The device's program words as its memory map has them: the bits the chip
// keeps, and an erased word.
std::uint16_t wordBits() {
    const MemoryMap map = memoryMap();
    return static_cast<std::uint16_t>((1U << map.find(RegionKind::Program)->bits) - 1U);
}
std::uint16_t erasedWord() { return memoryMap().find(RegionKind::Program)->erased; }
// The bits of a read word above the device's width: a chip of that width
// reads them 0, so they always count (one set is another chip).
std::uint16_t aboveWidth() { return static_cast<std::uint16_t>(kWordMask & ~wordBits()); }
bool configWordAt(std::uint16_t addr) { return addr >= kConfigAddr && addr < configEnd(); }

void incTimes(unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
        incAddress();
    }
}

void loadConfig() { ser_pic16(cmdLoadConfig, kErased); }

// A wait of the record's; 0 is none.
void waitFor(std::uint32_t Waits::*wait) {
    if (wait != nullptr) {
        if (const std::uint32_t us = record().waits.*wait; us != 0) {
            chipWait(us);
        }
    }
}

// The loaded word (or block) programmed: the command, its wait, and the
// End Programming command where there is one.
void cycle(const ProgramCycle& c) {
    ser_pic16(c.begin, 0);
    waitFor(c.wait);
    if (c.end != 0) {
        ser_pic16(c.end, 0);
    }
}

// The program cycle of a word: a configuration word has its own wait.
ProgramCycle cycleAt(std::uint16_t addr) {
    ProgramCycle c = record().program;
    if (configWordAt(addr)) {
        c.wait = &Waits::config;
    }
    return c;
}

// The configuration memory from 0x2000, with the counter put there: the
// IDs, the configuration word(s) and, with `all`, the device ID and the
// calibration word where the device has them; the words between are
// passed over. `visit` gets each address and the word read there, in
// order. Where the record says so, on a port that queues, up to
// readAhead() reads go out, with the increments between, before the first
// of them is visited.
// The same where the IDs lie behind program memory: the counter moved on
// to them unless it has come through program memory, each ID read, then
// with `all` the words behind them, then the configuration word as read
// at entry.
template <typename Visit>
void walkBehindProgram(bool all, Start from, Visit visit) {
    const MemoryMap map = memoryMap();
    const MemRegion& ids = *map.find(RegionKind::UserId);
    if (!from.throughProgram) {
        incTimes(ids.chip);
    }
    const auto readInto = [&visit](const MemRegion& r) {
        (void)readEach(
            cmdReadProgData, kWordMask, r.cells,
            [&](unsigned k, std::uint16_t word) {
                visit(static_cast<std::uint16_t>(r.image + k), word);
                return true;
            },
            [](unsigned /*k*/) {});
    };
    readInto(ids);
    if (const MemRegion* backup = map.find(RegionKind::Calibration); all && backup != nullptr) {
        readInto(*backup);
    }
    visit(static_cast<std::uint16_t>(map.find(RegionKind::Config)->image), from.config);
}

template <typename Visit>
void configWalk(bool all, Start from, Visit visit) {
    if (record().entryOnConfig) {
        walkBehindProgram(all, from, visit);
        return;
    }
    const bool idWord = all && hasDeviceId(tippic);
    const bool calWord = all && record().calibration == Calibration::Word2009;
    const std::uint16_t last = calWord ? kCalWordAddr : static_cast<std::uint16_t>(configEnd() - 1);
    const auto window = record().configReadAhead ? static_cast<unsigned>(readAhead()) : 1U;
    std::array<PostedRead, kMaxReadAhead> posted{};
    std::array<std::uint16_t, kMaxReadAhead> at{};
    std::array<std::uint16_t, kMaxReadAhead> words{};
    unsigned n = 0;
    const auto visitPosted = [&] {
        for (unsigned j = 0; j < n; ++j) {
            words.at(j) = static_cast<std::uint16_t>(static_cast<unsigned>(collectRead(posted.at(j))) & kWordMask);
        }
        for (unsigned j = 0; j < n; ++j) {
            visit(at.at(j), words.at(j));
        }
        n = 0;
    };
    loadConfig();
    for (std::uint16_t addr = kIdFirst;; ++addr) {
        const bool wanted = addr <= kIdLast || configWordAt(addr) || (idWord && addr == kDeviceIdAddr) ||
                            (calWord && addr == kCalWordAddr);
        if (wanted) {
            at.at(n) = addr;
            posted.at(n++) = postRead(cmdReadProgData);
            if (n == window) {
                visitPosted();
            }
        }
        if (addr == last) {
            visitPosted();
            return;
        }
        incAddress();
    }
}

// The bits of a word the chip holds: a configuration word's unimplemented
// bits read 0 whatever is written, so no comparison looks at them.
std::uint16_t implementedBits(std::uint16_t addr) {
    if (addr == kConfigAddr || addr == kConfig2Addr) {
        return device().implemented.at(addr - kConfigAddr);
    }
    return kWordMask;
}

// The bits of a word that a verify or blank check compares: the chip's own
// calibration is left out too, but for the bits above the device's width.
std::uint16_t compared(std::uint16_t addr) {
    if (oscCalLastWord() && addr == oscCalAddr()) {
        return aboveWidth();
    }
    if (oscCalDevice() && addr == kConfigAddr) {
        return implementedBits(addr) & ~kBandGapBits;
    }
    return implementedBits(addr) | aboveWidth();
}

// The bits of the configuration word at `addr` that protect when 0; none at
// any other address.
std::uint16_t protectionBitsAt(std::uint16_t addr) {
    return configWordAt(addr) ? device().protect.at(addr - kConfigAddr) : 0;
}

// Whether the word read at `addr` differs from the one wanted in its
// protection bits alone, of the bits compared: a verify that leaves the
// protection out counts no mismatch for it.
bool protectionAloneDiffers(std::uint16_t addr, std::uint16_t got, std::uint16_t want) {
    return (compared(addr) & ~protectionBitsAt(addr) & (got ^ want)) == 0;
}

// One word compared: a difference is reported, counted, and kept if first.
void compare(Report& rep, Op op, Memory mem, std::uint16_t addr, std::uint16_t got, std::uint16_t want,
             OpResult& r) {
    const std::uint16_t bits = compared(addr);
    if ((got & bits) != (want & bits)) {
        rep.mismatch(op, mem, addr, got, want);
        if (r.count++ == 0) {
            r.addr = addr;
            r.chip = got;
            r.expected = want;
        }
    }
}

std::uint16_t wantedWord(Op op, std::uint16_t addr) {
    return op == Op::Blank ? erasedWord() : static_cast<std::uint16_t>(imageWord(addr) & wordBits());
}

std::uint16_t wantedIn(Op op, Memory mem, std::uint16_t addr) {
    if (mem == Memory::Data) {
        return op == Op::Blank ? kBlankByte : imageByte(addr);
    }
    return wantedWord(op, addr);
}

}  // namespace

void add(OpResult& total, const OpResult& part) {
    if (total.count == 0 && part.count != 0) {
        total = part;
        return;
    }
    total.count = static_cast<std::uint16_t>(total.count + part.count);
}

void compareConfigWord(Report& rep, Op op, std::uint16_t addr, std::uint16_t got, Protection protection,
                       OpResult& r) {
    const std::uint16_t want = wantedWord(op, addr);
    // One that differs elsewhere is reported as it stands.
    if (protection == Protection::LeftOut && protectionAloneDiffers(addr, got, want)) {
        return;
    }
    compare(rep, op, Memory::Id, addr, got, want, r);
}

std::uint16_t progEnd() { return device().progWords; }

void reportFailure(Report& rep, const OpResult& r) {
    rep.writeFailed(r.addr >= kDataFirst ? static_cast<std::uint16_t>(r.addr - kDataFirst) : r.addr);
}

OpResult endStage(Report& rep, const OpResult& r) {
    ser_pic16(cmdPowerOff, 0);
    if (r.failed()) {
        reportFailure(rep, r);
    }
    return r;
}

void readRange(Report& rep, Memory mem, std::uint16_t first, std::uint16_t end) {
    const auto at = [first](unsigned k) { return static_cast<std::uint16_t>(first + k); };
    (void)readEach(
        readCommand(mem), maskOf(mem), end > first ? end - first : 0U,
        [&](unsigned k, std::uint16_t got) {
            progbuf[at(k)] = got;
            return true;
        },
        [&](unsigned k) { rep.progress(Op::Read, mem, at(k), first, end); });
}

Start start() {
    Start s;
    if (record().entryOnConfig) {
        s.config = readProgWord();
        incAddress();
    }
    return s;
}

void readConfig(bool all, Start from) {
    configWalk(all, from, [](std::uint16_t addr, std::uint16_t word) { progbuf[addr] = word; });
}

OpResult countRange(Report& rep, Op op, Memory mem, std::uint16_t first, std::uint16_t end) {
    OpResult r;
    const auto at = [first](unsigned k) { return static_cast<std::uint16_t>(first + k); };
    (void)readEach(
        readCommand(mem), maskOf(mem), end > first ? end - first : 0U,
        [&](unsigned k, std::uint16_t got) {
            compare(rep, op, mem, at(k), got, wantedIn(op, mem, at(k)), r);
            return true;
        },
        [&](unsigned k) { rep.progress(op, mem, at(k), first, end); });
    return r;
}

OpResult countConfig(Report& rep, Op op, Protection protection, Start from) {
    OpResult r;
    configWalk(false, from,
               [&](std::uint16_t addr, std::uint16_t word) { compareConfigWord(rep, op, addr, word, protection, r); });
    return r;
}

// A chip just protected is read all the same, so that the session's port
// traffic does not depend on the answer; what it counts is not the result.
OpResult checkAll(Report& rep, Op op, Protection protection) {
    if (protection == Protection::Set) {
        rep.protectedChip();
    }
    rep.heading(op);
    rep.begin(op, Memory::Program);
    const Start from = start();
    OpResult total = countRange(rep, op, Memory::Program, kProgFirst, progEnd());
    rep.counted(op, Memory::Program, total.count);
    rep.begin(op, Memory::Id);
    const OpResult ids = countConfig(rep, op, protection, throughProgram(from));
    rep.counted(op, Memory::Id, ids.count);
    add(total, ids);
    if (hasDataMemory(tippic)) {
        enterProgramming();  // the data memory is reached from address 0 again
        rep.begin(op, Memory::Data);
        const OpResult data = countRange(rep, op, Memory::Data, kDataFirst, dataEnd());
        rep.counted(op, Memory::Data, data.count);
        add(total, data);
    }
    ser_pic16(cmdPowerOff, 0);
    rep.verdict(op, total.count);
    return protection == Protection::Set ? OpResult{} : total;
}

Protection decideProtection(Report& rep) {
    Protection p = Protection::None;
    if (imageAsksProtection()) {
        p = rep.protect() ? Protection::Set : Protection::LeftOut;
    }
    rep.setProtection(p);
    return p;
}

void runSequence(EraseSequence steps) {
    for (const EraseStep& s : steps) {
        for (unsigned k = 0; k < s.times; ++k) {
            ser_pic16(s.cmd, s.data);
            waitFor(s.wait);
        }
    }
}

// ---- Writer ----

OpResult Writer::failed(Op op, Memory mem, std::uint16_t addr, std::uint16_t got, std::uint16_t want) {
    rep_.mismatch(op, mem, addr, got, want);
    return {OpResult::Outcome::Failed, addr, got, want, 0};
}

OpResult Writer::eraseAll(bool warn) { return erase(record().eraseAll, true, warn); }

OpResult Writer::eraseProgram() {
    return record().eraseProgramFirst ? erase(record().eraseProgram, false, true) : OpResult{};
}

void Writer::eraseData() {
    if (record().eraseDataFirst) {
        runSequence(record().eraseData);
        enterProgramming();
    }
}

// The erase `steps`, with the calibration read before and written back
// after on the devices that carry it (`config`: the band-gap bits too).
// The chip enters programming mode again after every erase.
OpResult Writer::erase(EraseSequence steps, bool config, bool warn) {
    if (oscCalDevice() && !saveCalibration(warn)) {
        return {.outcome = OpResult::Outcome::Stopped};
    }
    runSequence(steps);
    enterProgramming();
    return oscCalDevice() ? restoreCalibration(config) : OpResult{};
}

// OSCCAL and the band-gap bits as the chip holds them. A word at OSCCAL that
// is no RETLW means the calibration is already gone: the user decides
// whether to erase all the same.
bool Writer::saveCalibration(bool warn) {
    Calib c{kErased, kBandGapBits};
    incTimes(oscCalAddr());
    c.osccal = readProgWord();
    loadConfig();
    incTimes(kConfigAddr - kIdFirst);
    c.bandGap = static_cast<std::uint16_t>(readProgWord() & kBandGapBits);
    enterProgramming();
    const std::uint16_t image = imageWord(oscCalAddr());
    if (!isOscCalWord(record().calibration, c.osccal)) {
        if (!rep_.insistOnErase(op_, oscCalAddr(), c.osccal)) {
            return false;
        }
        // What was read is no calibration (a protected chip reads 0): never
        // write it back. An image that carries a RETLW there supplies one.
        c.osccal = isOscCalWord(record().calibration, image) ? image : kErased;
    } else if (warn && image != kErased && image != c.osccal) {
        rep_.calibrationKept(oscCalAddr(), c.osccal, image);
    }
    cal_ = c;
    return true;
}

OpResult Writer::restoreCalibration(bool config) {
    if (cal_->osccal != kErased) {
        incTimes(oscCalAddr());
        if (const OpResult r = writeOne(Memory::Program, oscCalAddr(), cal_->osccal, false); !r.done()) {
            return r;
        }
    }
    if (config && cal_->bandGap != kBandGapBits) {
        loadConfig();
        incTimes(kConfigAddr - kIdFirst);
        const auto want = static_cast<std::uint16_t>((kErased & ~kBandGapBits) | cal_->bandGap);
        if (const OpResult r = writeOne(Memory::Id, kConfigAddr, want, false); !r.done()) {
            return r;
        }
    }
    enterProgramming();
    return {};
}

// The word programmed at a program address: the image's, except OSCCAL,
// which stays the chip's; past the end (a block's padding) the erased value.
std::uint16_t Writer::programWord(std::uint16_t addr) const {
    if (addr >= progEnd()) {
        return kErased;
    }
    if (cal_ && addr == oscCalAddr()) {
        return cal_->osccal;
    }
    return imageWord(addr);
}

// The pulse strategy: pulses until the word reads back, at most the
// record's number, then as many again times its factor without reading. A
// word that first reads back on the last allowed pulse is written too and
// gets its further pulses. `got` is the last word read back.
bool Writer::pulseWord(std::uint16_t addr, std::uint16_t want, std::uint16_t& got) {
    const Pulses& p = record().pulses;
    const std::uint16_t bits = implementedBits(addr);
    unsigned j = 0;
    do {
        ser_pic16(cmdLoadProgData, want);
        cycle(cycleAt(addr));
        ++j;
        got = readProgWord();
    } while ((got & bits) != (want & bits) && j < p.most);
    if ((got & bits) != (want & bits)) {
        return false;
    }
    for (j *= p.over; j > 0; --j) {
        ser_pic16(cmdLoadProgData, want);
        cycle(cycleAt(addr));
    }
    return true;
}

// One word at the counter: skipped when it already reads back equal,
// otherwise programmed as the record says and read back; then the counter
// moves on. `more`: the next call is for the word after, whose pre-read
// may come with this one's read-back.
OpResult Writer::writeOne(Memory mem, std::uint16_t addr, std::uint16_t want, bool more, bool stay) {
    const auto bits = static_cast<std::uint16_t>(implementedBits(addr) & wordBits());
    std::uint16_t got = preRead(mem, next_);
    if ((got & bits) == (want & bits)) {
        if (!stay) {
            incAddress();
        }
        return {};
    }
    if (record().pulses.most != 0) {
        if (!pulseWord(addr, want, got)) {
            return failed(Op::Write, mem, addr, got, want);
        }
        incAddress();
        return {};
    }
    ser_pic16(cmdLoadProgData, want);
    cycle(cycleAt(addr));
    if (stay) {
        got = preRead(mem, next_);
        return (got & bits) == (want & bits) ? OpResult{} : failed(Op::Write, mem, addr, got, want);
    }
    if (!readBackAndMoveOn(mem, want, more, got, next_, bits)) {
        return failed(Op::Write, mem, addr, got, want);
    }
    return {};
}

OpResult Writer::word(Memory mem, std::uint16_t addr, std::uint16_t want, bool erased) {
    if (erased) {
        next_ = erasedWord();
    }
    return writeOne(mem, addr, want, false);
}

OpResult Writer::wordInPlace(Memory mem, std::uint16_t addr, std::uint16_t want) {
    return writeOne(mem, addr, want, false, true);
}

// `count` words latched from `base` (the counter there), programmed in one
// cycle; the counter ends on the next block.
void Writer::writeBlock(std::uint16_t base, std::uint16_t count) {
    for (std::uint16_t k = 0; k < count; ++k) {
        if (k != 0) {
            incAddress();
        }
        ser_pic16(cmdLoadProgData, base >= kIdFirst ? imageWord(base + k) : programWord(base + k));
    }
    cycle(record().program);
    incAddress();
}

// The words written from `first` (the counter there) to `end` read back:
// done when each is as written, otherwise the first that is not fails.
OpResult Writer::checkWritten(Memory mem, std::uint16_t first, std::uint16_t end) {
    OpResult r;
    (void)readEach(
        readCommand(mem), maskOf(mem), end > first ? end - first : 0U,
        [&](unsigned k, std::uint16_t got) {
            const auto i = static_cast<std::uint16_t>(first + k);
            const std::uint16_t want = mem == Memory::Data ? imageByte(i) : mem == Memory::Program ? programWord(i)
                                                                                                  : imageWord(i);
            if (got != want) {
                r = failed(Op::WriteCheck, mem, i, got, want);
            }
            return r.done();
        },
        [](unsigned /*k*/) {});
    return r;
}

OpResult Writer::program(bool erased) { return program(kProgFirst, progEnd(), erased); }

OpResult Writer::program(std::uint16_t first, std::uint16_t end, bool erased) {
    rep_.begin(Op::Write, Memory::Program);
    const std::uint16_t per = device().wordsPerWrite;
    for (std::uint16_t base = first; base < end; base = static_cast<std::uint16_t>(base + per)) {
        if (per == 1) {
            if (const OpResult r = writeOne(Memory::Program, base, programWord(base), base + 1 < end); !r.done()) {
                return r;
            }
        } else {
            bool blank = erased;
            for (std::uint16_t k = 0; blank && k < per; ++k) {
                blank = programWord(base + k) == kErased;
            }
            if (blank) {
                incTimes(per);
            } else {
                writeBlock(base, per);
            }
        }
        for (std::uint16_t k = 0; k < per; ++k) {
            rep_.progress(Op::Write, Memory::Program, static_cast<std::uint16_t>(base + k), first, end);
        }
    }
    rep_.begin(Op::WriteCheck, Memory::Program);
    enterProgramming();
    return checkWritten(Memory::Program, first, end);
}

OpResult Writer::data() { return data(kDataFirst, dataEnd()); }

OpResult Writer::data(std::uint16_t first, std::uint16_t end) {
    rep_.begin(Op::Write, Memory::Data);
    for (std::uint16_t i = first; i < end; ++i) {
        const std::uint16_t want = imageByte(i);
        std::uint16_t got = preRead(Memory::Data, next_);
        if (got == want) {
            incAddress();
        } else {
            ser_pic16(cmdLoadDataMem, want);
            cycle(record().data);
            if (!readBackAndMoveOn(Memory::Data, want, i + 1 < end, got, next_)) {
                return failed(Op::Write, Memory::Data, i, got, want);
            }
        }
        rep_.progress(Op::Write, Memory::Data, i, first, end);
    }
    rep_.begin(Op::WriteCheck, Memory::Data);
    enterProgramming();
    return checkWritten(Memory::Data, first, end);
}

OpResult Writer::ids() {
    rep_.begin(Op::Write, Memory::Id);
    loadConfig();
    if (record().idBlock) {
        writeBlock(kIdFirst, kIdCount);
    } else {
        for (std::uint16_t i = kIdFirst; i <= kIdLast; ++i) {
            if (const OpResult r = writeOne(Memory::Id, i, imageWord(i), i < kIdLast); !r.done()) {
                return r;
            }
        }
    }
    enterProgramming();
    loadConfig();
    if (const OpResult r = checkWritten(Memory::Id, kIdFirst, kIdLast + 1); !r.done()) {
        return r;
    }
    incTimes(kConfigAddr - kIdLast - 1);
    return configs();
}

// The configuration words, the counter on 0x2007. When the image would
// protect anything the user decides, once for every word; no answer changes
// the image.
OpResult Writer::configs() {
    std::array<std::uint16_t, 2> want{imageWord(kConfigAddr), imageWord(kConfig2Addr)};
    if (decideProtection(rep_) == Protection::LeftOut) {
        for (unsigned k = 0; k < device().configWords; ++k) {
            want.at(k) = static_cast<std::uint16_t>(want.at(k) | device().protect.at(k));
        }
    }
    for (unsigned k = 0; k < device().configWords; ++k) {
        if (k != 0) {
            incAddress();
        }
        if (const OpResult r = configWord(k, want.at(k)); !r.done()) {
            return r;
        }
    }
    return {};
}

// One configuration word: read, programmed when it differs (by one cycle,
// or by the record's pulses), read back. The band-gap bits stay the chip's.
OpResult Writer::configWord(unsigned k, std::uint16_t want) {
    const auto addr = static_cast<std::uint16_t>(kConfigAddr + k);
    const std::uint16_t bits = implementedBits(addr);
    std::uint16_t got = readProgWord();
    if (oscCalDevice() && k == 0) {
        const auto chip = static_cast<std::uint16_t>(got & kBandGapBits);
        const auto image = static_cast<std::uint16_t>(want & kBandGapBits);
        if (image != kBandGapBits && image != chip) {
            rep_.calibrationKept(kConfigAddr, chip, image);
        }
        want = static_cast<std::uint16_t>((want & ~kBandGapBits) | chip);
    }
    if ((got & bits) != (want & bits)) {
        const unsigned cycles = record().pulses.most != 0 ? record().pulses.config : 1U;
        for (unsigned n = 0; n < cycles; ++n) {
            ser_pic16(cmdLoadProgData, want);
            cycle(cycleAt(addr));
        }
        got = readProgWord();
    } else if (record().configReadTwice) {
        got = readProgWord();
    }
    if ((got & bits) != (want & bits)) {
        return failed(Op::Write, Memory::Id, addr, got, want);
    }
    return {};
}

// Where the program command does not erase, the IDs and configuration
// words of a used chip are written over what they hold, which only clears
// bits. Their row is erased first where the family can and nothing
// protects it (a protected chip needs the erase of the whole chip);
// otherwise a write that would have to set a bit is refused before
// anything is sent. The configuration words are taken as written without
// protection, which needs the most bits set.
OpResult Writer::idsAlone() {
    if (record().eraseProgramFirst) {
        switch (howToRewrite()) {
            case Rewrite::Refused: return {.outcome = OpResult::Outcome::Stopped};
            case Rewrite::EraseRow:
                runSequence(record().eraseConfigRow);
                enterProgramming();
                break;
            case Rewrite::Over: break;
        }
    }
    return ids();
}

// From the IDs and configuration words the chip holds: erase their row, or
// write over them, or (said through the report) nothing.
bool Writer::canWriteOver(Start from) { return howToRewrite(from) != Rewrite::Refused; }

Writer::Rewrite Writer::howToRewrite(Start from) {
    std::array<std::uint16_t, kCalWordAddr - kIdFirst> chip{};
    configWalk(false, from, [&](std::uint16_t addr, std::uint16_t word) { chip.at(addr - kIdFirst) = word; });
    const auto chipAt = [&](std::uint16_t addr) { return chip.at(addr - kIdFirst); };
    bool protects = false;
    for (unsigned k = 0; k < device().configWords; ++k) {
        const std::uint16_t p = device().protect.at(k);
        protects = protects || (chipAt(static_cast<std::uint16_t>(kConfigAddr + k)) & p) != p;
    }
    if (!record().eraseConfigRow.empty() && !protects) {
        return Rewrite::EraseRow;
    }
    for (std::uint16_t addr = kIdFirst; addr < configEnd(); ++addr) {
        if (addr > kIdLast && addr < kConfigAddr) {
            continue;
        }
        std::uint16_t want = wantedWord(Op::Write, addr);
        if (configWordAt(addr)) {
            want = static_cast<std::uint16_t>(want | device().protect.at(addr - kConfigAddr));
        }
        // The band-gap bits stay the chip's; the word as it would read.
        const std::uint16_t bits = compared(addr);
        want = static_cast<std::uint16_t>((want & bits) | (chipAt(addr) & ~bits));
        if ((want & ~chipAt(addr)) != 0) {
            rep_.needsErase(addr, chipAt(addr), want);
            return Rewrite::Refused;
        }
    }
    return Rewrite::Over;
}

}  // namespace lptpic::engine

namespace lptpic {

bool imageAsksProtection() {
    for (unsigned k = 0; k < device().configWords; ++k) {
        const std::uint16_t bits = device().protect.at(k);
        if ((chipword::imageWord(static_cast<std::uint16_t>(kConfigAddr + k)) & bits) != bits) {
            return true;
        }
    }
    return false;
}

}  // namespace lptpic

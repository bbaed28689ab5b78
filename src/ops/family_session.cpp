// The sessions of the newer families: every one first makes sure the chip
// in the socket is the selected device, every erase keeps the chip's own
// calibration, and every write is verified, as for the original seven.
#include <array>
#include <cstdint>
#include <optional>

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"
#include "ops/family.h"
#include "ops/identify.h"
#include "ops/ops.h"

namespace lptpic {
namespace {

using namespace chipword;  // the shared steps read as the code's own words

constexpr std::uint16_t kBlankByte = 0xFF;
constexpr std::uint16_t kBandGapBits = 0x3000;  // bits 13:12 of the configuration word
constexpr std::uint16_t kRetlwMask = 0x3C00;    // RETLW k is 11 01xx kkkk kkkk
constexpr std::uint16_t kRetlw = 0x3400;

void powerOff() { ser_pic16(cmdPowerOff, 0); }

std::uint16_t progEnd() { return device().progWords; }
std::uint16_t configEnd() { return static_cast<std::uint16_t>(kConfigAddr + device().configWords); }
bool oscCalDevice() { return device().calibration == Calibration::OscCalBandGap; }
// OSCCAL, a RETLW, is the last program word.
std::uint16_t oscCalAddr() { return static_cast<std::uint16_t>(progEnd() - 1); }

void incTimes(unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
        incAddress();
    }
}

// Programming mode with the counter at 0, once the device ID says the chip
// is the selected device; otherwise the session stops (checkSocket).
bool startSession(Report& rep, Op op) {
    if (!checkSocket(rep, op)) {
        return false;
    }
    enterProgramming();
    return true;
}

// The configuration memory from 0x2000, with the counter put there: the
// IDs, the configuration word(s) and, with `all`, the device ID and the
// calibration word; the words between are passed over. `visit` gets each
// address and the word read there, in order. On a port that queues, up to
// readAhead() reads go out, with the increments between, before the first
// of them is visited.
template <typename Visit>
void configWalk(bool all, Visit visit) {
    const bool calWord = all && device().calibration == Calibration::Word2009;
    const std::uint16_t last = calWord ? kCalWordAddr : static_cast<std::uint16_t>(configEnd() - 1);
    const auto window = static_cast<unsigned>(readAhead());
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
    family::loadConfig();
    for (std::uint16_t addr = kIdFirst;; ++addr) {
        const bool wanted = addr <= kIdLast || (addr >= kConfigAddr && addr < configEnd()) ||
                            (all && addr == kDeviceIdAddr) || (calWord && addr == kCalWordAddr);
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

bool configWordAt(std::uint16_t addr) { return addr >= kConfigAddr && addr < configEnd(); }

// ---- verify and blank check ----

// The bits of a word that a verify or blank check compares: the chip's own
// calibration is left out too.
std::uint16_t compared(std::uint16_t addr) {
    if (oscCalDevice()) {
        if (addr == oscCalAddr()) {
            return 0;
        }
        if (addr == kConfigAddr) {
            return implementedBits(addr) & ~kBandGapBits;
        }
    }
    return implementedBits(addr);
}

void compare(Report& rep, Op op, Memory mem, std::uint16_t addr, std::uint16_t got, std::uint16_t want,
             std::uint16_t& count) {
    const std::uint16_t bits = compared(addr);
    if ((got & bits) != (want & bits)) {
        rep.mismatch(op, mem, addr, got, want);
        ++count;
    }
}

std::uint16_t wantedWord(Op op, std::uint16_t addr) { return op == Op::Blank ? kErased : imageWord(addr); }

std::uint16_t wantedIn(Op op, Memory mem, std::uint16_t addr) {
    if (mem == Memory::Data) {
        return op == Op::Blank ? kBlankByte : imageByte(addr);
    }
    return wantedWord(op, addr);
}

// Program or data memory from `first` (the counter there) to `end`, the
// words that differ reported and counted.
std::uint16_t countRange(Report& rep, Op op, Memory mem, std::uint16_t first, std::uint16_t end) {
    std::uint16_t err = 0;
    const auto at = [first](unsigned k) { return static_cast<std::uint16_t>(first + k); };
    (void)readEach(
        readCommand(mem), maskOf(mem), end > first ? end - first : 0U,
        [&](unsigned k, std::uint16_t got) {
            compare(rep, op, mem, at(k), got, wantedIn(op, mem, at(k)), err);
            return true;
        },
        [&](unsigned k) { rep.progress(op, mem, at(k), first, end); });
    return err;
}

std::uint16_t countConfig(Report& rep, Op op, Protection protection) {
    std::uint16_t err = 0;
    configWalk(false, [&](std::uint16_t addr, std::uint16_t word) {
        const std::uint16_t want = wantedWord(op, addr);
        // One that differs elsewhere is reported as it stands.
        if (protection == Protection::LeftOut && protectionAloneDiffers(addr, word, want, compared(addr))) {
            return;
        }
        compare(rep, op, Memory::Id, addr, word, want, err);
    });
    return err;
}

std::uint16_t countRegion(Report& rep, Op op, Region region, Protection protection = Protection::None) {
    switch (region) {
        case Region::Id: return countConfig(rep, op, protection);
        case Region::Data: return countRange(rep, op, Memory::Data, kDataFirst, dataEnd());
        default: return countRange(rep, op, Memory::Program, kProgFirst, progEnd());
    }
}

Memory memoryOf(Region region) {
    return region == Region::Id ? Memory::Id : region == Region::Data ? Memory::Data : Memory::Program;
}

// The whole-chip report, from programming mode with the counter at 0; ends
// with the chip off. A chip just protected is read all the same (the port
// traffic does not depend on the answer) and counts nothing.
std::uint16_t checkAll(Report& rep, Op op, Protection protection = Protection::None) {
    if (protection == Protection::Set) {
        rep.protectedChip();
    }
    rep.heading(op);
    std::uint16_t total = 0;
    for (const Region r : {Region::Program, Region::Id, Region::Data}) {
        if (r == Region::Data) {
            enterProgramming();  // the data memory is reached from address 0 again
        }
        rep.begin(op, memoryOf(r));
        const std::uint16_t n = countRegion(rep, op, r, protection);
        rep.counted(op, memoryOf(r), n);
        total = static_cast<std::uint16_t>(total + n);
    }
    powerOff();
    rep.verdict(op, total);
    return protection == Protection::Set ? 0 : total;
}

// ---- writing ----

// What the chip carries from the factory and gets back after an erase.
struct Calib {
    std::uint16_t osccal = kErased;
    std::uint16_t bandGap = kBandGapBits;
};

std::uint16_t failed(Report& rep, Op op, Memory mem, std::uint16_t addr, std::uint16_t got, std::uint16_t want,
                     std::uint16_t position) {
    rep.mismatch(op, mem, addr, got, want);
    return static_cast<std::uint16_t>(position + 1);
}

class Writer {
public:
    // `op`: Write, or Blank for the erase that ends in a blank check.
    Writer(Report& rep, const FamilyAlgorithm& fa, Op op) : rep_(rep), fa_(fa), op_(op) {}

    // Each of these starts and ends in programming mode with the counter
    // at 0; 0 when done, otherwise a failing position + 1 (or, after a stop,
    // kStopped).
    static constexpr std::uint16_t kStopped = 0xFFFF;
    std::uint16_t eraseAll(bool warn) { return erase(fa_.eraseAll, true, warn); }
    std::uint16_t eraseProgram() {
        return fa_.eraseProgramFirst ? erase(fa_.eraseProgram, false, true) : 0;
    }
    void eraseData() {
        if (fa_.eraseDataFirst) {
            fa_.eraseData();
            enterProgramming();
        }
    }
    std::uint16_t program(bool erased);
    std::uint16_t data();
    // IDs then configuration word(s); the counter positioned here.
    std::uint16_t ids();
    // The same on a chip that was not erased as a whole first.
    std::uint16_t idsAlone();

private:
    std::uint16_t erase(void (*fn)(), bool config, bool warn);
    bool saveCalibration(bool warn);
    std::uint16_t restoreCalibration(bool config);
    [[nodiscard]] ProgramCycle cycleAt(std::uint16_t addr) const;
    enum class Rewrite { EraseRow, Over, Refused };
    Rewrite howToRewrite();
    std::uint16_t programWord(std::uint16_t addr) const;
    std::uint16_t writeOne(Memory mem, std::uint16_t addr, std::uint16_t want, bool more);
    void writeBlock(std::uint16_t base, std::uint16_t count);
    std::uint16_t checkWritten(Memory mem, std::uint16_t first, std::uint16_t end);
    std::uint16_t configs();
    std::uint16_t configWord(unsigned k, std::uint16_t want);

    Report& rep_;
    const FamilyAlgorithm& fa_;
    Op op_;
    std::optional<Calib> cal_;
    // The pre-read of the word at the counter that came with the read-back
    // of the word before; the next writeOne (or data byte) takes it.
    std::optional<std::uint16_t> next_;
};

// The erase `fn`, with the calibration read before and written back after
// on the devices that carry it (`config`: the band-gap bits too).
std::uint16_t Writer::erase(void (*fn)(), bool config, bool warn) {
    if (oscCalDevice() && !saveCalibration(warn)) {
        return kStopped;
    }
    fn();
    enterProgramming();
    return oscCalDevice() ? restoreCalibration(config) : 0;
}

// OSCCAL and the band-gap bits as the chip holds them. A word at OSCCAL that
// is no RETLW means the calibration is already gone: the user decides
// whether to erase all the same.
bool Writer::saveCalibration(bool warn) {
    Calib c;
    incTimes(oscCalAddr());
    c.osccal = readProgWord();
    family::loadConfig();
    incTimes(kConfigAddr - kIdFirst);
    c.bandGap = static_cast<std::uint16_t>(readProgWord() & kBandGapBits);
    enterProgramming();
    const std::uint16_t image = imageWord(oscCalAddr());
    if ((c.osccal & kRetlwMask) != kRetlw) {
        if (!rep_.insistOnErase(op_, oscCalAddr(), c.osccal)) {
            rep_.setStopped(true);
            return false;
        }
        // What was read is no calibration (a protected chip reads 0): never
        // write it back. An image that carries a RETLW there supplies one.
        c.osccal = (image & kRetlwMask) == kRetlw ? image : kErased;
    } else if (warn && image != kErased && image != c.osccal) {
        rep_.calibrationKept(oscCalAddr(), c.osccal, image);
    }
    cal_ = c;
    return true;
}

std::uint16_t Writer::restoreCalibration(bool config) {
    if (cal_->osccal != kErased) {
        incTimes(oscCalAddr());
        if (const std::uint16_t err = writeOne(Memory::Program, oscCalAddr(), cal_->osccal, false); err != 0) {
            return err;
        }
    }
    if (config && cal_->bandGap != kBandGapBits) {
        family::loadConfig();
        incTimes(kConfigAddr - kIdFirst);
        const auto want = static_cast<std::uint16_t>((kErased & ~kBandGapBits) | cal_->bandGap);
        if (const std::uint16_t err = writeOne(Memory::Id, kConfigAddr, want, false); err != 0) {
            return err;
        }
    }
    enterProgramming();
    return 0;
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

// The program cycle of a word: a configuration word has its own wait.
ProgramCycle Writer::cycleAt(std::uint16_t addr) const {
    ProgramCycle c = fa_.program;
    if (configWordAt(addr)) {
        c.wait = &Waits::config;
    }
    return c;
}

// One word at the counter: skipped when it already reads back equal,
// otherwise loaded, programmed and read back; then the counter moves on.
// `more`: the next call is for the word after, whose pre-read may come
// with this one's read-back.
std::uint16_t Writer::writeOne(Memory mem, std::uint16_t addr, std::uint16_t want, bool more) {
    const std::uint16_t bits = implementedBits(addr);
    std::uint16_t got = preRead(mem, next_);
    if ((got & bits) == (want & bits)) {
        incAddress();
        return 0;
    }
    ser_pic16(cmdLoadProgData, want);
    family::cycle(cycleAt(addr));
    if (!readBackAndMoveOn(mem, want, more, got, next_, bits)) {
        return failed(rep_, Op::Write, mem, addr, got, want, addr);
    }
    return 0;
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
    family::cycle(fa_.program);
    incAddress();
}

// The words written from `first` (the counter there) to `end` read back:
// 0 when each is as written, otherwise the first that is not fails.
std::uint16_t Writer::checkWritten(Memory mem, std::uint16_t first, std::uint16_t end) {
    std::uint16_t err = 0;
    (void)readEach(
        readCommand(mem), maskOf(mem), end > first ? end - first : 0U,
        [&](unsigned k, std::uint16_t got) {
            const auto i = static_cast<std::uint16_t>(first + k);
            const std::uint16_t want = mem == Memory::Data ? imageByte(i) : mem == Memory::Program ? programWord(i)
                                                                                                  : imageWord(i);
            if (got != want) {
                const auto position = mem == Memory::Data ? static_cast<std::uint16_t>(i - kDataFirst) : i;
                err = failed(rep_, Op::WriteCheck, mem, i, got, want, position);
            }
            return err == 0;
        },
        [](unsigned /*k*/) {});
    return err;
}

// Program memory, block by block of the device's latches (aligned). A
// block that is all erased is passed over on an `erased` chip.
std::uint16_t Writer::program(bool erased) {
    rep_.begin(Op::Write, Memory::Program);
    const std::uint16_t per = device().wordsPerWrite;
    for (std::uint16_t base = kProgFirst; base < progEnd(); base = static_cast<std::uint16_t>(base + per)) {
        if (per == 1) {
            const bool more = base + 1 < progEnd();
            if (const std::uint16_t err = writeOne(Memory::Program, base, programWord(base), more); err != 0) {
                return err;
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
            rep_.progress(Op::Write, Memory::Program, static_cast<std::uint16_t>(base + k), kProgFirst, progEnd());
        }
    }
    rep_.begin(Op::WriteCheck, Memory::Program);
    enterProgramming();
    return checkWritten(Memory::Program, kProgFirst, progEnd());
}

std::uint16_t Writer::data() {
    rep_.begin(Op::Write, Memory::Data);
    for (std::uint16_t i = kDataFirst; i < dataEnd(); ++i) {
        const std::uint16_t want = imageByte(i);
        std::uint16_t got = preRead(Memory::Data, next_);
        if (got == want) {
            incAddress();
        } else {
            ser_pic16(cmdLoadDataMem, want);
            family::cycle(fa_.data);
            if (!readBackAndMoveOn(Memory::Data, want, i + 1 < dataEnd(), got, next_)) {
                return failed(rep_, Op::Write, Memory::Data, i, got, want, static_cast<std::uint16_t>(i - kDataFirst));
            }
        }
        rep_.progress(Op::Write, Memory::Data, i, kDataFirst, dataEnd());
    }
    rep_.begin(Op::WriteCheck, Memory::Data);
    enterProgramming();
    return checkWritten(Memory::Data, kDataFirst, dataEnd());
}

std::uint16_t Writer::ids() {
    rep_.begin(Op::Write, Memory::Id);
    family::loadConfig();
    if (fa_.idBlock) {
        writeBlock(kIdFirst, kIdCount);
    } else {
        for (std::uint16_t i = kIdFirst; i <= kIdLast; ++i) {
            if (const std::uint16_t err = writeOne(Memory::Id, i, imageWord(i), i < kIdLast); err != 0) {
                return err;
            }
        }
    }
    enterProgramming();
    family::loadConfig();
    if (const std::uint16_t err = checkWritten(Memory::Id, kIdFirst, kIdLast + 1); err != 0) {
        return err;
    }
    incTimes(kConfigAddr - kIdLast - 1);
    return configs();
}

// The configuration words, the counter on 0x2007. When the image would
// protect anything the user decides, once for every word; no answer changes
// the image.
std::uint16_t Writer::configs() {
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
        if (const std::uint16_t err = configWord(k, want.at(k)); err != 0) {
            return err;
        }
    }
    return 0;
}

// One configuration word: read, programmed when it differs, read back. The
// band-gap bits stay the chip's.
std::uint16_t Writer::configWord(unsigned k, std::uint16_t want) {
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
        ser_pic16(cmdLoadProgData, want);
        family::cycle(cycleAt(addr));
        got = readProgWord();
    }
    if ((got & bits) != (want & bits)) {
        return failed(rep_, Op::Write, Memory::Id, addr, got, want, addr);
    }
    return 0;
}

// Where the program command does not erase, the IDs and configuration
// words of a used chip are written over what they hold, which only clears
// bits. Their row is erased first where the family can and nothing
// protects it (a protected chip needs the erase of the whole chip);
// otherwise a write that would have to set a bit is refused before
// anything is sent. The configuration words are taken as written without
// protection, which needs the most bits set.
std::uint16_t Writer::idsAlone() {
    if (fa_.eraseProgramFirst) {
        switch (howToRewrite()) {
            case Rewrite::Refused: return kStopped;
            case Rewrite::EraseRow:
                fa_.eraseConfigRow();
                enterProgramming();
                break;
            case Rewrite::Over: break;
        }
    }
    return ids();
}

// From the IDs and configuration words the chip holds: erase their row, or
// write over them, or (said through the report) nothing.
Writer::Rewrite Writer::howToRewrite() {
    std::array<std::uint16_t, kCalWordAddr - kIdFirst> chip{};
    configWalk(false, [&](std::uint16_t addr, std::uint16_t word) { chip.at(addr - kIdFirst) = word; });
    const auto chipAt = [&](std::uint16_t addr) { return chip.at(addr - kIdFirst); };
    bool protects = false;
    for (unsigned k = 0; k < device().configWords; ++k) {
        const std::uint16_t p = device().protect.at(k);
        protects = protects || (chipAt(static_cast<std::uint16_t>(kConfigAddr + k)) & p) != p;
    }
    if (fa_.eraseConfigRow != nullptr && !protects) {
        return Rewrite::EraseRow;
    }
    for (std::uint16_t addr = kIdFirst; addr < configEnd(); ++addr) {
        if (addr > kIdLast && addr < kConfigAddr) {
            continue;
        }
        std::uint16_t want = imageWord(addr);
        if (configWordAt(addr)) {
            want = static_cast<std::uint16_t>(want | device().protect.at(addr - kConfigAddr));
        }
        // The band-gap bits stay the chip's; the word as it would read.
        const std::uint16_t bits = compared(addr);
        want = static_cast<std::uint16_t>((want & bits) | (chipAt(addr) & ~bits));
        if ((want & ~chipAt(addr)) != 0) {
            rep_.needsErase(addr, chipAt(addr), want);
            rep_.setStopped(true);
            return Rewrite::Refused;
        }
    }
    return Rewrite::Over;
}

// One stage of a write: its result handed on, the chip switched off, a
// failure reported.
bool endStage(Report& rep, std::uint16_t err) {
    powerOff();
    if (err == Writer::kStopped) {
        return false;
    }
    if (err != 0) {
        errwr(rep, err);
        return false;
    }
    return true;
}

std::optional<std::uint16_t> writeAll(Report& rep, Writer& w) {
    std::uint16_t err = w.eraseAll(true);
    if (err == 0) {
        err = w.program(true);
    }
    if (!endStage(rep, err)) {
        return std::nullopt;
    }
    for (const Region r : {Region::Data, Region::Id}) {
        rep.nextStage();
        enterProgramming();
        if (!endStage(rep, r == Region::Data ? w.data() : w.ids())) {
            return std::nullopt;
        }
    }
    rep.nextStage();
    enterProgramming();
    return checkAll(rep, Op::Verify, rep.protection());
}

}  // namespace

void familyRead(Report& rep, const FamilyAlgorithm& /*fa*/, Region region) {
    if (!startSession(rep, Op::Read)) {
        return;
    }
    const auto store = [](std::uint16_t addr, std::uint16_t word) { progbuf[addr] = word; };
    switch (region) {
        case Region::All:
            rdPrg(rep, kProgFirst, progEnd());
            configWalk(true, store);
            enterProgramming();
            rdData(rep, kDataFirst, dataEnd());
            break;
        case Region::Program: rdPrg(rep, kProgFirst, progEnd()); break;
        case Region::Id: configWalk(true, store); break;
        case Region::Data: rdData(rep, kDataFirst, dataEnd()); break;
    }
    powerOff();
}

std::uint16_t familyCheck(Report& rep, const FamilyAlgorithm& /*fa*/, Op op, Region region, Protection protection) {
    if (!startSession(rep, op)) {
        return regionWords(region);
    }
    if (region == Region::All) {
        return checkAll(rep, op, protection);
    }
    rep.begin(op, memoryOf(region));
    const std::uint16_t n = countRegion(rep, op, region, protection);
    rep.counted(op, memoryOf(region), n);
    powerOff();
    return n;
}

std::optional<std::uint16_t> familyWrite(Report& rep, const FamilyAlgorithm& fa, Region region) {
    if (!startSession(rep, Op::Write)) {
        return std::nullopt;
    }
    Writer w(rep, fa, Op::Write);
    std::uint16_t err = 0;
    switch (region) {
        case Region::All: return writeAll(rep, w);
        case Region::Program:
            err = w.eraseProgram();
            if (err == 0) {
                err = w.program(fa.eraseProgramFirst);
            }
            break;
        case Region::Data:
            w.eraseData();
            err = w.data();
            break;
        case Region::Id: err = w.idsAlone(); break;
    }
    return endStage(rep, err) ? std::optional<std::uint16_t>{0} : std::nullopt;
}

std::uint16_t familyErase(Report& rep, const FamilyAlgorithm& fa) {
    if (!startSession(rep, Op::Blank)) {
        return regionWords(Region::All);
    }
    Writer w(rep, fa, Op::Blank);
    if (const std::uint16_t err = w.eraseAll(false); err != 0) {
        endStage(rep, err);
        return regionWords(Region::All);
    }
    return checkAll(rep, Op::Blank);
}

}  // namespace lptpic

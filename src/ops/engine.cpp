// The engine's steps, every family's from its record: the EEPROM kind and
// the newer families program a word by one cycle and read it back, the
// EPROM kind by pulses until it reads back; an erase is the record's
// sequence, with the chip's own calibration read before and written back
// after; every write is read back.
#include "ops/engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"
#include "ops/identify.h"
#include "ops/pic18_access.h"
#include "ops/wide_access.h"
#include "ops/sequence.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace lptpic::engine {
namespace {

using namespace chipword;  // the shared steps read as the code's own words

// The records name the chip's commands below the link; they are the link's.
static_assert(chipcmd::kLoadConfig == cmdLoadConfig && chipcmd::kEraseSetup1 == cmdEraseSetup1 &&
              chipcmd::kLoadProgData == cmdLoadProgData && chipcmd::kIncAddress == cmdIncAddress &&
              chipcmd::kEraseSetup2 == cmdEraseSetup2 && chipcmd::kBeginProg == cmdBeginProg &&
              chipcmd::kEndProg == cmdEndProg && chipcmd::kAllOnes == kErased);

// The engine talks to the chip through ser_pic16, the gateway of the 6-bit
// frames, on the lines of the family's entry: a family that speaks other
// frames needs its own gateway first. The PIC18F's is ops/pic18_access.h,
// the 8-bit-command parts' ops/wide_access.h.
constexpr bool everyFamilySpeaksMidRangeFrames() {
    for (std::size_t i = 0; i < kDevices.size(); ++i) {
        if (hasSessions(i) && !isPic18(i) && !isWide(i) && familyOf(kDevices.at(i)).frames != frames::kMidRange) {
            return false;
        }
    }
    return true;
}
static_assert(everyFamilySpeaksMidRangeFrames());

constexpr std::uint16_t kBlankByte = 0xFF;
constexpr unsigned kMaxConfigWords = 4;
constexpr std::uint16_t kEnhancedConfigFirst = 0x8000;

const FamilyRecord& record() { return familyOf(device()); }
std::uint16_t configEnd() { return static_cast<std::uint16_t>(kConfigAddr + device().configWords); }
bool oscCalDevice() { return record().calibration == Calibration::OscCalBandGap; }
bool movlwDevice() { return record().calibration == Calibration::MovlwBackup; }
// The counter starts on the configuration word: no Load Configuration, the
// IDs behind program memory, a fresh entry the only way back.
bool fromEntry() { return record().entryOnConfig; }
// OSCCAL (a RETLW, or a MOVLW with its backup behind the IDs) is the last
// program word.
bool keepsOscCal() { return oscCalDevice() || movlwDevice(); }
std::uint16_t oscCalAddr() { return static_cast<std::uint16_t>(progEnd() - 1); }

// The device's program words as its map has them: the bits the chip keeps,
// and an erased word.
std::uint16_t wordBits() {
    const MemoryMap& map = memoryMap();
    return static_cast<std::uint16_t>((1U << map.find(RegionKind::Program)->bits) - 1U);
}
std::uint16_t erasedWord() { return memoryMap().find(RegionKind::Program)->erased; }
// The bits of a word read above the device's width: a chip of that width
// reads them 0, so they always count (one set is another chip).
std::uint16_t aboveWidth() { return static_cast<std::uint16_t>(kWordMask & ~wordBits()); }
bool configWordAt(std::uint16_t addr) { return addr >= kConfigAddr && addr < configEnd(); }

void incTimes(unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
        incAddress();
    }
}

void loadConfig() { send(cmdLoadConfig, kErased); }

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
    send(c.begin, 0);
    waitFor(c.wait);
    if (c.end != 0) {
        send(c.end, 0);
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

// The words of the configuration memory a walk reads, each region as the
// selected device's map has it: the IDs and the configuration words, and
// with `all` the device ID and the calibration words that follow them.
struct ConfigBlock {
    MemoryMap map;
    std::array<const MemRegion*, 4> read{};
    std::uint32_t first = 0;  // the chip address Load Configuration puts the counter on
    std::uint32_t last = 0;   // the last address read

    explicit ConfigBlock(bool all) : map(memoryMap()) {
        const MemRegion* ids = map.find(RegionKind::UserId);
        first = ids->chip;
        read = {ids, map.find(RegionKind::Config), all ? map.find(RegionKind::DeviceId) : nullptr,
                all ? following(map.find(RegionKind::Calibration)) : nullptr};
        for (const MemRegion* r : read) {
            // The configuration word reached only at entry is not walked to.
            const bool atEntry = fromEntry() && r != nullptr && r->memory == RegionKind::Config;
            if (r != nullptr && r->cells != 0 && !atEntry) {
                last = std::max(last, r->chip + r->cells - 1);
            }
        }
    }
    // The region read at `addr`, or null for a word passed over.
    [[nodiscard]] const MemRegion* at(std::uint32_t addr) const {
        for (const MemRegion* r : read) {
            if (r != nullptr && addr >= r->chip && addr < r->chip + r->cells) {
                return r;
            }
        }
        return nullptr;
    }
    // Calibration words right behind the configuration words (or, where the
    // counter starts on the configuration word, the backup OSCCAL right
    // behind the IDs) are read in the same walk; elsewhere (the 16F183xx's
    // 0xE000) they are reached apart.
    [[nodiscard]] const MemRegion* following(const MemRegion* cal) const {
        const MemRegion* before = map.find(fromEntry() ? RegionKind::UserId : RegionKind::Config);
        return cal != nullptr && before != nullptr && cal->chip == before->chip + before->cells ? cal : nullptr;
    }
};

// The image cell of the k-th cell of region `r`; null past the image.
std::uint16_t* imageCell(const MemRegion& r, unsigned k) {
    return r.image + k < progbuf.size() ? &progbuf[r.image + k] : nullptr;
}

// The k-th cell of region `r` as the chip holds it; erased past the image.
std::uint16_t regionWord(const MemRegion& r, unsigned k) {
    const std::uint16_t* c = imageCell(r, k);
    return c != nullptr ? static_cast<std::uint16_t>(*c & kWordMask) : kErased;
}

// The address a region's words are told by: the chip's, or where the
// counter starts on the configuration word, the image's (the chip keeps the
// IDs behind program memory and that word at the top; the views show them
// at 0x2000 and 0x2007).
std::uint32_t toldAt(const MemRegion& r) { return fromEntry() ? r.image : r.chip; }

// The walk below where the counter starts on the configuration word: that
// word read at a fresh entry, the counter moved on to the IDs by increments
// (the first takes it to 0), the IDs and with `all` the backup OSCCAL read,
// then the configuration word visited last, as elsewhere.
template <typename Visit>
void walkFromEntry(bool all, Visit visit) {
    const ConfigBlock block(all);
    const MemRegion& config = *block.map.find(RegionKind::Config);
    enterProgramming();
    const std::uint16_t word = readProgWord();
    incTimes(block.first + 1);
    for (std::uint32_t addr = block.first; addr <= block.last; ++addr) {
        if (addr != block.first) {
            incAddress();
        }
        if (const MemRegion* r = block.at(addr)) {
            const unsigned k = addr - r->chip;
            visit(*r, k, static_cast<std::uint16_t>(toldAt(*r) + k), readProgWord());
        }
    }
    visit(config, 0, static_cast<std::uint16_t>(toldAt(config)), word);
}

// The configuration memory from its first ID, with the counter put there
// by Load Configuration: the IDs, the configuration words and, with `all`,
// the device ID and the calibration words behind them where the device has
// them; the words between are passed over. `visit` gets each region, the
// cell's index in it, its chip address and the word read there, in order.
// Where the record says so, on a port that queues, up to readAhead() reads
// go out, with the increments between, before the first of them is visited.
template <typename Visit>
void configWalk(bool all, Visit visit) {
    if (fromEntry()) {
        walkFromEntry(all, visit);
        return;
    }
    const ConfigBlock block(all);
    const auto window = record().configReadAhead ? static_cast<unsigned>(readAhead()) : 1U;
    std::array<PostedRead, kMaxReadAhead> posted{};
    std::array<std::uint32_t, kMaxReadAhead> at{};
    std::array<std::uint16_t, kMaxReadAhead> words{};
    unsigned n = 0;
    const auto visitPosted = [&] {
        for (unsigned j = 0; j < n; ++j) {
            words.at(j) = static_cast<std::uint16_t>(static_cast<unsigned>(collectRead(posted.at(j))) & kWordMask);
        }
        for (unsigned j = 0; j < n; ++j) {
            const MemRegion& r = *block.at(at.at(j));
            visit(r, at.at(j) - r.chip, static_cast<std::uint16_t>(at.at(j)), words.at(j));
        }
        n = 0;
    };
    loadConfig();
    for (std::uint32_t addr = block.first;; ++addr) {
        if (block.at(addr) != nullptr) {
            at.at(n) = addr;
            posted.at(n++) = postRead(cmdReadProgData, lines());
            if (n == window) {
                visitPosted();
            }
        }
        if (addr == block.last) {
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

// The same for configuration word k: the table's for the first two, all 14
// bits for the others.
std::uint16_t configImplemented(unsigned k) { return k < device().implemented.size() ? device().implemented.at(k) : kWordMask; }

// The bits of configuration word k that protect when 0: the table's for the
// first two, and the record's where a family keeps them in another word.
std::uint16_t configProtect(unsigned k) {
    const KeyedRule& rule = record().keyed;
    const std::uint16_t table = k < device().protect.size() ? device().protect.at(k) : 0;
    return static_cast<std::uint16_t>(table | (k == rule.protectWord ? rule.protectBits : 0));
}

// Whether configuration word `k`, holding `word`, protects anything.
bool protects(unsigned k, std::uint16_t word) {
    const std::uint16_t bits = configProtect(k);
    return (word & bits) != bits;
}

// The bits of a word of the configuration memory that a verify or blank
// check compares: the chip's own band-gap calibration is left out too.
std::uint16_t comparedIn(const MemRegion& r, unsigned k) {
    if (r.memory != RegionKind::Config) {
        return kWordMask;
    }
    // The bits above the device's width count too: one set is another chip.
    const auto bits = static_cast<std::uint16_t>(configImplemented(k) | aboveWidth());
    return oscCalDevice() && k == 0 ? static_cast<std::uint16_t>(bits & ~kBandGapBits) : bits;
}

// Whether the word read differs from the one wanted in its protection bits
// alone, of the bits compared: a verify that leaves the protection out
// counts no mismatch for it.
bool protectionAloneDiffers(const MemRegion& r, unsigned k, std::uint16_t got, std::uint16_t want) {
    const std::uint16_t protect = r.memory == RegionKind::Config ? configProtect(k) : 0;
    return (comparedIn(r, k) & ~protect & (got ^ want)) == 0;
}

// One word compared in `bits`: a difference is reported, counted, and kept
// if first.
void compare(Report& rep, Op op, Memory mem, std::uint16_t addr, std::uint16_t got, std::uint16_t want,
             OpResult& r, std::uint16_t bits) {
    if ((got & bits) != (want & bits)) {
        rep.mismatch(op, mem, addr, got, want);
        if (r.count++ == 0) {
            r.addr = addr;
            r.chip = got;
            r.expected = want;
        }
    }
}

// The counts of a second part added to the first's.
void add(OpResult& total, const OpResult& part) {
    if (total.count == 0 && part.count != 0) {
        total = part;
        return;
    }
    total.count = static_cast<std::uint16_t>(total.count + part.count);
}


// Where the family has Reset Address, every memory's loop starts with it,
// wherever the counter stands; elsewhere the caller has put the counter.
void startMemory() {
    if (const int reset = record().keyed.resetAddress; reset != 0) {
        send(reset);
    }
}

// The image cells of program or data memory, where the selected device's
// map keeps them, by the addresses the report gives (data from kDataFirst).
class Cells {
public:
    explicit Cells(Memory mem) : base_(mem == Memory::Data ? kDataFirst : kProgFirst) {
        const MemoryMap& map = memoryMap();
        const MemRegion* r = map.find(mem == Memory::Data ? RegionKind::Data : RegionKind::Program);
        if (r != nullptr && r->image < progbuf.size()) {
            first_ = &progbuf[r->image];
            count_ = std::min<std::size_t>(r->cells, progbuf.size() - r->image);
        }
    }
    // The cell of `addr`; null outside the region.
    [[nodiscard]] std::uint16_t* at(std::uint16_t addr) const {
        return addr >= base_ && static_cast<std::size_t>(addr - base_) < count_ ? first_ + (addr - base_) : nullptr;
    }
    // The cell of `addr` as the chip holds it (`mask`), erased outside the region.
    [[nodiscard]] std::uint16_t word(std::uint16_t addr, std::uint16_t mask) const {
        const std::uint16_t* c = at(addr);
        return static_cast<std::uint16_t>((c != nullptr ? *c : kErased) & mask);
    }

private:
    std::uint16_t base_;
    std::uint16_t* first_ = nullptr;
    std::size_t count_ = 0;
};

// The bits of a program or data word that a verify or blank check compares:
// all but the chip's own OSCCAL, of which only the bits above the device's
// width.
std::uint16_t rangeBits(Memory mem, std::uint16_t addr) {
    return mem == Memory::Program && keepsOscCal() && addr == oscCalAddr() ? aboveWidth() : kWordMask;
}

// The counter to the first ID: by Load Configuration, or where the counter
// starts on the configuration word, from a fresh entry by increments.
void toIds(const MemRegion& ids) {
    if (fromEntry()) {
        seek(ids.chip);
    } else {
        loadConfig();
    }
}

// One word at the width of the device's map that a chip whose counter
// starts on the configuration word must keep, told as `addr`, refused
// when a bit above that width is set (the chip off, the report told).
bool foreignWord(Report& rep, Op op, std::uint32_t addr, std::uint16_t word) {
    if ((word & aboveWidth()) == 0) {
        return false;
    }
    ser_pic16(cmdPowerOff, 0);
    rep.foreignWord(op, static_cast<std::uint16_t>(addr), word);
    return true;
}

// ---- PIC18F: the same steps through its table reads and writes ----

bool pic18() { return isPic18(tippic); }
constexpr std::uint16_t kPic18Word = 0xFFFF;
constexpr std::uint32_t kPic18ConfigCells = kPic18ConfigBytes;
constexpr unsigned kConfig5L = 8;
constexpr unsigned kConfig5H = 9;
constexpr unsigned kConfig6H = 11;
constexpr unsigned kPic18ProgressWords = 64;

// The address a PIC18F cell is told by: a program word by its byte address,
// an ID or configuration byte by its chip address folded into 16 bits
// (0x200003 as 0x2003, 0x30000B as 0x300B).
std::uint16_t pic18Told(const MemRegion& r, unsigned k) {
    const std::uint32_t a = r.chip + k * r.chipStep;
    return static_cast<std::uint16_t>(((a >> 8U) & 0xFF00U) | (a & 0xFFU));
}

// The code-protection bits of configuration byte k (CPn in CONFIG5L, CPB
// and CPD in CONFIG5H), each protecting when 0.
std::uint16_t pic18Protect(unsigned k) {
    return k == kConfig5L ? device().protect[0] : k == kConfig5H ? device().protect[1] : 0;
}

std::uint16_t pic18ConfigBits(unsigned k) { return pic18ConfigMask(tippic, k); }

// Program words [first, end) (word indices) or data bytes, each handed to
// `visit(index, word)` in order, the report's progress kept.
template <typename Visit>
void pic18Read(Report* rep, Op op, Memory mem, std::uint16_t first, std::uint16_t end, Visit visit) {
    for (std::uint32_t i = first; i < end;) {
        if (mem == Memory::Data) {
            visit(static_cast<std::uint16_t>(i), pic18::readEeprom(static_cast<std::uint16_t>(i - kDataFirst)));
            if (rep != nullptr) {
                rep->progress(op, mem, static_cast<std::uint16_t>(i), first, end);
            }
            ++i;
            continue;
        }
        const std::uint32_t n = std::min<std::uint32_t>(kPic18ProgressWords, end - i);
        const std::vector<std::uint8_t> b = pic18::readBytes(2 * i, 2 * n);
        for (std::size_t k = 0; k < n; ++k, ++i) {
            visit(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(b[2 * k] | (b[2 * k + 1] << 8U)));
            if (rep != nullptr) {
                rep->progress(op, mem, static_cast<std::uint16_t>(i), first, end);
            }
        }
    }
}

// The address a program word or data byte is told by.
std::uint16_t pic18RangeTold(Memory mem, std::uint16_t i) {
    return mem == Memory::Program ? static_cast<std::uint16_t>(2 * i) : i;
}

// The IDs, the configuration bytes and, with `all`, the device ID, each
// region with the index of the cell and the value read.
template <typename Visit>
void pic18ConfigWalk(bool all, Visit visit) {
    const MemoryMap& map = memoryMap();
    for (const RegionKind kind : {RegionKind::UserId, RegionKind::Config, RegionKind::DeviceId}) {
        const MemRegion* r = map.find(kind);
        if (r == nullptr || (kind == RegionKind::DeviceId && !all)) {
            continue;
        }
        if (kind == RegionKind::DeviceId) {
            visit(*r, 0, pic18::deviceId());
            continue;
        }
        const std::vector<std::uint8_t> b = pic18::readBytes(r->chip, r->cells);
        for (unsigned k = 0; k < r->cells; ++k) {
            visit(*r, k, std::uint16_t{b[k]});
        }
    }
}

// The bits of a PIC18F ID or configuration byte that a comparison looks at.
std::uint16_t pic18Compared(const MemRegion& r, unsigned k) {
    return r.memory == RegionKind::Config ? pic18ConfigBits(k) : kByteMask;
}

// The image's configuration bytes, the protection left out where the user
// declined it.
std::array<std::uint8_t, kPic18ConfigCells> pic18ConfigWanted(Protection p) {
    const MemoryMap& map = memoryMap();
    const MemRegion& config = *map.find(RegionKind::Config);
    std::array<std::uint8_t, kPic18ConfigCells> want{};
    for (unsigned k = 0; k < want.size(); ++k) {
        const std::uint16_t* c = imageCell(config, k);
        auto v = static_cast<std::uint16_t>(c != nullptr ? *c : 0xFF);
        if (p == Protection::LeftOut) {
            v = static_cast<std::uint16_t>(v | pic18Protect(k));
        }
        want.at(k) = static_cast<std::uint8_t>(v);
    }
    return want;
}

// ---- 8-bit commands: the same steps through ops/wide_access.h ----

bool wide() { return isWide(tippic); }
const WideRule& wideRule() { return record().wide; }
// PIC18-Q: byte addresses, 16-bit words.
bool wideBytes() { return wideRule().bytes; }
constexpr std::uint32_t kWideProgressWords = 64;

// The bits a program or ID word keeps, and its erased value.
std::uint16_t wideWordBits() { return wideBytes() ? 0xFFFFU : kWordMask; }

// The chip address of program word `i`.
std::uint32_t wideProgChip(std::uint32_t i) { return wideBytes() ? 2 * i : i; }

// The address a cell is told by: a PIC16 word by its chip address (the
// EEPROM by its byte's number from kDataFirst); a PIC18-Q program word by
// its word address (a 128 KB part's byte addresses pass 16 bits), an ID or
// configuration byte folded as the PIC18F's (0x300009 as 0x3009).
std::uint16_t wideTold(const MemRegion& r, unsigned k) {
    if (r.memory == RegionKind::Data) {
        return static_cast<std::uint16_t>(kDataFirst + k);
    }
    if (r.memory == RegionKind::Program || !wideBytes()) {
        return static_cast<std::uint16_t>(r.chip + k);
    }
    return pic18Told(r, k);
}

// Progress in 16 bits: a 128 KB part's last word is 0xFFFF.
std::uint16_t clamp16(std::uint32_t v) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 0xFFFF)); }

// The chip address of a region's first cell on the lines: the EEPROM's is
// the record's (the map keeps it from 0).
std::uint32_t wideChipOf(const MemRegion& r) { return r.memory == RegionKind::Data ? wideRule().dataChip : r.chip; }

// The cells of region `r` read from the chip: words (bytes of a PIC18-Q's
// IDs split low byte first), each visited with its index, progress told
// every few dozen words.
template <typename Visit>
void wideReadRegion(Report* rep, Op op, const MemRegion& r, std::uint32_t first, std::uint32_t end, Visit visit) {
    const Memory mem = r.memory == RegionKind::Data ? Memory::Data : r.memory == RegionKind::Program ? Memory::Program : Memory::Id;
    // Words of two bytes where the chip reads them so: a PIC18-Q's IDs, and
    // the Q10's configuration, which it keeps as six words.
    const bool split = wideBytes() && (r.memory == RegionKind::UserId ||
                                       (r.memory == RegionKind::Config && wideRule().configAsWords));
    const std::uint32_t step = r.memory == RegionKind::Program && wideBytes() ? 2 : 1;
    for (std::uint32_t i = first; i < end;) {
        const std::uint32_t n = std::min(kWideProgressWords, end - i);
        if (split) {
            const std::vector<std::uint16_t> w = wide::read(wideChipOf(r) + i, (n + 1) / 2);
            for (std::uint32_t k = 0; k < n; ++k) {
                visit(i + k, static_cast<std::uint16_t>((w[k / 2] >> (8 * (k % 2))) & kByteMask));
            }
        } else {
            const std::vector<std::uint16_t> w = wide::read(wideChipOf(r) + step * i, n);
            for (std::uint32_t k = 0; k < n; ++k) {
                visit(i + k, w[k]);
            }
        }
        i += n;
        if (rep != nullptr && mem != Memory::Id) {
            const std::uint32_t base = mem == Memory::Data ? kDataFirst : 0;
            rep->progress(op, mem, clamp16(base + i - 1), clamp16(base + first), clamp16(base + end));
        }
    }
}

// The region of a memory of the engine's ranges.
const MemRegion* wideRegion(const MemoryMap& map, Memory mem) {
    return map.find(mem == Memory::Data ? RegionKind::Data : RegionKind::Program);
}

// The range's cells: program words by index, data bytes from kDataFirst.
std::uint32_t wideIndex(Memory mem, std::uint32_t addr) { return mem == Memory::Data ? addr - kDataFirst : addr; }

// The bits of configuration cell k that exist, and those that protect.
std::uint16_t wideConfigBits(unsigned k) { return k < wideRule().configCells ? wideRule().configMask.at(k) : 0; }
std::uint16_t wideProtect(unsigned k) { return k == wideRule().protectCell ? wideRule().protectBits : 0; }
std::uint16_t wideCompared(const MemRegion& r, unsigned k) {
    if (r.memory == RegionKind::Config) {
        return wideConfigBits(k);
    }
    return r.bits == 8 ? kByteMask : wideWordBits();
}

// The image's value of a cell as the chip would hold it; erased past the image.
std::uint16_t wideImage(const MemRegion& r, unsigned k) {
    const std::uint16_t* c = imageCell(r, k);
    const std::uint16_t bits = r.bits == 8 ? kByteMask : wideWordBits();
    return static_cast<std::uint16_t>((c != nullptr ? *c : r.erased) & bits);
}

// The IDs and configuration (and with `all` the device ID and revision),
// each region's cells visited with their values.
template <typename Visit>
void wideConfigWalk(bool all, Visit visit) {
    const MemoryMap& map = memoryMap();
    for (const RegionKind kind : {RegionKind::UserId, RegionKind::Config}) {
        const MemRegion& r = *map.find(kind);
        wideReadRegion(nullptr, Op::Read, r, 0, r.cells, [&](std::uint32_t k, std::uint16_t v) {
            visit(r, static_cast<unsigned>(k), v);
        });
    }
    if (const MemRegion* id = map.find(RegionKind::DeviceId); all && id != nullptr) {
        visit(*id, 0, wide::deviceId());
    }
    if (const MemRegion* rev = map.find(RegionKind::Revision); all && rev != nullptr) {
        visit(*rev, 0, wide::revision());
    }
}

// The configuration the image asks for, the protection left out where the
// user declined it.
std::array<std::uint16_t, kWideConfigMax> wideConfigWanted(Protection p) {
    const MemoryMap& map = memoryMap();
    const MemRegion& config = *map.find(RegionKind::Config);
    std::array<std::uint16_t, kWideConfigMax> want{};
    for (unsigned k = 0; k < config.cells; ++k) {
        want.at(k) = wideImage(config, k);
        if (p == Protection::LeftOut) {
            want.at(k) = static_cast<std::uint16_t>(want.at(k) | wideProtect(k));
        }
    }
    return want;
}

OpResult wideFailed(Report& rep, Op op, Memory mem, std::uint16_t addr, std::uint16_t got, std::uint16_t want) {
    rep.mismatch(op, mem, addr, got, want);
    return {OpResult::Outcome::Failed, addr, got, want, 0};
}

// Region `r`'s cells [first, end) read back against the image: the first
// that differs fails.
OpResult wideCheckWritten(Report& rep, Memory mem, const MemRegion& r, std::uint32_t first, std::uint32_t end) {
    OpResult out;
    wideReadRegion(nullptr, Op::WriteCheck, r, first, end, [&](std::uint32_t k, std::uint16_t got) {
        const std::uint16_t want = wideImage(r, k);
        const std::uint16_t bits = wideCompared(r, k);
        if (out.done() && (got & bits) != (want & bits)) {
            out = wideFailed(rep, Op::WriteCheck, mem, wideTold(r, k), got, want);
        }
    });
    return out;
}

// Program words [first, end): the PIC16's by rows of latches, the
// PIC18-Q's word after word; all-erased rows and words passed over (every
// session erased them first); then read back.
OpResult wideProgram(Report& rep, std::uint32_t first, std::uint32_t end) {
    rep.begin(Op::Write, Memory::Program);
    const MemoryMap& map = memoryMap();
    const MemRegion& prog = *map.find(RegionKind::Program);
    end = std::min(end, prog.cells);
    const std::uint32_t per = wideBytes() ? kWideProgressWords : device().wordsPerWrite;
    std::vector<std::uint16_t> row;
    for (std::uint32_t base = first - first % per; base < end; base += per) {
        row.clear();
        for (std::uint32_t k = 0; k < per && base + k < prog.cells; ++k) {
            row.push_back(wideImage(prog, base + k));
        }
        if (wideBytes()) {
            // Runs of words that are not erased, each from its own PC.
            for (std::size_t k = 0; k < row.size();) {
                std::size_t e = k;
                while (e < row.size() && row[e] != prog.erased) {
                    ++e;
                }
                if (e > k) {
                    wide::writeEach(wideProgChip(base + static_cast<std::uint32_t>(k)),
                                    std::span<const std::uint16_t>(row).subspan(k, e - k), record().waits.program);
                }
                k = e == k ? k + 1 : e;
            }
        } else if (std::any_of(row.begin(), row.end(), [&](std::uint16_t w) { return w != prog.erased; })) {
            wide::writeRow(base, row);
        }
        rep.progress(Op::Write, Memory::Program, clamp16(std::min(base + per, end) - 1), clamp16(first), clamp16(end));
    }
    rep.begin(Op::WriteCheck, Memory::Program);
    return wideCheckWritten(rep, Memory::Program, prog, first, end);
}

// Each EEPROM byte that differs from the chip's written (the write erases
// the byte itself), then all read back.
OpResult wideData(Report& rep, std::uint16_t first, std::uint16_t end) {
    rep.begin(Op::Write, Memory::Data);
    const MemoryMap& map = memoryMap();
    const MemRegion* data = map.find(RegionKind::Data);
    if (data == nullptr) {
        return {};
    }
    const std::uint32_t a = wideIndex(Memory::Data, first);
    const std::uint32_t b = std::min<std::uint32_t>(wideIndex(Memory::Data, end), data->cells);
    std::vector<std::uint16_t> held(data->cells, kBlankByte);
    wideReadRegion(nullptr, Op::Write, *data, a, b, [&](std::uint32_t k, std::uint16_t v) { held[k] = v & kByteMask; });
    for (std::uint32_t k = a; k < b; ++k) {
        const std::uint16_t want = wideImage(*data, k);
        if (held[k] != want) {
            const std::uint32_t chip = wideRule().dataChip + k;
            if (wideBytes()) {
                const std::array<std::uint16_t, 1> one{want};
                wide::writeEach(chip, one, record().waits.data);
            } else {
                wide::writeWord(chip, want, record().waits.data);
            }
        }
        rep.progress(Op::Write, Memory::Data, static_cast<std::uint16_t>(kDataFirst + k), first, end);
    }
    return wideCheckWritten(rep, Memory::Data, *data, a, b);
}

// The IDs, then the configuration, the protection asked, the protecting
// cell last; each cell that differs from the chip's written, then all read
// back.
OpResult wideIds(Report& rep) {
    rep.begin(Op::Write, Memory::Id);
    const MemoryMap& map = memoryMap();
    const MemRegion& ids = *map.find(RegionKind::UserId);
    const MemRegion& config = *map.find(RegionKind::Config);
    std::vector<std::uint16_t> held(ids.cells);
    wideReadRegion(nullptr, Op::Write, ids, 0, ids.cells, [&](std::uint32_t k, std::uint16_t v) { held[k] = v; });
    if (wideBytes()) {
        // A word (two ID bytes) at a time, those that differ.
        for (unsigned k = 0; k + 1 < ids.cells; k += 2) {
            const auto want = static_cast<std::uint16_t>(wideImage(ids, k) | (wideImage(ids, k + 1) << 8U));
            if (want != static_cast<std::uint16_t>(held[k] | (held[k + 1] << 8U))) {
                const std::array<std::uint16_t, 1> one{want};
                wide::writeEach(ids.chip + k, one, record().waits.program);
            }
        }
    } else {
        for (unsigned k = 0; k < ids.cells; ++k) {
            if (wideImage(ids, k) != held[k]) {
                wide::writeWord(ids.chip + k, wideImage(ids, k), record().waits.config);
            }
        }
    }
    if (const OpResult r = wideCheckWritten(rep, Memory::Id, ids, 0, ids.cells); !r.done()) {
        return r;
    }
    const auto want = wideConfigWanted(decideProtection(rep));
    std::vector<std::uint16_t> chip(config.cells);
    wideReadRegion(nullptr, Op::Write, config, 0, config.cells, [&](std::uint32_t k, std::uint16_t v) { chip[k] = v; });
    const unsigned step = wideRule().configAsWords ? 2 : 1;
    const auto writeCell = [&](unsigned k) {
        bool differs = false;
        for (unsigned j = k; j < k + step && j < config.cells; ++j) {
            differs = differs || ((chip[j] ^ want.at(j)) & wideConfigBits(j)) != 0;
        }
        if (!differs) {
            return;
        }
        if (!wideBytes()) {
            wide::writeWord(config.chip + k, want.at(k), record().waits.config);
            return;
        }
        const auto value = static_cast<std::uint16_t>(step == 2 ? want.at(k) | (want.at(k + 1) << 8U) : want.at(k));
        const std::array<std::uint16_t, 1> one{value};
        wide::writeEach(config.chip + k, one, record().waits.config);
    };
    const unsigned last = wideRule().protectCell - wideRule().protectCell % step;
    for (unsigned k = 0; k < config.cells; k += step) {
        if (k != last) {
            writeCell(k);
        }
    }
    writeCell(last);
    OpResult out;
    wideReadRegion(nullptr, Op::WriteCheck, config, 0, config.cells, [&](std::uint32_t k, std::uint16_t got) {
        const auto i = static_cast<unsigned>(k);
        if (out.done() && ((got ^ want.at(i)) & wideConfigBits(i)) != 0) {
            out = wideFailed(rep, Op::Write, Memory::Id, wideTold(config, i), got, want.at(i));
        }
    });
    return out;
}

// A write only clears bits: IDs or configuration that would need one set
// are refused before anything is written (the whole chip's erase does
// that), the configuration taken without its protection.
OpResult wideIdsAlone(Report& rep) {
    bool refused = false;
    wideConfigWalk(false, [&](const MemRegion& r, unsigned k, std::uint16_t held) {
        auto want = wideImage(r, k);
        if (r.memory == RegionKind::Config) {
            want = static_cast<std::uint16_t>(want | wideProtect(k));
        }
        if (!refused && (want & ~held & wideCompared(r, k)) != 0) {
            rep.needsErase(wideTold(r, k), held, want);
            refused = true;
        }
    });
    if (refused) {
        return {.outcome = OpResult::Outcome::Stopped};
    }
    return wideIds(rep);
}

// Program memory alone: by the payload's flash bit where Bulk Erase takes
// one and the part keeps its IDs apart (the PIC18-Q); otherwise row by row
// (ignored under code protection, which only the whole chip's erase clears).
void wideEraseProgram() {
    if (wideBytes() && wideRule().erasePayload) {
        wide::erasePayload(wide::kEraseFlash);
        return;
    }
    const std::uint32_t step = wideRule().rowWords;
    for (std::uint32_t a = 0; a < device().progWords; a += step) {
        wide::eraseRow(wideProgChip(a));
    }
}

}  // namespace

std::uint32_t progEnd() { return device().progWords; }

std::uint16_t dataRangeEnd() {
    const MemoryMap& map = memoryMap();
    const MemRegion* data = map.find(RegionKind::Data);
    return static_cast<std::uint16_t>(kDataFirst + (data != nullptr ? data->cells : 0));
}

void restartForData() {
    if (record().keyed.resetAddress == 0) {
        enterProgramming();
    }
}

void seek(std::uint32_t addr) {
    const MemoryMap& map = memoryMap();
    if (fromEntry()) {
        // From a fresh entry, on the configuration word: the first increment
        // takes the counter to 0.
        enterProgramming();
        if (addr != map.find(RegionKind::Config)->chip) {
            incTimes(addr + 1);
        }
        return;
    }
    const std::uint32_t config = map.find(RegionKind::UserId)->chip;
    if (addr >= config && addr <= config + 0x0F) {
        loadConfig();
        incTimes(addr - config);
    } else if (addr == 0 || !record().keyed.loadPc) {
        rewind();
        incTimes(addr);
    } else {
        presentIfDue();
        sendFrame(frames::kMidAddress24, chipcmd::kLoadPcAddress, addr, lines());
    }
}

void rewind() {
    if (wide()) {
        return;  // every step loads the PC it starts from
    }
    if (const int reset = record().keyed.resetAddress; reset != 0) {
        send(reset);
    } else {
        enter();
    }
}

void enter() {
    enterProgramming();
    if (fromEntry()) {
        incAddress();
    }
}

bool socketHolds(Report& rep, Op op) {
    if (wide()) {
        enterProgramming();
        const std::uint16_t id = wide::deviceId();
        const Identified found = wideBytes() ? identifyPic18(id) : identify(id);
        if (found.what == Identified::What::Known && found.device == tippic) {
            return true;
        }
        ser_pic16(cmdPowerOff, 0);
        rep.wrongChip(op, found, id);
        return false;
    }
    if (pic18()) {
        enterProgramming();
        const std::uint16_t id = pic18::deviceId();
        const Identified found = identifyPic18(id);
        if (found.what == Identified::What::Known && found.device == tippic) {
            return true;
        }
        ser_pic16(cmdPowerOff, 0);
        rep.wrongChip(op, found, id);
        return false;
    }
    if (!fromEntry()) {
        return checkSocket(rep, op);
    }
    const MemoryMap& map = memoryMap();
    const MemRegion* backup = map.find(RegionKind::Calibration);
    enterProgramming();
    if (foreignWord(rep, op, toldAt(*map.find(RegionKind::Config)), readProgWord())) {
        return false;
    }
    incTimes(oscCalAddr() + 1U);
    if (foreignWord(rep, op, oscCalAddr(), readProgWord())) {
        return false;
    }
    if (backup != nullptr) {
        incTimes(backup->chip - oscCalAddr());
        if (foreignWord(rep, op, toldAt(*backup), readProgWord())) {
            return false;
        }
    }
    return true;
}

void reportFailure(Report& rep, const OpResult& r) {
    // Data bytes by their number; the enhanced mid-range's configuration
    // memory from 0x8000 by its address.
    const bool data = r.addr >= kDataFirst && r.addr < kEnhancedConfigFirst;
    rep.writeFailed(data ? static_cast<std::uint16_t>(r.addr - kDataFirst) : r.addr);
}

void readRange(Report& rep, Memory mem, std::uint32_t first32, std::uint32_t end32) {
    if (wide()) {
        const MemoryMap& map = memoryMap();
        if (const MemRegion* r = wideRegion(map, mem)) {
            wideReadRegion(&rep, Op::Read, *r, wideIndex(mem, first32), std::min(wideIndex(mem, end32), r->cells),
                           [&](std::uint32_t k, std::uint16_t v) {
                               if (std::uint16_t* c = imageCell(*r, k)) {
                                   *c = v;
                               }
                           });
        }
        return;
    }
    const auto first = static_cast<std::uint16_t>(first32);
    const auto end = static_cast<std::uint16_t>(end32);
    const auto at = [first](unsigned k) { return static_cast<std::uint16_t>(first + k); };
    const Cells cells(mem);
    if (pic18()) {
        pic18Read(&rep, Op::Read, mem, first, end, [&](std::uint16_t i, std::uint16_t got) {
            if (std::uint16_t* c = cells.at(i)) {
                *c = got;
            }
        });
        return;
    }
    if (end > first) {
        startMemory();
    }
    (void)readEach(
        readCommand(mem), maskOf(mem), end > first ? end - first : 0U,
        [&](unsigned k, std::uint16_t got) {
            if (std::uint16_t* c = cells.at(at(k))) {
                *c = got;
            }
            return true;
        },
        [&](unsigned k) { rep.progress(Op::Read, mem, at(k), first, end); });
}

void readConfig(bool all) {
    const auto keep = [](const MemRegion& r, unsigned k, std::uint16_t word) {
        if (std::uint16_t* c = imageCell(r, k)) {
            *c = word;
        }
    };
    if (wide()) {
        wideConfigWalk(all, keep);
        return;
    }
    if (pic18()) {
        pic18ConfigWalk(all, keep);
        return;
    }
    configWalk(all, [&](const MemRegion& r, unsigned k, std::uint16_t /*addr*/, std::uint16_t word) { keep(r, k, word); });
    // Calibration words away from the configuration words, reached apart.
    const ConfigBlock block(all);
    const MemRegion* cal = block.map.find(RegionKind::Calibration);
    if (!all || cal == nullptr || cal->cells == 0 || block.following(cal) != nullptr) {
        return;
    }
    seek(cal->chip);
    for (unsigned k = 0; k < cal->cells; ++k) {
        keep(*cal, k, readProgWord());
        incAddress();
    }
}

OpResult countRange(Report& rep, Op op, Memory mem, std::uint32_t first32, std::uint32_t end32) {
    OpResult r;
    if (wide()) {
        const MemoryMap& map = memoryMap();
        if (const MemRegion* region = wideRegion(map, mem)) {
            const std::uint32_t end = std::min(wideIndex(mem, end32), region->cells);
            wideReadRegion(&rep, op, *region, wideIndex(mem, first32), end, [&](std::uint32_t k, std::uint16_t got) {
                const std::uint16_t want = op == Op::Blank ? region->erased : wideImage(*region, k);
                compare(rep, op, mem, wideTold(*region, k), got, want, r, wideCompared(*region, k));
            });
        }
        return r;
    }
    const auto first = static_cast<std::uint16_t>(first32);
    const auto end = static_cast<std::uint16_t>(end32);
    const auto at = [first](unsigned k) { return static_cast<std::uint16_t>(first + k); };
    const Cells cells(mem);
    const std::uint16_t blank = mem == Memory::Data ? kBlankByte : erasedWord();
    if (pic18()) {
        const std::uint16_t mask = mem == Memory::Data ? kByteMask : kPic18Word;
        pic18Read(&rep, op, mem, first, end, [&](std::uint16_t i, std::uint16_t got) {
            const std::uint16_t want = op == Op::Blank ? blank : cells.word(i, mask);
            compare(rep, op, mem, pic18RangeTold(mem, i), got, want, r, mask);
        });
        return r;
    }
    if (end > first) {
        startMemory();
    }
    (void)readEach(
        readCommand(mem), maskOf(mem), end > first ? end - first : 0U,
        [&](unsigned k, std::uint16_t got) {
            const std::uint16_t want = op == Op::Blank ? blank : cells.word(at(k), maskOf(mem));
            compare(rep, op, mem, at(k), got, want, r, rangeBits(mem, at(k)));
            return true;
        },
        [&](unsigned k) { rep.progress(op, mem, at(k), first, end); });
    return r;
}

OpResult countConfig(Report& rep, Op op, Protection protection) {
    OpResult r;
    if (wide()) {
        wideConfigWalk(false, [&](const MemRegion& region, unsigned k, std::uint16_t got) {
            auto bits = wideCompared(region, k);
            if (protection == Protection::LeftOut && region.memory == RegionKind::Config) {
                bits = static_cast<std::uint16_t>(bits & ~wideProtect(k));
            }
            const std::uint16_t want = op == Op::Blank ? region.erased : wideImage(region, k);
            if (bits != 0) {
                compare(rep, op, Memory::Id, wideTold(region, k), got, want, r, bits);
            }
        });
        return r;
    }
    if (pic18()) {
        pic18ConfigWalk(false, [&](const MemRegion& region, unsigned k, std::uint16_t got) {
            auto bits = pic18Compared(region, k);
            const std::uint16_t* c = imageCell(region, k);
            const auto want = static_cast<std::uint16_t>(op == Op::Blank || c == nullptr ? region.erased : *c & kByteMask);
            if (protection == Protection::LeftOut) {
                bits = static_cast<std::uint16_t>(bits & ~pic18Protect(region.memory == RegionKind::Config ? k : 0U));
            }
            if (bits != 0) {
                compare(rep, op, Memory::Id, pic18Told(region, k), got, want, r, bits);
            }
        });
        return r;
    }
    configWalk(false, [&](const MemRegion& region, unsigned k, std::uint16_t addr, std::uint16_t word) {
        const std::uint16_t* c = imageCell(region, k);
        const std::uint16_t want =
            op == Op::Blank || c == nullptr ? region.erased : static_cast<std::uint16_t>(*c & kWordMask);
        // One that differs elsewhere is reported as it stands.
        if (protection == Protection::LeftOut && protectionAloneDiffers(region, k, word, want)) {
            return;
        }
        compare(rep, op, Memory::Id, addr, word, want, r, comparedIn(region, k));
    });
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
    OpResult total = countRange(rep, op, Memory::Program, kProgFirst, progEnd());
    rep.counted(op, Memory::Program, total.count);
    rep.begin(op, Memory::Id);
    const OpResult ids = countConfig(rep, op, protection);
    rep.counted(op, Memory::Id, ids.count);
    add(total, ids);
    if (dataRangeEnd() != kDataFirst) {
        restartForData();
        rep.begin(op, Memory::Data);
        const OpResult data = countRange(rep, op, Memory::Data, kDataFirst, dataRangeEnd());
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
            send(s.cmd, s.data);
            waitFor(s.wait);
        }
    }
}

// ---- Writer ----

OpResult Writer::failed(Op op, Memory mem, std::uint16_t addr, std::uint16_t got, std::uint16_t want) {
    rep_.mismatch(op, mem, addr, got, want);
    return {OpResult::Outcome::Failed, addr, got, want, 0};
}

OpResult Writer::eraseAll(bool warn) {
    if (wide()) {
        wide::eraseChip();
        return {};
    }
    if (pic18()) {
        pic18::bulkErase(record().pic18.chipErase);
        enterProgramming();
        return {};
    }
    return erase(record().eraseAll, true, warn);
}

OpResult Writer::eraseProgram() {
    if (wide()) {
        wideEraseProgram();
        return {};
    }
    if (pic18()) {
        // The boot block, then one block per CPn bit.
        const auto& codes = record().pic18.blockErases;
        const auto blocks = static_cast<unsigned>(std::popcount(device().protect[0]));
        for (unsigned n = 0; n <= blocks && n < codes.size(); ++n) {
            pic18::bulkErase(codes.at(n));
        }
        enterProgramming();
        return {};
    }
    if (record().keyed.rowWords != 0) {
        eraseRows();
        return {};
    }
    return record().eraseProgramFirst ? erase(record().eraseProgram, false, true) : OpResult{};
}

// Program memory row by row from 0 (ignored under code protection), the
// counter back on 0 after.
void Writer::eraseRows() {
    const unsigned step = record().keyed.rowWords;
    seek(0);
    for (unsigned a = 0; a < progEnd(); a += step) {
        send(chipcmd::kRowErase);
        waitFor(&Waits::rowErase);
        incTimes(step);
    }
    seek(0);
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
    if (fromEntry()) {
        return eraseFromEntry(steps, config, warn);
    }
    if (oscCalDevice() && !saveCalibration(warn)) {
        return {.outcome = OpResult::Outcome::Stopped};
    }
    runSequence(steps);
    enterProgramming();
    return oscCalDevice() ? restoreCalibration(config) : OpResult{};
}

// Where the counter starts on the configuration word: the erase `steps`
// from a fresh entry, the whole chip's (`everything`) with the counter on
// the first ID where the record says; what the chip keeps read before and
// written back after; the counter at 0 after.
OpResult Writer::eraseFromEntry(EraseSequence steps, bool everything, bool warn) {
    if (!saveMovlw(warn)) {
        return {.outcome = OpResult::Outcome::Stopped};
    }
    enterProgramming();
    if (everything && record().eraseAllFromIds) {
        const MemoryMap& map = memoryMap();
        incTimes(map.find(RegionKind::UserId)->chip + 1);
    }
    runSequence(steps);
    const OpResult r = restoreMovlw(everything);
    if (r.done()) {
        enter();
    }
    return r;
}

// The configuration word as the chip holds it (the program memory erase
// takes it) and, where the chip carries them, OSCCAL and its backup as they
// go back: the one that is a MOVLW to both places, or each its own when
// both are (neither is known to be the wrong one). When neither is, the
// user decides whether to erase all the same; a MOVLW the image holds at
// OSCCAL then stands in, otherwise nothing is written back (a word that is
// no MOVLW never is).
bool Writer::saveMovlw(bool warn) {
    const std::uint16_t erased = erasedWord();
    Calib c{.osccal = erased, .bandGap = 0, .backup = erased, .config = erased};
    enterProgramming();
    c.config = readProgWord();
    if (!movlwDevice()) {
        cal_ = c;
        return true;
    }
    const MemoryMap& map = memoryMap();
    incTimes(oscCalAddr() + 1U);
    const std::uint16_t osccal = readProgWord();
    incTimes(map.find(RegionKind::Calibration)->chip - oscCalAddr());
    const std::uint16_t backup = readProgWord();
    const auto movlw = [](std::uint16_t word) { return isOscCalWord(Calibration::MovlwBackup, word); };
    const std::uint16_t image = Cells(Memory::Program).word(oscCalAddr(), wordBits());
    if (movlw(osccal) || movlw(backup)) {
        c.osccal = movlw(osccal) ? osccal : backup;
        c.backup = movlw(backup) ? backup : osccal;
        if (warn && image != erased && image != c.osccal) {
            rep_.calibrationKept(oscCalAddr(), c.osccal, image);
        }
    } else {
        if (!rep_.insistOnErase(op_, oscCalAddr(), osccal)) {
            return false;
        }
        if (movlw(image)) {
            c.osccal = image;
            c.backup = image;
        }
    }
    cal_ = c;
    return true;
}

// After the erase, from a fresh entry: OSCCAL written back, and after the
// erase of `everything` its backup.
OpResult Writer::restoreMovlw(bool everything) {
    enterProgramming();
    if (!movlwDevice()) {
        return {};
    }
    const MemoryMap& map = memoryMap();
    const MemRegion& backup = *map.find(RegionKind::Calibration);
    const std::uint16_t erased = erasedWord();
    bool onConfig = true;
    std::uint32_t at = 0;
    const auto to = [&](std::uint32_t chip) {
        incTimes(onConfig ? chip + 1 : chip - at);
        onConfig = false;
        at = chip;
    };
    if (cal_->osccal != erased) {
        to(oscCalAddr());
        if (const OpResult r = inPlace(Memory::Program, oscCalAddr(), cal_->osccal); !r.done()) {
            return r;
        }
    }
    if (everything && cal_->backup != erased) {
        to(backup.chip);
        return inPlace(Memory::Id, static_cast<std::uint16_t>(toldAt(backup)), cal_->backup);
    }
    return {};
}

// The word at the counter made `want` by the record's program cycle unless
// it reads so already, at the device's width, and read back; the counter
// stays on it.
OpResult Writer::inPlace(Memory mem, std::uint16_t addr, std::uint16_t want) {
    const std::uint16_t bits = wordBits();
    std::uint16_t got = readProgWord();
    if ((got & bits) != (want & bits)) {
        send(cmdLoadProgData, want);
        cycle(record().program);
        got = readProgWord();
    }
    if ((got & bits) != (want & bits)) {
        return failed(Op::Write, mem, addr, got, want);
    }
    return {};
}

OpResult Writer::configBack() {
    if (!record().eraseProgramTakesConfig || !cal_) {
        return {};
    }
    const MemoryMap& map = memoryMap();
    const MemRegion& config = *map.find(RegionKind::Config);
    enterProgramming();  // the configuration word is reached only at entry
    return configWord(static_cast<std::uint16_t>(toldAt(config)), 0, cal_->config);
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
    if (cal_ && keepsOscCal() && addr == oscCalAddr()) {
        return cal_->osccal;
    }
    return Cells(Memory::Program).word(addr, kWordMask);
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
        send(cmdLoadProgData, want);
        cycle(cycleAt(addr));
        ++j;
        got = readProgWord();
    } while ((got & bits) != (want & bits) && j < p.most);
    if ((got & bits) != (want & bits)) {
        return false;
    }
    for (j *= p.over; j > 0; --j) {
        send(cmdLoadProgData, want);
        cycle(cycleAt(addr));
    }
    return true;
}

// One word at the counter: skipped when it already reads back equal,
// otherwise programmed as the record says and read back; then the counter
// moves on. `more`: the next call is for the word after, whose pre-read
// may come with this one's read-back.
OpResult Writer::writeOne(Memory mem, std::uint16_t addr, std::uint16_t want, bool more) {
    const auto bits = static_cast<std::uint16_t>(implementedBits(addr) & wordBits());
    std::uint16_t got = preRead(mem, next_);
    if ((got & bits) == (want & bits)) {
        incAddress();
        return {};
    }
    if (record().pulses.most != 0) {
        if (!pulseWord(addr, want, got)) {
            return failed(Op::Write, mem, addr, got, want);
        }
        incAddress();
        return {};
    }
    send(cmdLoadProgData, want);
    cycle(cycleAt(addr));
    if (!readBackAndMoveOn(mem, want, more, got, next_, bits)) {
        return failed(Op::Write, mem, addr, got, want);
    }
    return {};
}

// `count` words latched from `base` (the counter there), programmed in one
// cycle; the counter ends on the next block.
void Writer::writeBlock(std::uint16_t base, std::uint16_t count) {
    for (std::uint16_t k = 0; k < count; ++k) {
        if (k != 0) {
            incAddress();
        }
        send(cmdLoadProgData, base >= kIdFirst ? imageWord(base + k) : programWord(base + k));
    }
    cycle(record().program);
    incAddress();
}

// The words written from `first` (the counter there) to `end` read back:
// done when each is as written, otherwise the first that is not fails.
OpResult Writer::checkWritten(Memory mem, std::uint16_t first, std::uint16_t end) {
    OpResult r;
    const Cells data(Memory::Data);
    const MemoryMap& map = memoryMap();
    const MemRegion& idRegion = *map.find(RegionKind::UserId);
    (void)readEach(
        readCommand(mem), maskOf(mem), end > first ? end - first : 0U,
        [&](unsigned k, std::uint16_t got) {
            const auto i = static_cast<std::uint16_t>(first + k);
            const std::uint16_t want = mem == Memory::Data      ? data.word(i, kByteMask)
                                       : mem == Memory::Program ? programWord(i)
                                                                : regionWord(idRegion, i - toldAt(idRegion));
            if (got != want) {
                r = failed(Op::WriteCheck, mem, i, got, want);
            }
            return r.done();
        },
        [](unsigned /*k*/) {});
    return r;
}

OpResult Writer::program(bool erased) { return program(kProgFirst, progEnd(), erased); }

OpResult Writer::program(std::uint32_t first32, std::uint32_t end32, bool erased) {
    if (wide()) {
        return wideProgram(rep_, first32, end32);
    }
    const auto first = static_cast<std::uint16_t>(first32);
    const auto end = static_cast<std::uint16_t>(end32);
    if (pic18()) {
        return pic18Program(first, end);
    }
    rep_.begin(Op::Write, Memory::Program);
    startMemory();
    const std::uint16_t per = device().wordsPerWrite;
    // A group is blank at the device's width: a 12-bit image holds 0x0FFF.
    const std::uint16_t bits = wordBits();
    const auto erasedAtWidth = static_cast<std::uint16_t>(erasedWord() & bits);
    for (std::uint16_t base = first; base < end; base = static_cast<std::uint16_t>(base + per)) {
        if (per == 1) {
            if (const OpResult r = writeOne(Memory::Program, base, programWord(base), base + 1 < end); !r.done()) {
                return r;
            }
        } else {
            bool blank = erased;
            for (std::uint16_t k = 0; blank && k < per; ++k) {
                blank = (programWord(base + k) & bits) == erasedAtWidth;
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
    rewind();
    return checkWritten(Memory::Program, first, end);
}

OpResult Writer::data() { return data(kDataFirst, dataRangeEnd()); }

OpResult Writer::data(std::uint16_t first, std::uint16_t end) {
    if (wide()) {
        return wideData(rep_, first, end);
    }
    if (pic18()) {
        return pic18Data(first, end);
    }
    rep_.begin(Op::Write, Memory::Data);
    startMemory();
    const Cells cells(Memory::Data);
    for (std::uint16_t i = first; i < end; ++i) {
        const std::uint16_t want = cells.word(i, kByteMask);
        std::uint16_t got = preRead(Memory::Data, next_);
        if (got == want) {
            incAddress();
        } else {
            send(cmdLoadDataMem, want);
            cycle(record().data);
            if (!readBackAndMoveOn(Memory::Data, want, i + 1 < end, got, next_)) {
                return failed(Op::Write, Memory::Data, i, got, want);
            }
        }
        rep_.progress(Op::Write, Memory::Data, i, first, end);
    }
    if (record().keyed.dataCheckedByByte) {
        return {};
    }
    rep_.begin(Op::WriteCheck, Memory::Data);
    enterProgramming();
    return checkWritten(Memory::Data, first, end);
}

OpResult Writer::ids() {
    if (wide()) {
        return wideIds(rep_);
    }
    if (pic18()) {
        return pic18Ids();
    }
    rep_.begin(Op::Write, Memory::Id);
    const ConfigBlock block(false);
    const MemRegion& idRegion = *block.map.find(RegionKind::UserId);
    const auto idAt = [&](unsigned k) { return static_cast<std::uint16_t>(toldAt(idRegion) + k); };
    toIds(idRegion);
    if (record().idBlock) {
        writeBlock(kIdFirst, kIdCount);
    } else {
        for (unsigned k = 0; k < kIdCount; ++k) {
            if (const OpResult r = writeOne(Memory::Id, idAt(k), regionWord(idRegion, k), k + 1 < kIdCount);
                !r.done()) {
                return r;
            }
        }
    }
    if (!fromEntry()) {
        enterProgramming();
    }
    toIds(idRegion);
    if (const OpResult r = checkWritten(Memory::Id, idAt(0), idAt(kIdCount)); !r.done()) {
        return r;
    }
    if (fromEntry()) {
        enterProgramming();  // the configuration word is reached only at entry
    } else {
        incTimes(block.map.find(RegionKind::Config)->chip - idAt(kIdCount));
    }
    return configs();
}

// The configuration words, the counter on the first. When the image would
// protect anything the user decides, once for every word; no answer changes
// the image.
OpResult Writer::configs() {
    const MemoryMap& map = memoryMap();
    const MemRegion& config = *map.find(RegionKind::Config);
    std::array<std::uint16_t, kMaxConfigWords> want{};
    for (unsigned k = 0; k < config.cells; ++k) {
        want.at(k) = regionWord(config, k);
    }
    if (decideProtection(rep_) == Protection::LeftOut) {
        for (unsigned k = 0; k < config.cells; ++k) {
            want.at(k) = static_cast<std::uint16_t>(want.at(k) | configProtect(k));
        }
    }
    for (unsigned k = 0; k < config.cells; ++k) {
        if (k != 0) {
            incAddress();
        }
        if (const OpResult r = configWord(static_cast<std::uint16_t>(toldAt(config) + k), k, want.at(k)); !r.done()) {
            return r;
        }
    }
    return {};
}

// One configuration word, the k-th at `addr`: read, programmed when it
// differs (by one cycle, or by the record's pulses), read back. The
// band-gap bits stay the chip's.
OpResult Writer::configWord(std::uint16_t addr, unsigned k, std::uint16_t want) {
    const std::uint16_t bits = configImplemented(k);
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
        ProgramCycle c = record().program;
        c.wait = &Waits::config;
        for (unsigned n = 0; n < cycles; ++n) {
            send(cmdLoadProgData, want);
            cycle(c);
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
    if (wide()) {
        return wideIdsAlone(rep_);
    }
    if (pic18()) {
        return pic18IdsAlone();
    }
    if (record().eraseProgramFirst || record().keyed.rowWords != 0) {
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
Writer::Rewrite Writer::howToRewrite() {
    struct Held {
        const MemRegion* region;
        unsigned k;
        std::uint16_t addr;
        std::uint16_t word;
    };
    std::array<Held, kIdCount + kMaxConfigWords> chip{};
    unsigned n = 0;
    configWalk(false, [&](const MemRegion& r, unsigned k, std::uint16_t addr, std::uint16_t word) {
        chip.at(n++) = {&r, k, addr, word};
    });
    bool chipProtects = false;
    for (unsigned j = 0; j < n; ++j) {
        const Held& h = chip.at(j);
        chipProtects = chipProtects || (h.region->memory == RegionKind::Config && protects(h.k, h.word));
    }
    if (!record().eraseConfigRow.empty() && !chipProtects) {
        return Rewrite::EraseRow;
    }
    for (unsigned j = 0; j < n; ++j) {
        const Held& h = chip.at(j);
        std::uint16_t want = regionWord(*h.region, h.k);
        if (h.region->memory == RegionKind::Config) {
            want = static_cast<std::uint16_t>(want | configProtect(h.k));
        }
        // The band-gap bits stay the chip's; the word as it would read.
        const std::uint16_t bits = comparedIn(*h.region, h.k);
        want = static_cast<std::uint16_t>((want & bits) | (h.word & ~bits));
        if ((want & ~h.word) != 0) {
            rep_.needsErase(h.addr, h.word, want);
            return Rewrite::Refused;
        }
    }
    return Rewrite::Over;
}

// ---- Writer: PIC18F ----

OpResult Writer::pic18Program(std::uint16_t first, std::uint16_t end) {
    rep_.begin(Op::Write, Memory::Program);
    const Cells cells(Memory::Program);
    const auto word = [&cells](std::uint32_t i) {
        const std::uint16_t* c = cells.at(static_cast<std::uint16_t>(i));
        return c != nullptr ? *c : kPic18Word;
    };
    const std::uint16_t per = device().wordsPerWrite;
    pic18::startCodeWrites();
    std::vector<std::uint16_t> row(per);
    // Every session erased the rows first: an all-erased one is passed over.
    for (std::uint32_t base = first - first % per; base < end; base += per) {
        bool blank = true;
        for (unsigned k = 0; k < per; ++k) {
            row[k] = word(base + k);
            blank = blank && row[k] == kPic18Word;
        }
        if (!blank) {
            pic18::writeRow(2 * base, row);
        }
        for (unsigned k = 0; k < per && base + k < end; ++k) {
            rep_.progress(Op::Write, Memory::Program, static_cast<std::uint16_t>(base + k), first, end);
        }
    }
    rep_.begin(Op::WriteCheck, Memory::Program);
    OpResult r;
    pic18Read(nullptr, Op::WriteCheck, Memory::Program, first, end, [&](std::uint16_t i, std::uint16_t got) {
        if (r.done() && got != word(i)) {
            r = failed(Op::WriteCheck, Memory::Program, pic18RangeTold(Memory::Program, i), got, word(i));
        }
    });
    return r;
}

// Each byte that differs written, then read back: an EEPROM write erases
// the byte itself.
OpResult Writer::pic18Data(std::uint16_t first, std::uint16_t end) {
    rep_.begin(Op::Write, Memory::Data);
    const Cells cells(Memory::Data);
    for (std::uint16_t i = first; i < end; ++i) {
        const std::uint16_t want = cells.word(i, kByteMask);
        const auto a = static_cast<std::uint16_t>(i - kDataFirst);
        std::uint16_t got = pic18::readEeprom(a);
        if (got != want) {
            (void)pic18::writeEeprom(a, static_cast<std::uint8_t>(want));
            got = pic18::readEeprom(a);
            if (got != want) {
                return failed(Op::Write, Memory::Data, i, got, want);
            }
        }
        rep_.progress(Op::Write, Memory::Data, i, first, end);
    }
    return {};
}

OpResult Writer::pic18Ids() {
    rep_.begin(Op::Write, Memory::Id);
    const MemoryMap& map = memoryMap();
    const MemRegion& ids = *map.find(RegionKind::UserId);
    const auto byteAt = [&ids](unsigned k) { return static_cast<std::uint16_t>(regionWord(ids, k) & kByteMask); };
    std::vector<std::uint16_t> row(ids.cells / 2);
    bool blank = true;
    for (unsigned k = 0; k < row.size(); ++k) {
        row[k] = static_cast<std::uint16_t>(byteAt(2 * k) | (byteAt(2 * k + 1) << 8));
        blank = blank && row[k] == kPic18Word;
    }
    if (!blank) {
        pic18::startCodeWrites();
        pic18::writeRow(ids.chip, row);
    }
    const std::vector<std::uint8_t> got = pic18::readBytes(ids.chip, ids.cells);
    for (unsigned k = 0; k < ids.cells; ++k) {
        if (got[k] != byteAt(k)) {
            return failed(Op::WriteCheck, Memory::Id, pic18Told(ids, k), got[k], byteAt(k));
        }
    }
    return pic18Configs();
}

// The bytes that differ from the chip's, CONFIG6H (whose WRTC would stop
// the others) last, then all read back.
OpResult Writer::pic18Configs() {
    const auto want = pic18ConfigWanted(decideProtection(rep_));
    const MemoryMap& map = memoryMap();
    const MemRegion& config = *map.find(RegionKind::Config);
    const std::vector<std::uint8_t> held = pic18::readBytes(config.chip, config.cells);
    std::array<unsigned, kPic18ConfigCells> order{};
    std::size_t n = 0;
    const auto differs = [&](unsigned k) { return ((held[k] ^ want.at(k)) & pic18ConfigBits(k)) != 0; };
    for (unsigned k = 0; k < config.cells; ++k) {
        if (k != kConfig6H && differs(k)) {
            order.at(n++) = k;
        }
    }
    if (differs(kConfig6H)) {
        order.at(n++) = kConfig6H;
    }
    if (n != 0) {
        pic18::writeConfig(want, std::span<const unsigned>(order.data(), n));
    }
    const std::vector<std::uint8_t> got = pic18::readBytes(config.chip, config.cells);
    for (unsigned k = 0; k < config.cells; ++k) {
        if (((got[k] ^ want.at(k)) & pic18ConfigBits(k)) != 0) {
            return failed(Op::Write, Memory::Id, pic18Told(config, k), got[k], want.at(k));
        }
    }
    return {};
}

// A write only clears bits: IDs or configuration bytes that would need one
// set are refused before anything is sent (the whole chip's erase does
// that), the configuration taken without its protection.
OpResult Writer::pic18IdsAlone() {
    bool refused = false;
    pic18ConfigWalk(false, [&](const MemRegion& r, unsigned k, std::uint16_t held) {
        auto want = static_cast<std::uint16_t>(regionWord(r, k) & kByteMask);
        if (r.memory == RegionKind::Config) {
            want = static_cast<std::uint16_t>(want | pic18Protect(k));
        }
        if (!refused && (want & ~held & pic18Compared(r, k)) != 0) {
            rep_.needsErase(pic18Told(r, k), held, want);
            refused = true;
        }
    });
    if (refused) {
        return {.outcome = OpResult::Outcome::Stopped};
    }
    enterProgramming();
    return pic18Ids();
}

}  // namespace lptpic::engine

namespace lptpic {

bool imageAsksProtection() {
    const MemoryMap& map = memoryMap();
    const MemRegion& config = *map.find(RegionKind::Config);
    for (unsigned k = 0; k < config.cells; ++k) {
        if (isWide(tippic)) {
            const std::uint16_t bits = engine::wideProtect(k);
            if ((engine::wideImage(config, k) & bits) != bits) {
                return true;
            }
            continue;
        }
        const std::uint16_t pic18Bits = engine::pic18Protect(k);
        if (isPic18(tippic) ? (engine::regionWord(config, k) & pic18Bits) != pic18Bits
                            : engine::protects(k, engine::regionWord(config, k))) {
            return true;
        }
    }
    return false;
}

}  // namespace lptpic

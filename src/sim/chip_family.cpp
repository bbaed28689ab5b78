// The chip families beyond the original seven: what each command does on
// each family, their latches, timing, erases, protection and entry.
#include "sim/chip.h"

#include <algorithm>
#include <utility>

namespace lptpic::sim {

namespace {

// The configuration bits that protect, each when 0: program memory (code)
// and data memory.
struct ProtectBits {
    std::uint16_t code;
    std::uint16_t data;
};

ProtectBits protectBitsOf(Family family) {
    switch (family) {
        case Family::F84A:
            return {0x3FF0, 0};  // as on the 16F84: data memory stays readable
        case Family::F629:
            return {0x0080, 0x0100};
        case Family::F88x:
            return {0x0040, 0x0080};
        default:
            return {0x2000, 0x0100};  // 627A/628A/648A, 87/88, 87xA
    }
}

// The shortest cycle the chip accepts: a little below the program's wait.
std::uint64_t shortest(std::uint32_t waitUs) { return std::uint64_t{waitUs} * 9 / 10; }

// An externally timed program cycle where the device table has no wait of its own.
constexpr std::uint32_t kExternalProgramUs = 1000;
// The 16F84A's program-only cycle (24).
constexpr std::uint32_t kProgramOnly84AUs = 4000;

constexpr unsigned kIdWords = 4;
constexpr unsigned kRowWords8x = 32;   // 16F87/88: begin-erase on program memory
constexpr unsigned kRowWords88x = 16;  // 16F88x: command 17
constexpr std::uint16_t kMclrEnabled = 0x0020;

int endCommandOf(Family family) {
    switch (family) {
        case Family::F8x:
        case Family::F87xA:
            return kEndProgLong;
        case Family::F629:
        case Family::F88x:
            return kEndProgShort;
        default:
            return -1;
    }
}

// Internal oscillator with MCLR disabled: such a chip runs its program as
// soon as it has the supply and does not see the programming voltage then.
bool runsAtPowerUp(Family family, std::uint16_t config) {
    const unsigned fosc = family == Family::F62xA ? ((config >> 2) & 4U) | (config & 3U) : config & 7U;
    return (fosc == 4 || fosc == 5) && (config & kMclrEnabled) == 0;
}

bool selfTimedErase(Family family) {
    return family == Family::F62xA || family == Family::F629 || family == Family::F88x;
}

}  // namespace

bool Chip::codeProtected() const {
    const std::uint16_t bits = protectBitsOf(family()).code;
    return (memory_.config[kConfigAddr - kConfigBase] & bits) != bits;
}

bool Chip::dataProtected() const {
    const std::uint16_t bits = protectBitsOf(family()).data;
    return (memory_.config[kConfigAddr - kConfigBase] & bits) != bits;
}

// A Vpp-first family's chip that runs its program at power-up sees the
// programming voltage only when it came first. A family that needs the
// supply first takes programming mode only once its supply stood with MCLR
// low (or, as every chip, with the programming voltage first), not when
// both come at once.
bool Chip::entryAllowed(PowerUp how) const {
    switch (familyOf(info()).entry) {
        case Entry::VppFirst:
            return how == PowerUp::VppFirst || !runsAtPowerUp(family(), memory_.config[kConfigAddr - kConfigBase]);
        case Entry::SupplyThenVpp:
            return how != PowerUp::Together;
        case Entry::SupplyFirst:
            break;
    }
    return true;
}

// The bits a read shows of the word at `addr`: a configuration word's
// unimplemented bits read 0.
std::uint16_t Chip::implementedAt(unsigned addr) const {
    if (addr == kConfigAddr) {
        return info().implemented[0];
    }
    if (addr == kConfig2Address && memory_.configWords() > kConfig2Address - kConfigBase) {
        return info().implemented[1];
    }
    return kBlank;
}

// The words one program command writes at `addr`: the device's block in
// program memory, the ID locations 4 at a time on 87/88 and 87xA, else one.
unsigned Chip::blockAt(unsigned addr) const {
    if (addr < kConfigBase) {
        return info().wordsPerWrite;
    }
    if (addr < kConfigBase + kIdWords && (family() == Family::F8x || family() == Family::F87xA)) {
        return kIdWords;
    }
    return 1;
}

void Chip::familyLoad(int c, std::uint16_t value) {
    if (c == kLoadData) {
        dataLatch_ = static_cast<std::uint16_t>(value & 0xFF);
        return;
    }
    if (c == kLoadConfig && family() == Family::F8x) {
        return;  // its frame only moves the counter
    }
    const unsigned addr = progAddress();
    latches_.at(addr % blockAt(addr)) = static_cast<std::uint16_t>(value & kBlank);
}

std::optional<std::uint16_t> Chip::familyRead(int c) {
    if (c == kReadData) {
        if (memory_.dataBytes() == 0) {
            return std::nullopt;
        }
        return dataProtected() ? 0 : storedByte(dataAddress());
    }
    const unsigned addr = progAddress();
    if (addr < kConfigBase && codeProtected()) {
        return 0;
    }
    return static_cast<std::uint16_t>(storedWord(addr).value_or(kBlank) & implementedAt(addr));
}

void Chip::familyCommand(int c, int before, bool eraseArmed) {
    if (endExternal(c)) {
        return;
    }
    const Family f = family();
    switch (c) {
        case kLoadConfig:
            counter_ = kConfigBase;
            break;
        case kIncrement:
            increment();
            break;
        case kBeginProg:
        case kBeginProgExternal:
            beginProgramCommand(c, before, eraseArmed);
            break;
        case kBulkEraseProg:
        case kBulkEraseData:
            if (selfTimedErase(f)) {
                beginBulkErase(c == kBulkEraseProg, false);
            }  // elsewhere the begin-programming that follows starts it
            break;
        case kChipErase:
            if (f == Family::F8x || f == Family::F87xA) {
                beginChipErase();
            }
            break;
        case kRowErase:
            if (f == Family::F88x && counter_ >= kConfigBase) {
                beginConfigRowErase(false);
            } else if (f == Family::F88x) {
                beginRowErase(kRowWords88x, false);
            }
            break;
        default:
            break;
    }
}

// An externally timed cycle ends with the next command: End Programming
// writes it if its time has passed, anything else abandons it. True when
// `c` was that End Programming.
bool Chip::endExternal(int c) {
    if (!pending_ || !pending_->external) {
        return false;
    }
    const Pending p = *pending_;
    pending_.reset();
    const bool ends = c == endCommandOf(family());
    if (ends && clock_.nowUs() - p.startUs >= p.minUs) {
        commitCycle(p);
    } else {
        ++cutShort_;
    }
    return ends;
}

void Chip::begin(std::function<void()> effect, std::uint64_t waitUs, bool external) {
    Pending p;
    p.effect = std::move(effect);
    p.minUs = shortest(static_cast<std::uint32_t>(waitUs));
    p.external = external;
    p.startUs = clock_.nowUs();
    pending_ = std::move(p);
}

void Chip::beginProgramCommand(int c, int before, bool eraseArmed) {
    const Waits& w = familyOf(info()).waits;
    const unsigned at = progAddress();
    // A configuration word takes its own time where the family gives it one.
    const std::uint32_t prog = at == kConfigAddr || at == kConfig2Address ? w.config : w.program;
    const bool internal = c == kBeginProg;
    const bool afterErase = before == kBulkEraseProg || before == kBulkEraseData;
    switch (family()) {
        case Family::F84A:
            if (internal && eraseArmed) {
                // The 16F84's erase of a protected chip: 1 and 7 on the configuration word.
                begin([this] { memory_.blank(); }, w.erase, false);
            } else if (internal && afterErase) {
                beginBulkErase(before == kBulkEraseProg, false);
            } else if (internal) {
                beginWrite(true, true, false, prog, w.data);
            } else {
                beginWrite(false, false, false, kProgramOnly84AUs, kProgramOnly84AUs);
            }
            break;
        case Family::F62xA:
            if (internal) {
                beginWrite(false, true, false, prog, w.data);
            }
            break;
        case Family::F8x:
            if (internal && afterErase) {
                beginBulkErase(before == kBulkEraseProg, true);
            } else if (internal && latchKind_ == Latch::Data) {
                beginWrite(true, true, true, prog, w.data);  // a data byte: erased, then written
            } else if (internal && counter_ >= kConfigBase) {
                beginConfigRowErase(true);
            } else if (internal) {
                beginRowErase(kRowWords8x, true);
            } else {
                beginWrite(false, false, true, prog, w.data);
            }
            break;
        case Family::F87xA:
            if (internal && afterErase) {
                beginBulkErase(before == kBulkEraseProg, false);
            } else if (internal) {
                beginWrite(true, true, false, prog, w.data);
            } else {
                beginWrite(false, false, true, kExternalProgramUs, kExternalProgramUs);
            }
            break;
        case Family::F629:
        case Family::F88x:
            beginWrite(false, true, !internal, internal ? prog : kExternalProgramUs, w.data);
            break;
        default:
            break;
    }
}

// A write of the data latch or of the program latches' block. The block is
// written only when the command comes at its last word; the latches are
// blank again after it.
void Chip::beginWrite(bool eraseProg, bool eraseData, bool external, std::uint64_t progUs, std::uint64_t dataUs) {
    if (latchKind_ == Latch::Data) {
        if (memory_.dataBytes() == 0) {
            return;
        }
        const unsigned addr = dataAddress();
        const std::uint16_t value = dataLatch_;
        ++pulses_[addr];
        begin([this, addr, value, eraseData] { programByte(addr, value, eraseData); }, dataUs, external);
        return;
    }
    const unsigned addr = progAddress();
    const unsigned words = blockAt(addr);
    if (addr % words != words - 1) {
        return;
    }
    const unsigned base = addr - (words - 1);
    const std::array<std::uint16_t, 8> values = latches_;
    latches_.fill(kBlank);
    ++pulses_[addr];
    begin(
        [this, base, words, values, eraseProg] {
            for (unsigned i = 0; i < words; ++i) {
                programWord(base + i, values.at(i), eraseProg);
            }
        },
        progUs, external);
}

// Bulk erase of program memory (with the counter at 0x2000 or above also
// the ID locations and configuration, and data memory when it is
// protected) or of data memory. Where the family refuses it on a protected
// chip, nothing happens; data memory under protection is erased only with
// the configuration.
void Chip::beginBulkErase(bool program, bool external) {
    const Family f = family();
    const bool refusesProtected = f == Family::F84A || f == Family::F8x || f == Family::F87xA;
    if (refusesProtected && (codeProtected() || dataProtected())) {
        return;
    }
    const std::uint32_t waitUs = familyOf(info()).waits.erase;
    if (!program) {
        if (!dataProtected()) {
            begin([this] { eraseData(); }, waitUs, external);
        }
        return;
    }
    const unsigned pc = counter_;
    const bool dataToo = dataProtected();
    begin([this, pc, dataToo] { eraseProgram(pc, dataToo); }, waitUs, external);
}

// Chip erase (31), after Load Configuration: everything but the device ID.
void Chip::beginChipErase() {
    if (counter_ < kConfigBase) {
        return;
    }
    begin([this] { eraseProgram(kConfigBase, true); }, familyOf(info()).waits.chipErase, false);
}

void Chip::beginRowErase(unsigned words, bool external) {
    if (counter_ >= kConfigBase || codeProtected()) {
        return;
    }
    const unsigned base = progAddress() & ~(words - 1);
    begin(
        [this, base, words] {
            std::fill_n(memory_.prog.begin() + base, std::min<std::size_t>(words, memory_.prog.size() - base), kBlank);
        },
        familyOf(info()).waits.rowErase, external);
}

// A row erase with the counter in configuration memory: the IDs and the
// configuration words. Refused on a protected chip, whose protection only
// the chip or bulk erase may lift.
void Chip::beginConfigRowErase(bool external) {
    if (codeProtected() || dataProtected()) {
        return;
    }
    begin([this] { eraseConfigRow(); }, familyOf(info()).waits.rowErase, external);
}

// The device ID and the calibration word at 0x2009 stay.
void Chip::eraseConfigRow() {
    std::fill_n(memory_.config.begin(), kIdWords, kBlank);
    memory_.config[kConfigAddr - kConfigBase] = kBlank;
    if (memory_.configWords() > kConfig2Address - kConfigBase) {
        memory_.config[kConfig2Address - kConfigBase] = kBlank;
    }
}

void Chip::programWord(unsigned addr, std::uint16_t value, bool erase) {
    if (failing_.count(addr) != 0 || (addr >= kConfigBase + kIdWords && addr <= kDeviceIdAddress)) {
        return;  // the reserved words and the device ID are not written
    }
    std::uint16_t* w = memory_.exactWord(addr);
    if (w == nullptr) {
        return;
    }
    auto v = static_cast<std::uint16_t>(value & kBlank);
    if (!erase) {
        v = static_cast<std::uint16_t>(v & *w);  // programming only clears bits
    }
    if (addr == kConfigAddr) {
        // Protection once set goes only with an erase.
        const ProtectBits bits = protectBitsOf(family());
        v = static_cast<std::uint16_t>(v & (*w | ~(bits.code | bits.data)));
    }
    *w = v;
}

void Chip::programByte(unsigned addr, std::uint16_t value, bool erase) {
    std::uint8_t* b = memory_.cellByte(addr);
    if (failing_.count(addr) != 0 || b == nullptr) {
        return;
    }
    const auto v = static_cast<std::uint8_t>(value & 0xFF);
    *b = erase ? v : static_cast<std::uint8_t>(v & *b);
}

void Chip::eraseProgram(unsigned pc, bool dataToo) {
    std::fill(memory_.prog.begin(), memory_.prog.end(), kBlank);
    if (pc < kConfigBase) {
        return;
    }
    eraseConfigRow();
    // The calibration word goes only when the counter points at it.
    if (pc == kCalWordAddress && memory_.configWords() > kCalWordAddress - kConfigBase) {
        memory_.config[kCalWordAddress - kConfigBase] = kBlank;
    }
    if (dataToo) {
        eraseData();
    }
}

void Chip::eraseData() { std::fill_n(memory_.data.begin(), memory_.dataBytes(), std::uint8_t{0xFF}); }

}  // namespace lptpic::sim

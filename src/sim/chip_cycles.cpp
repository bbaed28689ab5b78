// The chip's programming and erase cycles, its protection and entry, as its
// family's record describes them.
#include <algorithm>
#include <utility>

#include "sim/chip.h"

namespace lptpic::sim {

namespace {

constexpr unsigned kIdWords = 4;

}  // namespace

bool Chip::codeProtected() const {
    const std::uint16_t bits = model().codeProtect;
    return (memory_.config[kConfigAddr - kConfigBase] & bits) != bits;
}

bool Chip::dataProtected() const {
    const std::uint16_t bits = model().dataProtect;
    return (memory_.config[kConfigAddr - kConfigBase] & bits) != bits;
}

// A chip that runs its program at power-up sees the programming voltage
// only when it came first. A chip that refuses both at once takes
// programming mode once its supply stood with MCLR low, or with the
// programming voltage first.
bool Chip::entryAllowed(PowerUp how) const {
    const ChipModel& m = model();
    if (m.baseline.is) {
        return how == PowerUp::SupplyFirst;  // the only entry the baseline sheets give
    }
    if (how == PowerUp::VppFirst) {
        return true;
    }
    if (runsAtPowerUp(m, memory_.config[kConfigAddr - kConfigBase])) {
        return false;
    }
    return how != PowerUp::Together || !m.refusesTogether;
}

// The bits a read shows of the word at `addr`: a configuration word's
// unimplemented bits read 0.
std::uint16_t Chip::implementedAt(unsigned addr) const {
    if (addr == kConfigAddr) {
        return model().implemented[0];
    }
    if (addr == kConfig2Address && memory_.configWords() > kConfig2Address - kConfigBase) {
        return model().implemented[1];
    }
    return kBlank;
}

// The words one program command writes at `addr`: the latches of program
// memory or of the ID locations, else one.
unsigned Chip::blockAt(unsigned addr) const {
    if (addr < kConfigBase) {
        return latchWordsOf(model(), memory_.progWords());
    }
    if (addr < kConfigBase + kIdWords) {
        return model().idLatchWords;
    }
    return 1;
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
    const bool ends = c == model().endProgramming;
    if (ends && clock_.nowUs() - p.startUs >= p.minUs) {
        if (baseline()) {
            // The word holds only once the hold after End Programming has passed.
            begin(p.effect, model().baseline.holdUs, false);
        } else {
            commitCycle(p);
        }
    } else {
        ++cutShort_;
    }
    return ends;
}

void Chip::begin(std::function<void()> effect, std::uint32_t minUs, bool external) {
    Pending p;
    p.effect = std::move(effect);
    p.minUs = minUs;
    p.external = external;
    p.startUs = clock_.nowUs();
    pending_ = std::move(p);
}

// Begin-programming (8): the 16F84's erase after 1 and 7, a bulk erase
// after 9 or 11 where 8 starts it, else the family's cycle.
void Chip::beginProgramming(int before, bool eraseArmed) {
    const ChipModel& m = model();
    if (eraseArmed && m.eraseBy1And7.decoded) {
        begin([this] { memory_.blank(); }, m.eraseBy1And7.us, false);
        return;
    }
    if ((before == kBulkEraseProg || before == kBulkEraseData) && m.bulkErase.start == BulkStart::ThenBegin) {
        beginBulkErase(before == kBulkEraseProg);
        return;
    }
    beginCycle(m.begin);
}

void Chip::beginCycle(const BeginCommand& b) {
    switch (b.does) {
        case Does::Nothing:
            break;
        case Does::Write:
            beginWrite(b);
            break;
        case Does::Pulse:
            if (latchKind_ == Latch::Prog) {
                const unsigned addr = progAddress();
                const std::uint32_t us = addr < kConfigBase ? b.programUs : b.configUs;
                pulse_ = Pulse{addr, latches_.at(addr % blockAt(addr)), clock_.nowUs(), us};
            }
            break;
        case Does::EraseRow:
            if (latchKind_ == Latch::Data) {
                beginWrite(b);  // a data byte: erased, then written
            } else if (counter_ >= kConfigBase) {
                beginConfigRowErase(b.external, b.configUs);
            } else {
                beginRowErase(b.external, b.programUs);
            }
            break;
    }
}

// A write of the data latch or of the program latches' block. The block is
// written only when the command comes at its last word; a configuration
// word takes its own time.
void Chip::beginWrite(const BeginCommand& b) {
    if (latchKind_ == Latch::Data) {
        if (memory_.dataBytes() == 0) {
            return;
        }
        const unsigned addr = dataAddress();
        const std::uint16_t value = dataLatch_;
        const bool erase = b.erasesByte;
        ++pulses_[addr];
        begin([this, addr, value, erase] { programByte(addr, value, erase); }, b.dataUs, b.external);
        return;
    }
    const unsigned addr = progAddress();
    const unsigned words = blockAt(addr);
    if (addr % words != words - 1) {
        return;
    }
    const unsigned base = addr - (words - 1);
    const std::array<std::uint16_t, kMostLatchWords> values = latches_;
    if (!model().latchKept) {
        latches_.fill(kBlank);
    }
    const bool erase = b.erasesWords;
    const std::uint32_t us = addr == kConfigAddr || addr == kConfig2Address ? b.configUs : b.programUs;
    ++pulses_[addr];
    begin(
        [this, base, words, values, erase] {
            for (unsigned i = 0; i < words; ++i) {
                programWord(base + i, values.at(i), erase);
            }
        },
        us, b.external);
}

// Bulk erase of program memory (with the counter at 0x2000 or above also
// the ID locations and configuration, and data memory when it is
// protected) or of data memory. Where the family refuses it on a protected
// chip, nothing happens; data memory under protection is erased only with
// the configuration.
void Chip::beginBulkErase(bool program) {
    const BulkErase& e = model().bulkErase;
    if (e.refusedWhenProtected && (codeProtected() || dataProtected())) {
        return;
    }
    if (!program) {
        if (!dataProtected()) {
            begin([this] { eraseData(); }, e.us, e.external);
        }
        return;
    }
    const unsigned pc = counter_;
    const bool dataToo = dataProtected();
    begin([this, pc, dataToo] { eraseProgram(pc, dataToo); }, e.us, e.external);
}

// Chip erase (31), after Load Configuration: everything but the device ID.
void Chip::beginChipErase() {
    if (counter_ < kConfigBase) {
        return;
    }
    begin([this] { eraseProgram(kConfigBase, true); }, model().chipErase.us, false);
}

void Chip::beginRowErase(bool external, std::uint32_t us) {
    if (counter_ >= kConfigBase || codeProtected()) {
        return;
    }
    const unsigned words = model().rowWords;
    const unsigned base = progAddress() & ~(words - 1);
    begin(
        [this, base, words] {
            std::fill_n(memory_.prog.begin() + base, std::min<std::size_t>(words, memory_.prog.size() - base), kBlank);
        },
        us, external);
}

// A row erase with the counter in configuration memory: the IDs and the
// configuration words. Refused on a protected chip, whose protection only
// the chip or bulk erase may lift.
void Chip::beginConfigRowErase(bool external, std::uint32_t us) {
    if (codeProtected() || dataProtected()) {
        return;
    }
    begin([this] { eraseConfigRow(); }, us, external);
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
    const bool reserved = addr >= kConfigBase + kIdWords && addr <= kDeviceIdAddress;
    if (failing_.count(addr) != 0 || (reserved && !model().reservedWritable)) {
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
        v = static_cast<std::uint16_t>(v & (*w | ~(model().codeProtect | model().dataProtect)));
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

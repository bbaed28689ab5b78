// The enhanced mid-range chip (16F1xxx/12F1xxx), from the 16F1826/27 and
// 16F193X programming documents and the fact sheet's notes on the others:
// a 16-bit counter (0x0000-0x7FFF program memory, 0x8000 up the
// configuration block; Load Configuration goes there, Reset Address back to
// 0), latches per aligned group written by Begin Programming with the
// counter in the group, programming that only clears bits, the configuration
// block's IDs, device ID, configuration and calibration words, bulk and row
// erase, code and data protection.
#include <algorithm>

#include "sim/chip.h"

namespace lptpic::sim {

namespace {

constexpr int kCmdLoadConfig = 0x00;
constexpr int kCmdLoadProg = 0x02;
constexpr int kCmdLoadData = 0x03;
constexpr int kCmdReadProg = 0x04;
constexpr int kCmdReadData = 0x05;
constexpr int kCmdIncrement = 0x06;
constexpr int kCmdBeginInternal = 0x08;
constexpr int kCmdBulkProg = 0x09;
constexpr int kCmdBulkData = 0x0B;
constexpr int kCmdRowErase = 0x11;

constexpr unsigned kIds = 4;
constexpr unsigned kConfigOffset = 7;  // 0x8007
// Bulk erase from the configuration block acts only up to 0x8008.
constexpr unsigned kBulkLast = 0x8008;

}  // namespace

bool Chip::keyedProtected(std::uint16_t bit) const {
    return (memory_.config.at(kConfigOffset + keyed().protectWord) & bit) == 0;
}

bool Chip::keyedHearsKey() const {
    return !keyedChip() || (memory_.config.at(kConfigOffset + keyed().lvpWord) & keyed().lvp) != 0;
}

void Chip::keyedCommand(int c) {
    const unsigned block = kKeyedConfigBase;
    switch (c) {
        case kCmdLoadConfig:
            counter_ = block;
            break;
        case kCmdIncrement:
            // 0x7FFF wraps to 0, 0xFFFF to 0x8000.
            counter_ = counter_ < block ? (counter_ + 1) % block : block | ((counter_ + 1) & 0x7FFFU);
            break;
        case kResetAddress:
            counter_ = 0;
            break;
        case kCmdBeginInternal:
            keyedBegin();
            break;
        case kCmdBulkProg:
        case kCmdBulkData:
            keyedBulkErase(c == kCmdBulkProg);
            break;
        case kCmdRowErase:
            keyedRowErase();
            break;
        default:
            break;  // reads and loads go through readOut and load
    }
}

void Chip::keyedLoad(int c, std::uint16_t value) {
    if (c == kCmdLoadData) {
        if (keyed().dataCommands) {
            latchKind_ = Latch::Data;
            dataLatch_ = static_cast<std::uint16_t>(value & 0xFF);
        }
        return;
    }
    if (c != kCmdLoadProg) {
        return;  // Load Configuration's word is not kept
    }
    latchKind_ = Latch::Prog;
    const unsigned addr = counter_;
    const unsigned latches = addr < kKeyedConfigBase ? keyedGeometry(memory_.device).latches : 1;
    keyedLatches_.at(addr % latches) = static_cast<std::uint16_t>(value & kBlank);
}

std::optional<std::uint16_t> Chip::keyedReadOut(int c) {
    if (c == kCmdReadData) {
        if (!keyed().dataCommands || memory_.dataBytes() == 0) {
            return std::nullopt;
        }
        if (keyedProtected(keyed().cpd)) {
            return 0;
        }
        return storedByte(kKeyedDataBase + (counter_ & 0xFFU) % memory_.dataBytes());
    }
    if (c != kCmdReadProg) {
        return std::nullopt;
    }
    if (counter_ < kKeyedConfigBase) {
        if (keyedProtected(keyed().cp)) {
            return 0;
        }
        return counter_ < memory_.progWords() ? storedWord(counter_).value_or(kBlank) : 0;
    }
    return storedWord(counter_).value_or(0);
}

// Begin Programming, internally timed: the data latch's byte (erased
// first), the latch group around the counter, or the one ID or
// configuration word it points at. The latches are blank again after.
void Chip::keyedBegin() {
    const KeyedModel& k = keyed();
    if (latchKind_ == Latch::Data) {
        if (memory_.dataBytes() == 0) {
            return;
        }
        const unsigned addr = kKeyedDataBase + (counter_ & 0xFFU) % memory_.dataBytes();
        const std::uint16_t value = dataLatch_;
        begin([this, addr, value] { programByte(addr, value, true); }, k.dataUs, false);
        return;
    }
    const unsigned addr = counter_;
    if (addr < kKeyedConfigBase) {
        const unsigned latches = keyedGeometry(memory_.device).latches;
        const unsigned base = addr - addr % latches;
        const std::array<std::uint16_t, kKeyedMostLatches> values = keyedLatches_;
        keyedLatches_.fill(kBlank);
        ++pulses_[addr];
        begin(
            [this, base, latches, values] {
                for (unsigned i = 0; i < latches; ++i) {
                    const unsigned a = base + i;
                    if (a < memory_.prog.size() && failing_.count(a) == 0) {
                        memory_.prog[a] = static_cast<std::uint16_t>(memory_.prog[a] & values.at(i));
                    }
                }
            },
            k.programUs, false);
        return;
    }
    const unsigned offset = addr - kKeyedConfigBase;
    const bool id = offset < kIds;
    const bool config = offset >= kConfigOffset && offset < kConfigOffset + k.configWords;
    if (!id && !config) {
        return;  // the revision, the device ID and the calibration words are not written
    }
    std::uint16_t value = keyedLatches_.at(0);
    if (keySession_ && offset == kConfigOffset + k.lvpWord) {
        value = static_cast<std::uint16_t>(value | k.lvp);  // LVP is cleared only after a voltage entry
    }
    keyedLatches_.fill(kBlank);
    ++pulses_[addr];
    begin(
        [this, addr, value] {
            if (failing_.count(addr) == 0) {
                std::uint16_t* w = memory_.cellWord(addr);
                *w = static_cast<std::uint16_t>(*w & value);  // only an erase sets bits
            }
        },
        config ? k.configUs : k.programUs, false);
}

// From 0x8000-0x8008 Bulk Erase Program takes program memory, the IDs, the
// configuration words (protection with them) and, while CPD protects it,
// the data EEPROM; from program memory it spares the IDs. Bulk Erase Data
// does nothing while CPD protects. Never the device ID or calibration.
void Chip::keyedBulkErase(bool program) {
    const KeyedModel& k = keyed();
    const unsigned pc = counter_;
    if (!program) {
        if (k.dataCommands && !keyedProtected(k.cpd)) {
            begin([this] { eraseData(); }, k.bulkUs, false);
        }
        return;
    }
    if (pc > kBulkLast) {
        return;
    }
    const bool whole = pc >= kKeyedConfigBase;
    const bool dataToo = keyedProtected(k.cpd);
    begin(
        [this, whole, dataToo] {
            std::fill(memory_.prog.begin(), memory_.prog.end(), kBlank);
            if (whole) {
                std::fill_n(memory_.config.begin(), kIds, kBlank);
                std::fill_n(memory_.config.begin() + kConfigOffset, keyed().configWords, kBlank);
                if (dataToo) {
                    eraseData();
                }
            }
        },
        k.bulkUs, false);
}

// Row Erase: the row around the counter, ignored under code protection; in
// the configuration block only the IDs.
void Chip::keyedRowErase() {
    if (keyedProtected(keyed().cp)) {
        return;
    }
    const unsigned pc = counter_;
    if (pc >= kKeyedConfigBase) {
        if (pc <= kBulkLast) {
            begin([this] { std::fill_n(memory_.config.begin(), kIds, kBlank); }, keyed().rowUs, false);
        }
        return;
    }
    const unsigned row = keyedGeometry(memory_.device).row;
    const unsigned base = pc - pc % row;
    begin(
        [this, base, row] {
            if (base < memory_.prog.size()) {
                std::fill_n(memory_.prog.begin() + base, std::min<std::size_t>(row, memory_.prog.size() - base),
                            kBlank);
            }
        },
        keyed().rowUs, false);
}

}  // namespace lptpic::sim

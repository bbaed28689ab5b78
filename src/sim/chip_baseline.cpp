// The baseline chips' commands: the counter from the configuration word,
// the externally timed write, the bulk erase and the protection, as
// chip_model.h describes them.
#include <algorithm>
#include <array>

#include "sim/chip.h"

namespace lptpic::sim {

namespace {

constexpr unsigned kIdWords = 4;
constexpr int kBaselineBulkErase = kBulkEraseProg;

}  // namespace

// The storage at the counter: the configuration word before the first
// increment, then program memory, the IDs and the backup OSCCAL; null
// beyond them.
std::uint16_t* Chip::baselineCell() {
    if (onConfigWord_) {
        return &memory_.config[kConfigAddr - kConfigBase];
    }
    const unsigned words = memory_.progWords();
    if (counter_ < words) {
        return &memory_.prog[counter_];
    }
    if (counter_ < words + kIdWords) {
        return &memory_.config[counter_ - words];
    }
    if (counter_ == words + kIdWords && model().factory == Factory::MovlwBackup) {
        return &memory_.config[kBackupOscCalAddress - kConfigBase];
    }
    return nullptr;
}

// The memories' address of the cell at the counter (faults are kept by it).
unsigned Chip::baselineAddress() const {
    const unsigned words = memory_.progWords();
    if (onConfigWord_) {
        return kConfigAddr;
    }
    return counter_ < words ? counter_ : kConfigBase + (counter_ - words);
}

void Chip::baselineCommand(int c) {
    const Baseline& b = model().baseline;
    switch (c) {
        case kIncrement:
            // The address space ends below the configuration word's own
            // address, twice program memory less one: the count wraps there.
            counter_ = onConfigWord_ ? 0 : (counter_ + 1) % (2 * memory_.progWords() - 1);
            onConfigWord_ = false;
            break;
        case kBeginProg: {
            if (baselineRowAtCounter()) {
                baselineBeginRow();
                break;
            }
            std::uint16_t* cell = baselineCell();
            if (cell == nullptr) {
                break;
            }
            const std::uint16_t value = latches_[0];
            const unsigned at = baselineAddress();
            ++pulses_[at];
            begin(
                [this, cell, value, at] {
                    if (failing_.count(at) != 0) {
                        return;
                    }
                    *cell = static_cast<std::uint16_t>(*cell & value & kBlank12);  // programming only clears bits
                },
                b.programUs, true);
            break;
        }
        case kBaselineBulkErase:
            if (onConfigWord_ || counter_ == memory_.progWords()) {
                const bool everything = !onConfigWord_;
                begin(
                    [this, everything] {
                        std::fill(memory_.prog.begin(), memory_.prog.end(), kBlank12);
                        memory_.config[kConfigAddr - kConfigBase] = kBlank12;
                        if (everything) {
                            std::fill_n(memory_.config.begin(), kIdWords + 1, kBlank12);
                        }
                    },
                    b.eraseUs, false);
            }
            break;
        default:
            break;  // nothing else is decoded
    }
}

void Chip::baselineLoad(int c, std::uint16_t value) {
    if (c == kLoadProg) {
        latchKind_ = Latch::Prog;
        const unsigned at = baselineRowAtCounter() ? counter_ % model().baseline.rowWords : 0;
        latches_.at(at) = static_cast<std::uint16_t>(value & kBlank12);  // the top two bits are ignored
    }
}

// Whether the counter is in program memory of a chip that latches a group.
bool Chip::baselineRowAtCounter() const {
    return model().baseline.rowWords > 1 && !onConfigWord_ && counter_ < memory_.progWords();
}

// 8 on a chip that latches a group: every latch into the aligned group the
// counter is in (PC<11:2>), whichever group the words were loaded for;
// then the latches are blank again, so a word not loaded for this write
// is left as it was.
void Chip::baselineBeginRow() {
    const unsigned words = model().baseline.rowWords;
    const unsigned base = counter_ - counter_ % words;
    std::array<std::uint16_t, kMostLatchWords> values{};
    std::copy_n(latches_.begin(), words, values.begin());
    std::fill_n(latches_.begin(), words, kBlank12);
    for (unsigned i = 0; i < words; ++i) {
        ++pulses_[base + i];
    }
    begin(
        [this, base, words, values] {
            for (unsigned i = 0; i < words; ++i) {
                if (failing_.count(base + i) == 0) {
                    memory_.prog[base + i] = static_cast<std::uint16_t>(memory_.prog[base + i] & values.at(i) & kBlank12);
                }
            }
        },
        model().baseline.programUs, true);
}

std::optional<std::uint16_t> Chip::baselineReadOut(int c) {
    if (c != kReadProg) {
        return std::nullopt;
    }
    const std::uint16_t* cell = baselineCell();
    if (cell == nullptr) {
        return kBlank12;
    }
    const unsigned words = memory_.progWords();
    const Baseline& b = model().baseline;
    const bool hidden = !onConfigWord_ && counter_ >= b.protectFrom && counter_ < words &&
                        (b.protectsLast || counter_ + 1 < words);
    if (hidden && codeProtected()) {
        return 0;
    }
    return static_cast<std::uint16_t>(applyStuck(baselineAddress(), *cell) & kBlank12);
}

}  // namespace lptpic::sim

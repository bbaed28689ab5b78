#include "sim/chip.h"

namespace lptpic::sim {

Chip::Chip(ChipMemory memory, Clock& clock) : memory_(std::move(memory)), clock_(clock) {}

const ChipMemory& Chip::memory() {
    endCycle(false);
    return memory_;
}

std::uint16_t Chip::word(unsigned addr) {
    endCycle(false);
    if (const std::uint8_t* b = memory_.cellByte(addr)) {
        return *b;
    }
    const std::uint16_t* w = memory_.exactWord(addr);
    return w != nullptr ? *w : kBlank;
}

void Chip::setWord(unsigned addr, std::uint16_t value) {
    changed_ = true;
    if (std::uint8_t* b = memory_.cellByte(addr)) {
        *b = static_cast<std::uint8_t>(value & 0xFF);
    } else if (std::uint16_t* w = memory_.exactWord(addr)) {
        *w = value & kBlank;
    }
}

void Chip::fillBlank() {
    changed_ = true;
    memory_.blank();
}

int Chip::pulsesAt(unsigned addr) const {
    const auto it = pulses_.find(addr);
    return it == pulses_.end() ? 0 : it->second;
}

void Chip::stickBits(unsigned addr, std::uint16_t mask, std::uint16_t value) {
    auto& [stuckMask, stuckValue] = stuck_[addr];
    stuckMask = static_cast<std::uint16_t>(stuckMask | mask);
    stuckValue = static_cast<std::uint16_t>((stuckValue & ~mask) | (value & mask));
}

std::uint16_t Chip::applyStuck(unsigned addr, std::uint16_t v) const {
    const auto it = stuck_.find(addr);
    if (it == stuck_.end()) {
        return v;
    }
    return static_cast<std::uint16_t>((v & ~it->second.first) | (it->second.second & it->second.first));
}

// What the read commands see: data memory only through the data-memory
// command, whose addresses are 0x2100 up; the program-side counter never
// reaches it, however far it is incremented.
std::optional<std::uint16_t> Chip::storedByte(unsigned addr) {
    if (const std::uint8_t* b = memory_.cellByte(addr)) {
        return applyStuck(addr, *b);
    }
    return std::nullopt;
}

std::optional<std::uint16_t> Chip::storedWord(unsigned addr) {
    if (const std::uint16_t* w = memory_.cellWord(addr)) {
        return applyStuck(addr, *w);
    }
    return std::nullopt;
}

// The chip word address the counter points at for program-side commands.
unsigned Chip::progAddress() const {
    const unsigned base = configBaseOf(memory_.device);
    return counter_ < base ? counter_ % memory_.progWords() : counter_;
}

// Ends a begun cycle: done if its time has passed, otherwise it is cut
// short when something interrupts it, or kept waiting.
void Chip::endCycle(bool interrupted) {
    if (!pending_) {
        return;
    }
    if (pending_->external) {
        // Only End Programming ends it; leaving programming mode loses it.
        if (interrupted) {
            pending_.reset();
            ++cutShort_;
        }
        return;
    }
    if (clock_.nowUs() - pending_->startUs >= pending_->minUs) {
        const Pending done = *pending_;
        pending_.reset();
        commitCycle(done);
    } else if (interrupted) {
        pending_.reset();
        ++cutShort_;
    }
}

void Chip::commitCycle(const Pending& p) {
    changed_ = true;
    p.effect();
}

void Chip::endPulse() {
    if (!pulse_) {
        return;
    }
    const Pulse p = *pulse_;
    pulse_.reset();
    ++pulses_[p.addr];
    if (clock_.nowUs() - p.startUs < p.minUs) {
        return;  // too short to program anything
    }
    const int given = ++fullPulses_[p.addr];
    const auto need = pulsesNeeded_.find(p.addr);
    if (failing_.count(p.addr) != 0 || given < (need == pulsesNeeded_.end() ? 1 : need->second)) {
        return;
    }
    if (std::uint16_t* w = memory_.cellWord(p.addr)) {
        *w = static_cast<std::uint16_t>(*w & p.value);  // EPROM bits only go from 1 to 0
        changed_ = true;
    }
}

void Chip::enterProgramming(bool byKey) {
    keySession_ = byKey;
    counter_ = 0;
    onConfigWord_ = baseline();
    latchKind_ = Latch::Prog;
    lastCommands_ = {-1, -1};
    latches_.fill(kBlank);
    keyedLatches_.fill(kBlank);
    dataLatch_ = 0xFF;
}

void Chip::leaveProgramming() {
    endCycle(true);
    pulse_.reset();
}

void Chip::commandStarts() {
    if (pending_ && pending_->external) {
        return;  // the command decides: End Programming ends it, anything else abandons it
    }
    endCycle(true);
}

void Chip::increment() {
    counter_ = counter_ < kConfigBase ? (counter_ + 1) % kConfigBase : kConfigBase | ((counter_ + 1) & 0x1FFFU);
}

void Chip::command(int c) {
    if (keyedChip()) {
        keyedCommand(c);
        return;
    }
    // The 16F84's erase: commands 1 and 7 right before begin-programming,
    // on the configuration word.
    const bool eraseArmed =
        lastCommands_.first == kEraseSetup1 && lastCommands_.second == kEraseSetup2 && counter_ == kConfigAddr;
    const int before = lastCommands_.second;
    lastCommands_ = {lastCommands_.second, c};
    if (endExternal(c)) {
        return;
    }
    if (baseline()) {
        baselineCommand(c);
        return;
    }
    const ChipModel& m = model();
    if (c == m.endProgramming) {
        endPulse();
        return;
    }
    switch (c) {
        case kLoadConfig:
            counter_ = kConfigBase;
            break;
        case kIncrement:
            increment();
            break;
        case kBeginProg:
            beginProgramming(before, eraseArmed);
            break;
        case kBeginProgExternal:
            beginCycle(m.beginOnly);
            break;
        case kBulkEraseProg:
        case kBulkEraseData:
            if (m.bulkErase.start == BulkStart::SelfTimed) {
                beginBulkErase(c == kBulkEraseProg);
            }  // elsewhere the begin-programming that follows starts it
            break;
        case kChipErase:
            if (m.chipErase.decoded) {
                beginChipErase();
            }
            break;
        case kRowErase:
            if (m.rowErase.decoded && counter_ >= kConfigBase) {
                beginConfigRowErase(false, m.rowErase.us);
            } else if (m.rowErase.decoded) {
                beginRowErase(false, m.rowErase.us);
            }
            break;
        default:
            break;
    }
}

void Chip::load(int c, std::uint16_t value) {
    if (keyedChip()) {
        keyedLoad(c, value);
        return;
    }
    if (baseline()) {
        baselineLoad(c, value);
        return;
    }
    latchKind_ = c == kLoadData ? Latch::Data : Latch::Prog;
    if (c == kLoadData) {
        dataLatch_ = static_cast<std::uint16_t>(value & 0xFF);
        return;
    }
    if (c == kLoadConfig && !model().loadConfigLatched) {
        return;  // its frame only moves the counter
    }
    const unsigned addr = progAddress();
    latches_.at(addr % blockAt(addr)) = static_cast<std::uint16_t>(value & kBlank);
}

std::optional<std::uint16_t> Chip::readOut(int c) {
    if (keyedChip()) {
        return keyedReadOut(c);
    }
    if (baseline()) {
        return baselineReadOut(c);
    }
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

}  // namespace lptpic::sim

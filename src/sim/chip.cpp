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

bool Chip::isProtected() const { return (memory_.config[kConfigAddr - kConfigBase] & protectBits()) != protectBits(); }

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
unsigned Chip::progAddress() const { return counter_ < kConfigBase ? counter_ % memory_.progWords() : counter_; }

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
    if (p.effect) {
        p.effect();
        return;
    }
    if (p.erase) {
        memory_.blank();
        return;
    }
    if (failing_.count(p.addr) != 0) {
        return;
    }
    if (p.dataMemory) {
        if (std::uint8_t* b = memory_.cellByte(p.addr)) {
            *b = static_cast<std::uint8_t>(p.value & 0xFF);
        }
    } else if (std::uint16_t* w = memory_.cellWord(p.addr)) {
        auto v = static_cast<std::uint16_t>(p.value & kBlank);
        if (p.addr == kConfigAddr) {
            // Protection once set goes only with the bulk erase: rewriting
            // the word cannot lift it and show the memory.
            v = static_cast<std::uint16_t>(v & (*w | ~protectBits()));
        }
        *w = v;
    }
}

void Chip::endPulse() {
    if (!pulse_) {
        return;
    }
    const Pulse p = *pulse_;
    pulse_.reset();
    ++pulses_[p.addr];
    if (clock_.nowUs() - p.startUs < kEpromPulseUs) {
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

void Chip::enterProgramming() {
    counter_ = 0;
    latch_ = kBlank;
    latchKind_ = Latch::Prog;
    lastCommands_ = {-1, -1};
    latches_.fill(kBlank);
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

std::uint16_t Chip::readProg() {
    const unsigned addr = progAddress();
    if (addr < kConfigBase && isProtected()) {
        return 0;
    }
    return storedWord(addr).value_or(kBlank);
}

void Chip::command(int c) {
    // The bulk erase: commands 1 and 7 right before begin-programming, on
    // the configuration word.
    const bool eraseArmed =
        lastCommands_.first == kEraseSetup1 && lastCommands_.second == kEraseSetup2 && counter_ == kConfigAddr;
    const int before = lastCommands_.second;
    lastCommands_ = {lastCommands_.second, c};
    if (!originalDevice(memory_.device)) {
        familyCommand(c, before, eraseArmed);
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
            beginProgramming(eraseArmed);
            break;
        case kEndProg:
            if (!eeprom()) {
                endPulse();
            }
            break;
        default:
            break;
    }
}

void Chip::beginProgramming(bool eraseArmed) {
    const unsigned addr = latchKind_ == Latch::Data ? dataAddress() : progAddress();
    if (!eeprom()) {
        if (latchKind_ == Latch::Prog) {
            pulse_ = Pulse{addr, latch_, clock_.nowUs()};
        }
        return;
    }
    Pending p;
    p.erase = eraseArmed;
    p.dataMemory = latchKind_ == Latch::Data;
    p.addr = addr;
    p.value = latch_;
    p.startUs = clock_.nowUs();
    if (!eraseArmed) {
        ++pulses_[addr];
    }
    pending_ = p;
}

void Chip::load(int c, std::uint16_t value) {
    if (!originalDevice(memory_.device)) {
        familyLoad(c, value);
    }
    latch_ = static_cast<std::uint16_t>(value & kBlank);
    latchKind_ = c == kLoadData ? Latch::Data : Latch::Prog;
}

std::optional<std::uint16_t> Chip::readOut(int c) {
    if (!originalDevice(memory_.device)) {
        return familyRead(c);
    }
    if (c == kReadData) {
        return eeprom() ? storedByte(dataAddress()) : std::nullopt;
    }
    return readProg();
}

}  // namespace lptpic::sim

/*
 * Simulates a PIC18 chip at the level of its serial programming clock. Clock edges collect frames
 * of a 4-bit command and a 16-bit operand, low bit first; a complete operand goes to the core
 * instruction decoder or the table write logic, while a table read answers during the operand's
 * second half. Writes and erases do not act at once: they are stored as pending effects with their
 * required times, and later clock edges decide from the elapsed time whether they take place or
 * are lost. EEPROM writes are instead completed when their busy state is asked for. Protection
 * bits are read live from the configuration bytes. A session begins with enterProgramming and ends
 * with leaveProgramming, which settles what is still pending.
 */
#include "sim/pic18_chip.h"

#include <algorithm>

namespace lptpic::sim {

namespace {

// 4-bit commands.
constexpr int kCore = 0x0;
constexpr int kShiftTablat = 0x2;
constexpr int kTableRead = 0x8;         // 1000-1011: *, *+, *-, +*
constexpr int kTableWrite = 0xC;        // no increment
constexpr int kTableWriteInc = 0xD;     // post-increment by 2
constexpr int kTableWriteStartInc = 0xE;  // start, post-increment by 2 (or post-decrement, XX2/X320)
constexpr int kTableWriteStart = 0xF;

// Special function registers, by their access-bank address (0xF00 | f).
constexpr std::uint8_t kTblptrU = 0xF8;
constexpr std::uint8_t kTblptrH = 0xF7;
constexpr std::uint8_t kTblptrL = 0xF6;
constexpr std::uint8_t kTablat = 0xF5;
constexpr std::uint8_t kEeadrH = 0xAA;
constexpr std::uint8_t kEeadr = 0xA9;
constexpr std::uint8_t kEedata = 0xA8;
constexpr std::uint8_t kEecon2 = 0xA7;
constexpr std::uint8_t kEecon1 = 0xA6;

// EECON1 bits.
constexpr std::uint8_t kEepgd = 0x80;
constexpr std::uint8_t kCfgs = 0x40;
constexpr std::uint8_t kWren = 0x04;
constexpr std::uint8_t kWr = 0x02;
constexpr std::uint8_t kRd = 0x01;

constexpr std::uint32_t kTblptrMask = 0x3FFFFF;
constexpr std::uint32_t kConfigProtect = kPic18ConfigBase + 8;  // CONFIG5L: CPn; CONFIG5H: CPB, CPD
constexpr std::uint8_t kCpb = 0x40;
constexpr std::uint8_t kCpd = 0x80;

// The commands whose operand phase carries data out of the chip: 0x2 and 0x8 to 0xB.
bool isRead(int c) { return c == kShiftTablat || (c >= kTableRead && c <= kTableRead + 3); }

bool inIds(std::uint32_t a) { return a >= kPic18IdBase && a < kPic18IdBase + kPic18Ids; }
bool inConfig(std::uint32_t a) { return a >= kPic18ConfigBase && a < kPic18ConfigBase + kPic18ConfigBytes; }

// A table write's byte for a single-byte target: the operand's low byte at
// an even address, its high byte at an odd one.
std::uint8_t byteFor(std::uint32_t addr, std::uint16_t operand) {
    return static_cast<std::uint8_t>((addr & 1) != 0 ? operand >> 8 : operand & 0xFF);
}

}  // namespace

Pic18Chip::Pic18Chip(const Pic18Part& part, Clock& clock)
    : part_(part),
      clock_(clock),
      code_(part.codeBytes, 0xFF),
      eeprom_(std::max<std::size_t>(part.eepromBytes, 1), 0xFF),
      buffer_(part.bufferBytes, 0xFF) {
    ids_.fill(0xFF);
    config_.fill(0xFF);
}

// The raw cell, without the code protection or the configuration mask that tableRead applies.
std::uint8_t Pic18Chip::byte(std::uint32_t addr) const {
    if (addr < code_.size()) {
        return code_[addr];
    }
    if (inIds(addr)) {
        return ids_.at(addr - kPic18IdBase);
    }
    if (inConfig(addr)) {
        return config_.at(addr - kPic18ConfigBase);
    }
    if (addr == kPic18DevId1) {
        return static_cast<std::uint8_t>((part_.deviceId & 0xFF) | kPic18Revision);
    }
    if (addr == kPic18DevId1 + 1) {
        return static_cast<std::uint8_t>(part_.deviceId >> 8);
    }
    return 0;
}

// Stores the value outright, so unlike program() it can turn a 0 bit back into 1. The device ID
// and unmapped addresses are ignored.
void Pic18Chip::setByte(std::uint32_t addr, std::uint8_t value) {
    if (addr < code_.size()) {
        code_[addr] = value;
    } else if (inIds(addr)) {
        ids_.at(addr - kPic18IdBase) = value;
    } else if (inConfig(addr)) {
        config_.at(addr - kPic18ConfigBase) = value;
    }
}

// Resets the serial state, the registers and pending operations; the memory cells keep their
// contents.
void Pic18Chip::enterProgramming() {
    operand_ = false;
    bits_ = 0;
    shift_ = 0;
    out_.reset();
    driving_ = false;
    w_ = 0;
    tblptr_ = 0;
    tablat_ = 0;
    eecon1_ = 0;
    eeadr_ = 0;
    eeadrh_ = 0;
    eedata_ = 0;
    unlock_ = 0;
    secondWord_ = false;
    std::fill(buffer_.begin(), buffer_.end(), std::uint8_t{0xFF});
    armed_.reset();
    erase_.reset();
    eepromWrite_.reset();
}

void Pic18Chip::leaveProgramming() {
    settleTimed(true);
    driving_ = false;
}

std::optional<int> Pic18Chip::driven() const {
    return driving_ ? std::optional<int>(drivenBit_) : std::nullopt;
}

// Cycles judged now: a write whose P10 has run, an erase the clock waited
// out, an EEPROM write that is done. Leaving, whatever is not done is lost.
void Pic18Chip::settleTimed(bool leaving) {
    // fallUs is set only once the hold was long enough, so the first clock edge after it decides:
    // if P10 has not passed by then, the write is dropped.
    if (armed_ && armed_->fallUs) {
        if (now() - *armed_->fallUs >= model().p10Us) {
            armed_->effect();
        }
        armed_.reset();
    } else if (leaving) {
        armed_.reset();
    }
    // The same rule for an erase: once its time runs, the next rising clock either finds it
    // complete or cancels it, so the clock must stay idle meanwhile.
    if (erase_ && erase_->startUs) {
        if (now() - *erase_->startUs >= erase_->us) {
            erase_->effect();
        }
        erase_.reset();
    } else if (leaving) {
        erase_.reset();
    }
    if (leaving && eepromWrite_) {
        (void)eepromBusy();
        eepromWrite_.reset();
    }
}

void Pic18Chip::clockRises() {
    // The last data bit stays on the line after the operand ends and is released only when the
    // next command begins.
    if (!operand_ && bits_ == 0) {
        driving_ = false;
    }
    settleTimed(false);
    if (!operand_ && bits_ == 3) {
        fourthClockRises();
    }
    // bits_ counts falling edges, so the ninth operand clock rises with bits_ at 8 and puts out
    // bit 0; the sixteenth puts out bit 7.
    if (operand_ && out_ && bits_ >= 8) {
        driving_ = true;
        drivenBit_ = (*out_ >> (bits_ - 8)) & 1;
    }
}

void Pic18Chip::clockFalls(int level) {
    if (!operand_) {
        shift_ |= static_cast<std::uint32_t>(level & 1) << bits_;
        if (++bits_ < 4) {
            return;
        }
        command_ = static_cast<int>(shift_);
        // Must see the command now, before its operand arrives, so `nop` is true for every core
        // instruction frame, whatever its operand turns out to be.
        fourthClockFalls(command_ == kCore);
        operand_ = true;
        bits_ = 0;
        shift_ = 0;
        if (isRead(command_)) {
            // The byte is fetched as the command is decoded and shifted out in the second half.
            const int c = command_;
            if (c == kShiftTablat) {
                out_ = tablat_;
            } else {
                // Pre-increment moves the pointer before the fetch, the other two forms after it.
                // The mask wraps it at 22 bits: 0x3FFFFF + 1 gives 0, and 0 - 1 gives 0x3FFFFF.
                if (c == kTableRead + 3) {
                    tblptr_ = (tblptr_ + 1) & kTblptrMask;
                }
                tablat_ = tableRead(tblptr_);
                out_ = tablat_;
                if (c == kTableRead + 1) {
                    tblptr_ = (tblptr_ + 1) & kTblptrMask;
                } else if (c == kTableRead + 2) {
                    tblptr_ = (tblptr_ - 1) & kTblptrMask;
                }
            }
        }
        return;
    }
    shift_ |= static_cast<std::uint32_t>(level & 1) << bits_;
    if (++bits_ == 16) {
        operandDone();
    }
}

void Pic18Chip::fourthClockRises() {
    // Only the first fourth clock after arming is stamped. The frame that armed the write is
    // already past its own, so this is the next frame's.
    if (armed_ && !armed_->riseUs) {
        armed_->riseUs = now();
    }
}

// The fourth clock falls: a write's P9 hold is judged, and a NOP counts
// towards an erase or EEPROM write that waits for it.
void Pic18Chip::fourthClockFalls(bool nop) {
    if (armed_ && armed_->riseUs && !armed_->fallUs) {
        const std::uint64_t t = now();
        if (t - *armed_->riseUs >= armed_->holdUs) {
            armed_->fallUs = t;
        } else {
            armed_.reset();  // released too soon: nothing is written
        }
    }
    for (std::optional<AfterNops>* wait : {&erase_, &eepromWrite_}) {
        // Nothing is pending, or the time is already running and later commands no longer matter.
        if (!*wait || (*wait)->startUs) {
            continue;
        }
        // Any other command before the count is complete cancels the waiting operation.
        if (!nop) {
            wait->reset();
            continue;
        }
        if (--(*wait)->nopsLeft == 0) {
            (*wait)->startUs = now();
        }
    }
}

void Pic18Chip::operandDone() {
    const auto operand = static_cast<std::uint16_t>(shift_);
    operand_ = false;
    bits_ = 0;
    shift_ = 0;
    const int c = command_;
    out_.reset();
    // The operand of a read is only clock pulses for the outgoing byte, so its value is not used.
    if (isRead(c)) {
        return;
    }
    switch (c) {
        case kCore:
            instruction(operand);
            break;
        case kTableWrite:
        case kTableWriteInc:
            tableWrite(tblptr_, operand);
            if (c == kTableWriteInc) {
                tblptr_ = (tblptr_ + 2) & kTblptrMask;
            }
            break;
        case kTableWriteStartInc:
            tableWrite(tblptr_, operand);
            // On these models the command only loads the buffer and steps back; on the others it
            // starts programming at the old address before stepping on.
            if (model().cmd1110Decrements) {
                tblptr_ = (tblptr_ - 2) & kTblptrMask;
            } else {
                startProgramming(tblptr_);
                tblptr_ = (tblptr_ + 2) & kTblptrMask;
            }
            break;
        case kTableWriteStart:
            tableWrite(tblptr_, operand);
            startProgramming(tblptr_);
            break;
        default:
            break;
    }
}

void Pic18Chip::instruction(std::uint16_t op) {
    // The second word is an address and must be swallowed, or its bits could be taken for an
    // instruction.
    if (secondWord_) {
        secondWord_ = false;  // GOTO's second word
        return;
    }
    const auto f = static_cast<std::uint8_t>(op & 0xFF);
    const unsigned high = op >> 8;
    const bool keepsUnlock = high == 0x0E || (high == 0x6E && f == kEecon2);
    // The unlock survives only the instructions that belong to its sequence: MOVLW, MOVWF EECON2
    // and 0x82A6, which is BSF EECON1,WR. Anything else, a NOP included, makes the sequence start
    // again.
    if (!keepsUnlock && op != 0x82A6) {
        unlock_ = 0;
    }
    if (high == 0x0E) {  // MOVLW
        w_ = f;
    } else if (high == 0x6E) {  // MOVWF f
        writeRegister(f, w_);
    } else if (high == 0x50) {  // MOVF f,W
        w_ = readRegister(f);
    } else if (high == 0x2A) {  // INCF f,F
        writeRegister(f, static_cast<std::uint8_t>(readRegister(f) + 1));
    } else if ((op >> 12) == 0x8 || (op >> 12) == 0x9) {  // BSF, BCF (access bank)
        // Bit 8 selects the banked form, which is ignored; only access bank addresses are
        // modelled. For 0x82A6, the bit number is (op >> 9) & 7 = 1, so the mask is 0x02.
        if ((op & 0x0100) != 0) {
            return;
        }
        const auto bit = static_cast<std::uint8_t>(1U << ((op >> 9) & 7));
        const std::uint8_t v = readRegister(f);
        writeRegister(f, static_cast<std::uint8_t>((op >> 12) == 0x8 ? v | bit : v & ~bit));
    } else if (high == 0xEF) {  // GOTO: its second word follows
        secondWord_ = true;
    }
}

std::uint8_t Pic18Chip::readRegister(std::uint8_t f) {
    switch (f) {
        case kTblptrU: return static_cast<std::uint8_t>(tblptr_ >> 16);
        case kTblptrH: return static_cast<std::uint8_t>(tblptr_ >> 8);
        case kTblptrL: return static_cast<std::uint8_t>(tblptr_);
        case kTablat: return tablat_;
        case kEeadrH: return eeadrh_;
        case kEeadr: return eeadr_;
        case kEedata: return eedata_;
        // WR is never stored in eecon1_, so it is worked out here. Asking may itself complete the
        // write, which is how polling EECON1 finishes it.
        case kEecon1: return static_cast<std::uint8_t>(eepromBusy() ? eecon1_ | kWr : eecon1_ & ~kWr);
        default: return 0;
    }
}

void Pic18Chip::writeRegister(std::uint8_t f, std::uint8_t value) {
    switch (f) {
        case kTblptrU: tblptr_ = (tblptr_ & 0x00FFFF) | ((value & 0x3FU) << 16); break;
        case kTblptrH: tblptr_ = (tblptr_ & 0x3F00FF) | (static_cast<std::uint32_t>(value) << 8); break;
        case kTblptrL: tblptr_ = (tblptr_ & 0x3FFF00) | value; break;
        case kTablat: tablat_ = value; break;
        case kEeadrH: eeadrh_ = value; break;
        case kEeadr: eeadr_ = value; break;
        case kEedata: eedata_ = value; break;
        case kEecon2:
            // Counts the unlock's progress: 0x55 gives 1, and 0xAA directly after it gives 2. Any
            // other value, or 0xAA without the 0x55, goes back to 0.
            unlock_ = value == 0x55 ? 1 : (value == 0xAA && unlock_ == 1 ? 2 : 0);
            break;
        case kEecon1: setEecon1(value); break;
        default: break;
    }
}

// RD reads the EEPROM byte into EEDATA at once; WR starts a write when
// WREN (and, where the family asks, the unlock) allows; neither is kept.
void Pic18Chip::setEecon1(std::uint8_t value) {
    const bool rd = (value & kRd) != 0 && (eecon1_ & kRd) == 0;
    const bool wr = (value & kWr) != 0 && (eecon1_ & kWr) == 0;
    eecon1_ = static_cast<std::uint8_t>(value & ~(kRd | kWr));
    // Judged on the bits just written, so one write to EECON1 can select the EEPROM, set WREN and
    // start the operation together.
    const bool dataSide = (eecon1_ & (kEepgd | kCfgs)) == 0;
    if (rd && dataSide) {
        eedata_ = dataProtected() ? 0 : eeprom_.at(eepromAddress());
    }
    if (wr) {
        const bool unlocked = !model().eepromUnlock || unlock_ == 2;
        // The unlock is used up by each attempt, even one that is refused below.
        unlock_ = 0;
        // A read-modify-write of EECON1 during a write carries WR back in as 1; the busy check
        // keeps that from starting a second write.
        if (dataSide && (eecon1_ & kWren) != 0 && unlocked && !eepromBusy()) {
            startEepromWrite();
        }
    }
}

std::uint32_t Pic18Chip::eepromAddress() const {
    // Wraps by the size: with 256 bytes, address 0x0105 reaches byte 5.
    return ((static_cast<std::uint32_t>(eeadrh_) << 8) | eeadr_) % eeprom_.size();
}

void Pic18Chip::startEepromWrite() {
    // Address, value and protection are fixed at the start, so changing the registers while the
    // write runs does not alter it.
    const std::uint32_t addr = eepromAddress();
    const std::uint8_t value = eedata_;
    const bool refused = dataProtected();
    AfterNops w;
    w.effect = [this, addr, value, refused] {
        if (!refused) {
            eeprom_.at(addr) = value;
        }
    };
    w.nopsLeft = model().eepromNops;
    w.us = model().eepromUs;
    // With no NOPs to wait for, fourthClockFalls would never start the time, so it starts here.
    if (w.nopsLeft == 0) {
        w.startUs = now();
    }
    eepromWrite_ = std::move(w);
}

// WR as it reads now: set from the write's start until its time has passed,
// when the byte is written.
bool Pic18Chip::eepromBusy() {
    if (!eepromWrite_) {
        return false;
    }
    if (eepromWrite_->startUs && now() - *eepromWrite_->startUs >= eepromWrite_->us) {
        // The effect must run before the reset, which destroys it.
        eepromWrite_->effect();
        eepromWrite_.reset();
        return false;
    }
    return true;
}

std::uint8_t Pic18Chip::tableRead(std::uint32_t addr) const {
    if (addr < code_.size()) {
        return codeProtected(addr) ? 0 : code_[addr];
    }
    if (inConfig(addr)) {
        const std::uint32_t n = addr - kPic18ConfigBase;
        // Bits outside the part's mask read as 0, whatever the stored byte holds.
        return static_cast<std::uint8_t>(config_.at(n) & part_.configMask.at(n));
    }
    return byte(addr);  // IDs, the device ID; 0 elsewhere
}

void Pic18Chip::tableWrite(std::uint32_t addr, std::uint16_t operand) {
    if (addr < code_.size() || inIds(addr)) {
        // A word always fills an even and odd pair. With a 32-byte buffer, address 0x47 is taken
        // as 0x46 and fills bytes 6 and 7.
        const std::uint32_t even = addr & ~1U;
        buffer_.at(even % buffer_.size()) = static_cast<std::uint8_t>(operand & 0xFF);
        buffer_.at((even + 1) % buffer_.size()) = static_cast<std::uint8_t>(operand >> 8);
    } else if (inConfig(addr)) {
        configLatch_ = byteFor(addr, operand);
    } else if (addr == kPic18EraseReg5) {
        // Only kept here; the write to the other erase register arms the erase, so on models that
        // use both bytes this one has to come first.
        eraseHigh_ = byteFor(addr, operand);
    } else if (addr == kPic18EraseReg4) {
        const std::uint8_t low = byteFor(addr, operand);
        armErase(model().eraseHighByte ? static_cast<std::uint16_t>((eraseHigh_ << 8) | low) : low);
    }
}

// Start programming: the buffer's row at `addr` (code or IDs) or the
// configuration byte there, once the next frame's fourth clock has held.
void Pic18Chip::startProgramming(std::uint32_t addr) {
    const bool code = addr < code_.size() || inIds(addr);
    const bool config = inConfig(addr);
    const bool wren = !model().writeNeedsWren || (eecon1_ & kWren) != 0;
    const bool cfgs = (eecon1_ & kCfgs) != 0;
    // Programming needs EEPGD set, WREN where the model asks for it, and CFGS set for
    // configuration bytes but clear for code and IDs.
    const bool ready = (eecon1_ & kEepgd) != 0 && wren && (config ? cfgs : !cfgs);
    if (code) {
        const std::uint32_t row = addr - addr % buffer_.size();
        // Swapping leaves the buffer all 0xFF for the next row, and does so even when the write is
        // not ready, so the loaded bytes are then lost. The effect owns its copy, which later
        // table writes cannot change.
        std::vector<std::uint8_t> bytes(buffer_.size(), 0xFF);
        bytes.swap(buffer_);
        if (ready) {
            arm(
                [this, row, bytes] {
                    for (std::size_t i = 0; i < bytes.size(); ++i) {
                        program(row + static_cast<std::uint32_t>(i), bytes[i]);
                    }
                },
                model().p9Us);
        }
    } else if (config && ready) {
        const std::uint8_t value = configLatch_;
        arm([this, addr, value] { program(addr, value); }, model().p9ConfigUs);
    }
}

void Pic18Chip::arm(std::function<void()> effect, std::uint32_t holdUs) {
    armed_ = Armed{};
    armed_->effect = std::move(effect);
    armed_->holdUs = holdUs;
}

void Pic18Chip::program(std::uint32_t addr, std::uint8_t value) {
    if (addr < code_.size()) {
        if (!codeProtected(addr)) {
            // Programming can only turn 1 into 0: 0xF0 written over 0x3C leaves 0x30. Hence 0xFF
            // from an unloaded buffer byte changes nothing.
            code_[addr] &= value;
        }
    } else if (inIds(addr)) {
        ids_.at(addr - kPic18IdBase) &= value;
    } else if (inConfig(addr)) {
        const std::uint32_t n = addr - kPic18ConfigBase;
        // Bits outside the mask are forced to 1 in the value and so stay as they are: with mask
        // 0x0F, writing 0x05 over 0xFF stores 0xF5.
        config_.at(n) &= static_cast<std::uint8_t>(value | ~part_.configMask.at(n));
    }
}

void Pic18Chip::armErase(std::uint16_t code) {
    for (const Pic18EraseCode& e : model().erases) {
        // A code of 0 in the model's table never matches, and an unknown code arms nothing.
        if (e.code != 0 && e.code == code) {
            erase_ = AfterNops{};
            erase_->effect = [this, e] { erase(e); };
            // The frame that arms the erase does not count itself, as its fourth clock has already
            // fallen; the next two core commands do.
            erase_->nopsLeft = 2;
            erase_->us = model().p11Us + model().p10Us;
            return;
        }
    }
}

void Pic18Chip::erase(const Pic18EraseCode& e) {
    const auto blank = [this](std::uint32_t from, std::uint32_t to) {
        // Clamped to the code memory, so a range reaching past its end is cut short and one lying
        // wholly beyond it erases nothing.
        to = std::min<std::uint32_t>(to, static_cast<std::uint32_t>(code_.size()));
        if (from < to) {
            std::fill(code_.begin() + from, code_.begin() + to, std::uint8_t{0xFF});
        }
    };
    switch (e.what) {
        case Pic18Erase::Chip:
            blank(0, static_cast<std::uint32_t>(code_.size()));
            ids_.fill(0xFF);
            config_.fill(0xFF);
            std::fill(eeprom_.begin(), eeprom_.end(), std::uint8_t{0xFF});
            break;
        case Pic18Erase::Data: std::fill(eeprom_.begin(), eeprom_.end(), std::uint8_t{0xFF}); break;
        case Pic18Erase::Boot: blank(0, part_.bootBytes); break;
        case Pic18Erase::Ids: ids_.fill(0xFF); break;
        case Pic18Erase::Config: {
            // Not a way round the protection: refused while any of it is on.
            const bool anyProtection =
                (config_.at(8) | static_cast<std::uint8_t>(~part_.configMask.at(8))) != 0xFF ||
                (config_.at(9) | static_cast<std::uint8_t>(~part_.configMask.at(9))) != 0xFF;
            if (!anyProtection) {
                config_.fill(0xFF);
            }
            break;
        }
        case Pic18Erase::Block: {
            // The boot bytes are left out of their block. With 0x2000-byte blocks and 0x800 boot
            // bytes, block 0 erases 0x0800 to 0x1FFF.
            const std::uint32_t from = std::max(e.block * part_.blockBytes, part_.bootBytes);
            blank(from, (e.block + 1U) * part_.blockBytes);
            break;
        }
    }
}

// A cleared bit means protected. The boot area obeys CPB alone, even though it lies in block 0;
// blocks numbered cpBits or higher have no bit and count as unprotected.
bool Pic18Chip::codeProtected(std::uint32_t addr) const {
    if (addr < part_.bootBytes) {
        return (config_.at(kConfigProtect + 1 - kPic18ConfigBase) & kCpb) == 0;
    }
    const std::uint32_t block = addr / part_.blockBytes;
    return block < part_.cpBits && (config_.at(kConfigProtect - kPic18ConfigBase) & (1U << block)) == 0;
}

bool Pic18Chip::dataProtected() const { return (config_.at(kConfigProtect + 1 - kPic18ConfigBase) & kCpd) == 0; }

}  // namespace lptpic::sim

#include "sim/wide_chip.h"

#include <algorithm>
#include <utility>

namespace lptpic::sim {

namespace {

// CONFIG4, the configuration word that holds LVP.
constexpr std::uint32_t kLvpWord = 3;

constexpr int kLoadPc = 0x80;
constexpr int kBulkErase = 0x18;
constexpr int kRowErase = 0xF0;
constexpr int kLoadLatch = 0x00;
constexpr int kLoadLatchInc = 0x02;
constexpr int kRead = 0xFC;
constexpr int kReadInc = 0xFE;
constexpr int kIncrement = 0xF8;
constexpr int kBeginInternal = 0xE0;  // PIC18-Q: program data, then the PC moves on
constexpr int kBeginExternal = 0xC0;  // PIC18-Q: program data, the PC kept
constexpr int kEndExternal = 0x82;

constexpr int kCommandBits = 8;
constexpr int kPayloadClocks = 24;

// Bulk erase regions, as the payload's bit field has them.
constexpr unsigned kEraseEeprom = 0x1;
constexpr unsigned kEraseCode = 0x2;
constexpr unsigned kEraseIds = 0x4;
constexpr unsigned kEraseConfig = 0x8;
constexpr unsigned kEraseAll = 0xF;

bool isRead(int c) { return c == kRead || c == kReadInc; }

}  // namespace

WideChip::WideChip(const WidePart& part, Clock& clock)
    : part_(part),
      clock_(clock),
      code_(part.codeCells, blank()),
      ids_(model().ids, blank()),
      config_(part.configMask.size(), blank()),
      eeprom_(part.eepromBytes, 0xFF) {
    latches_.fill(0x3FFF);
}

WideChip::Where WideChip::locate(std::uint32_t addr) const {
    const WideModel& m = model();
    const auto in = [addr](std::uint32_t base, std::size_t size) { return addr >= base && addr - base < size; };
    if (addr < code_.size()) {
        return {Area::Code, addr};
    }
    if (in(m.idBase, ids_.size())) {
        return {Area::Ids, addr - m.idBase};
    }
    if (in(m.configBase, config_.size())) {
        return {Area::Config, addr - m.configBase};
    }
    if (in(m.eepromBase, eeprom_.size())) {
        return {Area::Eeprom, addr - m.eepromBase};
    }
    // The revision and device ID: a word on the PIC16, two bytes on the PIC18-Q.
    const std::size_t fixed = m.pic18 ? 2 : 1;
    if (in(m.revisionAddr, fixed)) {
        return {Area::Revision, addr - m.revisionAddr};
    }
    if (in(m.deviceIdAddr, fixed)) {
        return {Area::DeviceId, addr - m.deviceIdAddr};
    }
    return {};
}

std::uint16_t* WideChip::storage(std::uint32_t addr) {
    const Where w = locate(addr);
    switch (w.area) {
        case Area::Code: return &code_.at(w.index);
        case Area::Ids: return &ids_.at(w.index);
        case Area::Config: return &config_.at(w.index);
        case Area::Eeprom: return &eeprom_.at(w.index);
        default: return nullptr;
    }
}

// One cell as a read shows it: protected memory 0, a configuration cell's
// unimplemented bits 0.
std::uint16_t WideChip::visible(std::uint32_t addr) const {
    const Where w = locate(addr);
    const auto fixed = [&w](std::uint16_t word) {
        return static_cast<std::uint16_t>(w.index == 0 ? word & 0xFF : word >> 8);
    };
    switch (w.area) {
        case Area::Code: return codeProtected() ? 0 : code_.at(w.index);
        case Area::Ids: return ids_.at(w.index);
        case Area::Config: return static_cast<std::uint16_t>(config_.at(w.index) & part_.configMask[w.index]);
        case Area::Eeprom: return eepromProtected() ? 0 : eeprom_.at(w.index);
        case Area::Revision: return model().pic18 ? fixed(model().revision) : model().revision;
        case Area::DeviceId: return model().pic18 ? fixed(part_.deviceId) : part_.deviceId;
        case Area::None: break;
    }
    return 0;
}

std::uint16_t WideChip::cell(std::uint32_t addr) {
    settle(false);
    const Where w = locate(addr);
    if (w.area == Area::Code || w.area == Area::Eeprom) {
        const std::uint16_t* s = storage(addr);
        return *s;
    }
    return visible(addr);
}

void WideChip::setCell(std::uint32_t addr, std::uint16_t value) {
    if (std::uint16_t* s = storage(addr)) {
        *s = static_cast<std::uint16_t>(value & (locate(addr).area == Area::Eeprom ? 0xFF : blank()));
    }
}

// PIC18-Q: the configuration of the Q43/Q84 and the EEPROM go a byte at a
// time; everything else a word at a time.
bool WideChip::byteWide(std::uint32_t addr) const {
    if (!model().pic18) {
        return true;
    }
    const Area a = locate(addr).area;
    return a == Area::Eeprom || (a == Area::Config && !model().configWords);
}

std::uint32_t WideChip::step(std::uint32_t addr) const { return model().pic18 && !byteWide(addr) ? 2 : 1; }

void WideChip::advance(std::uint32_t by) { pc_ = (pc_ + by) & (model().pic18 ? 0x3FFFFFU : 0xFFFFU); }

std::uint16_t WideChip::readAt(std::uint32_t addr) const {
    if (byteWide(addr)) {
        return visible(addr);
    }
    const std::uint32_t even = addr & ~1U;
    return static_cast<std::uint16_t>(visible(even) | (visible(even + 1) << 8));
}

bool WideChip::codeProtected() const {
    return (config_.at(model().protectCell) & model().cp) == 0;
}

bool WideChip::eepromProtected() const {
    return model().cpd != 0 && (config_.at(model().protectCell) & model().cpd) == 0;
}

bool WideChip::hearsKey() {
    return model().lvp == 0 || (cell(model().configBase + kLvpWord) & model().lvp) != 0;
}

void WideChip::enterProgramming() {
    pc_ = 0;
    latches_.fill(0x3FFF);
    pending_.reset();
    payload_ = false;
    bits_ = 0;
    shift_ = 0;
    garbled_ = false;
    out_.reset();
    driving_ = false;
}

void WideChip::leaveProgramming() {
    if (pending_ && pending_->external) {
        pending_.reset();
        ++cutShort_;
    }
    settle(true);
    driving_ = false;
}

std::optional<int> WideChip::driven() const { return driving_ ? std::optional<int>(drivenBit_) : std::nullopt; }

// An internally timed cycle ends here: done if its time has passed, else
// lost when something interrupts it.
void WideChip::settle(bool interrupted) {
    if (!pending_ || pending_->external) {
        return;
    }
    if (now() - pending_->startUs >= pending_->minUs) {
        const Pending done = std::move(*pending_);
        pending_.reset();
        done.effect();
    } else if (interrupted) {
        pending_.reset();
        ++cutShort_;
    }
}

void WideChip::begin(std::function<void()> effect, std::uint64_t minUs, bool external) {
    pending_ = Pending{std::move(effect), now(), minUs, external};
}

void WideChip::clockRises() {
    if (!payload_) {
        if (bits_ == 0) {
            driving_ = false;
            settle(true);  // a command begun before the cycle's time is up cuts it short
        }
        return;
    }
    if (bits_ == 0 && now() - commandEndUs_ < kWideGapUs) {
        garbled_ = true;
    }
    if (out_ && !garbled_ && bits_ >= 1) {
        driving_ = true;
        drivenBit_ = static_cast<int>((*out_ >> (kPayloadClocks - 1 - bits_)) & 1);
    }
}

void WideChip::clockFalls(int level) {
    shift_ = (shift_ << 1) | static_cast<std::uint32_t>(level & 1);
    if (!payload_) {
        if (++bits_ == kCommandBits) {
            const auto c = static_cast<int>(shift_ & 0xFF);
            bits_ = 0;
            shift_ = 0;
            commandDecoded(c);
        }
        return;
    }
    if (bits_ == 0 && out_ && !garbled_) {
        driving_ = true;  // from the payload's first falling edge
        drivenBit_ = static_cast<int>((*out_ >> (kPayloadClocks - 1)) & 1);
    }
    if (++bits_ < kPayloadClocks) {
        return;
    }
    const std::uint32_t value = (shift_ >> 1) & 0x3FFFFF;
    const bool taken = !garbled_;
    payload_ = false;
    bits_ = 0;
    shift_ = 0;
    garbled_ = false;
    driving_ = false;
    out_.reset();
    if (taken) {
        payloadDone(command_, value);
    }
}

bool WideChip::takesPayload(int c) const {
    const WideModel& m = model();
    if (c == kLoadPc || isRead(c)) {
        return true;
    }
    if (c == kBulkErase) {
        return m.bulk == WideBulk::ByPayload;
    }
    if (m.pic18) {
        return c == kBeginInternal || c == kBeginExternal;
    }
    return c == kLoadLatch || c == kLoadLatchInc;
}

void WideChip::commandDecoded(int c) {
    command_ = c;
    if (pending_ && pending_->external) {
        // Only End Programming, once the row's time has passed, writes it;
        // the cells then settle for the discharge time.
        Pending p = std::move(*pending_);
        pending_.reset();
        if (c == kEndExternal && now() - p.startUs >= p.minUs) {
            begin(std::move(p.effect), model().t.dischargeUs, false);
            return;
        }
        ++cutShort_;
        if (c == kEndExternal) {
            return;
        }
    }
    if (takesPayload(c)) {
        payload_ = true;
        commandEndUs_ = now();
        if (isRead(c)) {
            out_ = static_cast<std::uint32_t>(readAt(pc_)) << 1;
        }
        return;
    }
    execute(c);
}

// A command without payload.
void WideChip::execute(int c) {
    switch (c) {
        case kBulkErase: bulkErase(regionsByPc()); break;
        case kRowErase: rowErase(); break;
        case kIncrement: advance(step(pc_)); break;
        case kBeginInternal:
            if (!model().pic18) {
                beginRow(false);
            }
            break;
        case kBeginExternal:
            if (!model().pic18 && model().t.externalUs != 0) {
                beginRow(true);
            }
            break;
        default: break;  // not this family's, or 0x82 with nothing begun
    }
}

void WideChip::payloadDone(int c, std::uint32_t value) {
    switch (c) {
        case kLoadPc: pc_ = value & (model().pic18 ? 0x3FFFFFU : 0xFFFFU); break;
        case kBulkErase: bulkErase(value & kEraseAll); break;
        case kLoadLatch:
        case kLoadLatchInc:
            latches_.at(pc_ % latches_.size()) = static_cast<std::uint16_t>(value & 0x3FFF);
            if (c == kLoadLatchInc) {
                advance(1);
            }
            break;
        case kReadInc: advance(step(pc_)); break;
        case kBeginInternal:
        case kBeginExternal: {
            const std::uint32_t by = step(pc_);
            programData(static_cast<std::uint16_t>(value & 0xFFFF));
            if (c == kBeginInternal) {
                advance(by);
            }
            break;
        }
        default: break;
    }
}

// Programming only clears bits; a configuration cell's unimplemented bits stay as they are.
void WideChip::program(std::uint32_t addr, std::uint16_t value) {
    const Where w = locate(addr);
    std::uint16_t* s = storage(addr);
    if (s == nullptr) {
        return;
    }
    const std::uint16_t keep = w.area == Area::Config ? static_cast<std::uint16_t>(~part_.configMask[w.index]) : 0;
    *s = static_cast<std::uint16_t>(*s & (value | keep));
}

// PIC18-Q: one word or byte at the PC, timed by what it lands in.
void WideChip::programData(std::uint16_t value) {
    const WideTimes& t = model().t;
    const std::uint32_t pc = pc_;
    const Area area = locate(pc).area;
    std::uint32_t us = 0;
    switch (area) {
        case Area::Code:
            if (codeProtected()) {
                return;
            }
            us = t.writeUs;
            break;
        case Area::Ids: us = t.idUs; break;
        case Area::Config: us = t.configUs; break;
        case Area::Eeprom:
            if (eepromProtected()) {
                return;
            }
            us = t.eepromUs;
            break;
        default: return;  // the revision and device ID are not written
    }
    if (byteWide(pc)) {
        begin([this, pc, value] { program(pc, static_cast<std::uint16_t>(value & 0xFF)); }, us, false);
        return;
    }
    const std::uint32_t even = pc & ~1U;
    begin(
        [this, even, value] {
            program(even, static_cast<std::uint16_t>(value & 0xFF));
            program(even + 1, static_cast<std::uint16_t>(value >> 8));
        },
        us, false);
}

// PIC16 0xE0 or 0xC0: the latches into the row PC<15:5>, or the one ID,
// configuration word or EEPROM byte at the PC. The latches are blank after.
void WideChip::beginRow(bool external) {
    const WideTimes& t = model().t;
    const std::uint32_t pc = pc_;
    const std::array<std::uint16_t, 32> latches = latches_;
    latches_.fill(0x3FFF);
    const std::uint16_t one = latches.at(pc % latches.size());
    switch (locate(pc).area) {
        case Area::Code: {
            if (codeProtected()) {
                return;
            }
            const std::uint32_t base = pc - pc % model().rowCells;
            begin(
                [this, base, latches] {
                    for (std::uint32_t i = 0; i < latches.size() && base + i < code_.size(); ++i) {
                        program(base + i, latches.at(i));
                    }
                },
                external ? t.externalUs : t.writeUs, external);
            break;
        }
        case Area::Ids: begin([this, pc, one] { program(pc, one); }, t.idUs, external); break;
        case Area::Config:
            if (!external) {  // an externally timed write leaves the configuration alone
                // Entered by the key (the only entry here), the chip keeps LVP at 1.
                const bool lvpWord = locate(pc).index == kLvpWord;
                const auto value = static_cast<std::uint16_t>(lvpWord ? one | model().lvp : one);
                begin([this, pc, value] { program(pc, value); }, t.configUs, false);
            }
            break;
        case Area::Eeprom:
            if (!eepromProtected()) {
                begin([this, pc, one] { program(pc, static_cast<std::uint16_t>(one & 0xFF)); }, t.eepromUs, external);
            }
            break;
        default: break;
    }
}

// Bulk erase by the PC: on the PIC16 parts 0000-7FFF program memory and
// configuration, 8000-80FD and E800-EFFF the IDs too, 80FE-80FF program
// memory alone, F000 the EEPROM, elsewhere nothing; on the Q10 0x300000
// program memory, IDs and configuration, 0x310000 the EEPROM.
unsigned WideChip::regionsByPc() const {
    const std::uint32_t pc = pc_;
    if (model().bulk == WideBulk::ByPcQ10) {
        return pc == 0x300000 ? kEraseCode | kEraseIds | kEraseConfig : pc == 0x310000 ? kEraseEeprom : 0;
    }
    if (pc <= 0x7FFF) {
        return kEraseCode | kEraseConfig;
    }
    if (pc <= 0x80FD || (pc >= 0xE800 && pc <= 0xEFFF)) {
        return kEraseCode | kEraseConfig | kEraseIds;
    }
    if (pc <= 0x80FF) {
        return kEraseCode;
    }
    return pc == 0xF000 ? kEraseEeprom : 0;
}

// Protection never stops a bulk erase; on a protected chip of the payload
// families one that takes the configuration takes every region.
void WideChip::bulkErase(unsigned regions) {
    if (regions == 0) {
        return;
    }
    if (model().bulk == WideBulk::ByPayload && (regions & kEraseConfig) != 0 &&
        (codeProtected() || eepromProtected())) {
        regions = kEraseAll;
    }
    begin(
        [this, regions] {
            const auto clear = [](std::vector<std::uint16_t>& cells, std::uint16_t b) {
                std::fill(cells.begin(), cells.end(), b);
            };
            if ((regions & kEraseCode) != 0) {
                clear(code_, blank());
            }
            if ((regions & kEraseIds) != 0) {
                clear(ids_, blank());
            }
            if ((regions & kEraseConfig) != 0) {
                clear(config_, blank());
            }
            if ((regions & kEraseEeprom) != 0) {
                clear(eeprom_, 0xFF);
            }
        },
        model().t.bulkUs, false);
}

// The row or page around the PC, or the IDs where the family erases them
// so; nothing under code protection.
void WideChip::rowErase() {
    if (codeProtected()) {
        return;
    }
    const Where w = locate(pc_);
    if (w.area == Area::Code) {
        const std::uint32_t base = pc_ - pc_ % model().rowCells;
        const std::uint32_t end = std::min<std::uint32_t>(base + model().rowCells, code_.size());
        begin([this, base, end] { std::fill(code_.begin() + base, code_.begin() + end, blank()); },
              model().t.rowEraseUs, false);
    } else if (w.area == Area::Ids && model().rowEraseIds) {
        begin([this] { std::fill(ids_.begin(), ids_.end(), blank()); }, model().t.rowEraseUs, false);
    }
}

}  // namespace lptpic::sim

#include "sim/board.h"

#include <utility>

#include "device/device.h"
#include "platform/files.h"
#include "platform/process.h"
#include "port/bios_printer.h"
#include "sim/state_file.h"
#include "sim/timing.h"

namespace lptpic::sim {

namespace {

// Line bits as the board decodes them.
constexpr int kLineData = 0x01;
constexpr int kLineClock = 0x02;
constexpr int kLineRelease = 0x04;
constexpr int kLineVpp = 0x08;
constexpr int kLineSupplyOff = 0x10;
constexpr int kLineRun = 0x20;
constexpr int kLinesEntry = kLineClock | kLineData | kLineRelease;  // low as MCLR rises

// Raw status register values.
constexpr std::uint8_t kRawAttached = 0x98;  // not busy, selected, no error
constexpr std::uint8_t kRawDataHigh = 0x40;  // the data line on the acknowledge input
constexpr std::uint8_t kRawOpenPort = 0xFF;  // nothing attached: every input pulled high

bool isLoad(int c) { return c == kLoadConfig || c == kLoadProg || c == kLoadData; }
bool isRead(int c) { return c == kReadProg || c == kReadData; }

}  // namespace

Board::Start Board::startFrom(const SimOptions& options) {
    if (widePart(deviceInfo(static_cast<std::size_t>(options.device)).short_) != nullptr) {
        return {ChipMemory(0), {}};  // the 8-bit-command chip is its own (wide_); no state file holds one
    }
    if (isPic18(static_cast<std::size_t>(options.device))) {
        return {ChipMemory(0), {}};  // the PIC18F chip is its own (pic18_); no state file holds one
    }
    Start start{ChipMemory(options.device), {}};
    if (options.stateFile.empty()) {
        return start;
    }
    const std::optional<int> required = options.deviceGiven ? std::optional<int>(options.device) : std::nullopt;
    switch (loadStateFile(options.stateFile, required, start.memory, start.failure)) {
        case StateLoad::Loaded:
            break;
        case StateLoad::Missing:
            // A new chip: made now, so a path that cannot be written shows at once.
            (void)saveStateFile(options.stateFile, start.memory, start.failure);
            break;
        case StateLoad::Failed:
            start.memory.blank();
            break;
    }
    return start;
}

Board::Board(const SimOptions& options, Clock& clock) : Board(options.stateFile, startFrom(options), clock) {
    if (const WidePart* part = widePart(deviceInfo(static_cast<std::size_t>(options.device)).short_)) {
        wide_.emplace(*part, clock);
    } else if (isPic18(static_cast<std::size_t>(options.device))) {
        if (const Pic18Part* part = pic18Part(deviceInfo(static_cast<std::size_t>(options.device)).short_)) {
            pic18_.emplace(*part, clock);
            loadPic18State();
        }
    }
    for (const SimFault& fault : options.faults) {
        addFault(fault);
    }
}

Board::Board(std::string stateFile, Start&& start, Clock& clock)
    : stateFile_(std::move(stateFile)),
      failure_(std::move(start.failure)),
      fileFailure_(failure_),
      chip_(std::move(start.memory), clock),
      clock_(clock) {}

Board::Board(const Pic18Part& part, Clock& clock) : Board(std::string{}, Start{ChipMemory(0), {}}, clock) {
    pic18_.emplace(part, clock);
}

Board::Board(const WidePart& part, Clock& clock) : Board(std::string{}, Start{ChipMemory(0), {}}, clock) {
    wide_.emplace(part, clock);
}

// The PIC18F chip from its state file, or a new one whose file is made now
// (so that a path that cannot be written shows at once).
void Board::loadPic18State() {
    if (stateFile_.empty()) {
        return;
    }
    switch (loadPic18StateFile(stateFile_, *pic18_, failure_)) {
        case StateLoad::Loaded: pic18Saved_ = pic18StateText(*pic18_); break;
        case StateLoad::Missing: (void)save(failure_); break;
        case StateLoad::Failed: break;
    }
    fileFailure_ = failure_;
}

bool Board::stateChanged() {
    if (pic18_) {
        return !stateFile_.empty() && pic18StateText(*pic18_) != pic18Saved_;
    }
    return chip_.changed();
}

Board::~Board() {
    if (failure_.empty()) {
        chip_.settle();
        if (stateChanged()) {
            std::string ignored;
            (void)save(ignored);
        }
    }
}

bool Board::save(std::string& error) {
    if (stateFile_.empty()) {
        return true;
    }
    if (pic18_) {
        std::string text = pic18StateText(*pic18_);
        if (!replaceFile(stateFile_, text, error)) {
            return false;
        }
        pic18Saved_ = std::move(text);
        return true;
    }
    if (!saveStateFile(stateFile_, chip_.memory(), error)) {
        return false;
    }
    chip_.markKept();
    return true;
}

bool Board::saveState(std::string& error) {
    chip_.settle();
    return save(error);
}

void Board::addFault(const SimFault& fault) {
    const auto mask = static_cast<std::uint16_t>(fault.value);
    switch (fault.kind) {
        case SimFault::Kind::Never:
            chip_.failWord(fault.addr);
            break;
        case SimFault::Kind::Pulses:
            chip_.needPulses(fault.addr, static_cast<int>(fault.value));
            break;
        case SimFault::Kind::Stuck0:
            chip_.stickBits(fault.addr, mask, 0);
            break;
        case SimFault::Kind::Stuck1:
            chip_.stickBits(fault.addr, mask, mask);
            break;
        case SimFault::Kind::Empty:
            setNoChip(true);
            break;
        case SimFault::Kind::NoProgrammer:
            setNoProgrammer(true);
            break;
        case SimFault::Kind::PortFail:
            portFailsAfter_ = fault.value;
            break;
    }
}

void Board::setNoChip(bool absent) {
    noChip_ = absent;
    driving_ = false;
}

void Board::writeData(std::uint8_t value) {
    if (!failure_.empty() || noProgrammer_) {
        return;
    }
    if (busy_ != 0) {
        interrupting_ = 1;
        write(value);
        interrupting_ = 0;
    } else {
        busy_ = 1;
        write(value);
        busy_ = 0;
    }
}

std::uint8_t Board::readStatus() {
    if (!failure_.empty()) {
        return kRawStatusNone;
    }
    if (noProgrammer_) {
        return kRawOpenPort;
    }
    return dataLevel() != 0 ? kRawAttached | kRawDataHigh : kRawAttached;
}

void Board::write(int byte) {
    const int before = lines_;
    // The chip latches the data line as the board presents it, and the
    // level must stand before the clock falls: one that changes in the
    // same write as the fall is not yet seen.
    const int levelBefore = dataLevel();
    lines_ = byte & 0xFF;
    // The time of this change, read only where a time is kept: a clock read
    // on every change of every frame would slow the board on the real clock.
    std::optional<std::uint64_t> at;
    const auto now = [&at, this] {
        if (!at) {
            at = clock_.nowUs();
        }
        return *at;
    };
    if ((lines_ & kLinesEntry) != 0) {
        lowSinceUs_.reset();
    } else if (!lowSinceUs_) {
        lowSinceUs_ = now();
    }
    const bool vppAlone = (lines_ & kLineSupplyOff) != 0 && (lines_ & kLineVpp) != 0;
    if (vppAlone && !vppAloneSinceUs_) {
        (void)now();  // as the line changed, before the mode change (which may save the state file)
    }
    const Mode next = (lines_ & kLineSupplyOff) != 0 ? Mode::Off
                      : (lines_ & kLineVpp) != 0     ? Mode::Prog
                      : (lines_ & kLineRun) != 0     ? Mode::Run
                                                     : Mode::Reset;
    setMode(next);
    if (!vppAlone) {
        vppAloneSinceUs_.reset();
    } else if (!vppAloneSinceUs_) {
        vppAloneSinceUs_ = now();
    }
    const bool wasHigh = (before & kLineClock) != 0;
    const bool isHigh = (lines_ & kLineClock) != 0;
    if (pic18_) {
        if (!noChip_ && !ruined_) {
            pic18Edge(wasHigh, isHigh, levelBefore);
        }
        return;
    }
    if (wide_) {
        if (!noChip_ && !ruined_) {
            wideEdge(wasHigh, isHigh, levelBefore);
        }
        return;
    }
    if (mode_ == Mode::Reset && !listening_ && chip_.keyedChip() && !noChip_ && !ruined_) {
        if (wasHigh && !isHigh) {
            keyClock(levelBefore, now());
        }
        return;
    }
    if (!listening_ || noChip_ || ruined_) {
        return;
    }
    if (!wasHigh && isHigh) {
        if (!commandSeen_) {
            commandSeen_ = true;
            if (now() - progSinceUs_ < (keyedSession_ ? kKeyHoldUs : kVppSettleUs)) {
                listening_ = false;  // the chip is not yet ready: it never hears this session
                return;
            }
        }
        clockRises();
    } else if (wasHigh && !isHigh) {
        clockFalls(levelBefore);
    }
}

void Board::setMode(Mode next) {
    if (next == mode_) {
        return;
    }
    if (wide_) {
        if (keyedSession_) {
            wide_->leaveProgramming();  // MCLR left low, or the supply went: the session is over
        }
    } else if (pic18_ && (mode_ == Mode::Prog || keyedSession_)) {
        pic18_->leaveProgramming();
    } else if (mode_ == Mode::Prog) {
        chip_.leaveProgramming();
    }
    if (next == Mode::Off && interrupting_ == 0 && !emergencyRunning() && stateChanged()) {
        // Every operation ends unpowered: keep the chip then, since the
        // program may end without putting the board away.
        if (std::string error; !save(error)) {
            fileFailure_ = std::move(error);
        }
    }
    const std::uint64_t now = clock_.nowUs();
    const bool keyCame = keyMatched_;
    keyShift_ = 0;
    keyBits_ = 0;
    keyMatched_ = false;
    keyedSession_ = false;
    const int vpp = boardVpp();
    if (next == Mode::Prog && !pic18_ && chip_.keyedChip() && !noChip_ && vpp > chip_.vppMax()) {
        ruined_ = true;  // 12-14 V on a pin rated for 9
    }
    if (wide_) {
        // Never entered by the programming voltage: above what MCLR takes, it ruins the chip.
        listening_ = false;
        ruined_ = ruined_ || (next == Mode::Prog && !noChip_ && vpp > kWideVppMax);
    } else if (pic18_) {
        pic18Mode(next, now, keyCame);
    } else if (next == Mode::Prog) {
        // The programming voltage first: on, without the supply, long
        // enough before the supply came. The supply first: on with MCLR low
        // long enough to settle before the programming voltage. Otherwise
        // both came at once.
        const bool vppFirst = mode_ == Mode::Off && vppAloneSinceUs_ && now - *vppAloneSinceUs_ >= kVppLeadUs;
        const bool supplyFirst = mode_ == Mode::Reset && now - resetSinceUs_ >= kSupplySettleUs;
        const PowerUp how = vppFirst ? PowerUp::VppFirst : supplyFirst ? PowerUp::SupplyFirst : PowerUp::Together;
        listening_ = entersProgramming(now) && chip_.entryAllowed(how) && vpp >= chip_.vppMin();
        progSinceUs_ = now;
        commandSeen_ = false;
        chip_.enterProgramming();
    } else {
        listening_ = false;
    }
    if (next == Mode::Off) {
        offSinceUs_ = now;
    }
    if (next == Mode::Reset) {
        resetSinceUs_ = now;
    }
    phase_ = Phase::Command;
    bits_ = 0;
    shift_ = 0;
    driving_ = false;
    mode_ = next;
}

// A clock of the key: 32 bits LSb first, then one more clock, at least
// kKeyLeadUs after the supply came with MCLR low; the chip then listens from
// kKeyHoldUs on, with MCLR held low throughout.
void Board::keyClock(int level, std::uint64_t now) {
    if (keyMatched_) {
        listening_ = chip_.keyedHearsKey();  // a chip whose LVP is 0 ignores the key
        keyedSession_ = true;
        progSinceUs_ = now;
        commandSeen_ = false;
        chip_.enterProgramming(true);
        return;
    }
    if (keyBits_ == 0 && now - resetSinceUs_ < kKeyLeadUs) {
        return;  // the supply has not settled: the bit is lost
    }
    keyShift_ = (keyShift_ >> 1) | (static_cast<std::uint32_t>(level & 1) << 31);
    keyMatched_ = ++keyBits_ >= 32 && keyShift_ == kKey;
}

void Board::clockRises() {
    if (phase_ == Phase::Command && bits_ == 0) {
        chip_.commandStarts();
    }
    if (phase_ == Phase::Read) {
        ++bits_;
        // Data bit n goes out on the rise of clock n + 2 (clock 1 is the start bit).
        driving_ = readValue_.has_value() && bits_ >= 2 && bits_ <= 15;
        if (driving_) {
            drivenBit_ = (*readValue_ >> (bits_ - 2)) & 1;
        }
    }
}

void Board::clockFalls(int level) {
    switch (phase_) {
        case Phase::Command:
            shift_ |= level << bits_;
            if (++bits_ == 6) {
                const int c = shift_;
                bits_ = 0;
                shift_ = 0;
                commandDecoded(c);
            }
            break;
        case Phase::Load:
            ++bits_;
            // A word's 14 bits (or an address's 16) after the start bit.
            if (bits_ >= 2 && bits_ <= (frameBits_ == 24 ? 17 : 15)) {
                shift_ |= level << (bits_ - 2);
            }
            if (bits_ == frameBits_) {
                if (frameBits_ == 24) {
                    chip_.loadPc(static_cast<std::uint16_t>(shift_));
                } else {
                    chip_.load(frameCommand_, static_cast<std::uint16_t>(shift_));
                }
                phase_ = Phase::Command;
                bits_ = 0;
                shift_ = 0;
            }
            break;
        case Phase::Read:
            if (bits_ >= 16) {
                driving_ = false;
                phase_ = Phase::Command;
                bits_ = 0;
                shift_ = 0;
            }
            break;
    }
}

void Board::commandDecoded(int c) {
    frameCommand_ = c;
    chip_.command(c);
    frameBits_ = 16;
    if (c == kLoadPcAddress && chip_.decodesLoadPc()) {
        frameBits_ = 24;
        phase_ = Phase::Load;
    } else if (isLoad(c)) {
        phase_ = Phase::Load;
    } else if (isRead(c)) {
        readValue_ = chip_.readOut(c);
        phase_ = Phase::Read;
    }
}

// Whether MCLR rising to the programming voltage now puts the chip in
// programming mode: it must come from reset (the supply off long enough for
// the chip to lose it, or MCLR held low) with clock and data held low long
// enough (a released data line floats high).
// What the simulated board gives on MCLR: the voltage the board is declared
// to give, else the middle of an AN589's 12-14 V.
int Board::boardVpp() {
    constexpr int kAn589Vpp = 130;
    const int declared = declaredBoardVpp();
    return declared != 0 ? declared : kAn589Vpp;
}

bool Board::entersProgramming(std::uint64_t now) const {
    const bool reset =
        mode_ == Mode::Reset || (mode_ == Mode::Off && (!offSinceUs_ || now - *offSinceUs_ >= kSupplyOffUs));
    return reset && lowSinceUs_ && now - *lowSinceUs_ >= kEntryLowUs;
}

// The level of the data line as the status input sees it.
int Board::dataLevel() const {
    if ((lines_ & kLineRelease) == 0) {
        return lines_ & kLineData;
    }
    if (pic18_) {
        return pic18_->driven().value_or(1);
    }
    if (wide_) {
        return wide_->driven().value_or(1);
    }
    return driving_ ? drivenBit_ : 1;  // released: pulled high unless the chip drives it
}

// The PIC18F's entry as the mode changes: the programming voltage after the
// supply, within the part's range; or, for a part entered by key, MCLR
// raised to the supply after the whole key. The programming voltage above
// such a part's range ruins it.
void Board::pic18Mode(Mode next, std::uint64_t now, bool keyCame) {
    const Pic18Model& m = pic18_->model();
    const int vpp = boardVpp();
    listening_ = false;
    if (next == Mode::Prog && m.keyEntry) {
        ruined_ = ruined_ || (!noChip_ && vpp > m.vppMax);
        return;
    }
    if (next == Mode::Prog && m.ruinedAbove && !noChip_ && vpp > m.vppMax) {
        ruined_ = true;
        return;
    }
    const bool voltageEntry = next == Mode::Prog && !m.keyEntry && mode_ == Mode::Reset &&
                              now - resetSinceUs_ >= kSupplySettleUs && entersProgramming(now) &&
                              vpp >= m.vppMin && vpp <= m.vppMax;
    const bool keyEntry = next == Mode::Run && m.keyEntry && mode_ == Mode::Reset && keyCame;
    if (voltageEntry || keyEntry) {
        listening_ = !noChip_ && !ruined_;
        keyedSession_ = keyEntry;
        progSinceUs_ = now;
        commandSeen_ = false;
        pic18_->enterProgramming();
    }
}

// A clock edge for the PIC18F: the key's bits MSb first with MCLR low, the
// first at least P18 after MCLR went low; in a session the frames, from
// P15 (key) or the settle time (voltage) on.
void Board::pic18Edge(bool wasHigh, bool isHigh, int level) {
    if (mode_ == Mode::Reset && pic18_->model().keyEntry) {
        if (wasHigh && !isHigh) {
            const std::uint64_t now = clock_.nowUs();
            if (keyBits_ == 0 && now - resetSinceUs_ < kPic18KeyLeadUs) {
                return;  // MCLR not low long enough: the bit is lost
            }
            keyShift_ = (keyShift_ << 1) | static_cast<std::uint32_t>(level & 1);
            keyMatched_ = ++keyBits_ == 32 && keyShift_ == kPic18Key;
        }
        return;
    }
    if (!listening_) {
        return;
    }
    if (!wasHigh && isHigh) {
        if (!commandSeen_) {
            commandSeen_ = true;
            if (clock_.nowUs() - progSinceUs_ < (keyedSession_ ? kPic18KeyHoldUs : kVppSettleUs)) {
                listening_ = false;
                return;
            }
        }
        pic18_->clockRises();
    } else if (wasHigh && !isHigh) {
        pic18_->clockFalls(level);
    }
}

// A clock edge for the 8-bit-command chip, with the supply on and MCLR
// low: out of a session the key's bits MSb first, the first at least
// kWideKeyLeadUs after MCLR went low, the chip entering at the key's 32nd
// bit; in a session its frames, the first clock at least kWideKeyHoldUs
// after the key (one sooner, such as a 33rd key clock, and the chip never
// hears this session).
void Board::wideEdge(bool wasHigh, bool isHigh, int level) {
    if (mode_ != Mode::Reset) {
        return;
    }
    if (!listening_) {
        if (!wasHigh || isHigh) {
            return;
        }
        const std::uint64_t now = clock_.nowUs();
        if (keyBits_ == 0 && now - resetSinceUs_ < kWideKeyLeadUs) {
            return;  // MCLR not low long enough: the bit is lost
        }
        keyShift_ = (keyShift_ << 1) | static_cast<std::uint32_t>(level & 1);
        if (++keyBits_ >= 32 && keyShift_ == kWideKey && !keyedSession_ && wide_->hearsKey()) {
            listening_ = true;
            keyedSession_ = true;
            progSinceUs_ = now;
            commandSeen_ = false;
            wide_->enterProgramming();
        }
        return;
    }
    if (!wasHigh && isHigh) {
        if (!commandSeen_) {
            commandSeen_ = true;
            if (clock_.nowUs() - progSinceUs_ < kWideKeyHoldUs) {
                listening_ = false;
                return;
            }
        }
        wide_->clockRises();
    } else if (wasHigh && !isHigh) {
        wide_->clockFalls(level);
    }
}

}  // namespace lptpic::sim

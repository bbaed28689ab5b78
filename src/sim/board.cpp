#include "sim/board.h"

#include <utility>

#include "platform/process.h"
#include "port/bios_printer.h"
#include "sim/state_file.h"

namespace lptpic::sim {

namespace {

// Line bits as the board decodes them.
constexpr int kLineData = 0x01;
constexpr int kLineClock = 0x02;
constexpr int kLineRelease = 0x04;
constexpr int kLineVpp = 0x08;
constexpr int kLineSupplyOff = 0x10;
constexpr int kLineRun = 0x20;

// Raw status register values.
constexpr std::uint8_t kRawAttached = 0x98;  // not busy, selected, no error
constexpr std::uint8_t kRawDataHigh = 0x40;  // the data line on the acknowledge input
constexpr std::uint8_t kRawOpenPort = 0xFF;  // nothing attached: every input pulled high

bool isLoad(int c) { return c == kLoadConfig || c == kLoadProg || c == kLoadData; }
bool isRead(int c) { return c == kReadProg || c == kReadData; }

}  // namespace

Board::Start Board::startFrom(const SimOptions& options) {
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

Board::Board(const SimOptions& options, Clock& clock) : Board(options.stateFile, startFrom(options), clock) {}

Board::Board(std::string stateFile, Start&& start, Clock& clock)
    : stateFile_(std::move(stateFile)), failure_(std::move(start.failure)), chip_(std::move(start.memory), clock) {}

Board::~Board() {
    if (failure_.empty()) {
        chip_.settle();
        if (chip_.changed()) {
            std::string ignored;
            (void)save(ignored);
        }
    }
}

bool Board::save(std::string& error) {
    if (stateFile_.empty()) {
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
    const Mode next = (lines_ & kLineSupplyOff) != 0 ? Mode::Off
                      : (lines_ & kLineVpp) != 0     ? Mode::Prog
                      : (lines_ & kLineRun) != 0     ? Mode::Run
                                                     : Mode::Reset;
    setMode(next);
    if (!listening_ || noChip_) {
        return;
    }
    const bool wasHigh = (before & kLineClock) != 0;
    const bool isHigh = (lines_ & kLineClock) != 0;
    if (!wasHigh && isHigh) {
        clockRises();
    } else if (wasHigh && !isHigh) {
        clockFalls(levelBefore);
    }
}

void Board::setMode(Mode next) {
    if (next == mode_) {
        return;
    }
    if (mode_ == Mode::Prog) {
        chip_.leaveProgramming();
    }
    if (next == Mode::Off && chip_.changed() && interrupting_ == 0 && !emergencyRunning()) {
        // Every operation ends unpowered: keep the chip then, since the
        // program may end without putting the board away.
        std::string ignored;
        (void)save(ignored);
    }
    if (next == Mode::Prog) {
        // The chip enters programming mode only when MCLR rises with
        // clock and data held low (a released data line floats high).
        const bool linesLow = (lines_ & (kLineClock | kLineData | kLineRelease)) == 0;
        listening_ = (mode_ == Mode::Off || mode_ == Mode::Reset) && linesLow;
        chip_.enterProgramming();
    } else {
        listening_ = false;
    }
    phase_ = Phase::Command;
    bits_ = 0;
    shift_ = 0;
    driving_ = false;
    mode_ = next;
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
            if (bits_ >= 2 && bits_ <= 15) {
                shift_ |= level << (bits_ - 2);
            }
            if (bits_ == 16) {
                chip_.load(frameCommand_, static_cast<std::uint16_t>(shift_));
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
    if (isLoad(c)) {
        phase_ = Phase::Load;
    } else if (isRead(c)) {
        readValue_ = chip_.readOut(c);
        phase_ = Phase::Read;
    }
}

// The level of the data line as the status input sees it.
int Board::dataLevel() const {
    if ((lines_ & kLineRelease) == 0) {
        return lines_ & kLineData;
    }
    return driving_ ? drivenBit_ : 1;  // released: pulled high unless the chip drives it
}

}  // namespace lptpic::sim

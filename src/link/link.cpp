// The programmer link: every line byte the program puts on the port is
// written here, and nowhere else.
#include "link/link.h"

#include "platform/console.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/process.h"
#include "port/port.h"

namespace lptpic {

namespace {

// Whether the last byte written left the chip under programming voltage or
// in programming mode. A chip set running (linesRun) is left running, as a
// normal exit leaves it. Read by the emergency hook inside a signal handler,
// hence sig_atomic_t.
volatile std::sig_atomic_t linesLive = 0;
bool hookAdded = false;

// What the last probe found, for the reason under the demonstration warning.
struct ProbeResult {
    int status = 0;
    std::string failure;  // a port that failed during the probe
};
ProbeResult lastProbe;

// A signal or a crash must not leave the chip at programming voltage.
void switchOffOnEmergency() {
    if (linesLive != 0) {
        linesLive = 0;
        biosprint(kPrinterWrite, linesOff, 0);
    }
}

bool needsSwitchOff(int byte) { return byte != linesOff && byte != linesRun; }

// Puts `byte` on the lines; with `wantStatus` the status read after it is
// returned, otherwise the write is posted and nothing read (0). A `live`
// byte leaves something to switch off whatever its bits: a session held
// with MCLR at the supply has frame bytes that read like linesRun.
int putLines(int byte, bool wantStatus, bool live) {
    if (live && !hookAdded) {
        hookAdded = true;
        addEmergencyHook(&switchOffOnEmergency);
    }
    const auto put = [byte, wantStatus] {
        if (wantStatus) {
            return biosprint(kPrinterWrite, byte, 0);
        }
        postPrinterWrite(byte);
        return 0;
    };
    // Live before a powering byte goes out, dead only once a safe byte is out:
    // a signal during the write must still find something to switch off.
    if (live) {
        linesLive = 1;
        return put();
    }
    const int status = put();
    linesLive = 0;
    return status;
}

int writeLines(int byte) { return putLines(byte, true, needsSwitchOff(byte)); }

// A line change whose status the program does not look at.
void postLines(int byte) { (void)putLines(byte, false, needsSwitchOff(byte)); }

// A line change of an entry or a frame: the chip is powered.
void postLive(int byte) { (void)putLines(byte, false, true); }

void waitUsIfAny(unsigned us) {
    if (us != 0) {
        chipWait(us);
    }
}

// The pause between a command and its data frame: 200 empty iterations
// that the optimiser must keep.
void framePause() {
    volatile int iterations = 0;
    for (int i = 0; i < 200; ++i) {
        iterations = iterations + 1;
    }
}

// One bit period on `lines`: clock up with the bit, clock down with the bit
// held, each side held `highUs` and `lowUs` longer where a frame asks.
void clockBit(int lines, int bit, unsigned highUs = 0, unsigned lowUs = 0) {
    postLive(lines | lineClock | bit);
    bitDelay();
    waitUsIfAny(highUs);
    postLive(lines | bit);
    bitDelay();
    waitUsIfAny(lowUs);
}

// The word bit carried by the k-th of `count` clocks.
int bitIndex(int count, BitOrder order, int k) { return order == BitOrder::LsbFirst ? k : count - 1 - k; }

int bitOf(std::uint32_t word, int index) { return static_cast<int>((word >> index) & 1U); }

// Driven clock `n` of a frame (0 for its first, command clocks first).
void driveClock(const FrameShape& shape, int lines, int n, int bit) {
    if (shape.hold.clock == n + 1) {
        clockBit(lines, bit, shape.hold.highUs, shape.hold.lowUs);
    } else {
        clockBit(lines, bit);
    }
}

void releaseLine(int lines) {
    postLive(lines | lineRelease);
    bitDelay();
}

// One released bit period; with `sample`, posts the status read after the
// clock fell and returns its ticket.
int readClock(int lines, bool sample) {
    postLive(lines | lineRelease | lineClock);
    bitDelay();
    postLive(lines | lineRelease);
    bitDelay();
    return sample ? postPrinterStatus() : 0;
}

std::uint32_t lowBits(std::uint32_t value, int width) {
    return width >= 32 ? value : value & ((std::uint32_t{1} << width) - 1);
}

// A whole frame; a read's samples are posted, to be collected by the caller.
PostedRead runFrame(const FrameShape& shape, std::uint32_t cmd, std::uint32_t payload, int lines) {
    waitUsIfAny(shape.leadUs);
    postLive(lines);
    bitDelay();
    for (int k = 0; k < shape.commandBits; ++k) {
        driveClock(shape, lines, k, bitOf(cmd, bitIndex(shape.commandBits, shape.commandOrder, k)));
    }
    PostedRead read;
    if (shape.payload == Payload::None) {
        return read;
    }
    const bool reading = shape.payload == Payload::Read;
    const std::uint32_t word = reading ? 0 : lowBits(payload, shape.width) << shape.shift;
    if (reading && shape.driven == 0) {
        releaseLine(lines);
    }
    framePause();
    waitUsIfAny(shape.gapUs);
    std::size_t sampled = 0;
    for (int i = 0; i < shape.clocks; ++i) {
        const int index = bitIndex(shape.clocks, shape.order, i);
        if (!reading || i < shape.driven) {
            driveClock(shape, lines, shape.commandBits + i, bitOf(word, index));
            continue;
        }
        if (i == shape.driven && i != 0) {
            releaseLine(lines);
        }
        const bool sample = index >= shape.shift && index < shape.shift + shape.width;
        const int ticket = readClock(lines, sample);
        if (sample) {
            read.samples.at(sampled++) = ticket;
        }
    }
    return read;
}

// What the first step of a voltage or key entry puts on the lines.
int entryStep(EntryOrder order) {
    switch (order) {
        case EntryOrder::Together: return linesProgEntry;
        case EntryOrder::SupplyFirst: return linesSupplyFirst;
        case EntryOrder::VppFirst: return linesVppFirst;
        case EntryOrder::Key:
        case EntryOrder::KeyMclrRaised: return linesMclrLow;
    }
    return linesOff;
}

void wait10ms() { chipDelay(10); }

int powerCommand(int cmd) {
    switch (cmd) {
        case cmdPowerOff: {
            const int status = writeLines(linesOff);
            wait10ms();
            return status;
        }
        case cmdRun:
            postLines(linesOff);
            wait10ms();
            writeLines(linesRun);  // read, so that a queueing port sends it now
            return 0;
        default:
            return -2;
    }
}

}  // namespace

void del100() { chipWait(100); }

PostedRead postFrame(const FrameShape& shape, std::uint32_t cmd, int lines) {
    return runFrame(shape, cmd, 0, lines);
}

std::uint32_t collectFrame(const FrameShape& shape, const PostedRead& read) {
    std::uint32_t value = 0;
    if (shape.payload != Payload::Read) {
        return value;
    }
    for (int j = 0; j < shape.width; ++j) {
        // The status line carries the chip's data inverted.
        if ((collectPrinterStatus(read.samples.at(static_cast<std::size_t>(j))) & kStatusAck) == 0) {
            value |= std::uint32_t{1} << bitIndex(shape.width, shape.order, j);
        }
    }
    return value;
}

void sendFrame(const FrameShape& shape, std::uint32_t cmd, std::uint32_t payload, int lines) {
    (void)collectFrame(shape, runFrame(shape, cmd, payload, lines));
}

std::uint32_t readFrame(const FrameShape& shape, std::uint32_t cmd, int lines) {
    return collectFrame(shape, postFrame(shape, cmd, lines));
}

int enterBy(const EntrySequence& sequence) {
    waitUsIfAny(sequence.leadUs);
    postLines(linesOff);
    chipDelay(sequence.offMs);
    if (sequence.order == EntryOrder::KeyMclrRaised) {
        postLive(linesMclrHigh);
        waitUsIfAny(sequence.pulseUs);
    }
    postLive(entryStep(sequence.order));
    waitUsIfAny(sequence.stepUs);
    const bool keyed = sequence.order == EntryOrder::Key || sequence.order == EntryOrder::KeyMclrRaised;
    if (keyed) {
        const EntryKey& key = sequence.key;
        for (int k = 0; k < key.bits; ++k) {
            clockBit(linesMclrLow, bitOf(key.value, bitIndex(key.bits, key.order, k)));
        }
        if (key.extraClock) {
            clockBit(linesMclrLow, 0);
        }
    }
    const int session = sessionLines(sequence);
    postLive(session);
    chipDelay(sequence.settleMs);
    return session;
}

void progModeVppFirst() {
    presentIfDue();
    enterBy(entries::kVppFirst);
}

void progModeSupplyFirst() {
    presentIfDue();
    enterBy(entries::kSupplyFirst);
}

void progModeBy(const EntrySequence& sequence) {
    presentIfDue();
    enterBy(sequence);
}

int ser_pic16(int cmd, int data) { return ser_pic16(cmd, data, linesProg); }

int ser_pic16(int cmd, int data, int lines) {
    // Long reads and verifies print nothing while they run: show what was printed
    // before them. Never before the command that ends an EPROM pulse, which a
    // redraw would stretch.
    if (cmd != cmdEndProg) {
        presentIfDue();
    }
    if (cmd == cmdProgMode) {
        enterBy(entries::kTogether);
        return 0;
    }
    if (cmd > 63) {
        del100();
        return powerCommand(cmd);
    }
    const auto code = static_cast<std::uint32_t>(cmd);
    switch (cmd) {
        case cmdLoadConfig:
        case cmdLoadProgData:
        case cmdLoadDataMem:
            sendFrame(frames::kMidRange.load, code, static_cast<std::uint32_t>(data), lines);
            return 0;
        case cmdReadProgData:
        case cmdReadDataMem:
            return static_cast<int>(readFrame(frames::kMidRange.read, code, lines));
        default:
            sendFrame(frames::kMidRange.command, code, 0, lines);
            return 0;
    }
}

PostedRead postRead(int cmd, int lines) {
    presentIfDue();
    return postFrame(frames::kMidRange.read, static_cast<std::uint32_t>(cmd), lines);
}

int collectRead(const PostedRead& read) { return static_cast<int>(collectFrame(frames::kMidRange.read, read)); }

int readAhead() { return std::clamp(printerReadAhead(), 1, kMaxReadAhead); }

int probePic() {
    lastProbe = ProbeResult{};
    try {
        lastProbe.status = biosprint(kPrinterInit, 0, 0);
    } catch (const PortFailure& failure) {
        lastProbe.failure = failure.what();
    }
    return (lastProbe.status & 0xB8) ^ 0x90;
}

std::string probeFailure() {
    if (!lastProbe.failure.empty()) {
        return lastProbe.failure;
    }
    if (std::string why = printerPort().failure(); !why.empty()) {
        return why;
    }
    if (((lastProbe.status & 0xB8) ^ 0x90) == 0) {
        return {};
    }
    std::array<char, 80> text{};
    std::snprintf(text.data(), text.size(), "no programmer answers (status byte %02x; a programmer gives 90)",
                  static_cast<unsigned>(lastProbe.status & 0xFF));
    const std::string name = printerPort().name();
    return name.empty() ? text.data() : name + ": " + text.data();
}

std::string statusHint(int status) {
    // The pins as they stand: the hardware inverts BUSY in the register, the BIOS ACK and ERROR.
    const int raw = (status ^ 0x48) & 0xF8;
    struct Pin {
        const char* name;
        int number;
        bool high;
        bool boardHigh;  // as an AN589 board holds it
    };
    const Pin pins[] = {{"BUSY", 11, (raw & 0x80) == 0, false},
                        {"PAPER-END", 12, (raw & 0x20) != 0, false},
                        {"SELECT", 13, (raw & 0x10) != 0, true},
                        {"ERROR", 15, (raw & 0x08) != 0, true}};
    int high = 0;
    std::string differ;
    for (const Pin& p : pins) {
        high += p.high ? 1 : 0;
        if (p.high != p.boardHigh) {
            differ += (differ.empty() ? "" : ", ") + std::to_string(p.number) + " " + p.name + (p.high ? " high" : " low");
        }
    }
    if (differ.empty()) {
        return {};
    }
    if (high == 4) {
        return "every status line floats high: no board on the cable, or the cable is not plugged in";
    }
    if (high == 0) {
        return "every status line reads low: the board has no power";
    }
    return "status pins unlike a board's: " + differ + "; check cable and supply";
}

std::string probeHint() {
    if (!lastProbe.failure.empty() || !printerPort().failure().empty()) {
        return {};
    }
    return statusHint(lastProbe.status);
}

bool switchOffAfterFailure() {
    try {
        writeLines(linesOff);
        return true;
    } catch (const PortFailure&) {
        return false;
    }
}

}  // namespace lptpic

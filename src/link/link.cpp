// The programmer link: every line byte the program puts on the port is
// written here, and nowhere else.
#include "link/link.h"

#include "platform/console.h"

#include <algorithm>
#include <array>
#include <csignal>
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
// returned, otherwise the write is posted and nothing read (0).
int putLines(int byte, bool wantStatus) {
    if (needsSwitchOff(byte) && !hookAdded) {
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
    if (needsSwitchOff(byte)) {
        linesLive = 1;
        return put();
    }
    const int status = put();
    linesLive = 0;
    return status;
}

int writeLines(int byte) { return putLines(byte, true); }

// A line change whose status the program does not look at.
void postLines(int byte) { (void)putLines(byte, false); }

// The pause between a command and its data frame: 200 empty iterations
// that the optimiser must keep.
void framePause() {
    volatile int iterations = 0;
    for (int i = 0; i < 200; ++i) {
        iterations = iterations + 1;
    }
}

// One bit period: clock up with the bit, clock down with the bit held.
void sendBit(int bit) {
    postLines(linesProg | lineClock | bit);
    bitDelay();
    postLines(linesProg | bit);
    bitDelay();
}

void sendCommand(int cmd) {
    int s_cmd = cmd;
    for (int n = 0; n < 6; ++n) {
        sendBit(s_cmd & 1);
        s_cmd >>= 1;
    }
}

void loadFrame(int data) {
    framePause();
    sendBit(0);  // start clock
    for (int n = 0; n < 14; ++n) {
        sendBit(data & 1);
        data >>= 1;
    }
    sendBit(0);  // stop clock
}

// One released bit period; with `sample`, posts the status read after the
// clock fell and returns its ticket.
int readClock(bool sample) {
    postLines(linesProg | lineRelease | lineClock);
    bitDelay();
    postLines(linesProg | lineRelease);
    bitDelay();
    return sample ? postPrinterStatus() : 0;
}

// The 14 samples are posted as the clock falls and collected at the end of
// the frame, so that a queueing port sends the frame at once.
PostedRead postFrame() {
    postLines(linesProg | lineRelease);
    bitDelay();
    framePause();
    readClock(false);  // start clock
    PostedRead read;
    std::generate(read.samples.begin(), read.samples.end(), [] { return readClock(true); });
    readClock(false);  // stop clock
    return read;
}

int collectFrame(const PostedRead& read) {
    int result = 0;
    for (const int sample : read.samples) {
        result >>= 1;
        // The status line carries the chip's data inverted.
        if ((collectPrinterStatus(sample) & kStatusAck) == 0) {
            result += 0x2000;
        }
    }
    return result;
}

void wait10ms() { chipDelay(10); }

int powerCommand(int cmd) {
    switch (cmd) {
        case cmdPowerOff: {
            const int status = writeLines(linesOff);
            wait10ms();
            return status;
        }
        case cmdProgMode:
            postLines(linesOff);
            wait10ms();
            postLines(linesProgEntry);
            del100();
            postLines(linesProg);
            wait10ms();
            return 0;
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

void progModeVppFirst() {
    presentIfDue();
    del100();
    postLines(linesOff);
    wait10ms();
    postLines(linesVppFirst);
    del100();
    postLines(linesProg);
    wait10ms();
}

void progModeSupplyFirst() {
    presentIfDue();
    del100();
    postLines(linesOff);
    wait10ms();
    postLines(linesSupplyFirst);
    del100();
    postLines(linesProg);
    wait10ms();
}

namespace {

// What every chip command begins with: the wait before it and its six bits.
void commandHead(int cmd) {
    // Long reads and verifies print nothing while they run: show what was printed
    // before them. Never before the command that ends an EPROM pulse, which a
    // redraw would stretch.
    if (cmd != cmdEndProg) {
        presentIfDue();
    }
    del100();
    if (cmd > 63) {
        return;
    }
    postLines(linesProg);
    bitDelay();
    sendCommand(cmd);
}

}  // namespace

int ser_pic16(int cmd, int data) {
    commandHead(cmd);
    if (cmd > 63) {
        return powerCommand(cmd);
    }
    switch (cmd) {
        case cmdLoadConfig:
        case cmdLoadProgData:
        case cmdLoadDataMem:
            loadFrame(data);
            return 0;
        case cmdReadProgData:
        case cmdReadDataMem:
            return collectFrame(postFrame());
        default:
            return 0;
    }
}

PostedRead postRead(int cmd) {
    commandHead(cmd);
    return postFrame();
}

int collectRead(const PostedRead& read) { return collectFrame(read); }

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

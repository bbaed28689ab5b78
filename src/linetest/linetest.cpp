#include "linetest/linetest.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <string>

#include "link/link.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "port/port.h"
#include "ui/palette.h"

namespace lptpic {

namespace {

// The programmer's output lines: bits 0-5 of the line byte, each on the pin
// the board's wiring puts it on (AN589: D0-D5, DB-25 pins 2-7).
struct OutputLine {
    char key;
    const char* name;
    int bit;
    Line line;
};
constexpr std::array<OutputLine, 6> kOutputs = {{
    {'1', "Data to the chip", 0x01, Line::DataOut},
    {'2', "Clock", 0x02, Line::Clock},
    {'3', "Data line released", 0x04, Line::Release},
    {'4', "Programming voltage", 0x08, Line::Vpp},
    {'5', "Supply off", 0x10, Line::SupplyOff},
    {'6', "MCLR to supply", 0x20, Line::Run},
}};

constexpr int kLinesProgMode = 0x08;
constexpr std::size_t kFrameWidth = 44;  // the drawing of the plug, frame included

// A question or message goes on the free row under the list of lines, and
// on as many rows below as it needs, never past row 24: an 80x24 terminal
// leaves row 25 out.
constexpr int kMessageRow = 19;
constexpr int kLastMessageRow = kScreenRows - 1;
constexpr std::size_t kMessageWidth = kScreenCols - 2;  // columns 2-79

// The status register as the hardware has it: the BIOS inverts ACK and
// ERROR (bits 6 and 3) and reports nothing of bits 0-2.
int rawStatus(int bios) { return (bios ^ 0x48) & 0xF8; }

bool vppOn(int lines) { return (lines & linesProg) != 0; }

// Whether the lines may be live, for the switch-off on a signal.
volatile std::sig_atomic_t g_live = 0;

void switchOffOnEmergency() {
    if (g_live != 0) {
        g_live = 0;
        biosprint(kPrinterWrite, linesOff, 0);
    }
}

void put(int col, int row, const std::string& text) {
    gotoxy(col, row);
    cprintf("%s", text.c_str());
}

// A line's level at its pin: the protocol's level, turned over where the
// board inverts the line.
char levelAtPin(const LineTestState& s, Line line, bool high) {
    return (high != s.wiring->wire(line).inverted) ? '1' : '0';
}

char outputLevel(const LineTestState& s, const OutputLine& l) { return levelAtPin(s, l.line, (s.lines & l.bit) != 0); }

// The data from the chip as the protocol reads it (status bit 6), at its pin.
char inputLevel(const LineTestState& s) {
    return levelAtPin(s, Line::DataIn, (rawStatus(s.status) & kStatusAck) != 0);
}

// The line on a pin and its name for the list: " (D0)", or "" without a pin.
std::string pinName(const LineTestState& s, Line line) {
    const PortPin* pin = s.wiring->wire(line).pin;
    return pin == nullptr ? std::string() : std::string(" (") + pin->name + ")";
}

// The level of DB-25 pin `pin` as far as the program knows it: '1', '0',
// 'G' for ground, ' ' for a pin the board does not use.
char pinLevel(int pin, const LineTestState& s) {
    for (const OutputLine& l : kOutputs) {
        if (s.wiring->pinNumber(l.line) == pin) {
            return outputLevel(s, l);
        }
    }
    if (s.wiring->pinNumber(Line::DataIn) == pin) {
        return inputLevel(s);
    }
    return pin >= 18 ? 'G' : ' ';
}

// One row of the plug: the pin numbers from `first` down to `last` on `row`,
// their levels on the row below, `indent` cells in from the frame.
void drawPinRow(const LineTestState& s, int row, int first, int last, const std::string& indent) {
    std::string pins = "|" + indent;
    std::string levels = "|" + indent;
    for (int pin = first; pin >= last; --pin) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%2d ", pin);
        pins += buf;
        levels += std::string(1, ' ') + pinLevel(pin, s) + ' ';
    }
    const std::string end(kFrameWidth - 1 - pins.size(), ' ');
    put(2, row, pins + end + "|");
    put(2, row + 1, levels + end + "|");
}

void drawConnector(const LineTestState& s) {
    const std::string frame = "+" + std::string(kFrameWidth - 2, '-') + "+";
    put(2, 3, "DB-25 plug, solder side (wiring view):");
    put(2, 4, frame);
    drawPinRow(s, 5, 13, 1, " ");
    drawPinRow(s, 7, 25, 14, "   ");
    put(2, 9, frame);
}

void drawStatus(const LineTestState& s) {
    const int raw = rawStatus(s.status);
    put(50, 3, *s.wiring == an589Wiring() ? "Status register, as read" : "Status, as the protocol reads it");
    struct Bit {
        const char* name;
        int bit;
        int pin;
    };
    static constexpr Bit kBits[] = {{"BUSY", 7, 11}, {"ACK", 6, 10}, {"PAPER-END", 5, 12}, {"SELECT", 4, 13},
                                    {"ERROR", 3, 15}};
    int row = 4;
    for (const Bit& b : kBits) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "bit %d: %c  %-9s (pin %d)", b.bit, (raw >> b.bit & 1) != 0 ? '1' : '0', b.name,
                      b.pin);
        put(50, row++, buf);
    }
    char byte[32];
    std::snprintf(byte, sizeof byte, *s.wiring == an589Wiring() ? "Data register: %02X" : "Line byte: %02X",
                  static_cast<unsigned>(s.lines & 0xFF));
    put(50, 9, byte);
    if (const std::string hint = statusHint(s.status); !hint.empty()) {
        put(2, 10, hint.substr(0, kScreenCols - 2));
    }
}

void drawLines(const LineTestState& s) {
    put(2, 11, "Key  Line                       Pin  Level");
    int row = 12;
    // A line the board lacks has no pin and no level.
    const auto entry = [&s](Line line, const std::string& name, char level) {
        const int pin = s.wiring->pinNumber(line);
        char buf[80];
        std::snprintf(buf, sizeof buf, "%-26s %s    %c", (name + pinName(s, line)).c_str(),
                      pin == 0 ? "--" : (pin < 10 ? " " + std::to_string(pin) : std::to_string(pin)).c_str(),
                      pin == 0 ? '-' : level);
        return std::string(buf);
    };
    for (const OutputLine& l : kOutputs) {
        put(2, row++, std::string(" ") + l.key + "   " + entry(l.line, l.name, outputLevel(s, l)));
    }
    put(2, row, "     " + entry(Line::DataIn, "Data from the chip", inputLevel(s)) + "   (read continuously)");
}

void drawGuide() {
    put(2, 20, "O board off   P programming   R run   L key entry   Esc/q: leave, board off");
    put(2, 21, "What an AN589 board should measure (VDD pin 14, MCLR pin 4 of a PIC16F84):");
    put(2, 22, " Off:          VDD 0 V, MCLR 0 V; pins 2-4 don't matter");
    put(2, 23, " Programming:  VDD 5 V, MCLR 12-14 V; RB6 follows pin 3, RB7 pin 2");
    put(2, 24, " Run:          VDD 5 V, MCLR 5 V; the chip runs its program");
}

// The message in black on cyan from kMessageRow down, broken between words.
void drawMessage(const std::string& message) {
    textattr(palette::kBlackOnCyan);
    std::size_t pos = 0;
    for (int row = kMessageRow; row <= kLastMessageRow && pos < message.size(); ++row) {
        std::size_t len = std::min(kMessageWidth, message.size() - pos);
        if (pos + len < message.size()) {
            const std::size_t space = message.rfind(' ', pos + len);
            if (space != std::string::npos && space > pos) {
                len = space - pos;
            }
        }
        gotoxy(1, row);
        clreol();
        put(2, row, message.substr(pos, len));
        pos += len;
        while (pos < message.size() && message[pos] == ' ') {
            ++pos;
        }
    }
    textattr(palette::kYellowOnBlue);
}

// Writes `lines` as they are; the emergency switch-off knows when they may be live.
void writeLines(LineTestState& s, int lines) {
    s.lines = lines & 0xFF;
    g_live = s.lines != linesOff ? 1 : 0;
    s.status = biosprint(kPrinterWrite, s.lines, 0);
}

// Asks before the programming voltage goes on; true for y.
bool confirmVpp(LineTestState& s, const std::string& portName) {
    s.message = "Switch the programming voltage (12-14 V) on? y: yes, any other key: no";
    drawLineTest(s, portName);
    const int k = getch();
    if (k == 0) {
        getch();
    }
    s.message.clear();
    return k == 'y' || k == 'Y';
}

// The board state of the protocol, with its power sequence and waits.
void boardState(LineTestState& s, int cmd) {
    ser_pic16(cmd, 0);
    s.lines = cmd == cmdProgMode ? kLinesProgMode : cmd == cmdRun ? linesRun : linesOff;
    g_live = s.lines != linesOff ? 1 : 0;
    s.status = biosprint(kPrinterStatus, 0, 0);
}

// The state the 16F1xxx/12F1xxx are entered from by their low-voltage
// key: the supply on with MCLR held low (programming voltage and MCLR to
// supply both off), after the board was off; what a meter should read stays
// on the message row while the state holds.
void keyEntryState(LineTestState& s) {
    ser_pic16(cmdPowerOff, 0);
    writeLines(s, linesMclrLow);
    s.message = "Key entry: VDD 5 V, MCLR 0 V (below 0.8 V); 5 V or floating: no 16F1xxx here";
}

// One key; false when the test is to end.
bool onKey(LineTestState& s, int key, const std::string& portName) {
    s.message.clear();
    for (const OutputLine& l : kOutputs) {
        if (key == l.key) {
            const int next = s.lines ^ l.bit;
            if (vppOn(next) && !vppOn(s.lines) && !confirmVpp(s, portName)) {
                return true;
            }
            writeLines(s, next);
            return true;
        }
    }
    switch (key) {
        case 'o':
        case 'O': boardState(s, cmdPowerOff); return true;
        case 'p':
        case 'P':
            if (confirmVpp(s, portName)) {
                boardState(s, cmdProgMode);
            }
            return true;
        case 'r':
        case 'R': boardState(s, cmdRun); return true;
        case 'l':
        case 'L': keyEntryState(s); return true;
        case 'q':
        case 'Q':
        case kKeyEsc: return false;
        default: return true;
    }
}

}  // namespace

void drawLineTest(const LineTestState& s, const std::string& portName) {
    window(1, 1, kScreenCols, kScreenRows);
    textattr(palette::kYellowOnBlue);
    clrscr();
    textattr(palette::kBlackOnGreen);
    gotoxy(1, 1);
    clreol();
    const bool an589 = *s.wiring == an589Wiring();
    put(2, 1, "lptpic line test: " + fitLeft(portName, 40) + (an589 ? "" : ", board " + s.wiring->name()));
    textattr(palette::kYellowOnBlue);
    drawConnector(s);
    drawStatus(s);
    drawLines(s);
    drawGuide();
    if (!s.message.empty()) {
        drawMessage(s.message);
    }
}

namespace {

void lineTestLoop(LineTestState& s, const std::string& portName, const std::function<void()>& pause) {
    writeLines(s, linesOff);
    for (;;) {
        drawLineTest(s, portName);
        present();
        if (kbhit() == 0) {
            pause();
            s.status = biosprint(kPrinterStatus, 0, 0);
            continue;
        }
        int key = getch();
        if (key == 0) {
            getch();  // keys without a character do nothing here
            continue;
        }
        if (!onKey(s, key, portName)) {
            break;
        }
    }
    writeLines(s, linesOff);
}

}  // namespace

void lineTest(const std::string& portName, const std::function<void()>& pause, const Wiring& wiring) {
    addEmergencyHook(&switchOffOnEmergency);
    _setcursortype(0);
    LineTestState s;
    s.wiring = &wiring;
    try {
        lineTestLoop(s, portName, pause);
    } catch (const PortFailure& failure) {
        s.message = std::string(failure.what()) +
                    (switchOffAfterFailure() ? "; lines off. Any key" : "; switch the board off! Any key");
        drawLineTest(s, portName);
        mygetch();
    }
    g_live = 0;
    _setcursortype(2);
}

}  // namespace lptpic

// The programmer link: line bytes, programming-mode entries, frames of any
// shape, the serial command gateway of the 6-bit families and the start-up probe.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "device/frames.h"

namespace lptpic {

// Chip commands (0-63) and power pseudo-commands (64-66).
inline constexpr int cmdLoadConfig = 0;
inline constexpr int cmdEraseSetup1 = 1;
inline constexpr int cmdLoadProgData = 2;
inline constexpr int cmdLoadDataMem = 3;
inline constexpr int cmdReadProgData = 4;
inline constexpr int cmdReadDataMem = 5;
inline constexpr int cmdIncAddress = 6;
inline constexpr int cmdEraseSetup2 = 7;
inline constexpr int cmdBeginProg = 8;
inline constexpr int cmdEndProg = 14;
inline constexpr int cmdPowerOff = 64;
inline constexpr int cmdProgMode = 65;
inline constexpr int cmdRun = 66;

// Line bits and the bytes written to the data lines.
inline constexpr int lineData = 0x01;
inline constexpr int lineClock = 0x02;
inline constexpr int lineRelease = 0x04;
inline constexpr int linesProg = 0x08;
inline constexpr int linesProgEntry = 0x10;
inline constexpr int linesRun = 0x24;
inline constexpr int linesOff = 0x34;
// Programming voltage on with the supply still off: the first step of the
// entry that families with a low-voltage or internal-oscillator start need.
inline constexpr int linesVppFirst = 0x18;
// The supply on with MCLR held low: the first step of the entry of the
// families whose programming documents ask for the supply before the
// programming voltage.
inline constexpr int linesSupplyFirst = 0x00;

// The supply on with MCLR held low for a whole session: the lines frames are
// sent on after an entry by key (the data and clock bits added to it).
inline constexpr int linesMclrLow = 0x00;
// The supply on with MCLR at the supply, no programming voltage: the lines
// of a session entered by a key that raises MCLR after it.
inline constexpr int linesMclrHigh = 0x20;

// 100 microseconds through the BIOS wait.
void del100();

// Any frame shape, on the lines a session holds (linesProg after a voltage
// entry, what enterBy returned otherwise): the shape's lead wait, the lines
// with clock and data low, the command, the gap, the payload. Nothing is
// redrawn: a caller that runs long shows the screen between frames, never
// before one that ends a timed step.
void sendFrame(const FrameShape& shape, std::uint32_t cmd, std::uint32_t payload, int lines = linesProg);
std::uint32_t readFrame(const FrameShape& shape, std::uint32_t cmd, int lines = linesProg);

// Programming mode entered by `sequence` from whatever the lines were; returns
// the lines its session holds (linesProg, linesMclrLow after a key, or
// linesMclrHigh after a key that raises MCLR).
int enterBy(const EntrySequence& sequence);

// The lines a session entered by `sequence` holds: linesProg after a
// voltage entry, linesMclrLow after a key.
constexpr int sessionLines(const EntrySequence& sequence) {
    switch (sequence.order) {
        case EntryOrder::Key: return linesMclrLow;
        case EntryOrder::KeyMclrRaised: return linesMclrHigh;
        default: return linesProg;
    }
}

// The gateway of the 6-bit families: chip commands 0-63 in their frames
// (loads and reads with their 16 clocks), and the power pseudo-commands.
int ser_pic16(int cmd, int data);
// The same on the lines of a session (sessionLines).
int ser_pic16(int cmd, int data, int lines);

// A read frame on its way: its samples are posted as the clock falls, and
// collecting turns them into the word, so that a queueing port sends a whole
// frame at once. Each posted read is collected once, in the order posted,
// with the shape it was posted with.
struct PostedRead {
    std::array<int, kMaxPayloadClocks> samples{};
};
PostedRead postFrame(const FrameShape& shape, std::uint32_t cmd, int lines = linesProg);
std::uint32_t collectFrame(const FrameShape& shape, const PostedRead& read);

// A read command (cmdReadProgData or cmdReadDataMem) whose frame is on its
// way. collectRead(postRead(cmd)) is ser_pic16(cmd, 0), byte for byte.
PostedRead postRead(int cmd, int lines = linesProg);
int collectRead(const PostedRead& read);

// Reads a loop may post before it decides on the first of them: 1 on a port
// that reads at once (so nothing is sent before the program decides on it),
// at most kMaxReadAhead.
inline constexpr int kMaxReadAhead = 16;
int readAhead();

// Programming mode entered with the programming voltage first: the lines
// off for 10 ms, then linesVppFirst for 100 us, then linesProg for 10 ms.
// The address counter is at 0, as after cmdProgMode.
void progModeVppFirst();

// Programming mode entered by `sequence`, as the three entries above are:
// what was printed is shown first.
void progModeBy(const EntrySequence& sequence);

// Programming mode entered with the supply first: the lines off for 10 ms,
// then linesSupplyFirst for 100 us while the supply settles, then linesProg
// for 10 ms. The address counter is at 0, as after cmdProgMode.
void progModeSupplyFirst();

// Initialise the port and test its status; 0 when a programmer answered.
// A port that fails during the probe is no programmer either.
int probePic();

// Why the last probe found no programmer, for the line under the
// demonstration warning ("" when it found one): the port's own failure, or
// the status byte it read.
std::string probeFailure();

// What the status lines of the last probe suggest when no programmer
// answered ("" when they read as an AN589 board's, or the port could not be
// had at all): which lines differ from a board's, and the likely cause.
std::string probeHint();
// The same for a status byte (BIOS form) read at any time.
std::string statusHint(int status);

// After the port failed (a PortFailure): the lines off if the port still
// takes a byte. Never throws; false when the byte could not be put out.
bool switchOffAfterFailure();

}  // namespace lptpic

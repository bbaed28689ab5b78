// The state file, which keeps a simulated chip between runs.
//
// It is text, as the writer makes it:
//
//   # Simulated chip: hexadecimal word address, then its words
//   device F84
//   0000: 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF
//   ...
//   2000: <ID 0-3> <2004-2005> <device ID> <configuration>
//   2008: <second configuration word> <calibration word>   (where the chip has them)
//   2100: FF FF ...   (data memory, as many bytes as the chip has; none on the EPROM kind)
//
// The first line that is not empty is "device NAME" (a name of the device
// table: C83 ... CE625, 16F84A, 12F675, with or without PIC, any case).
// Every further line is a hexadecimal chip word address and a colon, then
// the words from that address on (hexadecimal, at most 4 digits: words up
// to 3FFF, data bytes up to FF). "#" starts a comment, blank lines are
// skipped, and addresses not listed are as from the factory: blank, with the
// device ID and calibration values of a new chip. The writer puts 8 words
// or 16 data bytes on a line; the reader takes any number.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "sim/memory.h"
#include "sim/pic18_chip.h"

namespace lptpic::sim {

// Reads state text. `name` (the file's) begins every error, with the line
// number where one is at fault. With `required`, a file holding another
// device is refused. On failure `out` holds what was read before the fault.
bool readState(std::istream& in, const std::string& name, std::optional<int> required, ChipMemory& out,
               std::string& error);
bool readState(std::string_view text, const std::string& name, std::optional<int> required, ChipMemory& out,
               std::string& error);

// The text of a state file holding `memory`.
std::string stateText(const ChipMemory& memory);

enum class StateLoad { Loaded, Missing, Failed };

// Far above what the writer makes for the largest chip (some 50 KB), so that
// a hand-made file with comments passes and a wrong one does not fill memory.
inline constexpr std::size_t kMaxStateBytes = std::size_t{1} << 20U;

// Reads the file at `path`: Missing when there is none, Failed with the
// reason, "PATH: ..."; only a regular file of at most kMaxStateBytes is read.
StateLoad loadStateFile(const std::string& path, std::optional<int> required, ChipMemory& out, std::string& error);

// Writes the file in a temporary one of its own beside `path` and renames it
// over, so that an interrupted or failed save leaves the old file whole, and
// another process saving the same file never meets this one's temporary
// file. False with "PATH: reason"; no temporary file is left.
bool saveStateFile(const std::string& path, const ChipMemory& memory, std::string& error);

// A simulated PIC18F's state file: the same text with byte addresses of up
// to six digits and bytes, 16 a line, as the writer makes it:
//
//   device 18F2550
//   000000: FF FF ...   (program memory)
//   200000: <ID 0-7>
//   300000: <configuration bytes 300000-30000D, as stored before the masks>
//   F00000: FF FF ...   (data EEPROM)
//
// Its device line must name the chip's part. What a file leaves out is as
// from the factory; the device ID is always the part's. On failure the chip
// holds what was read before the fault.
bool readPic18State(std::string_view text, const std::string& name, Pic18Chip& chip, std::string& error);
std::string pic18StateText(const Pic18Chip& chip);
StateLoad loadPic18StateFile(const std::string& path, Pic18Chip& chip, std::string& error);
bool savePic18StateFile(const std::string& path, const Pic18Chip& chip, std::string& error);

}  // namespace lptpic::sim

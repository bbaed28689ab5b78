// The command-line mode: chip operations in the order given, without the
// full screen, each ending in one result line and the run in an exit status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch/serial.h"
#include "ops/sequence.h"
#include "platform/realtime.h"

namespace lptpic {

// Read saves the words that do not read blank, ReadAll every word; Config
// prints the chip's configuration words by their fields.
enum class BatchKind { Write, Verify, Read, Blank, Erase, Go, Reset, Detect, ReadAll, Config };

struct BatchOp {
    BatchKind kind;
    std::string file;  // write, verify, read, read-all
};

// The operation reads its file from the standard input: "-" (or /dev/stdin)
// for --write or --verify.
bool fromStdin(const BatchOp& op);
// The operation saves to the standard output: "-" (or /dev/stdout) for
// --read or --read-all.
bool toStdout(const BatchOp& op);

// One of several ports run at once (see many.h): the run of one port, whose
// serial numbers are handed out by the run of them all, which also starts
// each next round.
struct PortOfMany {
    std::string port;  // the port as given: the last field of its log lines
    // The chip's serial number, asked before each chip (with --serial).
    std::function<std::optional<std::uint64_t>()> serial;
    // Told once each chip is done: its status and whether it used its number.
    std::function<void(int status, bool numberUsed)> chipDone;
};

struct BatchJob {
    std::vector<BatchOp> ops;
    Region region = Region::All;  // what write, verify, read and blank touch
    bool protect = false;         // write code protection where the image asks for it
    // Read may replace an existing file, and an erase goes ahead on a chip
    // whose calibration is already lost (the user insists).
    bool force = false;
    bool quiet = false;           // errors only
    bool repeat = false;          // chip after chip until q
    std::string log;              // a line per chip appended here
    // FIELD=VALUE settings (--set) applied to the configuration words of
    // every file loaded; checked against the device before the run.
    std::string settings;
    // --device=auto: each chip's ID names the device; `deviceRules` says why
    // the job does not go with the one it names (empty when it does).
    bool autoDevice = false;
    std::function<std::string(const BatchJob&, std::size_t)> deviceRules;
    // --serial: each chip's image gets the next number before it is
    // written; the number goes on past the last one the log or
    // `serialFile` (the next number, rewritten after each chip that passed)
    // records.
    std::optional<SerialSetting> serial;
    std::string serialFile;
    bool serialUsedOnFail = false;  // --serial-on-fail=use: a chip that failed uses up its number too
    std::optional<PortOfMany> many;  // set on each port's run of several at once
};

// Exit statuses of a run.
inline constexpr int kBatchOk = 0;
inline constexpr int kBatchFailed = 1;      // a write error, a mismatch, a chip not blank
inline constexpr int kBatchUsage = 2;       // a bad command line
inline constexpr int kBatchNoPort = 3;      // no programmer answered
inline constexpr int kBatchFileError = 4;   // a file unread, malformed or unwritten

// The operation's name as its options and result lines spell it.
const char* batchName(BatchKind kind);

// What the board needs for `device`, said once before a run: the socket or
// adapter, the pull-down of a low-voltage-programming pin, the limit of the
// programming voltage. Empty when the 18-pin socket takes the chip as it is.
std::string boardNote(std::size_t device);

// Asked between the chips of a repeated run, once the next one may go in:
// true to go on with it.
using NextChip = std::function<bool()>;

// The answer read from `in`: a line, Enter for the next chip, q to quit.
NextChip askOn(std::FILE* in);

// Runs the job on the programmer already set up (the active port and clock)
// for the selected device. Messages go to `err`, the configuration words
// that --config prints to `out`. Each chip's operations run as one
// real-time session of `realtime` (null: none), the first said in a note.
// Returns the exit status.
int runBatch(const BatchJob& job, std::FILE* err, const NextChip& next, std::FILE* out = stdout,
             Realtime* realtime = nullptr);

// The configuration words of the selected device in the image, one line
// each: "2007: FOSC=INTOSCIO WDTE=OFF ...", and the set bits in no field
// that the chip has, if any ("(bits 0x0080 in no field)").
std::string configLines();

// --config=FILE: the configuration words of a HEX file for the selected
// device, with `settings` (--set) applied, printed to `out` without
// touching the port; a file that does not load is said on `err`.
// Returns the exit status (0, or kBatchFileError).
int printConfigOfFile(const std::string& file, const std::string& settings, std::FILE* out, std::FILE* err);

// The line that refuses a write whose configuration words would lock the
// selected device out of the board ("" when they would not, or with
// --force); `lowVoltageKeyOnly` is whether the board enters it only so.
std::string lockOutRefusal(const std::string& file, bool lowVoltageKeyOnly, bool force);

}  // namespace lptpic

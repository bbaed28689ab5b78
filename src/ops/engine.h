// The one engine: reading, verifying, blank-checking, writing and erasing
// for every family, from the selected device's row and its family record
// (device/family.h). The sessions of sequence.h are built from these
// steps; each step expects the chip in programming mode and leaves it so,
// the range steps starting wherever the address counter stands.
#pragma once

#include <cstdint>
#include <optional>

#include "device/device.h"
#include "ops/report.h"
#include "ops/result.h"

namespace lptpic::engine {

// One past the last program word of the selected device.
std::uint16_t progEnd();

// Where the counter stands for the walk of the IDs and configuration words
// on a family whose counter starts on the configuration word: that word as
// read at entry, and whether the counter has gone through program memory
// (else it stands at 0). Elsewhere unused.
struct Start {
    std::uint16_t config = 0;
    bool throughProgram = false;
};
// Right after entry, the counter put on 0: where it starts on the
// configuration word, that word is read first. Elsewhere nothing is sent.
Start start();
// The same start once program memory has been gone through.
inline Start throughProgram(Start s) {
    s.throughProgram = true;
    return s;
}

// [first, end) of program or data memory read into the image.
void readRange(Report& rep, Memory mem, std::uint16_t first, std::uint16_t end);
// The IDs and configuration words read into the image, the counter put on
// 0x2000 first (or moved on to the IDs behind program memory); with `all`
// the device ID and the calibration words too, where the device has them.
void readConfig(bool all, Start from = {});

// The words of [first, end) that differ from what `op` expects (the
// image's, or the erased value), each reported; the first of them kept.
OpResult countRange(Report& rep, Op op, Memory mem, std::uint16_t first, std::uint16_t end);
// The same for the IDs and configuration words. Protection::LeftOut: a
// verify does not compare the configuration words' protection bits.
OpResult countConfig(Report& rep, Op op, Protection protection = Protection::None, Start from = {});
// One ID or configuration word read as `got` compared as countConfig does,
// into `r`.
void compareConfigWord(Report& rep, Op op, std::uint16_t addr, std::uint16_t got, Protection protection,
                       OpResult& r);
// The counts of a second part added to the first's; the first mismatch kept.
void add(OpResult& total, const OpResult& part);
// The whole-chip report: program, IDs and configuration, data where the
// device has it (from address 0 again), then the chip off and the verdict.
// Protection::Set: the chip was protected a moment ago; it is read as
// always, the report told it cannot be compared, and nothing is counted.
OpResult checkAll(Report& rep, Op op, Protection protection = Protection::None);

// What becomes of the protection the image asks for: None when it asks for
// none, otherwise the user's answer to rep.protect(). Kept in
// rep.protection() as well.
Protection decideProtection(Report& rep);

// The bulk erase, the row erase and the chip erase of the family record,
// step by step.
void runSequence(EraseSequence steps);

// The writes and erases, each from programming mode with the counter at 0
// (a range: at `first`), ending in programming mode; a failure is reported
// through rep.mismatch and returned.
class Writer {
public:
    // `op`: Write, or Blank for the erase that ends in a blank check.
    Writer(Report& rep, Op op) : rep_(rep), op_(op) {}

    // The whole chip, the calibration kept; `warn`: an image's own
    // calibration that differs is said to be left out.
    OpResult eraseAll(bool warn);
    // Program memory alone, where the family must erase it before a write.
    OpResult eraseProgram();
    // Data memory alone, where the family must erase it before a write.
    void eraseData();
    // Program memory [first, end), by blocks of the device's latches; an
    // all-erased block is passed over on an `erased` chip. Then read back.
    OpResult program(std::uint16_t first, std::uint16_t end, bool erased);
    OpResult program(bool erased);
    // Data memory [first, end), then read back.
    OpResult data(std::uint16_t first, std::uint16_t end);
    OpResult data();
    // IDs, read back, then the configuration word(s), the protection asked.
    OpResult ids();
    // The same on a chip that was not erased as a whole first.
    OpResult idsAlone();
    // One word at the counter (`addr` its image place) made `want` by the
    // record's program cycle unless it reads so already, and read back; the
    // counter moves on. `erased`: the word was just erased, so it is not
    // read first.
    OpResult word(Memory mem, std::uint16_t addr, std::uint16_t want, bool erased);
    // The same, the counter staying on the word.
    OpResult wordInPlace(Memory mem, std::uint16_t addr, std::uint16_t want);
    // Whether the IDs and configuration words can be written over what the
    // chip holds, which only clears bits (the report says why not); `from`:
    // where the counter stands.
    bool canWriteOver(Start from);

private:
    OpResult erase(EraseSequence steps, bool config, bool warn);
    bool saveCalibration(bool warn);
    OpResult restoreCalibration(bool config);
    enum class Rewrite { EraseRow, Over, Refused };
    Rewrite howToRewrite(Start from = {});
    [[nodiscard]] std::uint16_t programWord(std::uint16_t addr) const;
    OpResult writeOne(Memory mem, std::uint16_t addr, std::uint16_t want, bool more, bool stay = false);
    bool pulseWord(std::uint16_t addr, std::uint16_t want, std::uint16_t& got);
    void writeBlock(std::uint16_t base, std::uint16_t count);
    OpResult checkWritten(Memory mem, std::uint16_t first, std::uint16_t end);
    OpResult configs();
    OpResult configWord(unsigned k, std::uint16_t want);
    OpResult failed(Op op, Memory mem, std::uint16_t addr, std::uint16_t got, std::uint16_t want);

    // What the chip carries from the factory and gets back after an erase.
    struct Calib {
        std::uint16_t osccal;
        std::uint16_t bandGap;
    };

    Report& rep_;
    Op op_;
    std::optional<Calib> cal_;
    // The pre-read of the word at the counter that came with the read-back
    // of the word before; the next writeOne (or data byte) takes it.
    std::optional<std::uint16_t> next_;
};

// A write that failed told to the report by its number: the address, or
// for data memory the byte's number.
void reportFailure(Report& rep, const OpResult& r);
// One stage of a write: its result handed on, the chip switched off, a
// failure reported.
OpResult endStage(Report& rep, const OpResult& r);

}  // namespace lptpic::engine

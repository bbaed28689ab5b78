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

// One past the last program word of the selected device (0x10000 on the
// 128 KB PIC18-Q parts).
std::uint32_t progEnd();

// The counter back to 0: by the family's Reset Address where it has one,
// otherwise by entering programming mode again (and, where the counter
// starts on the configuration word, one increment).
void rewind();
// Programming mode entered, the counter at 0.
void enter();

// Before a session that erases or writes: whether the chip in the socket
// may be the selected device, by its device ID, or where the family has
// none, by the words it must keep (the configuration word, the last program
// word and the backup OSCCAL), none of which may have a bit above the
// device's width. When not, the chip is off and the report told why.
bool socketHolds(Report& rep, Op op);

// The counter to `addr`: in the configuration memory by Load
// Configuration and increments, elsewhere by Load PC Address where the
// family has it, otherwise from 0 by increments.
void seek(std::uint32_t addr);

// One past the last data byte of the selected device's map (kDataFirst
// when it has none).
std::uint16_t dataRangeEnd();
// Before the data memory of a session that read or counted another: the
// counter back to 0 by entering programming mode again, where the family's
// loops do not start with Reset Address.
void restartForData();

// [first, end) of program or data memory read into the image; where the
// family has Reset Address the loop starts with it.
void readRange(Report& rep, Memory mem, std::uint32_t first, std::uint32_t end);
// The IDs and configuration words read into the image, the counter put on
// 0x2000 first; with `all` the device ID and the calibration word too,
// where the device has them.
void readConfig(bool all);

// The words of [first, end) that differ from what `op` expects (the
// image's, or the erased value), each reported; the first of them kept.
OpResult countRange(Report& rep, Op op, Memory mem, std::uint32_t first, std::uint32_t end);
// The same for the IDs and configuration words. Protection::LeftOut: a
// verify does not compare the configuration words' protection bits.
OpResult countConfig(Report& rep, Op op, Protection protection = Protection::None);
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
    OpResult program(std::uint32_t first, std::uint32_t end, bool erased);
    OpResult program(bool erased);
    // Data memory [first, end), then read back.
    OpResult data(std::uint16_t first, std::uint16_t end);
    OpResult data();
    // IDs, read back, then the configuration word(s), the protection asked.
    OpResult ids();
    // The same on a chip that was not erased as a whole first.
    OpResult idsAlone();
    // After program memory written alone, where the family's program erase
    // takes the configuration word: the chip's own written back.
    OpResult configBack();

private:
    OpResult erase(EraseSequence steps, bool config, bool warn);
    OpResult eraseFromEntry(EraseSequence steps, bool everything, bool warn);
    void eraseRows();
    bool saveCalibration(bool warn);
    bool saveMovlw(bool warn);
    OpResult restoreCalibration(bool config);
    OpResult restoreMovlw(bool everything);
    enum class Rewrite { EraseRow, Over, Refused };
    Rewrite howToRewrite();
    [[nodiscard]] std::uint16_t programWord(std::uint16_t addr) const;
    OpResult writeOne(Memory mem, std::uint16_t addr, std::uint16_t want, bool more);
    bool pulseWord(std::uint16_t addr, std::uint16_t want, std::uint16_t& got);
    void writeBlock(std::uint16_t base, std::uint16_t count);
    OpResult checkWritten(Memory mem, std::uint16_t first, std::uint16_t end);
    OpResult configs();
    OpResult configWord(std::uint16_t addr, unsigned k, std::uint16_t want);
    OpResult inPlace(Memory mem, std::uint16_t addr, std::uint16_t want);
    OpResult failed(Op op, Memory mem, std::uint16_t addr, std::uint16_t got, std::uint16_t want);
    // The PIC18F's: code rows by the write buffer, EEPROM bytes, the IDs,
    // then the configuration bytes, each read back.
    OpResult pic18Program(std::uint16_t first, std::uint16_t end);
    OpResult pic18Data(std::uint16_t first, std::uint16_t end);
    OpResult pic18Ids();
    OpResult pic18Configs();
    OpResult pic18IdsAlone();

    // What the chip carries from the factory and gets back after an erase;
    // on a family whose counter starts on the configuration word, the
    // backup OSCCAL and the configuration word as the chip held them too.
    struct Calib {
        std::uint16_t osccal;
        std::uint16_t bandGap;
        std::uint16_t backup = 0;
        std::uint16_t config = 0;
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

}  // namespace lptpic::engine

// How the chip operations say what happens while they run: the full-screen
// program draws it in the operation box, the command line prints it.
#pragma once

#include <cstdint>

#include "device/device.h"

namespace lptpic {

enum class Op { Read, Verify, Blank, Write, WriteCheck };
enum class Memory { Program, Id, Data };

// What a write did with the code protection that the image's configuration
// word asks for, and so what a verify of the chip can compare.
enum class Protection {
    None,     // nothing to decide: every bit is compared
    LeftOut,  // declined: written unprotected, the protection bits not compared
    Set,      // written: the chip reads what it protects as 0, nothing compares
};

class Report {
public:
    Report() = default;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;
    virtual ~Report() = default;

    // A whole-chip verify or blank check begins.
    virtual void heading(Op op) = 0;
    // One memory of an operation begins.
    virtual void begin(Op op, Memory mem) = 0;
    // `addr` of the range [first, end) is done.
    virtual void progress(Op op, Memory mem, std::uint16_t addr, std::uint16_t first, std::uint16_t end) = 0;
    // The chip holds `chip` at `addr` where `expected` was wanted.
    virtual void mismatch(Op op, Memory mem, std::uint16_t addr, std::uint16_t chip, std::uint16_t expected) = 0;
    // The words of one memory that differed.
    virtual void counted(Op op, Memory mem, std::uint16_t count) = 0;
    // The end of a whole-chip verify or blank check, with the words that differed.
    virtual void verdict(Op op, std::uint16_t total) = 0;
    // The image's configuration word asks for code protection: set it?
    virtual bool protect() = 0;
    // Writing stopped at `addr`.
    virtual void writeFailed(std::uint16_t addr) = 0;
    // Write All moves on to its next memory (or to its verify report).
    virtual void nextStage() = 0;
    // Write All has just protected the chip: the verify that follows reads
    // it as usual, but its counts and verdict mean nothing; the report says
    // so in their place.
    virtual void protectedChip() {}

    // The chip in the socket is not the selected device (another one, a part
    // this program cannot program, an ID it does not know, or nothing that
    // answers): `op` stopped before anything was erased or written. `word` is
    // what 0x2006 read.
    virtual void wrongChip(Op /*op*/, const Identified& /*found*/, std::uint16_t /*word*/) {}
    // The board is declared (--vpp) to give a programming voltage the
    // selected device does not take: nothing was sent.
    virtual void vppOutside(Op /*op*/) {}
    // The board's voltage is not declared and may be above what the
    // selected device takes (vppMayExceed): put it on all the same? When
    // not, the report says nothing was sent.
    virtual bool boardVppAllowed(Op /*op*/) { return false; }
    // The selected device's family has no sessions yet (the PIC18F):
    // nothing was sent.
    virtual void noSessions(Op /*op*/) {}
    // The selected device takes at most 9 V and the board's voltage is not
    // declared (vppMustBeDeclared): nothing was sent.
    virtual void vppUndeclared(Op /*op*/) {}
    // A 12-bit chip was selected, but the word at `addr` reads `word`, with
    // bits 13:12 set, which such a chip always reads as 0: another chip is in
    // the socket. `op` stopped before anything was erased or written.
    virtual void foreignWord(Op /*op*/, std::uint16_t /*addr*/, std::uint16_t /*word*/) {}
    // The image holds its own calibration at `addr` (`image`); the chip's
    // (`chip`) is written instead.
    virtual void calibrationKept(std::uint16_t /*addr*/, std::uint16_t /*chip*/, std::uint16_t /*image*/) {}
    // The calibration word at `addr` reads `word`, which is no calibration:
    // erase all the same (for `op`: Write, or Blank for the erase)? Declined,
    // nothing is erased.
    virtual bool insistOnErase(Op /*op*/, std::uint16_t /*addr*/, std::uint16_t /*word*/) { return false; }
    // Writing the IDs and configuration alone would have to set a bit of
    // `addr`, which holds `chip`, to give `wanted`: only an erase of the
    // whole chip does that, so nothing was sent.
    virtual void needsErase(std::uint16_t /*addr*/, std::uint16_t /*chip*/, std::uint16_t /*wanted*/) {}

    // What the last write of the configuration word did with the protection
    // the image asks for; that write sets it.
    [[nodiscard]] Protection protection() const { return protection_; }
    void setProtection(Protection p) { protection_ = p; }

private:
    Protection protection_ = Protection::None;
};

}  // namespace lptpic

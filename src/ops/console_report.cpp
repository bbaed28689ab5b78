/*
 * Shows an operation's course and refusals as console text, and takes the user's answers as single
 * keys. During a check the engine calls heading, then begin and counted around each memory, then
 * verdict; a write prints a running address instead. The flag uncompared_, raised before the
 * heading for a chip just protected, silences rows and counts until verdict clears it. Most
 * refusals, when the operation is a read, first open a small box of their own, since a read's box
 * has no room for them. The yes to the voltage question is kept outside the object, so it can
 * outlast one operation.
 */
#include "ops/console_report.h"

#include "image/image.h"
#include "platform/console.h"
#include "platform/texts.h"
#include "platform/keyboard.h"

namespace lptpic {

namespace {

// Text goes through "%s", so a percent sign in a translated message is printed and not taken as a
// format.
void put(const char* text) { cprintf("%s", text); }

// Y or y, echoed as the protection question echoes it.
bool answerYes() {
    // Only the low byte of the key code is compared; whatever is not Y or y counts as no.
    const auto answer = static_cast<unsigned char>(static_cast<unsigned>(mygetch()) & 0xFFU);
    const bool yes = answer == 'Y' || answer == 'y';
    put(yes ? "  Y\n\r" : "  N\n\r");
    return yes;
}

// A message the user must see before the box closes or is cleared.
void waitKey() {
    put(tr(TextId::PressAnyKeyAfterError));
    mygetch();
}

// Where a read, whose box has room for its heading only, says why it stopped.
constexpr int kBoxLeft = 23;
constexpr int kBoxTop = 14;
constexpr int kBoxRight = 56;
constexpr int kBoxBottom = 20;
constexpr int kAttrBox = 112;

}  // namespace

void ConsoleReport::heading(Op op) {
    if (op == Op::Verify) {
        put(tr(TextId::VerifyHeading));
    } else if (op == Op::Blank) {
        put(tr(TextId::BlankHeading));
    }
}

void ConsoleReport::begin(Op op, Memory mem) {
    switch (op) {
        case Op::Verify:
        case Op::Blank:
            // The chip is still read when it was just protected, so these calls keep coming; the
            // label must be dropped together with its count in counted.
            if (uncompared_) {
                break;
            }
            // The three labels are padded to the same 19 characters, so the counts printed after
            // them line up.
            put(mem == Memory::Program ? "  Program memory:  " : mem == Memory::Id ? "  ID, Config:      "
                                                                                    : "  Data memory:     ");
            break;
        case Op::Write:
            put(mem == Memory::Program ? tr(TextId::WriteProgram)
                : mem == Memory::Data  ? tr(TextId::WriteData)
                                       : tr(TextId::WriteId));
            break;
        case Op::WriteCheck:
            // The read-back of data memory also announces itself as WriteCheck, but only program
            // memory clears the window and shows the text.
            if (mem == Memory::Program) {
                clrscr();
                put(tr(TextId::WriteCheck));
            }
            break;
        case Op::Read:
            break;
    }
}

void ConsoleReport::progress(Op op, Memory mem, std::uint16_t addr, std::uint16_t first, std::uint16_t /*end*/) {
    if (op != Op::Write) {
        return;
    }
    // Program memory counts by address, data memory from its first byte.
    const unsigned shown = mem == Memory::Data ? static_cast<std::uint16_t>(addr - first) : addr;
    if (mem != Memory::Id) {
        // The carriage return without a line feed leaves the cursor at the line's start, so the
        // next address overwrites this one.
        cprintf(" %04X\r", shown);
    }
}

void ConsoleReport::counted(Op /*op*/, Memory /*mem*/, std::uint16_t count) {
    if (uncompared_) {
        return;
    }
    cprintf("%4d", static_cast<int>(count));
    // Zero takes the plural text too; only a count of exactly 1 takes the singular.
    put(tr(count == 1 ? TextId::ErrorOne : TextId::Errors));
}

void ConsoleReport::verdict(Op op, std::uint16_t total) {
    // The flag wins over the total, which means nothing for a protected chip. It is cleared here
    // and nowhere else, so a check that raised it must end in verdict, or the next check on this
    // object would stay silent.
    if (uncompared_) {
        uncompared_ = false;
        put(tr(TextId::ProtectedChip));
    } else if (op == Op::Verify) {
        put(total != 0 ? tr(TextId::Mismatch) : tr(TextId::AllOk));
    } else if (op == Op::Blank) {
        put(total != 0 ? tr(TextId::NotErased) : tr(TextId::Blank));
    }
}

bool ConsoleReport::protect() {
    put(tr(TextId::ProtectQuestion));
    return answerYes();
}

// The address is printed as given; reportFailure in the engine has already turned a data address
// into the byte's number.
void ConsoleReport::writeFailed(std::uint16_t addr) {
    put(tr(TextId::ErrorAtAddress));
    cprintf("%04X", static_cast<unsigned>(addr));
    put("\a\n\r");
    put(tr(TextId::PressAnyKeyAfterError));
    mygetch();
}

void ConsoleReport::nextStage() { clrscr(); }

// What is in the socket and that nothing was done; a verify or blank check
// (and the erase) is followed by the caller's key wait, a read or write is not.
void ConsoleReport::wrongChip(Op op, const Identified& found, std::uint16_t word) {
    if (op == Op::Read) {
        window(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
        // The attribute is set before clrscr so that the cleared box is filled with it.
        textattr(kAttrBox);
        clrscr();
    }
    switch (found.what) {
        case Identified::What::Known:
        case Identified::What::Refused:
            put(tr(TextId::ChipInSocket));
            // The name is printed by length and pointer, so it needs no terminating zero.
            cprintf("%.*s rev %u\n\r", static_cast<int>(found.name.size()), found.name.data(),
                    static_cast<unsigned>(found.revision));
            // A known chip gets here because it is not the selected one, so both names are shown;
            // a refused one is only said to be unsupported.
            if (found.what == Identified::What::Known) {
                put(tr(TextId::ChipSelected));
                cprintf("%.*s\n\r", static_cast<int>(device().name.size()), device().name.data());
            } else {
                put(tr(TextId::ChipNotSupported));
            }
            break;
        case Identified::What::NoChip:
            put(tr(TextId::NoChip));
            put(tr(TextId::NoChipOrNoId));
            break;
        case Identified::What::Unknown:
            put(tr(TextId::UnknownChip));
            cprintf("%04X\n\r", static_cast<unsigned>(word));
            break;
    }
    put(tr(op == Op::Read ? TextId::NothingRead : TextId::NothingDone));
    if (op == Op::Read || op == Op::Write) {
        waitKey();
    }
    if (op == Op::Read) {
        // The full-screen window comes back only after the key, so the message stays in its box
        // until it has been read.
        window(1, 1, kScreenCols, kScreenRows);
    }
}

void ConsoleReport::vppOutside(Op op) {
    if (op == Op::Read) {
        window(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
        textattr(kAttrBox);
        clrscr();
    }
    const int declared = declaredBoardVpp();
    const BoardRule& rule = familyOf(device()).board;
    put(tr(TextId::VppDeclared));
    // Voltages are whole tenths of a volt: 128 gives 128 / 10 = 12 and 128 % 10 = 8, printed as
    // 12.8.
    cprintf("%d.%d\n\r", declared / 10, declared % 10);
    put(tr(TextId::VppTaken));
    cprintf("%d.%d-%d.%d\n\r", rule.vppMin / 10, rule.vppMin % 10, rule.vppMax / 10, rule.vppMax % 10);
    put(tr(op == Op::Read ? TextId::NothingRead : TextId::NothingDone));
    waitKey();
    if (op == Op::Read) {
        window(1, 1, kScreenCols, kScreenRows);
    }
}

void ConsoleReport::noSessions(Op op) {
    if (op == Op::Read) {
        window(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
        textattr(kAttrBox);
        clrscr();
    }
    put(tr(TextId::NoSessions));
    put(tr(op == Op::Read ? TextId::NothingRead : TextId::NothingDone));
    waitKey();
    if (op == Op::Read) {
        window(1, 1, kScreenCols, kScreenRows);
    }
}

void ConsoleReport::vppUndeclared(Op op) {
    if (op == Op::Read) {
        window(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
        textattr(kAttrBox);
        clrscr();
    }
    const BoardRule& rule = familyOf(device()).board;
    put(tr(TextId::VppTaken));
    cprintf("%d.%d-%d.%d\n\r", rule.vppMin / 10, rule.vppMin % 10, rule.vppMax / 10, rule.vppMax % 10);
    put(tr(TextId::VppUndeclared));
    put(tr(op == Op::Read ? TextId::NothingRead : TextId::NothingDone));
    waitKey();
    if (op == Op::Read) {
        window(1, 1, kScreenCols, kScreenRows);
    }
}

void ConsoleReport::foreignWord(Op op, std::uint16_t addr, std::uint16_t word) {
    cprintf("  %04X = %04X\n\r", static_cast<unsigned>(addr), static_cast<unsigned>(word));
    put(tr(TextId::ForeignWord));
    put(tr(TextId::NothingDone));
    if (op == Op::Write) {
        waitKey();
    }
}

void ConsoleReport::calibrationKept(std::uint16_t addr, std::uint16_t chip, std::uint16_t image) {
    put(tr(TextId::CalibrationKept));
    cprintf("  %04X = %04X", static_cast<unsigned>(addr), static_cast<unsigned>(chip));
    put(tr(TextId::CalibrationInFile));
    cprintf("%04X\n\r", static_cast<unsigned>(image));
    waitKey();
    put("\n\r");
}

bool ConsoleReport::boardVppAllowed(Op op) {
    const PrinterPort* port = &printerPort();
    // The stored yes holds only if both device and port match; an empty consent matches no device,
    // and without a consent object the question is asked each time.
    if (consent_ != nullptr && consent_->device == std::size_t{tippic} && consent_->port == port) {
        return true;  // asked once for this device and port
    }
    if (op == Op::Read) {
        window(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom);
        textattr(kAttrBox);
        clrscr();
    }
    const int most = familyOf(device()).board.vppMax;
    put(tr(TextId::VppAtMost));
    cprintf("%d.%d", most / 10, most % 10);
    put(tr(TextId::VppAnyway));
    if (answerYes()) {
        clrscr();
        // Only a yes is stored, so after a no the next operation asks again.
        if (consent_ != nullptr) {
            *consent_ = {tippic, port};
        }
        return true;
    }
    put(tr(op == Op::Read ? TextId::NothingRead : TextId::NothingDone));
    waitKey();
    return false;
}

// Asked by the engine before the erase, when the word read at the calibration address is no
// calibration; a no returns false and the operation stops with nothing erased.
bool ConsoleReport::insistOnErase(Op op, std::uint16_t addr, std::uint16_t word) {
    cprintf("  %04X = %04X\n\r", static_cast<unsigned>(addr), static_cast<unsigned>(word));
    put(tr(device().family == Family::Baseline ? TextId::NoMovlw : TextId::NoCalibration));
    put(tr(TextId::EraseAnyway));
    if (answerYes()) {
        clrscr();
        return true;
    }
    put(tr(TextId::NothingDone));
    if (op == Op::Write) {
        waitKey();
    }
    return false;
}

// Programming can only turn a 1 into a 0. With 0FF0 in the chip and 0FF1 wanted, bit 0 would have
// to be set, so the engine refuses before writing and both words are shown.
void ConsoleReport::needsErase(std::uint16_t addr, std::uint16_t chip, std::uint16_t wanted) {
    cprintf("  %04X = %04X", static_cast<unsigned>(addr), static_cast<unsigned>(chip));
    put(tr(TextId::WantedWord));
    cprintf("%04X\n\r", static_cast<unsigned>(wanted));
    put(tr(TextId::BitNeedsErase));
    put(tr(TextId::UseWriteAll));
    put(tr(TextId::NothingDone));
    waitKey();
}

}  // namespace lptpic

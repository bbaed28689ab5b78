/*
 * Turns the events of a chip run into lines of text on one output stream, with either a progress
 * bar redrawn in place or a plain label line for each memory. The bar stays open from the start of
 * a memory until another message or memory comes, so the methods that print a line close it first
 * and the text never lands on the bar's line. Plain results fall silent in quiet mode, while
 * errors and warnings do not. Two questions, about programming voltage and lost calibration, are
 * answered as well as reported, and the force setting decides the answer.
 */
#include "batch/batch_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "image/image.h"

namespace lptpic {

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

constexpr const char* verb(Op op) {
    switch (op) {
        case Op::Read: return "Reading";
        case Op::Verify: return "Verifying";
        case Op::Blank: return "Blank-checking";
        case Op::Write: return "Writing";
        case Op::WriteCheck: return "Checking";
    }
    return "";
}

constexpr const char* memoryName(Memory mem) {
    switch (mem) {
        case Memory::Program: return "program memory";
        case Memory::Id: return "ID and configuration";
        case Memory::Data: return "data memory";
    }
    return "";
}

// The widest label ("Blank-checking ID and configuration"), so that every bar starts in one column.
constexpr int labelWidth() {
    std::size_t widest = 0;
    for (const Op op : {Op::Read, Op::Verify, Op::Blank, Op::Write, Op::WriteCheck}) {
        for (const Memory mem : {Memory::Program, Memory::Id, Memory::Data}) {
            // The 1 is the space that begin() puts between verb and memory name; the longest pair
            // gives 14 + 1 + 20 = 35.
            widest = std::max(widest, std::string_view(verb(op)).size() + 1 + std::string_view(memoryName(mem)).size());
        }
    }
    return static_cast<int>(widest);
}
constexpr int kLabelWidth = labelWidth();
// The whole line within 80 columns: label | bar | 100% and up to 999.99 s.
constexpr int kBarWidth = 80 - kLabelWidth - static_cast<int>(std::string_view(" |  | 100% 999.99s").size()) - 1;
// With a label of 35 and 18 columns of fixed text, the bar gets 80 - 35 - 18 - 1 = 26 and the line
// ends at column 79. A longer verb or memory name takes its columns from the bar, and below 20 the
// build stops here.
static_assert(kBarWidth >= 20);

}  // namespace

void BatchReport::start() {
    endBar();
    setProtection(Protection::None);
}

void BatchReport::result(const std::string& line) {
    endBar();
    if (!style_.quiet) {
        std::fprintf(out_, "%s\n", line.c_str());
    }
}

// Ignores the quiet setting, so warnings that must be seen go through here rather than through
// result().
void BatchReport::error(const std::string& line) {
    endBar();
    std::fprintf(out_, "%s\n", line.c_str());
}

void BatchReport::begin(Op op, Memory mem) {
    endBar();
    label_ = std::string(verb(op)) + " " + memoryName(mem);
    started_ = Steady::now();
    if (style_.quiet) {
        return;
    }
    if (style_.bar) {
        barOpen_ = true;
        // Negative means no progress step has been drawn yet; endBar() relies on it to tell such a
        // memory from one at 0%.
        done_ = -1;
        drawBar(0, false);
    } else {
        std::fprintf(out_, "%s\n", label_.c_str());
    }
}

// `addr` is the word just finished and `end` lies one past the last. With first 0, end 1024 and
// addr 255 the fraction is 256 / 1024, drawn as 25%. An empty range returns early, which also
// keeps the division from a zero divisor.
void BatchReport::progress(Op /*op*/, Memory /*mem*/, std::uint16_t addr, std::uint16_t first, std::uint16_t end) {
    if (!barOpen_ || end <= first) {
        return;
    }
    const auto now = Steady::now();
    // The last word is drawn however soon it follows the previous redraw, so that done_ reaches 1
    // before endBar() draws the bar for good. The sum is made in int and does not wrap at 0xFFFF.
    const bool last = addr + 1 >= end;
    if (!last && now - drawn_ < kRedrawEvery) {
        return;
    }
    done_ = static_cast<double>(addr + 1 - first) / static_cast<double>(end - first);
    drawBar(done_, false);
}

void BatchReport::vppOutside(Op op) {
    endBar();
    error("lptpic: " + boardVppMismatch(tippic));
    error(op == Op::Read ? "lptpic: nothing was read" : "lptpic: nothing was erased or written");
}

// Returns true only under force. The explanation is given once per report object, through
// vppTold_, whether as note or as error; the line that nothing was done follows each refusal.
bool BatchReport::boardVppAllowed(Op op) {
    endBar();
    const int most = familyOf(device()).board.vppMax;
    // vppMax counts tenths of a volt: 135 gives "13.5".
    const std::string volts = std::to_string(most / 10) + "." + std::to_string(most % 10);
    const std::string part(deviceName(tippic));
    if (force_) {
        if (!std::exchange(vppTold_, true)) {
            result("note: the board's programming voltage goes on the " + part + ", which takes at most " + volts +
                   " V (--force)");
        }
        return true;
    }
    if (!std::exchange(vppTold_, true)) {
        error("lptpic: the " + part + " takes at most " + volts +
              " V on MCLR and the board may give up to 14 V: declare what it gives with --vpp=VOLTS, or --force");
    }
    error(op == Op::Read ? "lptpic: nothing was read" : "lptpic: nothing was erased or written");
    return false;
}

void BatchReport::noSessions(Op op) {
    endBar();
    error("lptpic: " + noSessionsText(tippic));
    error(op == Op::Read ? "lptpic: nothing was read" : "lptpic: nothing was erased or written");
}

void BatchReport::vppUndeclared(Op op) {
    endBar();
    error("lptpic: " + vppUndeclaredText(tippic));
    error(op == Op::Read ? "lptpic: nothing was read" : "lptpic: nothing was erased or written");
}

void BatchReport::wrongChip(Op op, const Identified& found, std::uint16_t word) {
    endBar();
    const std::string selected(deviceName(tippic));
    switch (found.what) {
        case Identified::What::Known:
            error("lptpic: the socket holds a " + std::string(found.name) + " revision " +
                  std::to_string(found.revision) + ", not the " + selected + " selected");
            break;
        case Identified::What::Refused:
            error("lptpic: the socket holds a " + std::string(found.name) +
                  ", which needs another algorithm: not supported");
            break;
        case Identified::What::NoChip:
            error("lptpic: no chip in the socket, or no power: the device ID reads " + hex4(word));
            break;
        case Identified::What::Unknown:
            error("lptpic: the socket holds an unknown chip (device ID " + hex4(word) + "), not the " + selected);
            break;
    }
    error(op == Op::Read ? "lptpic: nothing was read" : "lptpic: nothing was erased or written");
    // The hint comes after the outcome line, so it can't move into the switch above without
    // changing the order of the messages.
    if (found.what == Identified::What::NoChip) {
        error(kNoDeviceIdHint);
    }
}

void BatchReport::foreignWord(Op /*op*/, std::uint16_t addr, std::uint16_t word) {
    endBar();
    // The image's places of the configuration word and the backup are not the chip's: named instead.
    const std::string what = addr == kConfigAddr         ? "the configuration word"
                             : addr == kIdFirst + kIdCount ? "the backup OSCCAL"
                                                           : "the word at " + hex4(addr);
    error("lptpic: " + what + " reads " + hex4(word) + ", with bits 13:12 set, which a " +
          std::string(deviceName(tippic)) + " always reads as 0: another chip is in the socket");
    error("lptpic: nothing was erased or written");
}

// The chip's word comes before the image's in the parameters, but the message names the image's
// first; swapping the two compiles without complaint.
void BatchReport::calibrationKept(std::uint16_t addr, std::uint16_t chip, std::uint16_t image) {
    endBar();
    error("warning: the file's calibration at " + hex4(addr) + " (" + hex4(image) + ") is left out; the chip's own (" +
          hex4(chip) + ") is kept");
}

// Writing can only clear bits: a chip word of 0x0F0F can't become 0x0FFF, since bits 4 to 7 would
// have to go from 0 to 1.
void BatchReport::needsErase(std::uint16_t addr, std::uint16_t chip, std::uint16_t wanted) {
    endBar();
    error("lptpic: " + hex4(addr) + " reads " + hex4(chip) + "; " + hex4(wanted) +
          " needs bits set that only an erase of the whole chip sets: write all memories (--memory=all)");
    error("lptpic: nothing was erased or written");
}

// The result is the decision: true lets the erase go ahead, false refuses it. The forced case is
// still printed as an error, so that it shows in quiet mode too.
bool BatchReport::insistOnErase(Op /*op*/, std::uint16_t addr, std::uint16_t word) {
    endBar();
    // A baseline part's OSCCAL (and its backup) is a MOVLW, readable under
    // protection; the 12F629's a RETLW, which a protected chip reads as 0.
    const bool baseline = device().family == Family::Baseline;
    const std::string no = baseline ? ", no MOVLW (nor its backup)" : ", no RETLW";
    const std::string orElse = baseline ? " (or another chip is in the socket)" : " (or the chip is protected)";
    if (force_) {
        error("warning: " + hex4(addr) + " reads " + hex4(word) + no +
              ": the chip's calibration is already lost; erased all the same (--force)");
        return true;
    }
    error("lptpic: " + hex4(addr) + " reads " + hex4(word) + no +
          ": the chip's calibration is already lost" + orElse + "; nothing was erased (--force erases all the same)");
    return false;
}

std::string hex4(unsigned v) {
    std::array<char, 8> buf{};
    // The mask holds the text to four digits, six characters and the terminator, which fits the
    // buffer; 0x3FF gives 0x03FF.
    std::snprintf(buf.data(), buf.size(), "0x%04X", v & 0xFFFFU);
    return buf.data();
}

void BatchReport::drawBar(double done, bool final) {
    drawn_ = Steady::now();
    const int filled = static_cast<int>(std::lround(done * kBarWidth));
    // One element more than the bar, left zero, ends the string for the %s below.
    std::array<char, kBarWidth + 1> bar{};
    for (int i = 0; i < kBarWidth; ++i) {
        bar[static_cast<std::size_t>(i)] = i < filled ? '#' : ' ';
    }
    const double secs = std::chrono::duration<double>(drawn_ - started_).count();
    // The carriage return goes back to the first column and the new line overwrites the old one.
    // That works because label, bar and percentage have fixed widths and the seconds only grow.
    std::fprintf(out_, "\r%-*s | %s | %3d%% %.2fs", kLabelWidth, label_.c_str(), bar.data(),
                 static_cast<int>(std::lround(done * 100)), secs);
    if (final) {
        std::fputc('\n', out_);
    }
    // No newline ends an unfinished bar, so a buffered stream would hold it back without the
    // flush.
    std::fflush(out_);
}

// Does nothing when no bar is open, so a method may call it and then error(), which calls it
// again. Otherwise the bar is drawn a last time at the fraction last stored, with its newline.
void BatchReport::endBar() {
    if (!barOpen_) {
        return;
    }
    barOpen_ = false;
    drawBar(done_ < 0 ? 1.0 : done_, true);  // a memory without progress steps is done at once
}

}  // namespace lptpic

#include "batch/batch.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "batch/batch_report.h"
#include "device/config_fields.h"
#include "device/config_rules.h"
#include "hexfile/hexfile.h"
#include "image/image.h"
#include "link/link.h"
#include "ops/identify.h"
#include "ops/wide_access.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "port/port.h"
#include "port/trace_port.h"

namespace lptpic {

namespace {

// Enough for every device's configuration words.
constexpr std::size_t kMaxConfigWords = 4;
using ConfigWords = std::array<std::uint16_t, kMaxConfigWords>;

// The configuration words of a chip that named itself, read on from its
// device ID (the counter on 0x2006 or 0x8006) in the same entry.
void readConfigAfterId(const Identified& id, ConfigWords& config, int lines) {
    const std::optional<std::size_t> d = deviceByName(id.name);
    if (id.what != Identified::What::Known || !d) {
        return;
    }
    // The 8-bit-command parts answer no 6-bit command: nothing to read on.
    for (std::size_t w = 0; w < deviceInfo(*d).configWords && !isWide(*d); ++w) {
        ser_pic16(cmdIncAddress, 0, lines);
        config.at(w) =
            static_cast<std::uint16_t>(static_cast<unsigned>(ser_pic16(cmdReadProgData, 0, lines)) & kErased);
    }
}

// The device ID word read in one entry (and the configuration words after
// it); the chip ends unpowered.
std::uint16_t idWordBy(Entry entry, ConfigWords* config) {
    enterProgramming(entry);
    const int lines = sessionLines(entrySequence(entry));
    const std::uint16_t word = readDeviceId(lines);
    if (config != nullptr) {
        readConfigAfterId(identify(word), *config, lines);
    }
    ser_pic16(cmdPowerOff, 0);
    return word;
}

// The device ID word. The low-voltage key first: a 16F1xxx/12F1xxx that
// answers it never sees the programming voltage, which exceeds what it
// takes. Then programming voltage first: every other device with an ID can
// be entered so, and those whose MCLR pin may be configured away need it. A
// chip that reads blank that way gets one more try with the supply first,
// the entry the board has always used. Where the selected device is entered
// by the key alone, nothing more than the key is tried: the socket is
// expected to hold such a part, which the board's voltage could harm
// (unless the board is declared to give what it takes). With
// `config`, a chip that names a device this program writes has its
// configuration words read too.
// What an 8-bit-command part says after its key (MSb first): its device
// ID at 0x8006, or on the PIC18-Q at 0x3FFFFE, and, when it names one of
// their rows, its revision word and configuration.
struct WideDetected {
    Identified id;
    std::uint16_t word = 0;
    std::uint16_t revision = 0;
    std::vector<std::uint16_t> config;
    std::string lowVoltage;  // an LF part's ID: what it is, said in place of a device
};

// The LF parts' IDs (which take at most 3.6 V while programmed): a
// 16F153xx twin's is its ID + 1; the 16F188xx twins' are listed apart,
// told by family only (the sources list them without their names).
std::string lowVoltageWide(std::uint16_t word) {
    for (const std::uint16_t id : {0x306B, 0x306E, 0x306F, 0x3072, 0x3073, 0x3076, 0x3077}) {
        if (word == id) {
            return "a PIC16LF188xx (device ID " + hex4(word) + ")";
        }
    }
    for (const DeviceInfo& d : kDevices) {
        if (d.family == Family::Wide153xx && word == d.deviceId + 1U) {
            if (const auto lf = lowVoltagePart("16LF" + std::string(d.short_.substr(3)))) {
                return "a " + std::string(*lf) + " (device ID " + hex4(word) + ")";
            }
        }
    }
    return {};
}

WideDetected wideDetected() {
    enterProgramming(Entry::KeyMsb);
    const int lines = sessionLines(entries::kKeyMsb32);
    WideDetected out;
    out.word = static_cast<std::uint16_t>(wide::probe(0x8006, lines) & kErased);
    out.id = identify(out.word);
    out.lowVoltage = lowVoltageWide(out.word);
    bool pic18q = false;
    if (out.id.what != Identified::What::Known || !isWide(out.id.device)) {
        const std::uint16_t q = wide::probe(0x3FFFFE, lines);
        const Identified qid = identifyPic18(q);
        pic18q = qid.what == Identified::What::Known && isWide(qid.device);
        out.id = pic18q ? qid : Identified{};
        out.word = pic18q ? q : out.word;
    }
    if (out.id.what == Identified::What::Known) {
        const WideRule& rule = familyOf(deviceInfo(out.id.device)).wide;
        out.revision = wide::probe(pic18q ? 0x3FFFFC : 0x8005, lines);
        for (std::uint32_t k = 0; k < rule.configCells; ++k) {
            const std::uint16_t v = wide::probe((pic18q ? 0x300000U : 0x8007U) + k, lines);
            out.config.push_back(static_cast<std::uint16_t>(v & (pic18q ? 0xFFU : kErased)));
        }
    }
    ser_pic16(cmdPowerOff, 0);
    return out;
}

// The device ID word. The low-voltage key first: a 16F1xxx/12F1xxx that
// answers it never sees the programming voltage. Where nothing answers it,
// the 8-bit-command parts' key (`wideFound` gets what one of them said);
// a part of theirs selected gets nothing more.
std::uint16_t detectedWord(ConfigWords* config = nullptr, WideDetected* wideFound = nullptr) {
    std::uint16_t word = idWordBy(Entry::Key, config);
    if (identify(word).what != Identified::What::NoChip || (isKeyed(tippic) && entryFor(tippic) == Entry::Key)) {
        return word;
    }
    if (WideDetected w = wideDetected(); w.id.what == Identified::What::Known || !w.lowVoltage.empty() || isWide(tippic)) {
        if (wideFound != nullptr) {
            *wideFound = std::move(w);
        }
        return word;
    }
    for (const Entry entry : {Entry::VppFirst, Entry::SupplyFirst}) {
        word = idWordBy(entry, config);
        if (identify(word).what != Identified::What::NoChip) {
            break;
        }
    }
    return word;
}

// One configuration word by its fields: "2007: FOSC=INTOSCIO WDTE=OFF ...",
// with the set bits in no field that the chip has.
// A PIC18F's byte: "300001: FOSC=HS FCMEN=OFF IESO=OFF", "(bits 0x40 in no field)".
std::string configLine(std::size_t device, std::size_t word, std::uint16_t value) {
    const bool pic18 = isPic18(device);
    const std::uint32_t addr = configWordAddr(static_cast<std::uint8_t>(device), word);
    std::array<char, 16> buf{};
    std::snprintf(buf.data(), buf.size(), "%06X", static_cast<unsigned>(addr));
    std::string line = (pic18 ? std::string(buf.data()) : hex4(addr).substr(2)) + ": " +
                       configText(device, word, pic18 ? value & 0xFFU : value);
    if (const std::uint16_t outside = configBitsOutsideFields(device, word, value); outside != 0) {
        std::snprintf(buf.data(), buf.size(), "0x%02X", static_cast<unsigned>(outside));
        line += " (bits " + (pic18 ? std::string(buf.data()) : hex4(outside)) + " in no field)";
    }
    return line;
}

// --set on a PIC18F's configuration bytes in the image; the error, or "".
std::string applyPic18Settings(const std::string& settings) {
    std::vector<std::uint16_t> bytes = imageConfigCells();
    std::string error = applyConfigSettingsTo(tippic, bytes, settings);
    for (std::uint32_t k = 0; error.empty() && k < bytes.size(); ++k) {
        if (std::uint16_t* cell = regionCell(RegionKind::Config, k)) {
            *cell = bytes[k];
        }
    }
    return error;
}

// --set on the image's configuration words; the error, or "".
std::string applySettings(const std::string& settings) {
    if (settings.empty()) {
        return {};
    }
    if (isPic18(tippic)) {
        return applyPic18Settings(settings);
    }
    const ConfigEdit e = applyConfigSettings(tippic, imageConfigWords(), settings);
    if (e.error.empty()) {
        setImageConfigWords(e.words);
    }
    return e.error;
}

// Whether the device's words in the image are all erased (data bytes 0xFF).
bool imageBlank() {
    if (isKeyed(tippic)) {
        const MemoryMap& map = memoryMap();
        for (const MemRegion& r : map.regions()) {
            for (std::uint32_t k = 0; r.saved && k < r.cells; ++k) {
                if (!r.blank(progbuf[r.image + k])) {
                    return false;
                }
            }
        }
        return true;
    }
    const auto blankFrom = [](unsigned first, unsigned end, unsigned mask) {
        for (unsigned a = first; a < end; ++a) {
            if ((progbuf[a] & mask) != (kErased & mask)) {
                return false;
            }
        }
        return true;
    };
    return blankFrom(kProgFirst, progMemSize[tippic], kErased) && blankFrom(kIdFirst, kIdLast + 1, kErased) &&
           blankFrom(kConfigAddr, kConfigAddr + unsigned{device().configWords}, kErased) &&
           blankFrom(kDataFirst, dataEnd(), 0xFFU);
}

// The standard input as one text, read whole when the first "-" file is
// loaded and kept for every later one: it can be read only once.
class StdinText {
public:
    // The text; null with the reason in `why` when it could not be read.
    const std::string* get(std::string& why) {
        if (!read_) {
            read_ = true;
            failure_ = readAll();
        }
        if (!failure_.empty()) {
            why = failure_;
            return nullptr;
        }
        return &text_;
    }

private:
    // A HEX file of the largest device is some 50 KB; a stream without end is refused.
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 20U;

    std::string readAll() {
        std::array<char, 65536> buf{};
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buf.data(), buf.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return std::strerror(errno);
            }
            if (n == 0) {
                return {};
            }
            text_.append(buf.data(), static_cast<std::size_t>(n));
            if (text_.size() > kMaxBytes) {
                return "more than 1 MB, larger than any HEX file of these devices";
            }
        }
    }

    bool read_ = false;
    std::string text_;
    std::string failure_;
};

// The line a signal that ends the run leaves once the chip is off: what it
// interrupted. Two texts in turn, so that the one the handler may be reading
// is never the one being changed.
class InterruptLine {
public:
    InterruptLine() = default;
    InterruptLine(const InterruptLine&) = delete;
    InterruptLine& operator=(const InterruptLine&) = delete;
    ~InterruptLine() { setSignalFarewell(nullptr); }
    void say(const std::string& line) {
        next_ ^= 1U;
        text_.at(next_) = prefix_ + line;
        setSignalFarewell(text_.at(next_).c_str());
    }
    // One port of several: its lines start with the port, as the others of its run.
    void prefix(const std::string& port) { prefix_ = "[" + port + "] "; }

private:
    std::string prefix_;
    std::array<std::string, 2> text_;
    unsigned next_ = 0;
};

// What the chips of one run share.
struct RunShared {
    StdinText stdinText;
    InterruptLine interrupted;
    std::FILE* out = stdout;  // what --config prints
    std::optional<std::size_t> autoDevice;  // --device=auto: what the first chip named
};

// How messages name an operation's file.
std::string shownName(const BatchOp& op) {
    if (fromStdin(op)) {
        return "standard input";
    }
    return toStdout(op) ? "standard output" : op.file;
}

// The outcome of one operation on one chip.
struct Outcome {
    int status = kBatchOk;
    std::optional<std::uint16_t> failedAt;
    bool endsRun = false;  // no further chip: the simulated one is not kept, or a trace could not be written
    bool unnamed = false;  // --device=auto: the chip's ID did not name the run's device
};

// Why --device=auto does not go on with a chip whose ID names `id`.
std::string autoRefusal(const Identified& id, std::uint16_t word) {
    const std::string head = "lptpic: --device=auto: ";
    switch (id.what) {
        case Identified::What::NoChip:
            return head + "the device ID reads blank (" + hex4(word) +
                   "): no chip, no power, or a PIC16C83, C84, F83, F84 or CE623/624/625, which have no ID: name "
                   "it with --device=NAME";
        case Identified::What::Refused:
            return head + "the socket holds a " + std::string(id.name) +
                   ", which needs another algorithm: not supported";
        case Identified::What::Unknown:
        case Identified::What::Known: break;
    }
    return head + "unknown device ID " + hex4(word) + ": no device lptpic programs";
}

// The board note as a line, once before the operations; a note, so not with -q.
void noteBoard(const BatchJob& job, std::FILE* err) {
    if (const std::string note = boardNote(tippic); !note.empty() && !job.quiet) {
        std::fprintf(err, "note: %s\n", note.c_str());
    }
}

class ChipRun {
public:
    ChipRun(const BatchJob& job, BatchReport& rep, RunShared& shared, std::optional<std::uint64_t> number = {})
        : job_(job), rep_(rep), shared_(shared), number_(number) {}

    // --serial: the chip's number in the first file written, checked before
    // anything is done to the chip. A refusal ends the run: every later
    // chip's number would meet the same file.
    Outcome checkSerial() {
        const auto op = std::find_if(job_.ops.begin(), job_.ops.end(),
                                     [](const BatchOp& o) { return o.kind == BatchKind::Write; });
        if (!number_ || op == job_.ops.end()) {
            return {};
        }
        rep_.start();
        if (!loadFile(*op)) {
            return {kBatchFileError, std::nullopt, true};
        }
        if (const std::string why = placeSerial(*job_.serial, *number_, job_.force); !why.empty()) {
            rep_.error("lptpic: " + why);
            return {kBatchFailed, std::nullopt, true};
        }
        rep_.result("serial: " + std::to_string(*number_) + " at " + hex4(job_.serial->addr));
        return {};
    }

    // --device=auto: the device that this chip's ID names, selected for the
    // operations. Every chip of a run must name the first one's: a file
    // written for one device would be wrong on the next.
    Outcome identifyChip() {
        rep_.start();
        shared_.interrupted.say("lptpic: interrupted while the device ID was read; the chip is off");
        WideDetected wide;
        const std::uint16_t word = detectedWord(nullptr, &wide);
        const Identified id = wide.id.what == Identified::What::Known ? wide.id : identify(word);
        if (!wide.lowVoltage.empty()) {
            rep_.error("lptpic: --device=auto: the socket holds " + wide.lowVoltage +
                       ", which takes at most 3.6 V while it is programmed and the board gives 5 V: not supported");
            return {kBatchFailed, std::nullopt, false, true};
        }
        if (id.what != Identified::What::Known) {
            rep_.error(autoRefusal(id, word));
            return {kBatchFailed, std::nullopt, false, true};
        }
        const std::string name(id.name);
        if (shared_.autoDevice) {
            if (*shared_.autoDevice != id.device) {
                rep_.error("lptpic: --device=auto: the socket holds a " + name + ", not the " +
                           std::string(deviceName(*shared_.autoDevice)) + " of the first chip; nothing done to it");
                return {kBatchFailed, std::nullopt, false, true};
            }
            return {};
        }
        if (const std::string why = job_.deviceRules ? job_.deviceRules(job_, id.device) : ""; !why.empty()) {
            rep_.error("lptpic: --device=auto: the socket holds a " + name + ": " + why);
            return {kBatchFailed, std::nullopt, true};  // every chip of the run would be refused so
        }
        tippic = static_cast<std::uint8_t>(id.device);
        shared_.autoDevice = id.device;
        rep_.result("device: " + name + " revision " + std::to_string(id.revision) + ", by its ID");
        if (const std::string note = boardNote(tippic); !note.empty() && !job_.quiet) {
            rep_.error("note: " + note);
        }
        return {};
    }

    Outcome run(const BatchOp& op) {
        rep_.start();
        shared_.interrupted.say("lptpic: interrupted during " + std::string(batchName(op.kind)) + "; the chip is off");
        return traceChecked(perform(op));
    }

private:
    Outcome perform(const BatchOp& op) {
        switch (op.kind) {
            case BatchKind::Write: return write(op);
            case BatchKind::Verify: return verify(op);
            case BatchKind::Read: return read(op, SaveWords::NotBlank);
            case BatchKind::ReadAll: return read(op, SaveWords::All);
            case BatchKind::Blank: return counted("blank", checkRegion(rep_, Op::Blank, job_.region), "not blank");
            case BatchKind::Erase: return counted("erase", eraseChip(rep_), "not blank after the erase");
            case BatchKind::Go:
                ser_pic16(cmdRun, 0);
                rep_.result("go: the chip runs");
                return {};
            case BatchKind::Reset:
                ser_pic16(cmdPowerOff, 0);
                rep_.result("reset: the chip is off");
                return {};
            case BatchKind::Detect: return detect();
            case BatchKind::Config: return config();
        }
        return {};
    }

    // A trace that could not be written in full ends the run once the
    // operation is over: the chip is switched off first, then one line.
    Outcome traceChecked(Outcome o) {
        const std::string lost = traceWriteFailure();
        if (lost.empty()) {
            return o;
        }
        ser_pic16(cmdPowerOff, 0);
        rep_.error("lptpic: " + lost + "; the trace is incomplete and the chip is off");
        return {kBatchFileError, o.failedAt, true};
    }

    // The file, with the chip's number when the run gives one (checkSerial
    // has seen that it fits).
    bool load(const BatchOp& op) {
        if (!loadFile(op)) {
            return false;
        }
        if (number_) {
            if (const std::string why = placeSerial(*job_.serial, *number_, job_.force); !why.empty()) {
                rep_.error("lptpic: " + why);
                return false;
            }
        }
        return true;
    }

    // Loads FILE as File Load does: onto a blank image, which replaces the
    // image only when the whole file read.
    bool loadFile(const BatchOp& op) {
        HexError error;
        std::string unread;  // why the standard input could not be had
        if ((fromStdin(op) ? loadStdin(error, unread) : loadihex(op.file, error)) != 0) {
            rep_.error("lptpic: " + (unread.empty() ? hexErrorText(error, shownName(op)) : shownName(op) + ": " + unread));
            return false;
        }
        // The settings were checked against the device before the run.
        if (const std::string e = applySettings(job_.settings); !e.empty()) {
            rep_.error("lptpic: --set: " + e);
            return false;
        }
        return true;
    }

    // The standard input's text as loadihex loads a file; 1 with `error`
    // set, or with `unread` when the text could not be had.
    char loadStdin(HexError& error, std::string& unread) {
        const std::string* text = shared_.stdinText.get(unread);
        if (text == nullptr) {
            return 1;
        }
        std::FILE* stream = ::fmemopen(const_cast<char*>(text->data()), text->size(), "r");
        if (stream == nullptr) {
            unread = std::strerror(errno);
            return 1;
        }
        const char failed = loadihexFrom(stream, error);
        std::fclose(stream);
        return failed;
    }

    // Whether the result names a word: the write's failing one, or the
    // first that differs.
    static bool namesWord(const OpResult& r) { return r.failed() || r.count != 0; }

    // "N errors; first at ADDR: chip X, file Y", or the count alone; `one`
    // and `many` say what is counted ("error", "errors").
    static std::string differences(const OpResult& r, const std::string& one, const std::string& many,
                                   const char* against) {
        std::string line = std::to_string(r.count) + " " + (r.count == 1 ? one : many);
        if (r.count != 0) {
            line += "; first at " + hex4(r.addr) + ": chip " + hex4(r.chip) + ", " + against + " " + hex4(r.expected);
        }
        return line;
    }

    // The session stopped before it touched the chip (another chip in the
    // socket, a lost calibration); the report said why.
    static Outcome stoppedOutcome() { return {kBatchFailed, std::nullopt}; }

    static Outcome fail(const OpResult& r) {
        Outcome o{kBatchFailed, std::nullopt};
        if (namesWord(r)) {
            o.failedAt = r.addr;
        }
        return o;
    }

    // The first word reads blank after a write: nothing was programmed. On a
    // device without an ID nothing confirmed the chip, and a part that wants
    // its programming voltage first may not have answered the supply-first
    // entry at all: asked as --detect asks, it may name itself.
    void hintIfNothingPrograms(const OpResult& r) {
        if (!namesWord(r) || r.addr != 0 || r.chip != kErased) {
            return;
        }
        if (!hasDeviceId(tippic)) {
            WideDetected wide;
            const std::uint16_t word = detectedWord(nullptr, &wide);
            const Identified id = wide.id.what == Identified::What::Known ? wide.id : identify(word);
            if (id.what == Identified::What::Known || id.what == Identified::What::Refused) {
                rep_.error("hint: the first word reads blank: the socket holds a " + std::string(id.name) +
                           ", not the " + std::string(deviceName(tippic)) + " selected");
                return;
            }
        }
        if (keyEntry(entryFor(tippic))) {
            // No programming voltage to blame: the key did not enter.
            rep_.error("hint: the first word reads blank: the chip did not take the low-voltage key: check the "
                       "board's supply, MCLR held low (the line test's key L) and the wiring, whether the chip's "
                       "LVP was cleared (it then takes the key no more), or a long cable's timing margin");
            return;
        }
        rep_.error("hint: the first word reads blank: check the programming voltage on MCLR (12-14 V), the "
                   "board's supply and wiring, or a long cable's timing margin");
    }

    // Every word read is blank: a device without an ID cannot tell that from
    // an empty socket.
    void hintIfAllBlank(bool allBlank) {
        if (allBlank && !hasDeviceId(tippic)) {
            rep_.error("hint: every word reads blank: an empty socket or a chip without power reads the same");
        }
    }

    Outcome write(const BatchOp& op) {
        if (!load(op)) {
            return {kBatchFileError, std::nullopt};
        }
        const std::string file = shownName(op);
        if (job_.region == Region::All || job_.region == Region::Id) {
            if (const std::string refusal = lockOutRefusal(file, enteredByLowVoltageKeyOnly(tippic), job_.force);
                !refusal.empty()) {
                rep_.error(refusal);
                if (!job_.force) {
                    return {kBatchFailed, std::nullopt};
                }
            }
        }
        const OpResult verified = writeRegion(rep_, job_.region);
        if (verified.stopped()) {
            return stoppedOutcome();
        }
        if (rep_.protection() == Protection::LeftOut) {
            rep_.error("warning: " + file +
                       " asks for code protection; the chip was written without it (--protect sets it)");
        }
        if (verified.failed()) {
            rep_.error("write: failed at " + hex4(verified.addr) + ": chip " + hex4(verified.chip) + ", file " +
                       hex4(verified.expected));
            hintIfNothingPrograms(verified);
            return fail(verified);
        }
        rep_.result("write: ok");
        if (job_.region != Region::All) {
            return {};
        }
        if (rep_.protection() == Protection::Set) {
            // A protected chip reads its program memory as 0; every word was read back before.
            rep_.result("verify: not possible on the protected chip; every word read back as written");
            return {};
        }
        const std::string line = "verify: " + differences(verified, "error", "errors", "file");
        if (verified.count != 0) {
            rep_.error(line);
            hintIfNothingPrograms(verified);
            return fail(verified);
        }
        rep_.result(line);
        return {};
    }

    Outcome verify(const BatchOp& op) {
        if (!load(op)) {
            return {kBatchFileError, std::nullopt};
        }
        const std::string file = shownName(op);
        // A chip written from the file without --protect is unprotected: its
        // protection bits differ from the file's by design.
        const bool leaveOut = !job_.protect && job_.region != Region::Program && job_.region != Region::Data &&
                              imageAsksProtection();
        const OpResult n =
            checkRegion(rep_, Op::Verify, job_.region, leaveOut ? Protection::LeftOut : Protection::None);
        if (n.stopped()) {
            return stoppedOutcome();
        }
        if (leaveOut) {
            rep_.result("note: " + file + " asks for code protection; the protection bits were left out of the "
                        "comparison");
        }
        const std::string line = "verify: " + differences(n, "error", "errors", "file");
        if (n.count != 0) {
            rep_.error(line);
            return fail(n);
        }
        rep_.result(line);
        return {};
    }

    Outcome read(const BatchOp& op, SaveWords words) {
        const std::string& file = op.file;
        std::error_code ec;
        if (!toStdout(op) && !job_.force && std::filesystem::exists(file, ec)) {
            rep_.error("lptpic: " + file + " exists; --force replaces it");
            return {kBatchFileError, std::nullopt};
        }
        eraseImage();
        if (readRegion(rep_, job_.region).stopped()) {
            return stoppedOutcome();
        }
        if (toStdout(op)) {
            rep_.endBar();  // the file's lines never follow a bar on a terminal
            errno = 0;
            if (!putPIC(stdout, words) || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
                rep_.error("lptpic: Could not write to standard output: " +
                           std::string(std::strerror(errno != 0 ? errno : EIO)));
                return {kBatchFileError, std::nullopt};
            }
            rep_.result("read: written to standard output");
            hintIfAllBlank(imageBlank());
            return {};
        }
        if (HexError error; saveihex(file, error, words) != 0) {
            rep_.error("lptpic: " + hexErrorText(error, file));
            return {kBatchFileError, std::nullopt};
        }
        rep_.result("read: saved " + file);
        hintIfAllBlank(imageBlank());
        return {};
    }

    Outcome counted(const char* name, const OpResult& n, const char* what) {
        if (n.stopped()) {
            return stoppedOutcome();
        }
        if (n.count != 0) {
            rep_.error(std::string(name) + ": " +
                       differences(n, "word " + std::string(what), "words " + std::string(what), "blank"));
            return fail(n);
        }
        rep_.result(std::string(name) + ": ok");
        hintIfAllBlank(true);
        return {};
    }

    // What the chip in the socket says it is, and its configuration words
    // under that; a device this program writes is success.
    Outcome detect() {
        if (isPic18(tippic) && !isWide(tippic)) {
            return detectPic18Chip();
        }
        ConfigWords config{kErased, kErased, kErased, kErased};
        WideDetected wide;
        const std::uint16_t word = detectedWord(&config, &wide);
        if (wide.id.what == Identified::What::Known) {
            return detectedWide(wide);
        }
        if (!wide.lowVoltage.empty()) {
            rep_.error("detect: " + wide.lowVoltage + " takes at most 3.6 V while it is programmed and the board "
                       "gives 5 V: not supported");
            return {kBatchFailed, std::nullopt};
        }
        const Identified id = identify(word);
        switch (id.what) {
            case Identified::What::Known: {
                rep_.result("detect: " + std::string(id.name) + " revision " + std::to_string(id.revision) +
                            (isKeyed(id.device) ? " (by the low-voltage key, no programming voltage)" : ""));
                const std::size_t d = deviceByName(id.name).value_or(tippic);
                for (std::size_t w = 0; w < deviceInfo(d).configWords && !isWide(d); ++w) {
                    rep_.result("  " + configLine(d, w, config.at(w)));
                }
                return {};
            }
            case Identified::What::NoChip:
                rep_.error("detect: no chip (or no power): " + hex4(word));
                rep_.error(kNoDeviceIdHint);
                break;
            case Identified::What::Refused:
                rep_.error("detect: " + std::string(id.name) + " (not supported: needs another algorithm)");
                break;
            case Identified::What::Unknown: rep_.error("detect: unknown device ID " + hex4(word)); break;
        }
        return {kBatchFailed, std::nullopt};
    }

    // What the PIC18F in the socket says it is (the selected device being
    // one); a device of the table is success.
    Outcome detectPic18Chip() {
        const std::optional<Pic18Detected> found = detectPic18(rep_);
        if (!found) {
            return stoppedOutcome();  // the board's voltage not agreed to: said
        }
        const Identified id = identifyPic18(found->id);
        switch (id.what) {
            case Identified::What::Known:
                rep_.result("detect: " + std::string(id.name) + " revision " + std::to_string(id.revision) +
                            (found->byKey ? " (by the low-voltage key, no programming voltage)" : ""));
                return id.device == tippic ? detectedPic18Config() : Outcome{};
            case Identified::What::NoChip:
                rep_.error("detect: no chip (or no power): " + hex4(found->id));
                break;
            case Identified::What::Refused:
            case Identified::What::Unknown: rep_.error("detect: unknown device ID " + hex4(found->id)); break;
        }
        return {kBatchFailed, std::nullopt};
    }

    // An 8-bit-command part: its revision word, and its configuration raw
    // (no field tables for these parts), a word or byte a line.
    Outcome detectedWide(const WideDetected& w) {
        rep_.result("detect: " + std::string(w.id.name) + " revision word " + hex4(w.revision) +
                    " (by the low-voltage key, MSb first, no programming voltage)");
        const bool pic18q = isPic18(w.id.device);
        for (std::size_t k = 0; k < w.config.size(); ++k) {
            char line[32];
            std::snprintf(line, sizeof line, pic18q ? "  %06X: %02X" : "  %04X: %04X",
                          static_cast<unsigned>((pic18q ? 0x300000U : 0x8007U) + k), static_cast<unsigned>(w.config[k]));
            rep_.result(line);
        }
        return {};
    }

    // The detected PIC18F's configuration bytes under its ID line, by their
    // fields, as the mid-range's detect prints its words.
    Outcome detectedPic18Config() {
        if (readRegion(rep_, Region::Id).stopped()) {
            return stoppedOutcome();
        }
        rep_.endBar();
        std::istringstream lines(configLines());
        for (std::string line; std::getline(lines, line);) {
            rep_.result("  " + line);
        }
        return {};
    }

    // The chip's configuration words, printed by their fields.
    Outcome config() {
        // An image of another device's map (--device=auto chose this one) has no cells for it.
        if (progbuf.size() != memoryMap().imageCells && memoryMap().layout != Layout::MidRange) {
            eraseImage();
        }
        if (readRegion(rep_, Region::Id).stopped()) {
            return stoppedOutcome();
        }
        rep_.endBar();
        std::fputs(configLines().c_str(), shared_.out);
        std::fflush(shared_.out);
        rep_.result("config: read");
        return {};
    }

    const BatchJob& job_;
    BatchReport& rep_;
    RunShared& shared_;
    std::optional<std::uint64_t> number_;  // --serial: this chip's number
};

// The 16-bit sum of the device's words as written, the usual checksum of a PIC image.
std::uint16_t imageChecksum() {
    unsigned sum = 0;
    if (isKeyed(tippic)) {
        const MemoryMap& map = memoryMap();
        for (const MemRegion& r : map.regions()) {
            const unsigned mask = r.memory == RegionKind::Data ? 0xFFU : 0x3FFFU;
            for (std::uint32_t k = 0; r.saved && k < r.cells; ++k) {
                sum += progbuf[r.image + k] & mask;
            }
        }
        return static_cast<std::uint16_t>(sum);
    }
    for (unsigned a = kProgFirst; a < progMemSize[tippic]; ++a) {
        sum += progbuf[a] & 0x3FFFU;
    }
    for (unsigned a = kIdFirst; a <= kIdLast; ++a) {
        sum += progbuf[a] & 0x3FFFU;
    }
    for (unsigned a = kConfigAddr; a < kConfigAddr + unsigned{device().configWords}; ++a) {
        sum += progbuf[a] & 0x3FFFU;
    }
    if (hasDataMemory(tippic)) {
        for (unsigned a = kDataFirst; a < dataEnd(); ++a) {
            sum += progbuf[a] & 0xFFU;
        }
    }
    return static_cast<std::uint16_t>(sum);
}

std::string nowIso8601() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::array<char, 32> buf{};
    std::strftime(buf.data(), buf.size(), "%Y-%m-%dT%H:%M:%S%z", &tm);
    return buf.data();
}

// A field of the log as it is, or in double quotes when it holds a blank,
// a quote, a backslash or a control character (those escaped), so that
// the fields stay apart and the line one line.
std::string logField(const std::string& text) {
    const bool plain = !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= ' ' || u == 0x7F || c == '"' || c == '\\';
    });
    if (plain) {
        return text;
    }
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < ' ' || u == 0x7F) {
            std::array<char, 8> esc{};
            std::snprintf(esc.data(), esc.size(), "\\x%02X", u);
            out += esc.data();
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// One line of the production log: time, the chip's number in the run, device,
// file ("-" for none), checksum, operations, result, first failing address,
// and with --serial the serial number the chip was given (decimal; "-" when
// it got none): a field at the end, so that readers of the older lines
// still find theirs.
std::string logLine(const BatchJob& job, const Outcome& o, int chip, std::optional<std::uint64_t> serial) {
    std::string file = "-";
    std::string ops;
    for (const BatchOp& op : job.ops) {
        ops += (ops.empty() ? "" : ",") + std::string(batchName(op.kind));
        if (op.kind == BatchKind::Write || op.kind == BatchKind::Verify) {
            file = fromStdin(op) ? "<stdin>" : logField(op.file);
        }
    }
    const std::string device = o.unnamed ? "-" : std::string(deviceName(tippic));
    return nowIso8601() + " " + std::to_string(chip) + " " + device + " " + file + " " +
           hex4(imageChecksum()) + " " + ops + " " + (o.status == kBatchOk ? "ok" : "failed") + " " +
           (o.failedAt ? hex4(*o.failedAt) : "-") +
           (job.serial ? " " + (serial ? std::to_string(*serial) : std::string("-")) : std::string()) +
           (job.many ? " " + logField(job.many->port) : std::string()) + "\n";
}

// What went wrong with the log, as one line.
void logFailed(std::FILE* err, const BatchJob& job, const std::string& what) {
    std::fprintf(err, "lptpic: --log=%s: %s\n", job.log.c_str(), what.c_str());
}

// The production log, open for the whole run: every line goes out in one
// write (so that runs sharing a log never mix their lines) and whole or not
// at all, and every write and the close are checked.
class ChipLog {
public:
    // Nothing to do without --log; false with the reason printed when it cannot be opened.
    bool open(const BatchJob& job, std::FILE* err) {
        if (job.log.empty()) {
            return true;
        }
        std::string error;
        fd_ = openForAppend(job.log, error);
        if (!fd_) {
            std::fprintf(err, "lptpic: --log=%s\n", error.c_str());
            return false;
        }
        return true;
    }
    // The chip's line; false with the reason printed when it is not written.
    bool add(const BatchJob& job, const Outcome& o, int chip, std::FILE* err,
             std::optional<std::uint64_t> serial = {}) {
        if (!fd_) {
            return true;
        }
        if (!appendWhole(fd_.get(), logLine(job, o, chip, serial))) {
            logFailed(err, job, std::strerror(errno) + std::string("; chip ") + std::to_string(chip) + " not logged");
            return false;
        }
        return true;
    }
    bool close(const BatchJob& job, std::FILE* err) {
        if (fd_ && !fd_.close()) {
            logFailed(err, job, std::strerror(errno));
            return false;
        }
        return true;
    }

private:
    UniqueFd fd_;
};

// A file that the port keeps (the simulated chip's state file) and could
// not read or write: said, and true.
bool portFileFailed(const std::function<void(const std::string&)>& say) {
    if (const std::string why = printerPort().takeFileFailure(); !why.empty()) {
        say("lptpic: " + why);
        return true;
    }
    return false;
}

Outcome runChip(const BatchJob& job, BatchReport& rep, RunShared& shared, std::optional<std::uint64_t> number) {
    ChipRun chip(job, rep, shared, number);
    if (job.autoDevice) {
        if (Outcome o = chip.identifyChip(); o.status != kBatchOk) {
            return o;
        }
    }
    if (Outcome o = chip.checkSerial(); o.status != kBatchOk) {
        return o;
    }
    for (const BatchOp& op : job.ops) {
        Outcome o = chip.run(op);
        if (portFileFailed([&rep](const std::string& line) { rep.error(line); })) {
            // The chip is not kept as it is now: nothing more is done to it.
            return {kBatchFileError, std::nullopt, true};
        }
        if (o.status != kBatchOk) {
            return o;  // the operations after a failure would work on a chip in doubt
        }
    }
    return {};
}

// --serial: the number after a chip that passed, kept in the serial file
// before the next chip; false with the reason said when the run cannot go on.
bool advanceSerial(const BatchJob& job, std::optional<std::uint64_t>& number, std::FILE* err) {
    const std::optional<std::uint64_t> after = nextSerial(*job.serial, *number);
    if (!after) {
        std::fprintf(err, "lptpic: --serial: the numbers run out after %llu\n",
                     static_cast<unsigned long long>(*number));
        return false;
    }
    number = after;
    std::string why;
    if (!job.serialFile.empty() && !saveNextSerial(job.serialFile, *after, why)) {
        std::fprintf(err, "lptpic: %s\n", why.c_str());
        return false;
    }
    return true;
}

// One chip's operations in a real-time session; its note, if any, first (not with -q).
Outcome runChipRealtime(const BatchJob& job, BatchReport& rep, RunShared& shared, std::optional<std::uint64_t> number,
                        Realtime* realtime) {
    const RealtimeSession session(realtime);
    if (const std::string note = realtime != nullptr ? realtime->takeNote() : ""; !note.empty() && !job.quiet) {
        rep.error("note: " + note);
    }
    return runChip(job, rep, shared, number);
}

int runJob(const BatchJob& job, std::FILE* err, const NextChip& next, std::FILE* out, Realtime* realtime) {
    std::optional<std::uint64_t> number;  // --serial: the next chip's
    if (job.serial && job.many) {
        number = job.many->serial();
    } else if (job.serial) {
        std::string why;
        number = firstSerial(*job.serial, job.log, job.serialFile, why, job.serialUsedOnFail);
        if (!number) {
            std::fprintf(err, "lptpic: %s\n", why.c_str());
            return kBatchFileError;  // before anything is done to a chip
        }
    }
    ChipLog log;
    if (!log.open(job, err) ||
        portFileFailed([err](const std::string& line) { std::fprintf(err, "%s\n", line.c_str()); })) {
        return kBatchFileError;  // before anything is done to a chip
    }
    if (!job.autoDevice) {
        noteBoard(job, err);  // with --device=auto, once the first chip names it
    }
    if (probePic() != 0) {
        if (const std::string why = printerPort().failure(); !why.empty()) {
            std::fprintf(err, "lptpic: no programmer answers: %s\n", why.c_str());
        } else {
            std::fprintf(err, "lptpic: %s\n", probeFailure().c_str());
        }
        if (const std::string hint = probeHint(); !hint.empty()) {
            std::fprintf(err, "hint: %s\n", hint.c_str());
        }
        return kBatchNoPort;
    }
    BatchReport rep(err, {::isatty(::fileno(err)) != 0, job.quiet}, job.protect, job.force);
    int passed = 0;
    int failed = 0;
    int status = kBatchOk;
    const auto worst = [&status](int s) {
        if (s != kBatchOk && (status == kBatchOk || s > status)) {
            status = s;
        }
    };
    RunShared shared;
    shared.out = out;
    if (job.many) {
        shared.interrupted.prefix(job.many->port);
    }
    for (int n = 1;; ++n) {
        const Outcome o = runChipRealtime(job, rep, shared, number, realtime);
        const bool logged = log.add(job, o, n, err, number);
        (o.status == kBatchOk ? passed : failed) += 1;
        worst(o.status);
        if (!logged) {
            worst(kBatchFileError);
        }
        // A chip that failed leaves its number to the next one, unless asked otherwise.
        const bool numberUsed = number && (o.status == kBatchOk || job.serialUsedOnFail);
        const bool numbered = !numberUsed || job.many || advanceSerial(job, number, err);
        if (!numbered) {
            worst(kBatchFileError);
        }
        const auto roundDone = [&] {
            if (job.many) {
                job.many->chipDone(logged ? o.status : kBatchFileError, numberUsed);
            }
        };
        if (!job.repeat) {
            roundDone();
            break;
        }
        std::fprintf(err, "chip %d: %s\n", n, o.status == kBatchOk ? "passed" : "FAILED");
        roundDone();
        // No chip goes unlogged, nor on a simulated chip that is not kept, nor untraced.
        if (!logged || !numbered || o.endsRun) {
            break;
        }
        // Every operation but --go ends with the chip off.
        const bool runs = o.status == kBatchOk && !job.ops.empty() && job.ops.back().kind == BatchKind::Go;
        shared.interrupted.say(std::string("lptpic: interrupted at the next-chip question; the chip ") +
                               (runs ? "runs" : "is off"));
        if (!job.many) {
            std::fputs("Next chip: Enter; quit: q and Enter\n", err);  // asked once for every port
        }
        if (!next()) {
            break;
        }
        if (job.many && job.serial) {
            number = job.many->serial();
        }
    }
    if (job.repeat) {
        std::fprintf(err, "%d %s: %d passed, %d failed\n", passed + failed, passed + failed == 1 ? "chip" : "chips",
                     passed, failed);
    }
    if (!log.close(job, err)) {
        worst(kBatchFileError);
    }
    return status;
}

// How the chip's pins reach the 18-pin socket.
std::string socketPart(const DeviceInfo& d) {
    const std::string name(d.name);
    // The USB parts take the programming clock and data on RC1/RC0.
    if (d.name.starts_with("PIC16F145")) {
        return name + (d.pins == 14 ? " needs the 14-pin adapter (MCLR 4, RC1/RC0 9/10, Vdd 1, Vss 14)"
                                    : " needs the 20-pin adapter (MCLR 4, RC1/RC0 15/16, Vdd 1, Vss 20)");
    }
    switch (d.pins) {
        case 20: return name + " needs the 20-pin adapter (MCLR 4, RA1/RA0 18/19, Vdd 1, Vss 20)";
        case 48: return name + " needs its MCLR, ICSPDAT, ICSPCLK, Vdd and Vss wired to the socket as its data sheet gives them";
        case 40: return name + " needs the 40-pin adapter (MCLR 1, RB6/RB7 39/40, Vdd 11/32, Vss 12/31)";
        case 28: return name + " needs the 28-pin adapter (MCLR 1, RB6/RB7 27/28, Vdd 20, Vss 8/19)";
        case 14: return name + " needs the 14-pin adapter (MCLR 4, RA1/RA0 12/13, Vdd 1, Vss 14)";
        case 8:
            return name + (isKeyed(static_cast<std::size_t>(&d - kDevices.data()))
                               ? " needs the 8-pin adapter (MCLR 4, RA1/RA0 6/7, Vdd 1, Vss 8)"
                               : " needs the 8-pin adapter (MCLR 4, GP1/GP0 6/7, Vdd 1, Vss 8)");
        default: return name + " fits the 18-pin socket";
    }
}

}  // namespace

std::string boardNote(std::size_t device) {
    const DeviceInfo& d = deviceInfo(device);
    const BoardNeeds needs = boardNeeds(device);
    if (needs.none(d)) {
        return {};  // the 16F84's socket and nothing more
    }
    if (d.family == Family::Baseline) {
        return std::string(d.name) +
               " needs its data, clock, MCLR, Vdd and Vss pins wired to the socket as its data sheet gives them "
               "(10F2xx: GP0, GP1, GP3); programming voltage 12.5-13.5 V (the 12 V the 16F88x need is too low)";
    }
    std::string note = socketPart(d);
    if (isWide(device)) {
        return note + "; entered by the low-voltage key only, MSb first (LVP must stay on), never the board's "
                      "programming voltage (these parts take no more than 9 V, whatever --vpp says)";
    }
    if (isKeyed(device) && entryFor(device) != Entry::Key) {
        return note + "; entered with the board's declared " + std::to_string(declaredBoardVpp() / 10) + "." +
               std::to_string(declaredBoardVpp() % 10) + " V on MCLR (--vpp), programming voltage first";
    }
    if (isKeyed(device)) {
        return note + "; entered by the low-voltage key only (LVP must stay on), never the board's 12-14 V: check "
                      "the line test's key L (supply on, MCLR low) before the first session";
    }
    if (!needs.pgm.empty()) {
        note += "; hold " + std::string(needs.pgm) + "/PGM (pin " + std::to_string(needs.pgmPin) +
                ") low with a pull-down";
    }
    if (isPic18(device) && keyEntry(entryFor(device))) {
        return note + "; entered by the low-voltage key only (LVP must stay on), never the board's 12-14 V";
    }
    if (isPic18(device) && needs.vppMax < kBoardVppMin) {
        return note + "; entered only by " + std::to_string(needs.vppMin / 10) + "." +
               std::to_string(needs.vppMin % 10) + "-" + std::to_string(needs.vppMax / 10) + "." +
               std::to_string(needs.vppMax % 10) + " V on MCLR, on a board declared to give it (--vpp)";
    }
    if (isPic18(device) && needs.vppMax < kBoardVppMax) {
        // Their limits (12.5 V, 13.2 V) lie between the two the mid-range notes tell.
        note += "; programming voltage " + std::to_string(needs.vppMax / 10) + "." +
                std::to_string(needs.vppMax % 10) + " V at most (the board is built for 12-14 V)";
    } else if (needs.vpp12()) {
        note += "; programming voltage 12 V at most";
    } else if (needs.vppMax < kBoardVppMax) {
        note += "; programming voltage 13.5 V at most (the board is built for 12-14 V)";
    }
    return note;
}

NextChip askOn(std::FILE* in) {
    return [in] {
        std::array<char, 64> line{};
        if (std::fgets(line.data(), static_cast<int>(line.size()), in) == nullptr) {
            return false;
        }
        return line[0] != 'q' && line[0] != 'Q';
    };
}

const char* batchName(BatchKind kind) {
    switch (kind) {
        case BatchKind::Write: return "write";
        case BatchKind::Verify: return "verify";
        case BatchKind::Read: return "read";
        case BatchKind::Blank: return "blank";
        case BatchKind::Erase: return "erase";
        case BatchKind::Go: return "go";
        case BatchKind::Reset: return "reset";
        case BatchKind::Detect: return "detect";
        case BatchKind::ReadAll: return "read-all";
        case BatchKind::Config: return "config";
    }
    return "";
}

bool fromStdin(const BatchOp& op) {
    return (op.kind == BatchKind::Write || op.kind == BatchKind::Verify) && (op.file == "-" || op.file == "/dev/stdin");
}

bool toStdout(const BatchOp& op) {
    return (op.kind == BatchKind::Read || op.kind == BatchKind::ReadAll) &&
           (op.file == "-" || op.file == "/dev/stdout");
}

std::string configLines() {
    std::string lines;
    if (isWide(tippic)) {
        // No field tables for these parts: each word (byte on the PIC18-Q) raw.
        const MemoryMap& map = memoryMap();
        const MemRegion& config = *map.find(RegionKind::Config);
        for (std::uint32_t k = 0; k < config.cells; ++k) {
            const std::uint16_t* cell = regionCell(RegionKind::Config, k);
            char line[32];
            std::snprintf(line, sizeof line, isPic18(tippic) ? "%06X: %02X\n" : "%04X: %04X\n",
                          static_cast<unsigned>(config.chip + k),
                          static_cast<unsigned>(cell != nullptr ? *cell & (isPic18(tippic) ? 0xFFU : 0x3FFFU) : 0));
            lines += line;
        }
        return lines;
    }
    for (std::size_t w = 0; w < device().configWords; ++w) {
        // A PIC18F's register that the part lacks has no line.
        if (isPic18(tippic) && configFields(tippic, w).empty()) {
            continue;
        }
        const std::uint16_t* cell = regionCell(RegionKind::Config, static_cast<std::uint32_t>(w));
        lines += configLine(tippic, w, cell != nullptr ? *cell : kErased) + "\n";
    }
    return lines;
}

int printConfigOfFile(const std::string& file, const std::string& settings, std::FILE* out, std::FILE* err) {
    HexError error;
    if (loadihex(file, error) != 0) {
        std::fprintf(err, "lptpic: %s\n", hexErrorText(error, file).c_str());
        return kBatchFileError;
    }
    if (const std::string e = applySettings(settings); !e.empty()) {
        std::fprintf(err, "lptpic: --set: %s\n", e.c_str());
        return kBatchUsage;
    }
    std::fputs(configLines().c_str(), out);
    return std::fflush(out) == 0 ? kBatchOk : kBatchFileError;
}

std::string lockOutRefusal(const std::string& file, bool lowVoltageKeyOnly, bool force) {
    const std::string setting = lockOutSetting(tippic, imageConfigCells(), lowVoltageKeyOnly);
    if (setting.empty()) {
        return {};
    }
    if (force) {
        return "warning: " + file + " sets " + setting + ": the " + std::string(deviceName(tippic)) +
               " will no longer take the low-voltage key this board enters it by; written all the same (--force)";
    }
    return "lptpic: " + file + " sets " + setting + ": this board enters the " + std::string(deviceName(tippic)) +
           " by the low-voltage key alone and could not enter it again; nothing written (--force writes it)";
}

int runBatch(const BatchJob& job, std::FILE* err, const NextChip& next, std::FILE* out, Realtime* realtime) {
    try {
        return runJob(job, err, next, out, realtime);
    } catch (const PortFailure& failure) {
        // The operation stopped where it was: the chip is in doubt, the port unusable.
        const bool off = switchOffAfterFailure();
        std::fprintf(err, "lptpic: the port failed: %s; %s\n", failure.what(),
                     off ? "the programmer's lines are off" : "switch the programmer's power off");
        return kBatchNoPort;
    }
}

}  // namespace lptpic

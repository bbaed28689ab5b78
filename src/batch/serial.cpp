/*
 * Turns a --serial setting into cell values in the chip image and works out the number a run
 * begins with. Placing goes through serialCells, which finds the memory region of the address,
 * settles the form and splits the number into parts; serialRules uses it to test the setting
 * before a run, placeSerial to write each chip's number. Placing works on the globals `tippic` and
 * `progbuf`, so the device must be chosen and the image loaded first. The first number comes from
 * the setting, the log and the serial file together, the highest winning. Failures come back as
 * message text, or as an empty result with `error` filled in.
 */
#include "batch/serial.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "batch/batch_report.h"
#include "image/image.h"
#include "platform/files.h"

namespace lptpic {

namespace {

// "123" or "0x7B"; nullopt for anything else or beyond 64 bits.
std::optional<std::uint64_t> parseNumber(std::string_view text) {
    int base = 10;
    // More than two characters are asked for, so a bare "0x" stays decimal and fails at the 'x'.
    // The prefix is cut off because from_chars does not take it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops quietly at the first character that is no digit, so "12a" is caught by
    // comparing `end`; a value beyond 64 bits shows in `ec`.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// SerialForm::Default has no entry, so it cannot be typed as a form name.
constexpr std::array<std::pair<std::string_view, SerialForm>, 4> kForms = {
    {{"retlw", SerialForm::Retlw},
     {"raw", SerialForm::Raw},
     {"nibble", SerialForm::Nibble},
     {"bytes", SerialForm::Bytes}}};

std::string_view formName(SerialForm form) {
    for (const auto& [name, f] : kForms) {
        if (f == form) {
            return name;
        }
    }
    return "default";
}

// An empty name marks a memory that takes no number; placesOf and serialCells test for it.
std::string_view memoryName(RegionKind memory) {
    switch (memory) {
        case RegionKind::Program: return "program memory";
        case RegionKind::UserId: return "user IDs";
        case RegionKind::Data: return "data EEPROM";
        default: return "";
    }
}

// The addresses ADDR names a region by, first and last.
std::pair<std::uint32_t, std::uint32_t> addressRange(const MemoryMap& map, const MemRegion& r) {
    // Region offsets count bytes of the hex file, addresses count what the user types. With 2 hex
    // bytes per address and per cell, 64 cells at hex 0x4200 give 0x2100 to 0x213F.
    const std::uint32_t first = r.hex / map.hexPerAddress;
    return {first, (r.hex + (r.cells - 1) * r.hexBytes) / map.hexPerAddress};
}

std::string rangeText(const MemoryMap& map, const MemRegion& r) {
    const auto [first, last] = addressRange(map, r);
    return hex4(first) + "-" + hex4(last);
}

// The places a number may go on `device`, as a user names them.
std::string placesOf(const MemoryMap& map) {
    std::string text;
    for (const MemRegion& r : map.regions()) {
        if (!memoryName(r.memory).empty() && r.hex != kNoHex) {
            text += (text.empty() ? "" : ", ") + std::string(memoryName(r.memory)) + " " + rangeText(map, r);
        }
    }
    return text;
}

// The form a memory takes by default, and whether it takes `form`.
SerialForm formIn(RegionKind memory, SerialForm form) {
    if (form != SerialForm::Default) {
        return form;
    }
    switch (memory) {
        case RegionKind::UserId: return SerialForm::Nibble;
        case RegionKind::Data: return SerialForm::Bytes;
        default: return SerialForm::Retlw;
    }
}

bool takes(RegionKind memory, SerialForm form, std::uint8_t bits) {
    switch (memory) {
        // On 16-bit cells retlw is refused, and it is also the default for program memory, so
        // there the setting has to name raw.
        case RegionKind::Program: return form == SerialForm::Raw || (form == SerialForm::Retlw && bits != 16);
        case RegionKind::UserId: return form == SerialForm::Nibble;
        case RegionKind::Data: return form == SerialForm::Bytes;
        default: return false;
    }
}

// The bits of one cell's part of the number.
unsigned partBits(SerialForm form, std::uint8_t bits) {
    switch (form) {
        case SerialForm::Raw: return bits;
        case SerialForm::Nibble: return 4;
        default: return 8;
    }
}

// A cell's value for one part.
std::uint16_t cellValue(SerialForm form, std::uint8_t bits, std::uint64_t part) {
    const auto p = static_cast<std::uint16_t>(part);
    if (form == SerialForm::Retlw) {
        // The part becomes the literal of a RETLW instruction, whose opcode depends on the word
        // width: part 0x2A gives 0x082A on 12-bit cells and 0x342A on the others.
        return static_cast<std::uint16_t>((bits == 12 ? 0x0800U : 0x3400U) | p);
    }
    return p;
}

// Whether `text` is a decimal number alone.
bool decimal(std::string_view text) {
    // The empty test is needed because all_of is true for an empty range.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The log's files are read whole; a log of a million chips is some 100 MB.
constexpr std::size_t kMaxLogBytes = std::size_t{256} << 20U;
// The longest 64-bit number has 20 digits, so this leaves ample room for it and its line ending.
constexpr std::size_t kMaxSerialFileBytes = 64;

}  // namespace

// `error` must be empty on entry, since the checks at the end read it to tell whether one of them
// failed. `setting` is changed only on success.
bool parseSerial(const std::string& text, SerialSetting& setting, std::string& error) {
    std::vector<std::string_view> parts;
    // Empty fields are kept as parts: "1,,2" gives three, and the empty one is then refused as a
    // number.
    for (std::string_view rest = text;;) {
        const std::size_t comma = rest.find(',');
        parts.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    const std::string usage = "--serial=ADDR,START[,STEP][,FORM]";
    if (parts.size() < 2 || parts.size() > 4) {
        error = "option " + usage + " needs an address and a first number, not '" + text + "'";
        return false;
    }
    SerialSetting s;
    // A third part is the step if it reads as a number, otherwise the form: "0x10,1,5" steps by 5,
    // "0x10,1,raw" steps by 1 in raw form. With four parts the last must be a form.
    if (parts.size() == 4 || (parts.size() == 3 && !parseNumber(parts[2]))) {
        const std::string_view name = parts.back();
        const auto* it = std::find_if(kForms.begin(), kForms.end(), [&](const auto& f) { return f.first == name; });
        if (it == kForms.end()) {
            error = "--serial: unknown form '" + std::string(name) + "' (retlw, raw, nibble or bytes)";
            return false;
        }
        s.form = it->second;
        // With the form gone, three parts left means that a step was given.
        parts.pop_back();
    }
    const auto addr = parseNumber(parts[0]);
    const auto start = parseNumber(parts[1]);
    const auto step = parts.size() == 3 ? parseNumber(parts[2]) : std::optional<std::uint64_t>(1);
    if (!addr || *addr > 0xFFFFFFFFU) {
        error = "--serial: bad address '" + std::string(parts[0]) + "' (decimal or 0x hexadecimal)";
    } else if (!start) {
        error = "--serial: bad first number '" + std::string(parts[1]) + "' (decimal or 0x hexadecimal, 64 bits)";
    } else if (!step || *step == 0) {
        // parts[2] exists here: without it the step is 1 and this branch is not reached.
        error = "--serial: bad step '" + std::string(parts[2]) + "' (1 or more, decimal or 0x hexadecimal)";
    }
    if (!error.empty()) {
        return false;
    }
    s.addr = static_cast<std::uint32_t>(*addr);
    s.start = *start;
    s.step = *step;
    setting = s;
    return true;
}

std::vector<SerialCell> serialCells(const SerialSetting& setting, std::uint64_t number, std::size_t device,
                                    std::string& error) {
    const MemoryMap& map = deviceMap(static_cast<std::uint8_t>(device));
    const std::string name(deviceName(static_cast<std::uint8_t>(device)));
    // Multiplied in 64 bits so that a large address is refused below instead of wrapping round to
    // a valid one.
    const std::uint64_t hexAddr = std::uint64_t{setting.addr} * map.hexPerAddress;
    const MemRegion* r = hexAddr <= 0xFFFFFFFFU ? map.atHex(static_cast<std::uint32_t>(hexAddr)) : nullptr;
    // The remainder test refuses an address that falls inside a cell. It comes last because it
    // needs a region.
    if (r == nullptr || memoryName(r->memory).empty() || (hexAddr - r->hex) % r->hexBytes != 0) {
        error = "--serial: " + hex4(setting.addr) + " is no place for a number in the " + name + " (" + placesOf(map) +
                ")";
        return {};
    }
    const SerialForm form = formIn(r->memory, setting.form);
    if (!takes(r->memory, form, r->bits)) {
        error = "--serial: the form " + std::string(formName(form)) + " does not go in the " +
                std::string(memoryName(r->memory)) + " (" +
                (r->memory == RegionKind::UserId ? "nibble"
                 : r->memory == RegionKind::Data ? "bytes"
                                                 : "retlw or raw") +
                ")";
        return {};
    }
    const unsigned bits = partBits(form, r->bits);
    const auto used = static_cast<unsigned>(std::bit_width(number));
    // Rounds up to whole cells. 300 needs 9 bits: two cells as bytes, three as nibbles. Zero has
    // no bits at all but still takes one cell.
    const unsigned count = std::max(1U, (used + bits - 1) / bits);
    const auto first = static_cast<std::uint32_t>((hexAddr - r->hex) / r->hexBytes);
    if (first + count > r->cells) {
        error = "--serial: " + std::to_string(number) + " takes " + std::to_string(count) + " " +
                (count == 1 ? "cell" : "cells") + " in the form " + std::string(formName(form)) + " from " +
                hex4(setting.addr) +
                ", past the end of the " + name + "'s " + std::string(memoryName(r->memory)) + " (" +
                rangeText(map, *r) + ")";
        return {};
    }
    std::vector<SerialCell> cells(count);
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    for (unsigned i = 0; i < count; ++i) {
        // The highest part goes to the lowest address: 300 (0x12C) as bytes is 0x01, then 0x2C.
        // The shift stays below 64 because `count` is no larger than the number's own width needs.
        const unsigned shift = bits * (count - 1 - i);
        cells[i] = {r->image + first + i, cellValue(form, r->bits, (number >> shift) & mask)};
    }
    return cells;
}

// Tests the setting with its start number and returns an empty string if it is usable. Later
// numbers may need more cells, which placeSerial finds out when it comes to them.
std::string serialRules(const SerialSetting& setting, std::size_t device, Region region) {
    std::string error;
    const std::vector<SerialCell> cells = serialCells(setting, setting.start, device, error);
    if (cells.empty()) {
        return error;
    }
    const MemoryMap& map = deviceMap(static_cast<std::uint8_t>(device));
    // serialCells succeeded with this address, so the region is found and the product fits in 32
    // bits.
    const MemRegion* r = map.atHex(setting.addr * map.hexPerAddress);
    const bool written = region == Region::All || (region == Region::Program && r->memory == RegionKind::Program) ||
                         (region == Region::Id && r->memory == RegionKind::UserId) ||
                         (region == Region::Data && r->memory == RegionKind::Data);
    if (!written) {
        return "--serial: " + hex4(setting.addr) + " is in the " + std::string(memoryName(r->memory)) +
               ", which --memory leaves unwritten";
    }
    return {};
}

std::string placeSerial(const SerialSetting& setting, std::uint64_t number, bool force) {
    std::string error;
    const std::vector<SerialCell> cells = serialCells(setting, number, tippic, error);
    if (cells.empty()) {
        return error;
    }
    const MemoryMap& map = memoryMap();
    const MemRegion* r = map.atHex(setting.addr * map.hexPerAddress);
    // All cells are checked before the first is written, so a refusal leaves the image as it was.
    for (const SerialCell& c : cells) {
        if (!force && !r->blank(progbuf[c.image])) {
            return "--serial: the file holds " + hex4(progbuf[c.image]) + " in the " +
                   std::string(memoryName(r->memory)) + " where " + std::to_string(number) +
                   " would go; nothing written (--force writes the number over it)";
        }
    }
    for (const SerialCell& c : cells) {
        progbuf[c.image] = c.value;
    }
    return {};
}

// Returns the highest number, not the one on the last line, so the order of the lines does not
// matter. Lines that do not fit the pattern are passed over.
std::optional<std::uint64_t> lastSerialInLog(const std::string& text, bool failedToo) {
    std::optional<std::uint64_t> last;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end;
        std::string_view line(text.data() + begin, end - begin);
        begin = end + 1;
        // From the end: the result, the first failing address, the number
        // (and the port after it, on a run of several ports).
        std::array<std::string_view, 4> tail{};
        // `tail` fills backwards: a line ending in "ok - 41" gives "41", "-", "ok". Short lines
        // leave `got` below 4, which bounds the search below.
        std::size_t got = 0;
        for (; got < tail.size() && !line.empty(); ++got) {
            const std::size_t blank = line.rfind(' ');
            tail.at(got) = blank == std::string_view::npos ? line : line.substr(blank + 1);
            line = blank == std::string_view::npos ? std::string_view() : line.substr(0, blank);
        }
        // Tries the last field as the number, then the one before it, for lines that end in a
        // port. The result must stand two fields before the number, so a port that is itself all
        // digits is not mistaken for one.
        for (std::size_t at = 0; at + 3 <= got; ++at) {
            const std::string_view result = tail.at(at + 2);
            if ((result == "ok" || (failedToo && result == "failed")) && decimal(tail.at(at))) {
                if (const auto n = parseNumber(tail.at(at)); n && (!last || *n > *last)) {
                    last = n;
                }
                break;
            }
        }
    }
    return last;
}

std::optional<std::uint64_t> nextSerial(const SerialSetting& setting, std::uint64_t number) {
    // Compared by subtraction, since number + step could itself wrap round to a small number
    // already used.
    if (number > UINT64_MAX - setting.step) {
        return std::nullopt;
    }
    return number + setting.step;
}

// With start 100, step 5, 140 as the highest in the log and 150 in the serial file, the result is
// 150; without the file it is 145. nullopt means that the run must not begin, with the reason in
// `error`.
std::optional<std::uint64_t> firstSerial(const SerialSetting& setting, const std::string& logPath,
                                         const std::string& serialFile, std::string& error, bool failedToo) {
    std::uint64_t first = setting.start;
    std::error_code ec;
    // A log that is no regular file (/dev/null, a pipe) cannot be read back.
    if (!logPath.empty() && std::filesystem::is_regular_file(logPath, ec)) {
        std::string text;
        std::string why;
        const FileRead read = readSmallFile(logPath, kMaxLogBytes, text, why);
        // A log that is gone by now is no error: `text` stays empty and yields no number.
        if (read == FileRead::TooLarge || read == FileRead::Failed) {
            error = "--log=" + logPath + ": the last number used cannot be read back: " +
                    (read == FileRead::TooLarge ? "larger than 256 MB (--serial-file keeps it instead)" : why);
            return std::nullopt;
        }
        if (const auto last = lastSerialInLog(text, failedToo)) {
            const auto after = nextSerial(setting, *last);
            if (!after) {
                error = "--log=" + logPath + ": the numbers run out after " + std::to_string(*last);
                return std::nullopt;
            }
            // A start above the logged numbers still counts, so a user can jump ahead but not
            // back.
            first = std::max(first, *after);
        }
    }
    if (!serialFile.empty()) {
        std::string text;
        std::string why;
        switch (readSmallFile(serialFile, kMaxSerialFileBytes, text, why)) {
            // No file yet leaves `first` as it is; saveNextSerial writes one later.
            case FileRead::Missing: break;
            case FileRead::Read: {
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                    text.pop_back();
                }
                // parseNumber alone would accept "0x7B"; the file holds plain decimal, as
                // saveNextSerial writes it. An empty file is refused too, rather than starting
                // over.
                const auto next = decimal(text) ? parseNumber(text) : std::nullopt;
                if (!next) {
                    error = "--serial-file=" + serialFile + ": not a number: '" + text + "'";
                    return std::nullopt;
                }
                // The file holds the next number to use, unlike the log, which holds used ones, so
                // no step is added.
                first = std::max(first, *next);
                break;
            }
            case FileRead::TooLarge:
                error = "--serial-file=" + serialFile + ": not a number (more than one line)";
                return std::nullopt;
            case FileRead::Failed: error = "--serial-file=" + serialFile + ": " + why; return std::nullopt;
        }
    }
    return first;
}

// `next` is the first number not yet handed out, not the last one used; firstSerial takes it back
// unchanged.
bool saveNextSerial(const std::string& serialFile, std::uint64_t next, std::string& error) {
    if (!replaceFile(serialFile, std::to_string(next) + "\n", error)) {
        error = "--serial-file=" + error;
        return false;
    }
    return true;
}

}  // namespace lptpic

// A HEX file that did not load or save: the full screen's messages and the
// command line's words.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "hexfile/hexfile.h"
#include "image/image.h"
#include "platform/console.h"

namespace lptpic {

namespace {

constexpr const char* kFormats = "lptpic reads Intel HEX (INHX8M, INHX32) only";

std::string hexByte(unsigned v) {
    std::array<char, 8> buf{};
    std::snprintf(buf.data(), buf.size(), "0x%02X", v & 0xFFU);
    return buf.data();
}

std::string hexWord(unsigned v) {
    std::array<char, 8> buf{};
    std::snprintf(buf.data(), buf.size(), "0x%04X", v & 0xFFFFU);
    return buf.data();
}

// A character of the file as the message can show it.
std::string shown(int c) {
    if (c == ' ') {
        return "a space";
    }
    if (c > ' ' && c < 0x7F) {
        return std::string("'") + static_cast<char>(c) + "'";
    }
    return "byte " + hexByte(static_cast<unsigned>(c));
}

// What lies behind the failure, or "" when the file shows nothing more.
std::string causeText(const HexError& e, const std::string& path) {
    const std::string at = path + ":" + std::to_string(e.causeLine) + ": ";
    switch (e.why) {
        case HexError::Cause::None: return {};
        case HexError::Cause::Empty: return path + ": the file is empty";
        case HexError::Cause::NoEndRecord:
            return path + ": no end record (:00000001FF): the file ends after line " + std::to_string(e.causeLine - 1);
        case HexError::Cause::BlankLine: return at + "a blank line (every line is a record that begins with ':')";
        case HexError::Cause::SRecord: return path + ": a Motorola S-record file; " + kFormats;
        case HexError::Cause::Binary: return path + ": a binary file, not Intel HEX text; " + kFormats;
        case HexError::Cause::ByteOrderMark:
            return at + "a UTF-8 byte-order mark before the first ':'; save the file without it";
        case HexError::Cause::NonHex:
            return at + shown(e.cause) + " where a hex digit belongs";
        case HexError::Cause::ShortLine:
            return at + (e.count < 0 ? std::string("the line ends inside the record")
                                     : "the line ends before the record's " + std::to_string(e.count) +
                                           " data bytes and checksum (byte count " +
                                           hexByte(static_cast<unsigned>(e.count)) + ")");
        case HexError::Cause::LineEnd: return at + shown(e.cause) + " after the checksum, where the line ends";
        case HexError::Cause::OddCount:
            return at + "an odd byte count (" + hexByte(static_cast<unsigned>(e.count)) +
                   "): every word takes two bytes";
    }
    return {};
}

}  // namespace

std::string_view saveFailureText(HexError::Kind kind) {
    if (kind == HexError::Kind::CreateOutput) {
        return "Could not open output file";
    }
    if (kind == HexError::Kind::WriteOutput) {
        return "Could not write output file";
    }
    return {};
}

void printHexError(const HexError& e) {
    using Kind = HexError::Kind;
    switch (e.kind) {
        case Kind::None: break;
        case Kind::Open: {
            constexpr std::string_view kText = "  Could not open input file ";
            outprintf("\n\a%s%s", kText.data(), shownFilename(kText.size()).c_str());
            break;
        }
        case Kind::NoColon:
            outprintf("\a  Need a colon as first character in each line\n");
            outprintf("  Colon missing in line %d", e.line);
            break;
        case Kind::OutOfRange:
            outprintf("\a  Address out of range\n");
            outprintf("  Got %04xH maximum is %04xH at line %d", e.address, kMidRangeCells, e.line);
            break;
        case Kind::OutsideDevice:
            outprintf("\a  Address out of range\n");
            outprintf("  Got %04xH outside the %s at line %d", e.address, std::string(device().name).c_str(), e.line);
            break;
        case Kind::UnknownType:
            outprintf("\a  Unknown record type %02xH at line %d", static_cast<unsigned>(e.found), e.line);
            break;
        case Kind::Checksum:
            outprintf("\a  Checksum error in input file.\n");
            outprintf("  Got %02xH want %02xH at line %d", static_cast<unsigned>(e.found), e.want, e.line);
            break;
        case Kind::CreateOutput:
        case Kind::WriteOutput: {
            const std::string shown = "  " + std::string(saveFailureText(e.kind)) + " ";
            outprintf("\n\r\a%s%s", shown.c_str(), shownFilename(shown.size()).c_str());
            clreol();
            break;
        }
    }
}

std::string hexErrorText(const HexError& e, const std::string& path) {
    if (e.kind == HexError::Kind::Open) {
        return "Could not open input file " + path + ": " + e.reason;
    }
    if (const std::string_view save = saveFailureText(e.kind); !save.empty()) {
        return std::string(save) + " " + path + ": " + e.reason;
    }
    if (std::string cause = causeText(e, path); !cause.empty()) {
        return cause;
    }
    const std::string at = path + ":" + std::to_string(e.line) + ": ";
    switch (e.kind) {
        case HexError::Kind::None:
        case HexError::Kind::Open:
        case HexError::Kind::CreateOutput:
        case HexError::Kind::WriteOutput: break;
        case HexError::Kind::NoColon: return at + shown(e.found) + " where a record's ':' belongs";
        case HexError::Kind::OutOfRange:
            return at + "word address " + hexWord(e.address) + " lies beyond every device (0x0000-0x21FF)";
        case HexError::Kind::OutsideDevice:
            return at + "word address " + hexWord(e.address) + " is not in the " + std::string(device().name) +
                   " (a file for another chip?)";
        case HexError::Kind::UnknownType:
            return at + "unknown record type " + hexByte(static_cast<unsigned>(e.found));
        case HexError::Kind::Checksum:
            return at + "checksum " + hexByte(static_cast<unsigned>(e.found)) + " where the record's bytes want " +
                   hexByte(e.want);
    }
    return at + "not read";
}

}  // namespace lptpic

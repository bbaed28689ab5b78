// Intel HEX files (INHX8M, INHX32): reader, writer and the file-name entry.
// Both go through a memory map: each record's bytes to the region that holds
// their HEX address.
//
// Names: readihex reads the file named by filename into the image, writePIC
// and savePIC write the image out; pathName asks for a file name through
// vvodFname ("input of a file name", transliterated).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "image/image.h"

namespace lptpic {

// Running 8-bit sum of the record being read or written.
extern std::uint8_t checksum;
// The streams of the file being read / written. They are owned by readihex and
// writePIC, which set them only while they run; tests may point them elsewhere.
extern std::FILE* inputfile;
extern std::FILE* outputfile;

// Why a HEX file did not load or save: its kind, the record (`line`) and
// the system's words (`reason`) where they tell. The full screen prints its
// fixed messages from it (printHexError); the command line says it in words
// (hexErrorText), with what lies behind it when the file shows it.
struct HexError {
    enum class Kind : std::uint8_t {
        None,
        Open,           // the file cannot be opened; `reason` says why
        NoColon,        // record `line` does not begin with ':'; `found` stood there (EOF at the end)
        OutOfRange,     // the word at `address` lies beyond the image
        OutsideDevice,  // the word at `address` is not in the selected device
        UnknownType,    // record type `found`
        Checksum,       // the record carries `found` where `want` belongs
        CreateOutput,   // the file to save cannot be made; `reason` says why
        WriteOutput,    // the file to save could not be written in full; `reason` says why
    };
    // What the file shows behind the failure, first found first.
    enum class Cause : std::uint8_t {
        None,
        Empty,          // nothing in the file
        NoEndRecord,    // the file ends after record `line` - 1
        BlankLine,      // record `line` is an empty line
        SRecord,        // a Motorola S-record file
        Binary,         // not text
        ByteOrderMark,  // a UTF-8 byte-order mark before the first record
        NonHex,         // `cause` found where a hex digit belongs, in record `causeLine`
        ShortLine,      // record `causeLine` ends before its byte count's data and checksum
        LineEnd,        // `cause` found after the checksum of record `causeLine`, where the line ends
        OddCount,       // the data record's byte count `count` is odd: half a word
    };
    Kind kind = Kind::None;
    Cause why = Cause::None;
    int line = 0;       // the record the full screen names
    int causeLine = 0;  // the record where the cause lies
    int found = 0;
    int cause = 0;      // the character behind NonHex or LineEnd
    unsigned address = 0;
    unsigned want = 0;
    int count = -1;  // the byte count of the record where the cause lies (-1: not read)
    std::string reason;
};

// The records of `stream` into `image` through `map`, up to the end record
// (kind None) or the first failure. What was read before a failure stays.
HexError readHex(std::FILE* stream, const MemoryMap& map, Image& image);
// Reads `filename` into progbuf; 0 at the end record, 1 after a printed failure.
char readihex();
// The same from a stream that is already open, such as one over memory; the
// stream stays open, inputfile points at it only while it is read.
char readihexFrom(std::FILE* stream);
// Loads the file `path` as the image, as File Load, the command line and
// the batch operations do: read onto a blank scratch image, which becomes
// progbuf, and `path` filename, only once the whole file was read. After a
// failure (its message printed, 1) the image and filename are as they were.
char loadihex(const std::string& path);
// The same without a word on the screen: 1 with `error` set.
char loadihex(const std::string& path, HexError& error);
// The same from a stream that is already open (it stays open); filename stays as it is.
char loadihexFrom(std::FILE* stream, HexError& error);
// The messages of the full screen for `error`, at the cursor; the file is
// `filename`, the device the selected one.
void printHexError(const HexError& error);
// `error` in words for the command line, such as "prog.hex:3: checksum
// 0xC1 where the record's bytes want 0xC0"; `path` is the file.
std::string hexErrorText(const HexError& error, const std::string& path);
// The words of a save failure as the full screen shows them: "Could not
// write output file"; "" for a failure to load.
std::string_view saveFailureText(HexError::Kind kind);
// Next character of inputfile; a line end (CR LF, LF or CR alone, further
// CRs before it included) as one '\n'; EOF at the end.
int getachar();
// One byte written as two hex digits (white space before it skipped), added to checksum.
std::uint8_t getbyte();

// Saves the selected device's image to `filename`; 0 when written, 1 otherwise.
// Saving over a file asks first (Enter replaces it).
char writePIC();
// The same without the question: the old file, if any, is replaced (atomically).
char savePIC();
// Why a save failed, as the full screen said it: the message without the
// file's name ("Could not write output file") and what the system said
// ("No space left on device").
struct SaveFailure {
    std::string what;
    std::string why;
};
// Which words a save writes: every word of the device's memories (File Save),
// or those that do not read blank (0x3FFF; 0xFF in data memory), a record
// ending before a blank word and the next beginning after it.
enum class SaveWords : std::uint8_t { All, NotBlank };
// The full screen's save: its message printed on failure, and kept in `failure`.
char savePIC(SaveFailure& failure, SaveWords words = SaveWords::All);
// The selected device's image saved to `path` without a word on the screen:
// 1 with `error` set (CreateOutput or WriteOutput).
char saveihex(const std::string& path, HexError& error, SaveWords words = SaveWords::All);
// The saved regions of `map` in `image` as records, and the end record, to
// `stream`; a type 04 record goes before the first record of each 64 KB
// above the first. False when a write failed.
bool writeHex(std::FILE* stream, const MemoryMap& map, const Image& image, SaveWords words);
// The same for the selected device and progbuf.
bool putPIC(std::FILE* stream, SaveWords words);
// Two upper-case hex digits of the low byte of val to outputfile, added to checksum.
void printhex(int val);
// Words current..top (inclusive) of progbuf as data records of at most 8 words.
void writeihex(std::uint16_t current, std::uint16_t top);

// Where a typed name is looked up: the directory a relative one is in (with
// its trailing '/'; empty when unknown) and the character set of names.
struct NamePlace {
    std::string dir;
    std::string charset;
};

// Asks for a name or path behind the current directory; with Enter it becomes
// `filename` (Esc leaves that as it was). The key that ended the entry.
unsigned char pathName();
// The path typed text (CP866) names: absolute with a leading '/', under $HOME
// with a leading "~/", otherwise in place.dir; ".hex" added when its last
// component has no extension (a dot behind its first character). nullopt when
// a character has no place in the names' character set.
std::optional<std::string> namedPath(std::string_view typed, const NamePlace& place);
// What Tab adds behind `typed`: the rest of the one entry its last component
// begins (a directory with '/'), or what all such entries have in common
// beyond it; nullopt when nothing matches or nothing more is common.
std::optional<std::string> completion(std::string_view typed, const NamePlace& place);
// `filename` in CP866 as it fits on a message row beside `besides` cells of
// text, shortened at the front, so the message never wraps out of its box.
std::string shownFilename(std::size_t besides);
// The one-line name editor: 11 cells on screen, the text scrolling within
// them; returns 13 or 27.
unsigned char vvodFname(std::string& string, const NamePlace& place);

}  // namespace lptpic

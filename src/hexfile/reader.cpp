// Intel HEX8M reader: records into the image, every failure reported with its line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "hexfile/hexfile.h"
#include "image/image.h"
#include "platform/console.h"
#include "platform/cp866.h"

namespace lptpic {

std::uint8_t checksum = 0;
std::FILE* inputfile = nullptr;

namespace {

constexpr std::uint16_t kBaselineWord = 0x0FFF;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }  // a read-only stream: nothing to lose on close
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Points inputfile at the open stream while the reader runs.
class InputScope {
public:
    explicit InputScope(std::FILE* f) { inputfile = f; }
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;
    ~InputScope() { inputfile = nullptr; }
};

// Only regular files are read: a directory, FIFO or device would fail on read
// or block for ever. Opening without blocking keeps a FIFO from stalling here.
// Null with the reason when it cannot be had.
FilePtr openRegular(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    }
    if (!reason.empty()) {
        ::close(fd);
        return nullptr;
    }
    FilePtr f{::fdopen(fd, "r")};
    if (!f) {
        reason = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

int hexDigit(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// What one two-digit field held.
struct Field {
    std::uint8_t value = 0;
    bool digits = false;       // a hex digit was taken
    bool crossedLine = false;  // a line end was skipped before it
    int stoppedAt = EOF;       // without a digit: the character in its place
};

// White space first, then at most two hex digits. A character that is not a
// hex digit ends the field without being taken (a field with no digit is 0),
// so a damaged field never swallows the colon of the next record.
Field readField() {
    Field f;
    unsigned value = 0;
    if (inputfile != nullptr) {
        int c = std::getc(inputfile);
        while (isWhite(c)) {
            f.crossedLine = f.crossedLine || c == '\n' || c == '\r';
            c = std::getc(inputfile);
        }
        for (int n = 0; n < 2; ++n) {
            const int d = hexDigit(c);
            if (d < 0) {
                if (c != EOF) {
                    std::ungetc(c, inputfile);
                }
                if (n == 0) {
                    f.stoppedAt = c;
                }
                break;
            }
            f.digits = true;
            value = value * 16 + static_cast<unsigned>(d);
            if (n == 0) {
                c = std::getc(inputfile);
            }
        }
    }
    f.value = static_cast<std::uint8_t>(value);
    checksum = static_cast<std::uint8_t>(checksum + f.value);
    return f;
}

}  // namespace

int getachar() {
    if (inputfile == nullptr) {
        return EOF;
    }
    int c = std::getc(inputfile);
    if (c != '\r') {
        return c;
    }
    // A line that ends in CR alone reads as one that ends in CR LF.
    do {
        c = std::getc(inputfile);
    } while (c == '\r');
    if (c != '\n' && c != EOF) {
        std::ungetc(c, inputfile);
    }
    return '\n';
}

std::uint8_t getbyte() { return readField().value; }

namespace {

using Kind = HexError::Kind;
using Cause = HexError::Cause;

// What stands where the first record's colon belongs, when it tells the
// file for one of another kind; reads on in `stream` to tell.
Cause firstLineCause(int c, std::FILE* stream) {
    if (c == 'S') {
        const int next = std::getc(stream);
        return next >= '0' && next <= '9' ? Cause::SRecord : Cause::None;
    }
    if (c == 0xEF) {
        const int b = std::getc(stream);
        return b == 0xBB && std::getc(stream) == 0xBF ? Cause::ByteOrderMark : Cause::Binary;
    }
    const bool text = (c >= ' ' && c < 0x7F) || c == '\t' || c == '\v' || c == '\f';
    return text ? Cause::None : Cause::Binary;
}

// The records of `stream` into `image` through `map`, up to the end record
// or the first failure, which `e` describes (1).
class RecordReader {
public:
    RecordReader(std::FILE* stream, const MemoryMap& map, Image& image, HexError& e)
        : stream_(stream), map_(map), image_(image), e_(e) {}

    char read() {
        const InputScope scope(stream_);
        // Byte address base from the extended address records (types 02 and 04).
        std::uint32_t base = 0;
        for (;; ++line_) {
            if (const int c = getachar(); c != ':') {
                return noColon(c);
            }
            checksum = 0;
            count_ = -1;
            const std::uint8_t count = byte();
            count_ = count;
            const int wordsthisline = count / 2;
            const std::uint8_t hi = byte();
            const std::uint8_t lo = byte();
            const std::uint32_t offset = hi * 256U + lo;
            const int linetype = byte();
            if (linetype == 1) {
                return endRecord(count);  // nothing after it is read
            }
            std::uint32_t extension = 0;
            if (linetype == 0) {
                const bool stored =
                    map_.hexPerAddress == 2 ? words(base + offset, wordsthisline) : bytes(base + offset, count);
                if (!stored) {
                    return 1;
                }
            } else if (linetype <= 5) {
                // Address records: 02 segment, 03 start segment, 04 upper linear, 05 start linear.
                for (int b = 0; b < count; ++b) {
                    const std::uint8_t v = byte();
                    if (b < 2) {
                        extension = (extension << 8U) | v;
                    }
                }
            } else {
                e_.found = linetype;
                return fail(Kind::UnknownType);
            }
            // An odd count leaves its last data byte where the checksum
            // belongs: when that byte happens to make the sum, it would be
            // lost unseen, so such a record never passes.
            if (!checked(linetype == 0 && count % 2 != 0 && map_.hexPerAddress == 2)) {
                return 1;
            }
            if (linetype == 2) {
                base = extension * 16U;
            } else if (linetype == 4) {
                base = extension << 16U;
            }
            if (const int end = getachar(); end != '\n' && end != EOF) {
                note(Cause::LineEnd, end);  // not examined further
            }
        }
    }

private:
    // Where the image keeps the word at HEX word `address`; Kind::None when it has a place.
    Kind placeWord(std::uint64_t address, std::size_t& cell) const {
        if (map_.window != 0) {
            // The mid-range layout: every word at its own address.
            if (address >= map_.window) {
                return Kind::OutOfRange;
            }
            cell = static_cast<std::size_t>(address);
            // The original seven take any word of the image, as they always have; a
            // newer device only its own memories, so a file built for another chip
            // is caught on loading.
            return map_.wholeWindow || map_.atHex(static_cast<std::uint32_t>(2 * address)) != nullptr
                       ? Kind::None
                       : Kind::OutsideDevice;
        }
        const MemRegion* r = 2 * address < kNoHex ? map_.atHex(static_cast<std::uint32_t>(2 * address)) : nullptr;
        if (r == nullptr) {
            return Kind::OutsideDevice;
        }
        cell = r->image + static_cast<std::size_t>((2 * address - r->hex) / 2);
        return Kind::None;
    }

    // A data record's `n` words from HEX byte `address` on, each checked before it is read.
    bool words(std::uint32_t address, int n) {
        std::uint64_t word = address / 2;
        for (int w = 0; w < n; ++w, ++word) {
            std::size_t cell = 0;
            if (const Kind kind = placeWord(word, cell); kind != Kind::None) {
                e_.address = static_cast<unsigned>(word);
                (void)fail(kind);
                return false;
            }
            const std::uint8_t lo = byte();
            const std::uint8_t hi = byte();
            image_[cell] = static_cast<std::uint16_t>(hi * 256U + lo);
            if (map_.layout == Layout::Baseline) {
                image_[cell] &= kBaselineWord;  // the chip ignores the top bits of a 12-bit word's load
            }
        }
        return true;
    }

    // A data record's `n` bytes from HEX byte `address` on, where every
    // address is a byte's (the PIC18F): a word's low byte at its even
    // address, its high byte at the odd one.
    bool bytes(std::uint32_t address, int n) {
        for (int b = 0; b < n; ++b) {
            const std::uint64_t at = std::uint64_t{address} + static_cast<unsigned>(b);
            const MemRegion* r = at < kNoHex ? map_.atHex(static_cast<std::uint32_t>(at)) : nullptr;
            if (r == nullptr) {
                e_.address = static_cast<unsigned>(at);
                (void)fail(Kind::OutsideDevice);
                return false;
            }
            const std::uint8_t v = byte();
            const auto k = static_cast<std::uint32_t>(at - r->hex);
            std::uint16_t& cell = image_[r->image + k / r->hexBytes];
            if (r->hexBytes == 1) {
                cell = v;
            } else if (k % 2 == 0) {
                cell = static_cast<std::uint16_t>((cell & 0xFF00U) | v);
            } else {
                cell = static_cast<std::uint16_t>((cell & 0x00FFU) | (v << 8U));
            }
        }
        return true;
    }

    // The next field; the first one without a digit is noted.
    std::uint8_t byte() {
        const Field f = readField();
        if (!f.digits) {
            note(f.crossedLine || f.stoppedAt == EOF ? Cause::ShortLine : Cause::NonHex, f.stoppedAt);
        }
        return f.value;
    }

    void note(Cause why, int c) {
        if (e_.why == Cause::None) {
            e_.why = why;
            e_.causeLine = line_;
            e_.cause = c;
            e_.count = count_;
        }
    }

    char fail(Kind kind) {
        e_.kind = kind;
        e_.line = line_;
        return 1;
    }

    char noColon(int c) {
        e_.found = c;
        if (c == EOF) {
            note(line_ == 1 ? Cause::Empty : Cause::NoEndRecord, c);
        } else if (c == '\n') {
            note(Cause::BlankLine, c);
        } else if (line_ == 1) {
            if (const Cause why = firstLineCause(c, stream_); why != Cause::None) {
                note(why, c);
            }
        }
        return fail(Kind::NoColon);
    }

    // The checksum byte, after the record's bytes; false when the record fails.
    bool checked(bool oddData) {
        const int csby = byte();
        if (checksum == 0 && !oddData) {
            return true;
        }
        e_.found = csby;
        // What the bytes before it want. An odd record whose last data byte
        // made the sum wants 0 after that byte, counted as the data it is.
        e_.want = checksum != 0 ? static_cast<unsigned>(csby - checksum) & 0xFFU : 0U;
        if (oddData) {
            note(Cause::OddCount, 0);
        }
        (void)fail(Kind::Checksum);
        return false;
    }

    // The end record's data, if any, and its checksum are checked as any
    // record's; its address means nothing.
    char endRecord(unsigned count) {
        for (unsigned b = 0; b < count; ++b) {
            (void)byte();
        }
        if (!checked(false)) {
            return 1;
        }
        e_ = HexError{};
        return 0;
    }

    std::FILE* stream_;
    const MemoryMap& map_;
    Image& image_;
    HexError& e_;
    int line_ = 1;
    int count_ = -1;  // the byte count of the record being read, once read
};

char readRecords(std::FILE* stream, const MemoryMap& map, Image& image, HexError& error) {
    error = HexError{};
    return RecordReader(stream, map, image, error).read();
}

// `path` into `image`.
char readFileInto(const std::string& path, const MemoryMap& map, Image& image, HexError& error) {
    std::string reason;
    const FilePtr file = openRegular(path, reason);
    if (!file) {
        error = HexError{};
        error.kind = Kind::Open;
        error.reason = reason;
        return 1;
    }
    return readRecords(file.get(), map, image, error);
}

// progbuf as the selected device's map wants it, its contents kept where it does.
const MemoryMap& sized(const MemoryMap& map) {
    if (progbuf.size() != map.imageCells) {
        progbuf = erasedImage(map);
    }
    return map;
}

// Prints what went wrong, if anything; the result again.
char printed(char result, const HexError& error) {
    if (result != 0) {
        printHexError(error);
    }
    return result;
}

}  // namespace

HexError readHex(std::FILE* stream, const MemoryMap& map, Image& image) {
    HexError error;
    (void)readRecords(stream, map, image, error);
    return error;
}

char readihex() {
    HexError error;
    const MemoryMap& map = memoryMap();
    return printed(readFileInto(filename, sized(map), progbuf, error), error);
}

char readihexFrom(std::FILE* stream) {
    HexError error;
    const MemoryMap& map = memoryMap();
    return printed(readRecords(stream, sized(map), progbuf, error), error);
}

char loadihex(const std::string& path, HexError& error) {
    const MemoryMap& map = memoryMap();
    Image scratch = erasedImage(map);
    if (readFileInto(path, map, scratch, error) != 0) {
        return 1;
    }
    progbuf = std::move(scratch);
    filename = path;
    return 0;
}

char loadihexFrom(std::FILE* stream, HexError& error) {
    const MemoryMap& map = memoryMap();
    Image scratch = erasedImage(map);
    if (readRecords(stream, map, scratch, error) != 0) {
        return 1;
    }
    progbuf = std::move(scratch);
    return 0;
}

char loadihex(const std::string& path) {
    HexError error;
    if (loadihex(path, error) == 0) {
        return 0;
    }
    const std::string before = std::exchange(filename, path);  // the messages name the file
    printHexError(error);
    filename = before;
    return 1;
}

}  // namespace lptpic

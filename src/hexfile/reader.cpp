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

constexpr std::uint32_t kImageEnd = 0x2200;  // words; the message shows it as the maximum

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

// Whether the word at `address` belongs to the selected device. The original
// seven take any word of the image, as they always have; a newer device only
// its own memories, so a file built for another chip is caught on loading.
// 0x2004-0x2006 (reserved, device ID) are let through: tools that save the
// configuration block whole write them, and nothing ever programs them.
bool inDevice(std::uint32_t address) {
    if (isOriginal(tippic)) {
        return true;
    }
    const DeviceInfo& d = device();
    if (address < d.progWords || (address >= kIdFirst && address <= kConfigAddr)) {
        return true;
    }
    if (address == kConfig2Addr) {
        return d.configWords == 2;
    }
    if (address == kCalWordAddr) {
        return familyOf(d).calibration == Calibration::Word2009;
    }
    return address >= kDataFirst && address < dataEnd();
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

// The records of `stream` into `image`, up to the end record or the first
// failure, which `e` describes (1).
class RecordReader {
public:
    RecordReader(std::FILE* stream, Image& image, HexError& e) : stream_(stream), image_(image), e_(e) {}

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
            std::uint8_t hi = byte();
            std::uint8_t lo = byte();
            const std::uint32_t offset = hi * 256U + lo;
            const int linetype = byte();
            if (linetype == 1) {
                return endRecord(count);  // nothing after it is read
            }
            std::uint32_t extension = 0;
            if (linetype == 0) {
                std::uint32_t address = (base + offset) / 2;
                for (int w = 0; w < wordsthisline; ++w) {
                    if (address >= kImageEnd || !inDevice(address)) {
                        e_.address = address;
                        return fail(address >= kImageEnd ? Kind::OutOfRange : Kind::OutsideDevice);
                    }
                    lo = byte();
                    hi = byte();
                    image_[address] = static_cast<std::uint16_t>(hi * 256U + lo);
                    ++address;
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
            if (!checked(linetype == 0 && count % 2 != 0)) {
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
    Image& image_;
    HexError& e_;
    int line_ = 1;
    int count_ = -1;  // the byte count of the record being read, once read
};

char readRecords(std::FILE* stream, Image& image, HexError& error) {
    error = HexError{};
    return RecordReader(stream, image, error).read();
}

// `path` into `image`.
char readFileInto(const std::string& path, Image& image, HexError& error) {
    std::string reason;
    const FilePtr file = openRegular(path, reason);
    if (!file) {
        error = HexError{};
        error.kind = Kind::Open;
        error.reason = reason;
        return 1;
    }
    return readRecords(file.get(), image, error);
}

// Prints what went wrong, if anything; the result again.
char printed(char result, const HexError& error) {
    if (result != 0) {
        printHexError(error);
    }
    return result;
}

}  // namespace

void printHexError(const HexError& e) {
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
            outprintf("  Got %04xH maximum is %04xH at line %d", e.address, kImageEnd, e.line);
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
    }
}

char readihex() {
    HexError error;
    return printed(readFileInto(filename, progbuf, error), error);
}

char readihexFrom(std::FILE* stream) {
    HexError error;
    return printed(readRecords(stream, progbuf, error), error);
}

char loadihex(const std::string& path, HexError& error) {
    const auto scratch = std::make_unique<Image>();
    scratch->fill(kErased);
    if (readFileInto(path, *scratch, error) != 0) {
        return 1;
    }
    progbuf = *scratch;
    filename = path;
    return 0;
}

char loadihexFrom(std::FILE* stream, HexError& error) {
    const auto scratch = std::make_unique<Image>();
    scratch->fill(kErased);
    if (readRecords(stream, *scratch, error) != 0) {
        return 1;
    }
    progbuf = *scratch;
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

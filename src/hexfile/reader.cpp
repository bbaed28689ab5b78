// Intel HEX8M reader: records into the image, every failure reported with its line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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
FilePtr openRegular(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    FilePtr f{::fdopen(fd, "r")};
    if (!f) {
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
    if (tippic < kOriginalDevices) {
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
        return d.calibration == Calibration::Word2009;
    }
    return address >= kDataFirst && address < dataEnd();
}

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char colonMissing(int lineCount) {
    outprintf("\a  Need a colon as first character in each line\n");
    outprintf("  Colon missing in line %d", lineCount);
    return 1;
}

}  // namespace

int getachar() {
    if (inputfile == nullptr) {
        return EOF;
    }
    int c = 0;
    do {
        c = std::getc(inputfile);
    } while (c == '\r');
    return c;
}

// White space first, then at most two hex digits. A character that is not a
// hex digit ends the field without being taken (a field with no digit is 0),
// so a damaged field never swallows the colon of the next record.
std::uint8_t getbyte() {
    unsigned value = 0;
    if (inputfile != nullptr) {
        int c = std::getc(inputfile);
        while (isWhite(c)) {
            c = std::getc(inputfile);
        }
        for (int n = 0; n < 2; ++n) {
            const int d = hexDigit(c);
            if (d < 0) {
                if (c != EOF) {
                    std::ungetc(c, inputfile);
                }
                break;
            }
            value = value * 16 + static_cast<unsigned>(d);
            if (n == 0) {
                c = std::getc(inputfile);
            }
        }
    }
    const auto byte = static_cast<std::uint8_t>(value);
    checksum = static_cast<std::uint8_t>(checksum + byte);
    return byte;
}

namespace {

// The records of `stream` into `image`, up to the end record or the first failure.
char readRecords(std::FILE* stream, Image& image) {
    const InputScope scope(stream);
    int lineCount = 1;
    // Byte address base from the extended address records (types 02 and 04).
    std::uint32_t base = 0;
    for (;;) {
        if (getachar() != ':') {
            return colonMissing(lineCount);
        }
        checksum = 0;
        const std::uint8_t count = getbyte();
        const int wordsthisline = count / 2;
        std::uint8_t hi = getbyte();
        std::uint8_t lo = getbyte();
        const std::uint32_t offset = hi * 256U + lo;
        const int linetype = getbyte();
        if (linetype == 1) {
            return 0;  // nothing after the end record is read
        }
        std::uint32_t extension = 0;
        if (linetype == 0) {
            std::uint32_t address = (base + offset) / 2;
            for (int w = 0; w < wordsthisline; ++w) {
                if (address >= kImageEnd) {
                    outprintf("\a  Address out of range\n");
                    outprintf("  Got %04xH maximum is %04xH at line %d", address, kImageEnd, lineCount);
                    return 1;
                }
                if (!inDevice(address)) {
                    outprintf("\a  Address out of range\n");
                    outprintf("  Got %04xH outside the %s at line %d", address, std::string(device().name).c_str(),
                              lineCount);
                    return 1;
                }
                lo = getbyte();
                hi = getbyte();
                image[address] = static_cast<std::uint16_t>(hi * 256U + lo);
                ++address;
            }
        } else if (linetype <= 5) {
            // Address records: 02 segment, 03 start segment, 04 upper linear, 05 start linear.
            for (int b = 0; b < count; ++b) {
                const std::uint8_t v = getbyte();
                if (b < 2) {
                    extension = (extension << 8U) | v;
                }
            }
        } else {
            outprintf("\a  Unknown record type %02xH at line %d", static_cast<unsigned>(linetype), lineCount);
            return 1;
        }
        const int csby = getbyte();
        if (checksum != 0) {
            const unsigned want = static_cast<unsigned>(csby - checksum) & 0xFFU;
            outprintf("\a  Checksum error in input file.\n");
            outprintf("  Got %02xH want %02xH at line %d", static_cast<unsigned>(csby), want, lineCount);
            return 1;
        }
        if (linetype == 2) {
            base = extension * 16U;
        } else if (linetype == 4) {
            base = extension << 16U;
        }
        getachar();  // the line end, not examined
        ++lineCount;
    }
}

// `filename` into `image`.
char readFileInto(Image& image) {
    const FilePtr file = openRegular(filename);
    if (!file) {
        constexpr std::string_view kText = "  Could not open input file ";
        outprintf("\n\a%s%s", kText.data(), shownFilename(kText.size()).c_str());
        return 1;
    }
    return readRecords(file.get(), image);
}

}  // namespace

char readihex() { return readFileInto(progbuf); }

char readihexFrom(std::FILE* stream) { return readRecords(stream, progbuf); }

char loadihex(const std::string& path) {
    std::string before = std::exchange(filename, path);  // the reader's messages name the file
    const auto scratch = std::make_unique<Image>();
    scratch->fill(kErased);
    if (readFileInto(*scratch) != 0) {
        filename = std::move(before);
        return 1;
    }
    progbuf = *scratch;
    return 0;
}

}  // namespace lptpic

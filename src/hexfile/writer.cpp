// Intel HEX writer: the saved memories of a map, INHX8M where every address
// fits in 16 bits (INHX32 above), saved without ever leaving a half-written
// file in place of the old one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "hexfile/hexfile.h"
#include "image/image.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/texts.h"

namespace lptpic {

std::FILE* outputfile = nullptr;

namespace {

namespace fs = std::filesystem;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }  // only on failure paths: the error is reported already
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Points outputfile at the open stream while the writer runs.
class OutputScope {
public:
    explicit OutputScope(std::FILE* f) { outputfile = f; }
    OutputScope(const OutputScope&) = delete;
    OutputScope& operator=(const OutputScope&) = delete;
    ~OutputScope() { outputfile = nullptr; }
};

std::string reason(int err) { return std::strerror(err != 0 ? err : EIO); }

constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

}  // namespace

void printhex(int val) {
    const auto chop = static_cast<std::uint8_t>(val & 0xFF);
    // Same text as "%02X", without the cost of a formatted call per byte.
    std::putc(kDigits[chop >> 4U], outputfile);
    std::putc(kDigits[chop & 0x0FU], outputfile);
    checksum = static_cast<std::uint8_t>(checksum + chop);
}

namespace {

// Records of a region's cells: at most 16 bytes each, never across a 64 KB
// boundary, each above the first 64 KB after the type 04 record that sets
// its upper address, written only where the upper address changes.
class RecordWriter {
public:
    explicit RecordWriter(const Image& image) : image_(image) {}

    // Cells first..last (inclusive, counted from the region's first) as records.
    void cells(const MemRegion& r, std::uint32_t first, std::uint32_t last) {
        const std::uint32_t perRecord = 16U / r.hexBytes;
        std::uint32_t cur = first;
        while (cur <= last) {
            const std::uint32_t hex = r.hex + cur * r.hexBytes;
            const std::uint32_t toBoundary = (0x10000U - (hex & 0xFFFFU)) / r.hexBytes;
            const std::uint32_t n = std::min({last - cur + 1, perRecord, toBoundary});
            record(r, hex, r.image + cur, n);
            cur += n;
        }
    }

    // Cells first..last, each record of cells() without its blank cells.
    void notBlank(const MemRegion& r, std::uint32_t first, std::uint32_t last) {
        const std::uint32_t perRecord = 16U / r.hexBytes;
        const auto blank = [this, &r](std::uint32_t k) { return r.blank(image_[r.image + k]); };
        for (std::uint32_t record = first; record <= last; record += perRecord) {
            const std::uint32_t recordEnd = std::min(record + perRecord, last + 1);
            std::uint32_t k = record;
            while (k < recordEnd) {
                if (blank(k)) {
                    ++k;
                    continue;
                }
                const std::uint32_t from = k;
                while (k < recordEnd && !blank(k)) {
                    ++k;
                }
                cells(r, from, k - 1);
            }
        }
    }

private:
    void upper(std::uint32_t hex) {
        const std::uint32_t high = hex >> 16U;
        if (high == upper_) {
            return;
        }
        upper_ = high;
        checksum = 0;
        std::putc(':', outputfile);
        printhex(2);
        printhex(0);
        printhex(0);
        printhex(4);
        printhex(static_cast<int>(high >> 8U));
        printhex(static_cast<int>(high));
        printhex(0 - checksum);
        std::fputs("\r\n", outputfile);
    }

    void record(const MemRegion& r, std::uint32_t hex, std::size_t cell, std::uint32_t n) {
        upper(hex);
        checksum = 0;
        std::putc(':', outputfile);
        printhex(static_cast<int>(n * r.hexBytes));
        printhex(static_cast<int>((hex >> 8U) & 0xFFU));
        printhex(static_cast<int>(hex & 0xFFU));
        printhex(0);
        const std::uint16_t* cells = &image_[cell];
        if (r.hexBytes == 2) {
            for (std::uint32_t i = 0; i < n; ++i) {
                printhex(cells[i]);
                printhex(cells[i] >> 8U);
            }
        } else {
            for (std::uint32_t i = 0; i < n; ++i) {
                printhex(cells[i]);
            }
        }
        printhex(0 - checksum);
        // Files on disk have CR LF line ends.
        std::putc('\r', outputfile);
        std::putc('\n', outputfile);
    }

    const Image& image_;
    std::uint32_t upper_ = 0;  // the upper 16 bits of the address that the records so far set
};

// The whole mid-range image as one region, for writeihex.
constexpr MemRegion kMidRangeWindow{
    .memory = RegionKind::Program, .chip = 0, .cells = kMidRangeCells, .hex = 0, .image = 0};

}  // namespace

void writeihex(std::uint16_t current, std::uint16_t top) {
    // Never past the image, whatever range is asked for.
    const std::uint32_t last = std::min<std::uint32_t>(top, kMidRangeCells - 1);
    RecordWriter(progbuf).cells(kMidRangeWindow, current, last);
}

bool writeHex(std::FILE* stream, const MemoryMap& map, const Image& image, SaveWords words) {
    const OutputScope scope(stream);
    RecordWriter out(image);
    for (const MemRegion& r : map.regions()) {
        if (!r.saved || r.hex == kNoHex) {
            continue;  // the device ID and the calibration are the chip's own
        }
        // A region's cells are counted from its first, so two configuration
        // words go in one record; absent cells part the runs.
        const auto present = [&r](std::uint32_t k) { return k >= 32 || ((r.absent >> k) & 1U) == 0; };
        for (std::uint32_t k = 0; k < r.cells;) {
            if (!present(k)) {
                ++k;
                continue;
            }
            const std::uint32_t from = k;
            while (k < r.cells && present(k)) {
                ++k;
            }
            if (words == SaveWords::All) {
                out.cells(r, from, k - 1);
            } else {
                out.notBlank(r, from, k - 1);
            }
        }
    }
    return std::fputs(":00000001FF\r\n", stream) >= 0;
}

bool putPIC(std::FILE* stream, SaveWords words) { return writeHex(stream, memoryMap(), progbuf, words); }

char writePIC() {
    if (::access(filename.c_str(), F_OK) == 0) {
        const std::string before(tr(TextId::OverwriteBefore));
        const std::string after(tr(TextId::OverwriteAfter));
        outprintf("\n%s%s%s", before.c_str(), shownFilename(before.size() + after.size()).c_str(), after.c_str());
        if (getch() != kKeyEnter) {
            ungetch(kKeyEnter);
            return 1;
        }
    }
    return savePIC();
}

char savePIC() {
    SaveFailure ignored;
    return savePIC(ignored);
}

char savePIC(SaveFailure& failure, SaveWords words) {
    HexError error;
    if (saveihex(filename, error, words) == 0) {
        return 0;
    }
    printHexError(error);
    failure = {std::string(saveFailureText(error.kind)), error.reason};
    return 1;
}

char saveihex(const std::string& path, HexError& error, SaveWords words) {
    error = HexError{};
    const auto saveFailed = [&error](HexError::Kind kind, std::string why) {
        error.kind = kind;
        error.reason = std::move(why);
        return char{1};
    };
    constexpr HexError::Kind kOpenFailed = HexError::Kind::CreateOutput;
    constexpr HexError::Kind kWriteFailed = HexError::Kind::WriteOutput;
    const std::optional<fs::path> target = linkTarget(path);
    if (!target) {
        return saveFailed(kOpenFailed, reason(ELOOP));
    }
    if (target->filename().empty()) {
        return saveFailed(kOpenFailed, reason(EISDIR));
    }
    struct stat old {};
    const bool replacing = ::stat(target->c_str(), &old) == 0;
    // Only what opening the file itself for writing would allow: a regular
    // file the user may write to (the rename alone would pass over a read-only one).
    if (replacing && !S_ISREG(old.st_mode)) {
        return saveFailed(kOpenFailed, S_ISDIR(old.st_mode) ? reason(EISDIR) : "not a regular file");
    }
    if (replacing && ::access(target->c_str(), W_OK) != 0) {
        return saveFailed(kOpenFailed, reason(errno));
    }
    fs::path dir = target->parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    TempFile temp;
    UniqueFd made = temp.create(dir, target->filename().string());
    if (!made) {
        return saveFailed(kOpenFailed, reason(errno));
    }
    const int fd = made.get();
    // The first failure's errno: the reason a failed save gives.
    int err = 0;
    const auto check = [&err](bool ok) {
        if (!ok && err == 0) {
            err = errno != 0 ? errno : EIO;
        }
    };
    if (replacing) {
        // The new file takes the old one's place, with its permissions and, where allowed, owner.
        // (Owner first: a change of owner may clear the set-id bits.)
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        check(::fchmod(fd, old.st_mode & 07777U) == 0);
    }
    FilePtr file{::fdopen(fd, "w")};
    if (!file) {
        return saveFailed(kWriteFailed, reason(errno));
    }
    (void)made.release();  // the stream owns it now
    errno = 0;
    check(putPIC(file.get(), words));
    // A write that failed on the way left its errno; a later call may still succeed.
    check(std::ferror(file.get()) == 0);
    check(std::fflush(file.get()) == 0);
    // On disk before the rename, so a crash leaves either the old file or the new one.
    check(::fsync(fd) == 0);
    check(std::fclose(file.release()) == 0);
    if (err == 0) {
        check(temp.renameOver(*target));
    }
    if (err != 0) {
        return saveFailed(kWriteFailed, reason(err));
    }
    return 0;
}

}  // namespace lptpic

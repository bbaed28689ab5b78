// Intel HEX8M writer: the selected device's memories, saved without ever
// leaving a half-written file in place of the old one.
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

constexpr std::string_view kOpenFailed = "Could not open output file";
constexpr std::string_view kWriteFailed = "Could not write output file";

// The message on the screen; `failure` keeps it, with the system's reason, for a caller without one.
char saveFailed(std::string_view text, std::string why, SaveFailure& failure) {
    const std::string shown = "  " + std::string(text) + " ";
    outprintf("\n\r\a%s%s", shown.c_str(), shownFilename(shown.size()).c_str());
    clreol();
    failure = {std::string(text), std::move(why)};
    return 1;
}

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

void writeihex(std::uint16_t current, std::uint16_t top) {
    // Never past the image, whatever range is asked for.
    const unsigned end = std::min<unsigned>(top + 1U, kImageWords);
    unsigned cur = current;
    while (cur < end) {
        checksum = 0;
        const unsigned numinthisline = std::min(end - cur, 8U);
        std::putc(':', outputfile);
        printhex(static_cast<int>(2 * numinthisline));
        const auto addr = static_cast<std::uint16_t>(2 * cur);
        printhex(addr >> 8U);
        printhex(addr);
        printhex(0);
        for (unsigned i = 0; i < numinthisline; ++i) {
            const std::uint16_t word = progbuf[cur + i];
            printhex(word);
            printhex(word >> 8U);
        }
        printhex(0 - checksum);
        // Files on disk have CR LF line ends.
        std::putc('\r', outputfile);
        std::putc('\n', outputfile);
        cur += numinthisline;
    }
}

namespace {

// Words current..top as writeihex lays them out, each record of 8 words
// without its blank ones: a word is blank when its bits in `mask` are those
// of the erased word.
void writeNotBlank(std::uint16_t current, std::uint16_t top, unsigned mask) {
    const unsigned end = std::min<unsigned>(top + 1U, kImageWords);
    const auto blank = [mask](unsigned a) { return (progbuf[a] & mask) == (kErased & mask); };
    for (unsigned record = current; record < end; record += 8) {
        const unsigned recordEnd = std::min(record + 8, end);
        unsigned a = record;
        while (a < recordEnd) {
            if (blank(a)) {
                ++a;
                continue;
            }
            const unsigned first = a;
            while (a < recordEnd && !blank(a)) {
                ++a;
            }
            writeihex(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(a - 1));
        }
    }
}

}  // namespace

bool putPIC(std::FILE* stream, SaveWords words) {
    const OutputScope scope(stream);
    const auto write = [words](std::uint16_t first, std::uint16_t last, unsigned mask) {
        if (words == SaveWords::All) {
            writeihex(first, last);
        } else {
            writeNotBlank(first, last, mask);
        }
    };
    constexpr unsigned kWord = 0xFFFF;  // the whole word as read
    constexpr unsigned kDataByte = 0xFF;
    write(kProgFirst, static_cast<std::uint16_t>(progMemSize[tippic] - 1), kWord);
    write(kIdFirst, kIdLast, kWord);
    // The second configuration word goes with the first in one record;
    // the calibration word (0x2009) is the chip's own and is not saved.
    write(kConfigAddr, device().configWords == 2 ? kConfig2Addr : kConfigAddr, kWord);
    if (dataEnd() > kDataFirst) {
        write(kDataFirst, static_cast<std::uint16_t>(dataEnd() - 1), kDataByte);
    }
    return std::fputs(":00000001FF\r\n", stream) >= 0;
}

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
    const std::optional<fs::path> target = linkTarget(filename);
    if (!target) {
        return saveFailed(kOpenFailed, reason(ELOOP), failure);
    }
    if (target->filename().empty()) {
        return saveFailed(kOpenFailed, reason(EISDIR), failure);
    }
    struct stat old {};
    const bool replacing = ::stat(target->c_str(), &old) == 0;
    // Only what opening the file itself for writing would allow: a regular
    // file the user may write to (the rename alone would pass over a read-only one).
    if (replacing && !S_ISREG(old.st_mode)) {
        return saveFailed(kOpenFailed, S_ISDIR(old.st_mode) ? reason(EISDIR) : "not a regular file", failure);
    }
    if (replacing && ::access(target->c_str(), W_OK) != 0) {
        return saveFailed(kOpenFailed, reason(errno), failure);
    }
    fs::path dir = target->parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    TempFile temp;
    UniqueFd made = temp.create(dir, target->filename().string());
    if (!made) {
        return saveFailed(kOpenFailed, reason(errno), failure);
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
        return saveFailed(kWriteFailed, reason(errno), failure);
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
        return saveFailed(kWriteFailed, reason(err), failure);
    }
    return 0;
}

}  // namespace lptpic

#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace lptpic {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkHops = 40;
constexpr unsigned kTempAttempts = 100;

// Why a file of this type is not taken where a regular file is meant.
std::string notRegular(mode_t mode) {
    return S_ISDIR(mode) ? std::strerror(EISDIR) : "not a regular file";
}

// What openForAppend writes to: a file, a device such as /dev/null or a terminal, a pipe.
bool appendable(mode_t mode) { return S_ISREG(mode) || S_ISCHR(mode) || S_ISFIFO(mode); }

}  // namespace

std::optional<fs::path> linkTarget(const fs::path& name) {
    fs::path p = name;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) {
            return p;
        }
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) {
            return std::nullopt;
        }
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return std::nullopt;
}

TempFile::~TempFile() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
}

UniqueFd TempFile::create(const fs::path& dir, const std::string& base) {
    for (unsigned attempt = 0; attempt < kTempAttempts; ++attempt) {
        const fs::path p =
            dir / ("." + base + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp");
        // 0666 like an ordinary new file, so the umask decides as usual.
        UniqueFd fd(::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd) {
            path_ = p;
            return fd;
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

bool TempFile::renameOver(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        return false;
    }
    path_.clear();
    return true;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        (void)close();
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() { (void)close(); }

int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool UniqueFd::close() {
    if (fd_ < 0) {
        return true;
    }
    // Linux frees the descriptor even when close fails: it is never closed twice.
    return ::close(release()) == 0;
}

UniqueFd openForAppend(const std::string& path, std::string& error, unsigned mode) {
    const auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return UniqueFd{};
    };
    // What is there is looked at before it is opened: opening some devices does something.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !appendable(st.st_mode)) {
        return fail(notRegular(st.st_mode));
    }
    // Without blocking: a FIFO that nobody reads is refused at once instead of waited on.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                       static_cast<mode_t>(mode)));
    if (!fd) {
        const int err = errno;
        if (err == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
            return fail("a FIFO that no process reads");
        }
        return fail(std::strerror(err));
    }
    if (::fstat(fd.get(), &st) != 0) {
        return fail(std::strerror(errno));
    }
    if (!appendable(st.st_mode)) {
        return fail(notRegular(st.st_mode));
    }
    // Written at the reader's pace from now on, as any pipe is.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return fail(std::strerror(errno));
    }
    return fd;
}

namespace {

// writeAll, counting in `written` what went out before a failure.
bool writeCounted(int fd, std::string_view data, std::size_t& written) {
    written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool writeAll(int fd, std::string_view data) {
    std::size_t written = 0;
    return writeCounted(fd, data, written);
}

bool appendWhole(int fd, std::string_view data) {
    struct stat before {};
    const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    std::size_t written = 0;
    if (writeCounted(fd, data, written)) {
        return true;
    }
    const int err = errno;
    struct stat after {};
    // Only what this write put there is taken out: the file ends with it.
    if (regular && written > 0 && ::fstat(fd, &after) == 0 &&
        after.st_size == before.st_size + static_cast<off_t>(written)) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
    }
    errno = err;
    return false;
}

FileRead readSmallFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& reason) {
    const auto failed = [&](const std::string& why) {
        reason = why;
        return FileRead::Failed;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return errno == ENOENT ? FileRead::Missing : failed(std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return failed(notRegular(st.st_mode));
    }
    // Without blocking, in case a FIFO took the file's place since.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) {
        return errno == ENOENT ? FileRead::Missing : failed(std::strerror(errno));
    }
    if (::fstat(fd.get(), &st) != 0) {
        return failed(std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return failed(notRegular(st.st_mode));
    }
    text.clear();
    std::array<char, 4096> buf{};
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return failed(std::strerror(errno));
        }
        if (n == 0) {
            return FileRead::Read;
        }
        text.append(buf.data(), static_cast<std::size_t>(n));
        if (text.size() > maxBytes) {
            return FileRead::TooLarge;
        }
    }
}

bool replaceFile(const std::string& path, std::string_view data, std::string& error) {
    const auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    const auto failErrno = [&] { return fail(std::strerror(errno)); };
    const std::optional<fs::path> target = linkTarget(path);
    if (!target) {
        return fail(std::strerror(ELOOP));
    }
    if (target->filename().empty()) {
        return fail(std::strerror(EISDIR));
    }
    struct stat old {};
    const bool replacing = ::stat(target->c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        return fail(notRegular(old.st_mode));
    }
    // Only what opening the file itself for writing would allow: the rename
    // alone would pass over a read-only file.
    if (replacing && ::access(target->c_str(), W_OK) != 0) {
        return failErrno();
    }
    fs::path dir = target->parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    TempFile temp;
    UniqueFd fd = temp.create(dir, target->filename().string());
    if (!fd) {
        return failErrno();
    }
    if (replacing) {
        // The owner first: a change of owner may clear the set-id bits.
        [[maybe_unused]] const int owned = ::fchown(fd.get(), old.st_uid, old.st_gid);
        if (::fchmod(fd.get(), old.st_mode & 07777U) != 0) {
            return failErrno();
        }
    }
    // On the disk before the rename, so that a crash leaves the old file or the new one.
    if (!writeAll(fd.get(), data) || ::fsync(fd.get()) != 0 || !fd.close()) {
        return failErrno();
    }
    if (!temp.renameOver(*target)) {
        return failErrno();
    }
    return true;
}

}  // namespace lptpic

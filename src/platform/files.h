// The files a user names for the program to read, append to or keep: opened
// so that no name makes the program block or read without end, and written
// so that nothing is lost unnoticed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lptpic {

// A file descriptor, closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    [[nodiscard]] int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    // Closes it now: false with errno set when the close reports an error
    // (data that never reached the file).
    bool close();

private:
    int fd_ = -1;
};

// The file that replacing `name` writes to: a symbolic link is followed, so
// the link stays and the file it points to gets the new contents. Empty for
// a loop of links.
std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& name);

// A temporary file beside the one it is to replace, named after this
// process so that another one saving the same file never meets it; removed
// unless renamed over its target.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();
    // Creates it in `dir` (0666 less the umask); an invalid descriptor with errno set on failure.
    UniqueFd create(const std::filesystem::path& dir, const std::string& base);
    // Puts it in the place of `target`; false with errno set.
    bool renameOver(const std::filesystem::path& target);

private:
    std::filesystem::path path_;
};

// Opens `path` to append to it, creating a missing file (0666 less the
// umask), never truncating one. A regular file, a character device
// (/dev/null, a terminal) or a FIFO or pipe that a reader holds open: the
// open never waits for a reader, and once open a pipe is written at its
// reader's pace. Anything else (a directory, a socket, a block device) is
// refused, as is a FIFO nobody reads. A file made gets `mode` less the
// umask. An invalid fd with `error` set to "PATH: reason" on failure.
UniqueFd openForAppend(const std::string& path, std::string& error, unsigned mode = 0666);

// Writes the whole of `data` to `fd`, over short writes and interrupted
// calls; false with errno set when a write fails.
bool writeAll(int fd, std::string_view data);

// Appends `data` (a line, say) to `fd`, opened to append, so that it goes
// in whole or not at all: when the file cannot take all of it, the part
// that went in is taken out again (from a regular file that nobody else
// has appended to meanwhile). False with errno set when it failed.
bool appendWhole(int fd, std::string_view data);

enum class FileRead { Read, Missing, TooLarge, Failed };

// The whole of `path` into `text`, when it is a regular file of at most
// `maxBytes`: Missing when there is no such file, TooLarge beyond the limit,
// Failed with the reason (without the path) in `reason` otherwise. Nothing
// else is opened, so a FIFO or a device can neither block the read nor feed
// it for ever.
FileRead readSmallFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& reason);

// Puts `data` in the place of the regular file at `path` (created when
// missing; a symbolic link is followed and stays), so that a reader sees
// either the old contents or the new ones, never part of either: the data
// goes to a temporary file of a name no other process uses, in the same
// directory, which is flushed to the disk and renamed over the file. The
// temporary file is gone on every failure, and the old file is left whole.
// A file replaced keeps its permissions (and, where allowed, its owner).
// False with "PATH: reason" in `error`.
bool replaceFile(const std::string& path, std::string_view data, std::string& error);

}  // namespace lptpic

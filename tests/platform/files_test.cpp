// Files named by the user: appended to, read whole, replaced; none blocks,
// none is read without end, and a failure leaves nothing half-done.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace lptpic {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::inChild;

class FilesTest : public ::testing::Test {
protected:
    std::string put(const char* name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
    std::string fifo(const char* name) const {
        const std::string p = (dir / name).string();
        EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
        return p;
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    [[nodiscard]] std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    testing::ScratchDir scratch{"files"};
    fs::path dir = scratch.path();
};

TEST_F(FilesTest, AppendingTakesFilesDevicesAndReadPipesOnly) {
    const std::string log = put("run.log", "kept\n");
    std::string error;
    UniqueFd fd = openForAppend(log, error);
    ASSERT_TRUE(fd) << error;
    ASSERT_TRUE(writeAll(fd.get(), "added\n"));
    EXPECT_TRUE(fd.close());
    EXPECT_EQ(slurp(log), "kept\nadded\n");

    ASSERT_TRUE(openForAppend("/dev/null", error)) << error;
    fd = openForAppend("/dev/full", error);
    ASSERT_TRUE(fd) << error;
    EXPECT_FALSE(writeAll(fd.get(), "lost\n"));
    EXPECT_EQ(errno, ENOSPC);

    // A socket file.
    const std::string sock = (dir / "sock").string();
    const UniqueFd s(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(s.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);  // NOLINT

    const std::string pipe = fifo("pipe");
    for (const auto& [path, reason] : {std::pair{dir.string(), "Is a directory"}, std::pair{sock, "not a regular file"},
                                       std::pair{(dir / "no-dir/x").string(), "No such file or directory"},
                                       std::pair{pipe, "a FIFO that no process reads"}}) {
        // In a child, so that an open that waits for a reader ends the test instead of hanging it.
        EXPECT_EQ(inChild([&path = path, &reason = reason] {
                      std::string why;
                      if (openForAppend(path, why) || why != path + ": " + reason) {
                          std::fprintf(stderr, "refused as '%s'\n", why.c_str());
                          return 1;
                      }
                      return 0;
                  }),
                  0)
            << path;
    }

    // A reader there: taken, and written as a pipe is, at the reader's pace.
    const UniqueFd reader(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(reader);
    fd = openForAppend(pipe, error);
    ASSERT_TRUE(fd) << error;
    EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
    ASSERT_TRUE(writeAll(fd.get(), "line\n"));
    std::array<char, 16> buf{};
    EXPECT_EQ(::read(reader.get(), buf.data(), buf.size()), 5);
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}

TEST_F(FilesTest, ReadingTakesARegularFileWithinItsLimitOnly) {
    const std::string small = put("small.txt", "device F84\n");
    const std::string limit = put("limit.txt", std::string(64, 'x'));
    const std::string over = put("over.txt", std::string(65, 'x'));
    const std::string pipe = fifo("pipe");
    struct Case {
        std::string path;
        FileRead result;
        const char* reason;
    };
    const Case cases[] = {
        {small, FileRead::Read, ""},
        {limit, FileRead::Read, ""},
        {over, FileRead::TooLarge, ""},
        {(dir / "none.txt").string(), FileRead::Missing, ""},
        {dir.string(), FileRead::Failed, "Is a directory"},
        {pipe, FileRead::Failed, "not a regular file"},  // never opened: nothing to wait for
        {"/dev/zero", FileRead::Failed, "not a regular file"},  // never read: it has no end
        {small + "/x", FileRead::Failed, "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto read = [&c] {
            std::string text;
            std::string reason;
            const FileRead r = readSmallFile(c.path, 64, text, reason);
            if (r != c.result || reason != c.reason || (r == FileRead::Read && text != slurp(c.path))) {
                std::fprintf(stderr, "read as %d, '%s'\n", static_cast<int>(r), reason.c_str());
                return 1;
            }
            return 0;
        };
        EXPECT_EQ(inChild(read), 0);
    }
}

TEST_F(FilesTest, ReplacingLeavesTheOldFileWholeOnEveryFailure) {
    const std::string path = put("chip.txt", "old\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(replaceFile(path, "new\n", error)) << error;
    EXPECT_EQ(slurp(path), "new\n");
    EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0640)) << "its permissions kept";

    // The disk fills part-way: the old contents stay, no temporary file is left.
    {
        const FileSizeLimit limit(1000);
        EXPECT_FALSE(replaceFile(path, std::string(5000, 'x'), error));
    }
    EXPECT_EQ(error, path + ": File too large");
    EXPECT_EQ(slurp(path), "new\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"chip.txt"});

    // What is not a regular file is never replaced, nor is anything made in a missing directory.
    const std::string pipe = fifo("pipe");
    for (const auto& [target, reason] : {std::pair{pipe, "not a regular file"},
                                         std::pair{dir.string() + "/", "Is a directory"},
                                         std::pair{(dir / "no-dir/chip.txt").string(), "No such file or directory"}}) {
        EXPECT_FALSE(replaceFile(target, "x", error)) << target;
        EXPECT_EQ(error, target + ": " + reason);
    }
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    EXPECT_EQ(entries(), (std::vector<std::string>{"chip.txt", "pipe"}));

    // A symbolic link stays; the file it points to gets the new contents.
    fs::create_symlink("chip.txt", dir / "link.txt");
    ASSERT_TRUE(replaceFile((dir / "link.txt").string(), "linked\n", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(slurp(path), "linked\n");
}

}  // namespace
}  // namespace lptpic

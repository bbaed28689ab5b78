// Part of a test run as an ordinary user, so that file and port permissions
// apply when the tests run as root (as CI does): a child process that gives
// root up for good (uid and gid 65534, no supplementary groups) before it
// runs the part. Run by anyone else, the child keeps its user.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace lptpic::testing {

inline constexpr uid_t kUnprivilegedId = 65534;  // uid and gid: nobody, nogroup

// Makes `dir` the ordinary user's (when the tests run as root), so that the
// child works in it as its owner, as a tester does in a directory of theirs.
inline void giveToUnprivileged(const std::filesystem::path& dir) {
    if (::geteuid() == 0 && ::chown(dir.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
        throw std::system_error(errno, std::generic_category(), "chown " + dir.string());
    }
}

namespace detail {

// "" once root is given up (or there was none), else why not.
inline std::string giveUpRoot() {
    if (::geteuid() != 0) {
        return {};
    }
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0 ||
        ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0) {
        return std::string("[cannot give up root: ") + std::strerror(errno) + "]";
    }
    if (::setuid(0) == 0) {
        return "[root could be taken back]";
    }
    return {};
}

inline void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace detail

// Runs `body`, which returns a std::string, in a child process as the
// ordinary user and returns what it returned. The test checks that text:
// a gtest assertion inside `body` would fail in the child, unseen. A child
// that cannot give up root, or that does not end by itself within
// `seconds`, comes back as a text that says so.
template <typename Body>
std::string asUnprivileged(Body body, unsigned seconds = 20) {
    std::array<int, 2> fds{};
    if (::pipe(fds.data()) != 0) {
        return "[no pipe]";
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        return "[no child]";
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(seconds);
        std::string out = detail::giveUpRoot();
        if (out.empty()) {
            out = body();
        }
        detail::writeAll(fds[1], out);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    std::array<char, 4096> buf{};
    for (ssize_t n = 0; (n = ::read(fds[0], buf.data(), buf.size())) != 0;) {
        if (n < 0 && errno != EINTR) {
            break;
        }
        out.append(buf.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        out += "[the child ended with status " + std::to_string(status) + "]";
    }
    return out;
}

}  // namespace lptpic::testing

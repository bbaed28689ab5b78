// A directory of a test's own: made fresh (mkdtemp) under the test temporary
// directory and removed with everything in it when it goes, so that copies of
// a test program can run at once without meeting on a file name.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace lptpic::testing {

class ScratchDir {
public:
    explicit ScratchDir(std::string_view stem = "lptpic") {
        std::string tmpl = ::testing::TempDir() + std::string(stem) + "-XXXXXX";
        if (::mkdtemp(tmpl.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
        }
        path_ = tmpl;
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        openUp(path_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string str() const { return path_.string(); }
    // The path of `name` in it.
    [[nodiscard]] std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    // A test may leave a directory read-only or closed: its owner gets the
    // rights back, so that an ordinary user can remove it too.
    static void openUp(const std::filesystem::path& dir) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->symlink_status(ec).type() == fs::file_type::directory) {
                openUp(it->path());
            }
        }
    }

    std::filesystem::path path_;
};

}  // namespace lptpic::testing

// ru_RU in one-byte character sets, made by localedef into a directory of
// their own (no root needed), and an environment that names one of them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace lptpic::testing {

class LocaleDir {
public:
    LocaleDir() {
        namespace fs = std::filesystem;
        std::string dir = (fs::temp_directory_path() / "lptpic-locales-XXXXXX").string();
        if (::mkdtemp(dir.data()) == nullptr) {
            return;
        }
        dir_ = dir;
        for (const char* charset : {"KOI8-R", "ISO-8859-5"}) {
            const std::string cmd = std::string("localedef -i ru_RU -f ") + charset + " '" + dir_ + "/ru_RU." +
                                    charset + "' >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) {  // NOLINT(cert-env33-c): the test's own fixed command
                return;
            }
        }
        made_ = true;
    }
    LocaleDir(const LocaleDir&) = delete;
    LocaleDir& operator=(const LocaleDir&) = delete;
    ~LocaleDir() {
        std::error_code ec;
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_, ec);
        }
    }
    [[nodiscard]] bool made() const { return made_; }
    [[nodiscard]] const std::string& path() const { return dir_; }

private:
    std::string dir_;
    bool made_ = false;
};

// Made once per test program.
inline const LocaleDir& russianLocales() {
    static const LocaleDir dir;
    return dir;
}

// LC_ALL as given while it lives, and LOCPATH at russianLocales() unless
// told otherwise (for the locales every system has: C, C.UTF-8); the old
// values come back after.
class LocaleEnv {
public:
    explicit LocaleEnv(const std::string& lcAll, bool ours = true) : lcAll_(get("LC_ALL")), locPath_(get("LOCPATH")) {
        ::setenv("LC_ALL", lcAll.c_str(), 1);
        if (ours) {
            ::setenv("LOCPATH", russianLocales().path().c_str(), 1);
        }
    }
    LocaleEnv(const LocaleEnv&) = delete;
    LocaleEnv& operator=(const LocaleEnv&) = delete;
    ~LocaleEnv() {
        put("LC_ALL", lcAll_);
        put("LOCPATH", locPath_);
    }

private:
    static std::optional<std::string> get(const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
    }
    static void put(const char* name, const std::optional<std::string>& v) {
        if (v) {
            ::setenv(name, v->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::optional<std::string> lcAll_;
    std::optional<std::string> locPath_;
};

}  // namespace lptpic::testing

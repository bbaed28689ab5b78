// Every binary these tests start runs without the developer's own settings:
// the user's settings file is looked for in an empty folder, and the
// environment variables that set defaults are gone. A test that wants them
// sets them on its own command line.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace lptpic::e2e {
namespace {

class IsolatedSettings {
public:
    IsolatedSettings() {
        std::string folder = (std::filesystem::temp_directory_path() / "lptpic-e2e-config-XXXXXX").string();
        if (::mkdtemp(folder.data()) != nullptr) {
            folder_ = folder;
            // Looked into by a program that gave up root for another user, too.
            std::error_code ignored;
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec,
                                         ignored);
            ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        }
        for (const char* name : {"LPTPIC_PORT", "LPTPIC_BOARD", "LPTPIC_DEVICE", "LPTPIC_LANG"}) {
            ::unsetenv(name);
        }
    }
    ~IsolatedSettings() {
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    IsolatedSettings(const IsolatedSettings&) = delete;
    IsolatedSettings& operator=(const IsolatedSettings&) = delete;

private:
    std::string folder_;
};

// Set up before main runs the tests, for the whole run.
const IsolatedSettings kIsolated;

}  // namespace
}  // namespace lptpic::e2e

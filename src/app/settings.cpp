#include "app/settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "platform/process.h"

namespace lptpic {

namespace {

constexpr const char* kSystemFile = "/etc/lptpic.conf";

// Options that only the command line takes: what one run does, and the
// options that would make every run overwrite, protect or trace.
constexpr std::array<std::string_view, 26> kCommandLineOnly = {
    "write", "verify",  "read",  "read-all", "blank",     "erase",     "detect", "config",
    "go",    "reset",   "memory", "protect", "force",     "repeat",    "log",    "set",
    "trace", "trace-raw", "line-test", "no-config", "help", "version", "q",
    "serial", "serial-file", "serial-on-fail"};

std::string trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Why `name = value` is no setting; empty when it is one.
std::string notASetting(const std::string& name, const std::string& value) {
    const auto& names = settingNames();
    if (std::find(names.begin(), names.end(), name) != names.end()) {
        if (name == "device" && lowered(value) == "auto") {
            return "device auto goes on the command line only: a chip is read for its ID when asked, each run";
        }
        return {};
    }
    if (std::find(kCommandLineOnly.begin(), kCommandLineOnly.end(), name) != kCommandLineOnly.end()) {
        return "'" + name + "' goes on the command line only: a setting would apply it to every run";
    }
    std::string known;
    for (const std::string& n : names) {
        known += (known.empty() ? "" : ", ") + n;
    }
    return "unknown setting '" + name + "' (" + known + ": an option's name without --)";
}

}  // namespace

const std::vector<std::string>& settingNames() {
    static const std::vector<std::string> names = {"port", "board", "device",   "lang",
                                                   "slow", "bit-delay", "vpp", "realtime"};
    return names;
}

std::vector<std::string> settingsPaths(const std::function<const char*(const char*)>& env,
                                       const std::optional<std::string>& home) {
    std::vector<std::string> paths = {kSystemFile};
    const char* xdg = env("XDG_CONFIG_HOME");
    const char* homeVar = env("HOME");
    if (xdg != nullptr && xdg[0] == '/') {  // a relative one is ignored, as the XDG rules say
        paths.push_back(std::string(xdg) + "/lptpic/lptpic.conf");
    } else if (home || (homeVar != nullptr && homeVar[0] != '\0')) {
        paths.push_back(home.value_or(homeVar) + "/.config/lptpic/lptpic.conf");
    }
    return paths;
}

bool settingsRows(const std::string& path, const std::string& text, std::vector<SavedArg>& out,
                  std::string& error) {
    std::size_t start = 0;
    for (int row = 1; start < text.size(); ++row) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = trimmed(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::string origin = path + ":" + std::to_string(row);
        const std::size_t eq = line.find('=');
        const std::string name = eq == std::string::npos ? "" : trimmed(std::string_view(line).substr(0, eq));
        if (name.empty()) {
            error = origin;
            error += ": not 'option = value': '" + line + "'";
            return false;
        }
        const std::string value = trimmed(std::string_view(line).substr(eq + 1));
        if (const std::string why = notASetting(name, value); !why.empty()) {
            error = origin;
            error += ": " + why;
            return false;
        }
        std::string arg = "--" + name;
        arg += "=" + value;
        out.push_back({arg, origin});
    }
    return true;
}

namespace {

// A file's outcome as readSmallFile gave it, in a form that goes through a
// pipe: the outcome's letter, the length of the text, a line end, the text.
std::string packRead(FileRead how, const std::string& text) {
    const char letter = how == FileRead::Read ? 'R' : how == FileRead::Missing ? 'M' : how == FileRead::TooLarge ? 'L' : 'F';
    return letter + std::to_string(text.size()) + "\n" + text;
}

std::string readPacked(const std::vector<std::string>& paths) {
    std::string packed;
    for (const std::string& path : paths) {
        std::string text;
        std::string reason;
        const FileRead how = readSmallFile(path, kMaxSettingsBytes, text, reason);
        packed += packRead(how, how == FileRead::Failed ? reason : how == FileRead::Read ? text : "");
    }
    return packed;
}

// The files' rows from what readPacked gave.
bool unpackRows(const std::vector<std::string>& paths, const std::string& packed, std::vector<SavedArg>& out,
                std::string& error) {
    std::size_t at = 0;
    for (const std::string& path : paths) {
        const std::size_t nl = packed.find('\n', at);
        if (nl == std::string::npos || nl == at) {
            error = path + ": could not be read";
            return false;
        }
        const char letter = packed[at];
        const std::size_t size = std::stoul(packed.substr(at + 1, nl - at - 1));
        const std::string text = packed.substr(nl + 1, size);
        at = nl + 1 + size;
        switch (letter) {
            case 'M': break;
            case 'L':
                error = path;
                error += ": larger than " + std::to_string(kMaxSettingsBytes / 1024) + " KB: no settings file";
                return false;
            case 'F':
                error = path;
                error += ": " + text;
                return false;
            default:
                if (!settingsRows(path, text, out, error)) {
                    return false;
                }
        }
    }
    return true;
}

}  // namespace

bool readSettingsFiles(const std::vector<std::string>& paths, std::vector<SavedArg>& out, std::string& error) {
    return unpackRows(paths, readPacked(paths), out, error);
}

bool readUserSettings(const std::function<const char*(const char*)>& env, std::vector<SavedArg>& out,
                      std::string& error) {
    const std::vector<std::string> paths = settingsPaths(env, sudoUserHome());
    std::string packed;
    if (!asSudoUser([&paths] { return readPacked(paths); }, packed, error)) {
        error = "settings: " + error;
        return false;
    }
    return unpackRows(paths, packed, out, error);
}

bool environmentSettings(const std::function<const char*(const char*)>& env, std::vector<SavedArg>& out,
                         std::string& error) {
    constexpr std::array<std::pair<const char*, const char*>, 3> kVariables = {
        {{"LPTPIC_PORT", "port"}, {"LPTPIC_BOARD", "board"}, {"LPTPIC_DEVICE", "device"}}};
    for (const auto& [var, name] : kVariables) {
        const char* value = env(var);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        if (const std::string why = notASetting(name, value); !why.empty()) {
            error = std::string(var) + ": " + why;
            return false;
        }
        out.push_back({"--" + std::string(name) + "=" + value, var});
    }
    return true;
}

bool noConfigAsked(const std::vector<std::string>& args) {
    const auto end = std::find(args.begin(), args.end(), "--");
    return std::find(args.begin(), end, "--no-config") != end;
}

}  // namespace lptpic

// Saved settings: the defaults of the options that say how the board is
// reached and how the program behaves, from /etc/lptpic.conf, then the
// user's $XDG_CONFIG_HOME/lptpic/lptpic.conf (~/.config/lptpic/lptpic.conf),
// then LPTPIC_PORT, LPTPIC_BOARD and LPTPIC_DEVICE. Each becomes an option
// (`port = 1` is --port=1) that parseOptions reads before the command line,
// so that every check and message is the command line's and a later one
// overrides an earlier one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lptpic {

// One setting as an option, and where it comes from ("FILE:ROW" or the
// environment variable) to put in front of what is wrong with it.
struct SavedArg {
    std::string arg;
    std::string origin;
};

// A settings file read in full is at most this large.
inline constexpr std::size_t kMaxSettingsBytes = std::size_t{64} * 1024;

// The options a settings file or the environment may give.
const std::vector<std::string>& settingNames();

// The files read, the system's first: /etc/lptpic.conf, then the user's
// under XDG_CONFIG_HOME (when absolute), else under `home` (when given),
// else under HOME. `env` looks a variable up (nullptr when unset).
std::vector<std::string> settingsPaths(const std::function<const char*(const char*)>& env,
                                       const std::optional<std::string>& home);

// The rows of the settings file `path` (its contents `text`) appended to
// `out`: "option = value", # comments, blank rows. False with one line
// naming FILE:ROW in `error` for a row that is no setting.
bool settingsRows(const std::string& path, const std::string& text, std::vector<SavedArg>& out,
                  std::string& error);

// The files of `paths` that exist, read and their rows appended to `out`
// in order; false with one line in `error` for a file that is there but
// cannot be read (a FIFO, a directory, beyond kMaxSettingsBytes) or a bad row.
bool readSettingsFiles(const std::vector<std::string>& paths, std::vector<SavedArg>& out, std::string& error);

// The same for the files of settingsPaths, read as the user that sudo
// started the program for, if it did (the port is not yet open then).
bool readUserSettings(const std::function<const char*(const char*)>& env, std::vector<SavedArg>& out,
                      std::string& error);

// LPTPIC_PORT, LPTPIC_BOARD and LPTPIC_DEVICE as options (an empty one is
// unset); false with one line in `error` for a value no setting takes.
bool environmentSettings(const std::function<const char*(const char*)>& env, std::vector<SavedArg>& out,
                         std::string& error);

// --no-config among the options of `args`: the files are not read.
bool noConfigAsked(const std::vector<std::string>& args);

}  // namespace lptpic

// The command line (after the saved settings): lptpic [--port=PORT] [--board=NAME|FILE] [--trace=FILE] [--device=NAME] [--lang=LANG]
// [FILE.hex], or with operations (--write=FILE ...) the command-line mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/port_select.h"
#include "app/settings.h"
#include "batch/batch.h"
#include "platform/texts.h"

namespace lptpic {

struct Options {
    PortArg port = defaultPortArg();     // parsed once, here; opened at start-up
    // Every --port of the command line, in order (`port` is the first):
    // more than one runs the operations on each at once (see many.h).
    std::vector<PortArg> ports;
    std::string trace;
    std::string board;     // --board: a built-in board or a wiring file ("" for AN589)
    std::string rawTrace;  // --trace-raw: every register access
    std::uint8_t device = 6;             // index into the device table (see settleDevice)
    std::optional<std::string> hexFile;  // the first argument that is not an option
    bool deviceGiven = false;            // --device was on the command line
    BatchJob batch;                      // operations given: the command-line mode
    bool lineTest = false;               // --line-test: the board check screen
    unsigned slow = 1;                   // --slow: the prescribed waits times this
    unsigned bitDelayUs = 0;             // --bit-delay: after each line change of a frame
    int vppTenths = 0;                   // --vpp: the board's programming voltage, tenths of a volt; 0 undeclared
    std::optional<Language> language;    // --lang
    // What the settings files and the environment give (the command line wins).
    std::optional<std::uint8_t> savedDevice;
    std::optional<Language> savedLanguage;
    std::optional<std::string> configFile;  // --config=FILE: print a HEX file's configuration words
    bool realtime = true;  // --realtime=no, --no-realtime: the chip sessions at the ordinary priority

    [[nodiscard]] bool isBatch() const { return !batch.ops.empty(); }
};

enum class ParseResult { Run, Help, Version, Error };

// Parses the arguments after the program name, after the `saved` settings
// (see settings.h), which they override; on Error `error` holds one line (a
// saved setting's names its origin). No file is opened: a device that only
// the simulator's state file can name is left to settleDevice.
ParseResult parseOptions(const std::vector<std::string>& args, Options& opts, std::string& error,
                         const std::vector<SavedArg>& saved = {});

// The rules of the command-line mode that depend on the device: --set's
// fields, the board's programming voltage, --erase, --memory=data. The
// reason `job` does not go with `device`, or empty.
std::string deviceRules(const BatchJob& job, std::size_t device, int vppTenths);

// After parseOptions, once root is given up (the file is the user's to
// read): without --device, the device of the chip that the simulator's
// state file holds, the rules of the command-line mode that depend on the
// device, and the simulator's faults checked against the chip that runs.
// False with one line in `error` (a bad command line).
bool settleDevice(Options& opts, std::string& error);

// The device index of a name such as "F84" or "pic16ce625"; nullopt when unknown.
std::optional<std::uint8_t> deviceIndex(const std::string& name);

// The screens' language: --lang, else the environment's LPTPIC_LANG (`env`, null or
// empty when unset), else a settings file's lang, else Russian; nullopt with a one-line reason for a name it does not know.
// The command-line mode is English, and LPTPIC_LANG is not looked at.
std::optional<Language> screenLanguage(const Options& opts, const char* env, std::string& error);

std::string usageText();
std::string versionText();

}  // namespace lptpic

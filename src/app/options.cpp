#include "app/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/port_select.h"
#include "batch/many.h"
#include "device/config_fields.h"
#include "image/image.h"
#include "platform/clock.h"

namespace lptpic {

namespace {

// "--name=value" → value when `arg` is that option.
std::optional<std::string> valueOf(const std::string& arg, const std::string& name) {
    const std::string prefix = "--" + name + "=";
    if (arg.rfind(prefix, 0) == 0) {
        return arg.substr(prefix.size());
    }
    return std::nullopt;
}

// Why `name` is no device: a part of another algorithm, a slip of the keys, or the list.
std::string unknownDevice(const std::string& name) {
    if (const auto refused = refusedByName(name)) {
        return "--device=" + name + ": the " + std::string(*refused) + " needs another algorithm: not supported";
    }
    if (const auto lf = lowVoltagePart(name)) {
        return "--device=" + name + ": the " + std::string(*lf) +
               " takes at most 3.6 V while it is programmed and the board gives 5 V: not supported";
    }
    const std::vector<std::string_view> near = devicesNear(name);
    if (near.empty()) {
        return "unknown device '" + name + "' (one of " + std::string(deviceNameList()) + ")";
    }
    std::string names;
    for (std::size_t i = 0; i < near.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == near.size() ? " or " : ", ") + std::string(near[i]);
    }
    return "unknown device '" + name + "': did you mean " + names + "?";
}

std::string unknownLanguage(const std::string& name) {
    std::string known;
    for (const Language lang : kLanguages) {
        known += (known.empty() ? "" : " or ") + std::string(languageCode(lang));
    }
    return "unknown language '" + name + "' (" + known + ")";
}

}  // namespace

std::optional<std::uint8_t> deviceIndex(const std::string& name) {
    if (const auto index = deviceByName(name)) {
        return static_cast<std::uint8_t>(*index);
    }
    return std::nullopt;
}

std::string deviceRules(const BatchJob& job, std::size_t device, int vppTenths) {
    if (!job.settings.empty()) {
        // An unknown field or value is a bad command line, with what the device has.
        const ConfigEdit e = applyConfigSettings(device, {0x3FFF, 0x3FFF}, job.settings);
        if (!e.error.empty()) {
            return "--set: " + e.error;
        }
    }
    if (job.ops.empty()) {
        return {};
    }
    if (!hasSessions(device)) {
        return noSessionsText(device) + ": nothing is sent to it";
    }
    if (isPic18(device) && !isWide(device)) {
        // Both read the device ID and configuration as the mid-range parts keep them.
        for (const BatchOp& op : job.ops) {
            if (op.kind == BatchKind::Detect || op.kind == BatchKind::Config) {
                return std::string(op.kind == BatchKind::Detect ? "--detect" : "--config") + ": not yet on the " +
                       std::string(deviceName(device)) + ": nothing is sent to it";
            }
        }
    }
    if (std::string why = vppMismatch(device, vppTenths); !why.empty()) {
        return why;  // nothing is sent at a voltage the chip does not take
    }
    const std::string name(deviceName(device));
    const bool erases =
        std::any_of(job.ops.begin(), job.ops.end(), [](const BatchOp& op) { return op.kind == BatchKind::Erase; });
    if (erases && !isEepromKind(device)) {
        return "--erase: the " + name + " cannot be erased";
    }
    if (job.region == Region::Data && !hasDataMemory(device)) {
        return "--memory=data: the " + name + " has no data memory";
    }
    if (job.serial) {
        return serialRules(*job.serial, device, job.region);
    }
    return {};
}

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

constexpr unsigned kMaxBitDelayUs = 10000;
// What --vpp takes, in tenths of a volt: a board's programming voltage lies
// well within these.
constexpr int kMinVpp = 50;
constexpr int kMaxVpp = 150;

// A decimal number from `low` to `high`; false for anything else.
bool number(const std::string& text, unsigned low, unsigned high, unsigned& out) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const auto value = static_cast<unsigned>(std::stoul(text));
    if (value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// "9", "8.5", "13.0": volts with at most one decimal, in tenths, within
// kMinVpp..kMaxVpp.
bool volts(const std::string& text, int& tenths) {
    const std::size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string decimal = dot == std::string::npos ? "0" : text.substr(dot + 1);
    const auto digits = [](const std::string& t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || whole.size() > 2 || !digits(decimal) || decimal.size() != 1) {
        return false;
    }
    const int v = std::stoi(whole) * 10 + (decimal[0] - '0');
    if (v < kMinVpp || v > kMaxVpp) {
        return false;
    }
    tenths = v;
    return true;
}

std::string needsFile(const std::string& name) { return "option --" + name + " needs a file: --" + name + "=FILE"; }

// An operation of the command-line mode, or false when `arg` is none.
bool batchOperation(const std::string& arg, BatchJob& job, std::string& error) {
    for (const BatchKind kind : {BatchKind::Write, BatchKind::Verify, BatchKind::Read, BatchKind::ReadAll}) {
        const std::string name = batchName(kind);
        if (arg == "--" + name || arg == "--" + name + "=") {
            error = needsFile(name);
            return true;
        }
        if (auto file = valueOf(arg, name)) {
            job.ops.push_back({kind, *file});
            return true;
        }
    }
    for (const BatchKind kind : {BatchKind::Blank, BatchKind::Erase, BatchKind::Go, BatchKind::Reset, BatchKind::Detect,
                                 BatchKind::Config}) {
        if (arg == std::string("--") + batchName(kind)) {
            job.ops.push_back({kind, {}});
            return true;
        }
    }
    return false;
}

// A setting of the command-line mode, or false when `arg` is none.
bool batchSetting(const std::string& arg, BatchJob& job, bool& given, std::string& error) {
    given = true;
    if (arg == "--protect") {
        job.protect = true;
    } else if (arg == "--force") {
        job.force = true;
    } else if (arg == "-q") {
        job.quiet = true;
    } else if (arg == "--repeat") {
        job.repeat = true;
    } else if (auto set = valueOf(arg, "set"); set || arg == "--set") {
        if (!set || set->empty()) {
            error = "option --set needs FIELD=VALUE[,FIELD=VALUE...]";
        }
        job.settings += (job.settings.empty() || !set ? "" : ",") + set.value_or("");
    } else if (auto log = valueOf(arg, "log")) {
        if (log->empty()) {
            error = "option --log needs a file name";
        }
        job.log = *log;
    } else if (auto serial = valueOf(arg, "serial"); serial || arg == "--serial") {
        SerialSetting setting;
        if (parseSerial(serial.value_or(""), setting, error)) {
            job.serial = setting;
        }
    } else if (auto sf = valueOf(arg, "serial-file"); sf || arg == "--serial-file") {
        if (!sf || sf->empty()) {
            error = "option --serial-file needs a file name";
        }
        job.serialFile = sf.value_or("");
    } else if (auto use = valueOf(arg, "serial-on-fail"); use || arg == "--serial-on-fail") {
        if (use != "keep" && use != "use") {
            error = "--serial-on-fail=keep or --serial-on-fail=use, not '" + use.value_or("") + "'";
        }
        job.serialUsedOnFail = use == "use";
    } else if (auto m = valueOf(arg, "memory")) {
        static constexpr std::array<std::pair<const char*, Region>, 4> kRegions = {
            {{"all", Region::All}, {"program", Region::Program}, {"id", Region::Id}, {"data", Region::Data}}};
        const auto* it = std::find_if(kRegions.begin(), kRegions.end(), [&](const auto& r) { return *m == r.first; });
        if (it == kRegions.end()) {
            error = "unknown memory '" + *m + "' (all, program, id or data)";
        } else {
            job.region = it->second;
        }
    } else {
        given = false;
        return false;
    }
    return true;
}

// "-" for a file: the standard input is read once (every "-" reader gets
// the same text), so it cannot also answer a production run's question; the
// standard output takes one HEX file.
bool checkStandardStreams(const BatchJob& job, std::string& error) {
    const auto readers = std::count_if(job.ops.begin(), job.ops.end(), fromStdin);
    const auto writers = std::count_if(job.ops.begin(), job.ops.end(), toStdout);
    if (writers > 1) {
        error = "--read=- goes once: the standard output takes one HEX file";
    } else if (job.repeat && readers > 0) {
        error = "--repeat does not go with --write=- or --verify=-: the standard input answers the next-chip question";
    } else if (job.repeat && writers > 0) {
        error = "--repeat does not go with --read=-: the standard output takes one HEX file, not one per chip";
    }
    return error.empty();
}

// --config=FILE reads a file alone (the device named, --set may change it);
// --set changes the image of a file, so it goes with one.
bool checkConfigOptions(const Options& opts, bool settingsGiven, std::string& error) {
    const BatchJob& job = opts.batch;
    if (opts.configFile) {
        const bool others = settingsGiven && (job.protect || job.force || job.quiet || job.repeat ||
                                              !job.log.empty() || job.region != Region::All);
        if (opts.isBatch() || opts.lineTest || opts.hexFile || others) {
            error = "--config=FILE goes alone, with --device and --set: it reads the file, not the chip "
                    "(--config without a file reads the chip's)";
        } else if (!opts.deviceGiven) {
            error = "--config=FILE needs the device: --device=NAME (" + std::string(deviceNameList()) + ")";
        }
        return error.empty();
    }
    const bool loads = std::any_of(job.ops.begin(), job.ops.end(), [](const BatchOp& op) {
        return op.kind == BatchKind::Write || op.kind == BatchKind::Verify;
    });
    if (!job.settings.empty() && !loads) {
        error = "--set changes the configuration words of a file: it goes with --write=FILE, --verify=FILE or "
                "--config=FILE";
        return false;
    }
    return true;
}

// --serial numbers the chips a write writes; --serial-file keeps its count.
bool checkSerialOptions(const BatchJob& job, std::string& error) {
    const bool writes =
        std::any_of(job.ops.begin(), job.ops.end(), [](const BatchOp& op) { return op.kind == BatchKind::Write; });
    if (job.serial && !writes) {
        error = "--serial goes with --write=FILE: the number is put in the file's image before the chip is written";
    } else if (!job.serialFile.empty() && !job.serial) {
        error = "--serial-file keeps the next number of --serial=ADDR,START: it goes with it";
    } else if (job.serialUsedOnFail && !job.serial) {
        error = "--serial-on-fail says what a failed chip does with its --serial number: it goes with --serial";
    }
    return error.empty();
}

// Several --port: each a programmer of its own, running the same
// operations at once; nothing that one port's run alone can have.
bool checkSeveralPorts(const Options& opts, std::string& error) {
    const std::vector<PortArg>& ports = opts.ports;
    if (ports.size() < 2) {
        return true;
    }
    for (std::size_t i = 1; i < ports.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (ports[i].text == ports[j].text) {
                error = "--port=" + ports[i].text + " is given twice: each --port is a programmer of its own";
                return false;
            }
            const auto* a = std::get_if<SimOptions>(&ports[i].value);
            const auto* b = std::get_if<SimOptions>(&ports[j].value);
            if (a != nullptr && b != nullptr && !a->stateFile.empty() && a->stateFile == b->stateFile) {
                error = "state=" + a->stateFile + " is given to two simulated ports: each keeps a chip of its own";
                return false;
            }
        }
    }
    const bool oneFile = std::any_of(opts.batch.ops.begin(), opts.batch.ops.end(), [](const BatchOp& op) {
        return op.kind == BatchKind::Read || op.kind == BatchKind::ReadAll || fromStdin(op);
    });
    std::optional<int> simDevice;
    for (const PortArg& p : ports) {
        const auto* sim = std::get_if<SimOptions>(&p.value);
        if (sim != nullptr && sim->deviceGiven && simDevice && *simDevice != sim->device && !opts.deviceGiven) {
            error = "the simulated ports hold different devices: --device=NAME says which one the operations are for";
            return false;
        }
        if (sim != nullptr && sim->deviceGiven) {
            simDevice = sim->device;
        }
    }
    if (!opts.isBatch() || opts.lineTest || opts.configFile) {
        error = "--port is given once here: several ports go with an operation, which runs on each at once";
    } else if (ports.size() > kMaxPorts) {
        error = "at most " + std::to_string(kMaxPorts) + " ports at once";
    } else if (!opts.trace.empty() || !opts.rawTrace.empty()) {
        error = "--trace and --trace-raw record one port: they go with one --port";
    } else if (oneFile) {
        error = "--read, --read-all and --write=- or --verify=- take one file for one chip: they go with one --port";
    }
    return error.empty();
}

// The command-line mode's rules, once every argument is read; false with a reason.
bool checkModes(const Options& opts, bool settingsGiven, std::string& error) {
    if (!checkSerialOptions(opts.batch, error)) {
        return false;
    }
    if (opts.batch.autoDevice && (!opts.isBatch() || opts.configFile)) {
        // The full screen reads no chip before it is asked to, and a file alone names no chip.
        error = "--device=auto goes with an operation: the device the chip's ID names is used for it";
        return false;
    }
    if (!checkConfigOptions(opts, settingsGiven, error)) {
        return false;
    }
    if (opts.configFile) {
        return true;
    }
    if (opts.lineTest && (opts.isBatch() || settingsGiven || opts.hexFile)) {
        error = "--line-test goes alone (with --port and --trace)";
        return false;
    }
    if (!opts.isBatch()) {
        if (settingsGiven) {
            error = "--memory, --protect, --force, -q, --repeat and --log go with an operation "
                    "(--write=FILE, --verify=FILE, --read=FILE, --read-all=FILE, --blank, --erase, --go, --reset, "
                    "--detect, --config)";
            return false;
        }
        return true;
    }
    if (opts.hexFile) {
        error = "a HEX file argument goes with the full screen; with an operation use --write=FILE or --verify=FILE";
        return false;
    }
    return checkStandardStreams(opts.batch, error);
}

// The device a settings file or LPTPIC_DEVICE names, unless one is chosen.
void takeSavedDevice(Options& opts) {
    if (!opts.deviceGiven && opts.savedDevice) {
        opts.device = *opts.savedDevice;
        opts.deviceGiven = true;
    }
}

// The rules that depend on the device, once it is known; false with a reason.
bool checkDevice(const Options& opts, std::string& error) {
    if (opts.batch.autoDevice) {
        return true;  // the run checks them against the device the chip names
    }
    // --detect finds out what is in the socket; every other operation works on a named device.
    const bool detectOnly = std::all_of(opts.batch.ops.begin(), opts.batch.ops.end(),
                                        [](const BatchOp& op) { return op.kind == BatchKind::Detect; });
    if (opts.isBatch() && !opts.deviceGiven && !detectOnly) {
        // Writing the wrong device is the commonest way to ruin a chip: it is named, not assumed.
        error = "an operation needs the device: --device=NAME (" + std::string(deviceNameList()) +
                ") or --device=auto";
        return false;
    }
    error = deviceRules(opts.batch, opts.device, opts.vppTenths);
    return error.empty();
}

// The simulator's options when the device is still to come from its state file.
const SimOptions* deviceInStateFile(const Options& opts) {
    const auto* sim = std::get_if<SimOptions>(&opts.port.value);
    return sim != nullptr && !opts.deviceGiven && !sim->stateFile.empty() ? sim : nullptr;
}

// The simulator's faults against the chip that runs: the one its state
// file holds when the port names none (the board's own default otherwise).
bool simFaultsFitTheChip(const Options& opts, std::string& error) {
    const auto* sim = std::get_if<SimOptions>(&opts.port.value);
    if (sim == nullptr || sim->faults.empty()) {
        return true;
    }
    int chip = sim->device;
    if (namedSimDevice(*sim, chip) == SimDevice::StateUnusable) {
        return true;  // the board refuses the file and says why; nothing runs on it
    }
    if (!simFaultsFit(*sim, chip, error)) {
        error = "--port: " + error;
        return false;
    }
    return true;
}

// The device names as rows of the help text, each after `indent`, within 80 columns.
std::string deviceRows(const std::string& indent) {
    constexpr std::size_t kWidth = 80;
    std::string rows;
    std::string row;
    std::string_view rest = deviceNameList();
    while (!rest.empty()) {
        const std::size_t end = rest.find(' ');
        const std::string_view name = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!row.empty() && indent.size() + row.size() + 1 + name.size() > kWidth) {
            rows += indent + row + "\n";
            row.clear();
        }
        row += (row.empty() ? "" : " ") + std::string(name);
    }
    return rows + indent + row + "\n";
}

}  // namespace

// One argument into `opts`: Run to go on with the next one.
ParseResult parseArgument(const std::string& arg, Options& opts, bool& settingsGiven, std::string& error) {
    if (batchOperation(arg, opts.batch, error)) {
        if (!error.empty()) {
            return ParseResult::Error;
        }
        return ParseResult::Run;
    }
    if (bool given = false; batchSetting(arg, opts.batch, given, error)) {
        if (!error.empty()) {
            return ParseResult::Error;
        }
        settingsGiven = settingsGiven || given;
        return ParseResult::Run;
    }
    // The short forms a user tries first, before single-dash words are refused.
    if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "--h") {
        return ParseResult::Help;
    }
    if (arg == "--version" || arg == "-V" || arg == "-v") {
        return ParseResult::Version;
    }
    if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-') {
        error = "unknown option '" + arg + "' (try --help; a file named so goes after --)";
        return ParseResult::Error;
    }
    if (arg.rfind("--", 0) != 0) {
        if (!opts.hexFile) {
            opts.hexFile = arg;  // further file arguments are ignored
        }
        return ParseResult::Run;
    }
    if (arg == "--no-config") {
        return ParseResult::Run;  // the settings files were left unread
    }
    if (arg == "--line-test") {
        opts.lineTest = true;
        return ParseResult::Run;
    }
    // Real-time priority of the chip sessions: on where the system allows it.
    if (arg == "--no-realtime") {
        opts.realtime = false;
        return ParseResult::Run;
    }
    if (auto v = valueOf(arg, "realtime"); v || arg == "--realtime") {
        const std::string answer = lowered(v.value_or(""));
        if (!v) {
            error = "option --realtime needs a value: --realtime=yes or --realtime=no (--no-realtime)";
            return ParseResult::Error;
        }
        if (answer != "yes" && answer != "no") {
            error = "--realtime=yes or --realtime=no (--no-realtime), not '" + *v + "'";
            return ParseResult::Error;
        }
        opts.realtime = answer == "yes";
        return ParseResult::Run;
    }
    if (auto c = valueOf(arg, "config")) {
        if (c->empty()) {
            error = "option --config=FILE needs a file (--config alone reads the chip's configuration)";
            return ParseResult::Error;
        }
        opts.configFile = *c;
        return ParseResult::Run;
    }
    const std::array<std::string, 9> valued = {"port", "trace", "device",    "slow", "bit-delay",
                                               "lang", "board", "trace-raw", "vpp"};
    const auto bare = std::find_if(valued.begin(), valued.end(),
                                   [&arg](const std::string& name) { return arg == "--" + name; });
    if (bare != valued.end()) {
        error = "option --" + *bare + " needs a value: --" + *bare + "=...";
        return ParseResult::Error;
    }
    if (auto v = valueOf(arg, "port")) {
        std::string why;
        if (!parsePortArg(*v, opts.port, why)) {
            error = "--port: " + why;
            return ParseResult::Error;
        }
        opts.ports.push_back(opts.port);
    } else if (auto t = valueOf(arg, "trace")) {
        if (t->empty()) {
            error = "option --trace needs a file name";
            return ParseResult::Error;
        }
        opts.trace = *t;
    } else if (auto r = valueOf(arg, "trace-raw")) {
        if (r->empty()) {
            error = "option --trace-raw needs a file name";
            return ParseResult::Error;
        }
        opts.rawTrace = *r;
    } else if (auto b = valueOf(arg, "board")) {
        if (b->empty()) {
            error = "option --board needs a board: --board=AN589 or --board=FILE";
            return ParseResult::Error;
        }
        opts.board = *b;
    } else if (auto n = valueOf(arg, "slow")) {
        if (!number(*n, 1, kMaxSlow, opts.slow)) {
            error = "--slow=N: N from 1 to " + std::to_string(kMaxSlow) + ", not '" + *n + "'";
            return ParseResult::Error;
        }
    } else if (auto us = valueOf(arg, "bit-delay")) {
        if (!number(*us, 0, kMaxBitDelayUs, opts.bitDelayUs)) {
            error = "--bit-delay=US: microseconds from 0 to " + std::to_string(kMaxBitDelayUs) + ", not '" + *us +
                    "'";
            return ParseResult::Error;
        }
    } else if (auto v = valueOf(arg, "vpp")) {
        if (!volts(*v, opts.vppTenths)) {
            error = "--vpp=VOLTS: the board's programming voltage on MCLR, from " + std::to_string(kMinVpp / 10) +
                    " to " + std::to_string(kMaxVpp / 10) + " V with at most one decimal (9, 8.5, 13), not '" +
                    *v + "'";
            return ParseResult::Error;
        }
    } else if (auto d = valueOf(arg, "device"); d && lowered(*d) == "auto") {
        opts.batch.autoDevice = true;
        opts.deviceGiven = true;
    } else if (auto d = valueOf(arg, "device")) {
        const auto index = deviceIndex(*d);
        if (!index) {
            error = unknownDevice(*d);
            return ParseResult::Error;
        }
        opts.device = *index;
        opts.deviceGiven = true;
        opts.batch.autoDevice = false;
    } else if (auto l = valueOf(arg, "lang")) {
        opts.language = languageNamed(*l);
        if (!opts.language) {
            error = "--lang: " + unknownLanguage(*l);
            return ParseResult::Error;
        }
    } else {
        error = "unknown option '" + arg + "' (try --help)";
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

ParseResult parseOptions(const std::vector<std::string>& args, Options& opts, std::string& error,
                         const std::vector<SavedArg>& saved) {
    bool settingsGiven = false;
    std::string savedError;  // said unless the command line asks for help or the version
    const std::uint8_t defaultDevice = opts.device;
    for (const SavedArg& s : saved) {
        if (parseArgument(s.arg, opts, settingsGiven, error) != ParseResult::Run) {
            savedError = s.origin + ": " + error;
            break;
        }
    }
    // The command line's device and language are told apart from the saved ones.
    if (opts.deviceGiven) {
        opts.savedDevice = std::exchange(opts.device, defaultDevice);
        opts.deviceGiven = false;
    }
    opts.savedLanguage = std::exchange(opts.language, std::nullopt);
    opts.ports.clear();  // a saved port is replaced by the command line's, not added to them
    error.clear();
    bool optionsEnded = false;  // after "--" every argument is a file, "-x.hex" too
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded) {
            if (!opts.hexFile) {
                opts.hexFile = arg;
            }
            continue;
        }
        if (const ParseResult r = parseArgument(arg, opts, settingsGiven, error); r != ParseResult::Run) {
            return r;
        }
    }
    if (!savedError.empty()) {
        error = savedError;
        return ParseResult::Error;
    }
    if (!opts.ports.empty()) {
        opts.port = opts.ports.front();
    }
    if (!checkSeveralPorts(opts, error)) {
        return ParseResult::Error;
    }
    // Without --device the program starts on the simulated chip's device,
    // when the port names one, so that the first write matches the chip
    // (one its state file names is settled later: settleDevice).
    if (const auto* sim = std::get_if<SimOptions>(&opts.port.value);
        sim != nullptr && !opts.deviceGiven && sim->deviceGiven) {
        opts.device = static_cast<std::uint8_t>(sim->device);
        opts.deviceGiven = true;
    }
    // A saved device comes after the simulated chip, its state file's too.
    if (deviceInStateFile(opts) == nullptr) {
        takeSavedDevice(opts);
    }
    if (!checkModes(opts, settingsGiven, error) || (deviceInStateFile(opts) == nullptr && !checkDevice(opts, error))) {
        return ParseResult::Error;
    }
    if (opts.batch.autoDevice) {
        opts.batch.deviceRules = [vpp = opts.vppTenths](const BatchJob& job, std::size_t device) {
            return deviceRules(job, device, vpp);
        };
    }
    return ParseResult::Run;
}

bool settleDevice(Options& opts, std::string& error) {
    if (!simFaultsFitTheChip(opts, error)) {
        return false;
    }
    const SimOptions* sim = deviceInStateFile(opts);
    if (sim == nullptr) {
        return true;  // parseOptions has settled it
    }
    int device = 0;
    switch (namedSimDevice(*sim, device)) {
        case SimDevice::Named:
            opts.device = static_cast<std::uint8_t>(device);
            opts.deviceGiven = true;
            break;
        case SimDevice::Unnamed:
            takeSavedDevice(opts);
            break;
        case SimDevice::StateUnusable:
            return true;  // the board refuses the file and says why; nothing runs on it
    }
    return checkDevice(opts, error);
}

std::optional<Language> screenLanguage(const Options& opts, const char* env, std::string& error) {
    if (opts.isBatch()) {
        return Language::English;  // the command-line mode speaks English, whatever the environment says
    }
    if (opts.language) {
        return opts.language;
    }
    if (env == nullptr || *env == '\0') {
        return opts.savedLanguage.value_or(Language::Russian);
    }
    const auto lang = languageNamed(env);
    if (!lang) {
        error = "LPTPIC_LANG: " + unknownLanguage(env);
    }
    return lang;
}

std::string usageText() {
    const std::string indent(19, ' ');
    return "Usage: lptpic [--port=PORT] [--board=B] [--trace=FILE] [--device=NAME] [--lang=LANG] [FILE.hex]\n"
           "       lptpic --device=NAME [--port=PORT] OPERATION... [--memory=M] [--protect] [-q] ...\n"
           "       lptpic --line-test [--port=PORT]\n"
           "Programs baseline, mid-range and PIC18F microcontrollers (the devices under\n"
           "--device) through an AN589 programmer: full screen, or with operations on the\n"
           "command line and no screen.\n"
           "\n"
           "  FILE.hex         Intel HEX8M file loaded at start-up\n"
           "  --port=PORT      " +
           portFormsHelp(indent) +
           "\n"
           "  --trace=FILE     append every printer-port call to FILE\n"
           "  --trace-raw=FILE append every register access (data, control, status) to FILE\n"
           "  --board=B        the board's wiring: AN589 (the default) or a wiring file\n"
           "                   of 'line = pin' rows (see the manual page)\n"
           "  --device=NAME    device selected at start, named as printed on the chip (PIC\n"
           "                   optional, any case; the first seven also by these names):\n" +
           deviceRows(indent) +
           "                   (default CE625, or the chip that --port=sim names);\n"
           "                   auto, with operations: the device the chip's ID names\n"
           "  --lang=LANG      language of the full screen: ru (the default) or en;\n"
           "                   without it the environment variable LPTPIC_LANG chooses\n"
           "  --slow=N         every wait of the chip protocol N times as long (1-10; long cables)\n"
           "  --bit-delay=US   wait US microseconds after every line change within a frame\n"
           "  --vpp=VOLTS      the programming voltage the board gives on MCLR, as measured:\n"
           "                   a chip that does not take it is refused; at 8-9 V a 16F1xxx\n"
           "                   is entered by it (otherwise by the low-voltage key alone)\n"
           "  --line-test      a screen for checking a board: every line by its own key\n"
           "  --no-config      leave the settings files unread (/etc/lptpic.conf, then\n"
           "                   ~/.config/lptpic/lptpic.conf); LPTPIC_PORT, LPTPIC_BOARD,\n"
           "                   LPTPIC_DEVICE and LPTPIC_LANG still count\n"
           "  --no-realtime    run the chip sessions at the ordinary priority (the same as\n"
           "                   --realtime=no); by default they run at a real-time priority\n"
           "                   (SCHED_FIFO 10, memory locked) where the system allows it\n"
           "  --help, -h       show this text (also -? and --h)\n"
           "  --version, -V    show the version (also -v)\n"
           "\n"
           "Operations (run in the order given; --device is then required but for --detect\n"
           "alone, and with --port=sim:DEVICE it defaults to that device):\n"
           "  --write=FILE     load FILE, write every memory as Write All does, then verify\n"
           "  --verify=FILE    compare the chip with FILE\n"
           "  --read=FILE      read the chip and save it to FILE (never over a file without\n"
           "                   --force), leaving out the words that read blank (0x3FFF;\n"
           "                   0xFF in data memory)\n"
           "  --read-all=FILE  the same with every word, blank ones too, as File Save does\n"
           "                   (FILE - is the standard input of --write and --verify, read\n"
           "                   once, and the standard output of --read and --read-all)\n"
           "  --blank          check that the chip is blank\n"
           "  --erase          bulk-erase the chip (not the CE623/624/625)\n"
           "  --detect         read the chip's device ID and print what is in the socket\n"
           "                   (status 0 for a device lptpic programs; --device not needed;\n"
           "                   the 16F1xxx low-voltage key is tried first)\n"
           "  --config         read the chip's configuration words and print them by their\n"
           "                   fields on the standard output: 2007: FOSC=INTOSCIO ...\n"
           "  --go, --reset    let the chip run / switch it off\n"
           "  --memory=M       all (default), program, id or data: narrows write, verify, read, blank\n"
           "  --protect        write the code protection the file's configuration word asks for;\n"
           "                   without it the chip is written unprotected, with a warning.\n"
           "                   Protection of the CE623/624/625 is permanent.\n"
           "  --force          let --read replace an existing file, an erase go ahead on\n"
           "                   a chip whose calibration (the RETLW at 0x3FF, or a baseline\n"
           "                   part's MOVLW and its backup) is already lost, and a 16F1xxx\n"
           "                   image that clears LVP (a lock-out) be written\n"
           "  -q               print errors and warnings only: no progress, results or notes\n"
           "  --repeat         production run: the operations chip after chip (Enter: next, q: quit)\n"
           "  --log=FILE       append a line per chip: time, device, file, checksum, result\n"
           "  --serial=ADDR,START[,STEP][,FORM]  with --write: each chip's image gets the\n"
           "                   next number at ADDR (as a HEX file addresses words: IDs\n"
           "                   0x2000, EEPROM 0x2100; 16F1xxx 0x8000, 0xF000), from START\n"
           "                   by STEP (1), or on after the last one --log records; FORM\n"
           "                   retlw (program memory), raw, nibble (IDs) or bytes (EEPROM)\n"
           "  --serial-file=FILE  keep the next number in FILE, rewritten after each chip\n"
           "  --serial-on-fail=use  a chip that failed uses up its number (keep: the next\n"
           "                   chip gets it, the default)\n"
           "  --set=FIELD=VALUE[,FIELD=VALUE...]  change the configuration words of every\n"
           "                   file that --write, --verify or --config=FILE loads\n"
           "  --port=PORT given several times: each port a programmer of its own, the\n"
           "                   operations run on all at once, each line after its [PORT]\n"
           "  --config=FILE    print the configuration words of FILE by their fields for\n"
           "                   --device, without the port (with --set applied)\n"
           "Exit status: 0 done, 1 an operation failed (--detect: no chip it programs),\n"
           "2 bad command line, 3 no programmer, 4 a file could not be read or written,\n"
           "128+N ended by signal N.\n"
           "\n" +
           simPortHelp();
}

std::string versionText() { return "lptpic 1.0.0\n"; }

}  // namespace lptpic

#include "app/options.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "app/port_select.h"
#include "image/image.h"

namespace lptpic {

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// "--name=value" → value when `arg` is that option.
std::optional<std::string> valueOf(const std::string& arg, const std::string& name) {
    const std::string prefix = "--" + name + "=";
    if (arg.rfind(prefix, 0) == 0) {
        return arg.substr(prefix.size());
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint8_t> deviceIndex(const std::string& name) {
    std::string n = upper(name);
    if (n.rfind("PIC16", 0) == 0) {
        n.erase(0, 5);
    }
    for (std::size_t i = 0; i < marcaPic.size(); ++i) {
        if (n == marcaPic[i]) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return std::nullopt;
}

ParseResult parseOptions(const std::vector<std::string>& args, Options& opts, std::string& error) {
    bool deviceGiven = false;
    for (const std::string& arg : args) {
        if (arg.rfind("--", 0) != 0) {
            if (!opts.hexFile) {
                opts.hexFile = arg;  // further file arguments are ignored
            }
            continue;
        }
        if (arg == "--help") {
            return ParseResult::Help;
        }
        if (arg == "--version") {
            return ParseResult::Version;
        }
        const std::array<std::string, 3> valued = {"port", "trace", "device"};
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
        } else if (auto t = valueOf(arg, "trace")) {
            if (t->empty()) {
                error = "option --trace needs a file name";
                return ParseResult::Error;
            }
            opts.trace = *t;
        } else if (auto d = valueOf(arg, "device")) {
            const auto index = deviceIndex(*d);
            if (!index) {
                error = "unknown device '" + *d + "' (one of C83 C84 F83 F84 CE623 CE624 CE625)";
                return ParseResult::Error;
            }
            opts.device = *index;
            deviceGiven = true;
        } else {
            error = "unknown option '" + arg + "' (try --help)";
            return ParseResult::Error;
        }
    }
    // Without --device the program starts on the simulated chip's device,
    // when the port names one, so that the first write matches the chip.
    if (const auto* sim = std::get_if<SimOptions>(&opts.port.value); sim != nullptr && !deviceGiven) {
        if (const auto named = namedSimDevice(*sim)) {
            opts.device = static_cast<std::uint8_t>(*named);
        }
    }
    return ParseResult::Run;
}

std::string usageText() {
    const std::string indent(19, ' ');
    return "Usage: lptpic [--port=PORT] [--trace=FILE] [--device=NAME] [FILE.hex]\n"
           "Programs PIC16C83/C84/F83/F84 and PIC16CE623/624/625 through an AN589 programmer.\n"
           "\n"
           "  FILE.hex         Intel HEX8M file loaded at start-up\n"
           "  --port=PORT      " +
           portFormsHelp(indent) +
           "\n"
           "  --trace=FILE     append every printer-port call to FILE\n"
           "  --device=NAME    device selected at start: C83 C84 F83 F84 CE623 CE624 CE625\n"
           "                   (default CE625, or the chip that --port=sim names;\n"
           "                   a PIC16 prefix is accepted)\n"
           "  --help           show this text\n"
           "  --version        show the version\n"
           "\n" +
           simPortHelp();
}

std::string versionText() { return "lptpic 1.0.0\n"; }

}  // namespace lptpic

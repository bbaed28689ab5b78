#include "sim/sim_options.h"

#include <utility>

#include "sim/memory.h"

namespace lptpic {

bool parseSimPort(std::string_view arg, SimOptions& out, std::string& error) {
    SimOptions opt;
    if (arg.substr(0, 3) != "sim") {
        error = "not a simulator port: " + std::string(arg);
        return false;
    }
    std::string_view rest = arg.substr(3);
    if (!rest.empty() && rest.front() == ':') {
        const std::size_t end = rest.find(',');
        const std::string_view name = rest.substr(1, end == std::string_view::npos ? rest.npos : end - 1);
        const auto device = sim::deviceByName(name);
        if (!device) {
            error = "unknown simulated device '" + std::string(name) +
                    "' (one of C83 C84 F83 F84 CE623 CE624 CE625)";
            return false;
        }
        opt.device = *device;
        opt.deviceGiven = true;
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    while (!rest.empty()) {
        if (rest.front() != ',') {
            error = "bad simulator port '" + std::string(arg) + "' (sim[:DEVICE][,state=FILE][,fast])";
            return false;
        }
        rest.remove_prefix(1);
        const std::size_t end = rest.find(',');
        const std::string_view item = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        if (item == "fast") {
            opt.fast = true;
        } else if (item.substr(0, 6) == "state=") {
            opt.stateFile = std::string(item.substr(6));
            if (opt.stateFile.empty()) {
                error = "simulator option state= needs a file name";
                return false;
            }
        } else {
            error = "unknown simulator option '" + std::string(item) + "' (state=FILE or fast)";
            return false;
        }
    }
    out = std::move(opt);
    return true;
}

}  // namespace lptpic

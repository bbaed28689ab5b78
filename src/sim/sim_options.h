// The simulator's port argument: sim[:DEVICE][,state=FILE][,fast].
#pragma once

#include <string>
#include <string_view>

namespace lptpic {

struct SimOptions {
    int device = 3;            // index as in the device menu: C83 C84 F83 F84 CE623 CE624 CE625
    bool deviceGiven = false;  // named in the port argument; otherwise a state file's device wins
    std::string stateFile;     // keeps the chip between runs when not empty (its format: sim/state_file.h)
    bool fast = false;         // time passes instantly (virtual clock)
};

// Parses "sim", "sim:F84", "sim:CE625,state=chip.txt,fast". False with a
// reason on error, `out` left alone.
bool parseSimPort(std::string_view arg, SimOptions& out, std::string& error);

}  // namespace lptpic

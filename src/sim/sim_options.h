// The simulator's port argument: sim[:DEVICE][,state=FILE][,fast][,fault=F]...
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lptpic {

// A fault put into the simulated board from the port argument.
struct SimFault {
    enum class Kind {
        Never,        // never@ADDR: the word never programs
        Pulses,       // pulses:N@ADDR: the word needs N pulses (EPROM kind)
        Stuck0,       // stuck0:MASK@ADDR: the bits in MASK read 0
        Stuck1,       // stuck1:MASK@ADDR: the bits in MASK read 1
        Empty,         // empty: no chip in the socket
        NoProgrammer,  // noprogrammer: no board on the port, the probe fails
        PortFail       // portfail@N: the port fails after N printer-service calls
    };
    Kind kind = Kind::Never;
    unsigned addr = 0;   // chip word address
    unsigned value = 0;  // the pulses, the mask, or the calls
    std::string text;    // as given, for messages
};

struct SimOptions {
    int device = 3;            // index in the device table (the seven first, as in the device menu)
    bool deviceGiven = false;  // named in the port argument; otherwise a state file's device wins
    std::string stateFile;     // keeps the chip between runs when not empty (its format: sim/state_file.h)
    bool fast = false;         // time passes instantly (virtual clock)
    std::vector<SimFault> faults;
};

// Parses "sim", "sim:F84", "sim:16F628A", "sim:CE625,state=chip.txt,fast,fault=never@0x10";
// DEVICE is any name of the device table (deviceByName).
// False with a reason on error, `out` left alone.
bool parseSimPort(std::string_view arg, SimOptions& out, std::string& error);

// Whether every fault of `options` can be put on a chip of `device` (the
// chip that runs: known once its state file is read); false with a reason.
bool simFaultsFit(const SimOptions& options, int device, std::string& error);

// The device the simulated chip is named as: DEVICE of the port argument,
// else the device of an existing, readable state file (Named, in `device`);
// Unnamed when neither names one; StateUnusable for a state file that is
// there but cannot be read (the board says why when it opens it). Reads the
// state file: for a program started through sudo, only once root is given up.
enum class SimDevice { Named, Unnamed, StateUnusable };
SimDevice namedSimDevice(const SimOptions& options, int& device);

// What --help says about the simulator's DEVICE and options, each line
// ending in a newline.
std::string simPortHelp();

}  // namespace lptpic

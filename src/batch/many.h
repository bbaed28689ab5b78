// Several programmers at once: the command-line mode's run on each of
// several ports, one child process per port.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "batch/batch.h"

namespace lptpic {

// The most ports one run takes.
inline constexpr std::size_t kMaxPorts = 64;

// The run of one port, in its own process: the port opened and `job` run
// on it (runBatch), with its messages to `err`, what --config prints to
// `out`, `next` between its chips. Returns the exit status; the port is
// closed and restored before it returns.
using PortRun = std::function<int(std::size_t port, const BatchJob& job, std::FILE* err, std::FILE* out,
                                  const NextChip& next)>;

// Runs `job` on every one of `ports` (as given, the prefix of their lines)
// at once: one child process each, forked before any port is opened, so
// that each keeps the program's state (device, image, port, clock) as a
// single run does. Each line a port prints goes to `err` or `out` as
// "[PORT] line", port after port in the order given, chip round after
// round. The serial numbers (--serial) are handed out here, in port order;
// a number that a chip left unused goes to the first port of the next
// round. With --repeat, `next` is asked once for every port. Returns the
// worst of the ports' exit statuses. `dropRoot` (if given) runs in the
// parent once every child is forked, before it reads or writes a file (the
// log, the serial file); false with a reason ends the run with status 1.
int runOnPorts(const BatchJob& job, const std::vector<std::string>& ports, const PortRun& runPort, std::FILE* err,
               const NextChip& next, std::FILE* out = stdout,
               const std::function<bool(std::string&)>& dropRoot = {});

}  // namespace lptpic

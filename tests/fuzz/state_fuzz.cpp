// libFuzzer target: any bytes as the simulator's state file, read from
// memory. A text that is read must come back the same through the writer
// and the reader again; nothing touches the disk.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "sim/memory.h"
#include "sim/pic18_chip.h"
#include "sim/pic18_model.h"
#include "sim/state_file.h"

namespace {

using lptpic::sim::ChipMemory;

bool sameMemory(const ChipMemory& a, const ChipMemory& b) {
    return a.device == b.device && a.prog == b.prog && a.config == b.config && a.data == b.data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // With no device asked for, and with one of each kind asked for.
    for (const std::optional<int> required : std::array<std::optional<int>, 3>{std::nullopt, 3, 6}) {
        ChipMemory memory(required.value_or(0));
        std::string error;
        if (!lptpic::sim::readState(text, "fuzz", required, memory, error)) {
            if (error.rfind("fuzz:", 0) != 0) {
                std::abort();  // every error names the file
            }
            continue;
        }
        if (required && memory.device != *required) {
            std::abort();
        }
        ChipMemory again(0);
        if (!lptpic::sim::readState(lptpic::sim::stateText(memory), "again", std::nullopt, again, error) ||
            !sameMemory(memory, again)) {
            std::abort();
        }
    }
    // As a simulated PIC18F's, whose text must come back the same too.
    lptpic::VirtualClock clock;
    const lptpic::sim::Pic18Part& part = *lptpic::sim::pic18Part("18F14K50");
    lptpic::sim::Pic18Chip chip(part, clock);
    std::string error;
    if (!lptpic::sim::readPic18State(text, "fuzz", chip, error)) {
        if (error.rfind("fuzz", 0) != 0) {
            std::abort();
        }
        return 0;
    }
    const std::string written = lptpic::sim::pic18StateText(chip);
    lptpic::sim::Pic18Chip again(part, clock);
    if (!lptpic::sim::readPic18State(written, "again", again, error) || lptpic::sim::pic18StateText(again) != written) {
        std::abort();
    }
    return 0;
}

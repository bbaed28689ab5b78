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

#include "sim/memory.h"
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
    return 0;
}

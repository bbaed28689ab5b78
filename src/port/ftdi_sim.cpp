// The simulated adapter: its bytes clocked into a board through its
// wiring, on the simulator's clock.
#include "port/ftdi_pins.h"
#include "port/ftdi_transport.h"

namespace lptpic {

bool SimulatedFtdi::exchange(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> samples,
                             std::string& error) {
    if (unplugged_) {
        error = "USB transfer to the adapter failed: No such device (unplugged?)";
        return false;
    }
    ++transfers_;
    bytes_ += bytes.size();
    clock_.advance(latencyUs_);
    const std::uint64_t byteNs = (1000000000ULL + byteRate() - 1) / byteRate();
    std::uint64_t ns = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Synchronous bit-bang: the pins are read just before the byte goes out.
        samples[i] = static_cast<std::uint8_t>((outputs_ & pins_.outputMask()) | pins_.pinsFromRawStatus(board_.readStatus()));
        board_.writeData(pins_.linesFromPins(bytes[i]));
        outputs_ = bytes[i];
        ns += byteNs;
        clock_.advance(ns / 1000);
        ns %= 1000;
    }
    if (ns != 0) {
        clock_.advance(1);
    }
    return true;
}

}  // namespace lptpic

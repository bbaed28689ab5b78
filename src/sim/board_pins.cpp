#include "sim/board_pins.h"

namespace lptpic::sim {

void BoardPins::writeData(std::uint8_t value) {
    data_ = value;
    dataWritten_ = true;
    lines_ = wiring_.boardLines(data_, control_);
    board_.writeData(static_cast<std::uint8_t>(lines_));
}

void BoardPins::writeControl(std::uint8_t value) {
    control_ = value;
    if (const int lines = wiring_.boardLines(data_, control_); dataWritten_ && lines != lines_) {
        lines_ = lines;
        board_.writeData(static_cast<std::uint8_t>(lines_));
    }
}

}  // namespace lptpic::sim

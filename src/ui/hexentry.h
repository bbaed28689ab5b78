// Four-digit hexadecimal entry in place on the screen.
#pragma once

#include <cstdint>

namespace lptpic {

std::uint16_t vvod4Hex(std::uint16_t vvod);

}  // namespace lptpic

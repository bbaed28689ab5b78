// The main screen: status line, title, key bar and the three memory views.
#pragma once

#include <cstdint>

namespace lptpic {

void Dump(std::uint16_t Beg, std::uint8_t newoblmem);
void pechatPic();

}  // namespace lptpic

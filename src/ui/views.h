// The main screen: status line, title, key bar and the three memory views.
//
// Names: Dump draws the main screen without clearing it (the view named by
// its second argument, from word Beg); pechatPic ("print PIC") redraws the
// status line with the device and the file name.
#pragma once

#include <cstdint>

#include "image/image.h"

namespace lptpic {

void Dump(std::uint16_t Beg, View newoblmem);
void pechatPic();

}  // namespace lptpic

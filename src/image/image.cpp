#include "image/image.h"

namespace lptpic {

std::array<std::uint16_t, kImageWords> progbuf{};

const std::array<const char*, kDeviceCount> marcaPic = {"C83", "C84", "F83", "F84", "CE623", "CE624", "CE625"};
const std::array<std::uint16_t, kDeviceCount> progMemSize = {0x200, 0x400, 0x200, 0x400, 0x200, 0x400, 0x800};

std::uint8_t tippic = 6;
std::uint8_t oblmem = 1;
std::int16_t demo = 0;
std::string filename;

std::uint8_t Dread(std::uint16_t Adr) { return static_cast<std::uint8_t>(progbuf[Adr] & 0xFFU); }

void eraseImage() { progbuf.fill(kErased); }

void resetImageState() {
    eraseImage();
    tippic = 6;
    oblmem = 1;
    demo = 0;
    filename.clear();
}

}  // namespace lptpic

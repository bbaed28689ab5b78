#include "image/image.h"

namespace lptpic {

Image progbuf{};

namespace {
template <typename T, typename Field>
constexpr std::array<T, kDeviceCount> column(Field field) {
    std::array<T, kDeviceCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = field(kDevices[i]);
    }
    return out;
}
}  // namespace

const std::array<const char*, kDeviceCount> marcaPic =
    column<const char*>([](const DeviceInfo& d) { return d.short_.data(); });
const std::array<std::uint16_t, kDeviceCount> progMemSize =
    column<std::uint16_t>([](const DeviceInfo& d) { return d.progWords; });

std::uint8_t tippic = 6;
View oblmem = View::Program;
std::int16_t demo = 0;
std::string filename;

std::uint8_t Dread(std::uint16_t Adr) { return static_cast<std::uint8_t>(progbuf[Adr] & 0xFFU); }

void eraseImage() { progbuf.fill(kErased); }

void resetImageState() {
    eraseImage();
    tippic = 6;
    oblmem = View::Program;
    demo = 0;
    filename.clear();
}

}  // namespace lptpic

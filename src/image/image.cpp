#include "image/image.h"

#include <algorithm>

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

const std::array<std::uint16_t, kDeviceCount> progMemSize =
    column<std::uint16_t>([](const DeviceInfo& d) { return d.progWords; });

std::uint8_t tippic = 6;
View oblmem = View::Program;
std::int16_t demo = 0;
std::string filename;

std::uint8_t Dread(std::uint16_t Adr) { return static_cast<std::uint8_t>(progbuf[Adr] & 0xFFU); }

MemoryMap deviceMap(std::uint8_t device) {
    const DeviceInfo& d = kDevices.at(device);
    if (d.family == Family::Baseline) {
        return layoutMap(Layout::Baseline,
                         {.program = d.progWords,
                          .config = d.configWords,
                          .backupOscCal = familyOf(d).calibration == Calibration::MovlwBackup});
    }
    const bool calibrationWord = familyOf(d).calibration == Calibration::Word2009;
    return layoutMap(Layout::MidRange, {.program = d.progWords,
                                        .config = d.configWords,
                                        .data = d.dataBytes,
                                        .calibration = static_cast<std::uint16_t>(calibrationWord ? 1 : 0),
                                        .deviceId = d.deviceId != 0,
                                        .wholeWindow = device < kOriginalDevices});
}

Image erasedImage(const MemoryMap& map) {
    Image image(map.imageCells);
    if (map.layout == Layout::MidRange) {
        image.fill(kErased);  // the cells between the regions too, as always
        return image;
    }
    for (const MemRegion& r : map.regions()) {
        std::fill_n(image.begin() + r.image, r.cells, r.erased);
    }
    return image;
}

void eraseImage() {
    const MemoryMap map = memoryMap();
    if (progbuf.size() == map.imageCells && map.layout == Layout::MidRange) {
        progbuf.fill(kErased);
    } else {
        progbuf = erasedImage(map);
    }
}

void resetImageState() {
    eraseImage();
    tippic = 6;
    oblmem = View::Program;
    demo = 0;
    filename.clear();
}

}  // namespace lptpic

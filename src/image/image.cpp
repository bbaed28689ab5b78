/*
 * Holds the program-wide state (the image, the selected device, the view and the file name) and
 * the layout that gives the image its meaning. Each device row is turned into a memory map on
 * first use; the selected device's map then decides where a region's cells lie in progbuf. The
 * configuration accessors go through that map, so they follow tippic at the moment of the call.
 * Changing tippic alone neither resizes nor rearranges progbuf: eraseImage or carryImage has to
 * run afterwards to bring the two back in step.
 */
#include "image/image.h"

#include <algorithm>

namespace lptpic {

// Starts with zeros, which is not the erased state; eraseImage sets that.
Image progbuf{};

namespace {
// Collects one value per device, in table order, so the result can be indexed by the same device
// number as kDevices.
template <typename T, typename Field>
constexpr std::array<T, kDeviceCount> column(Field field) {
    std::array<T, kDeviceCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = field(kDevices[i]);
    }
    return out;
}
}  // namespace

const std::array<std::uint32_t, kDeviceCount> progMemSize =
    column<std::uint32_t>([](const DeviceInfo& d) { return d.progWords; });

std::uint8_t tippic = 6;
View oblmem = View::Program;
std::int16_t demo = 0;
std::string filename;

// The index is not checked: Adr must be below progbuf.size(), which varies with the device's map.
std::uint8_t Dread(std::uint16_t Adr) { return static_cast<std::uint8_t>(progbuf[Adr] & 0xFFU); }

namespace {

// The 8-bit-command parts: the PIC16 ones in the enhanced layout with five
// configuration words, the PIC18-Q ones in the PIC18F's with their own ID,
// configuration and EEPROM places. Configuration cells with no implemented
// bit are left out of a save, as the assemblers leave them.
MemoryMap wideMap(std::size_t device) {
    const DeviceInfo& d = kDevices.at(device);
    const WideRule& w = familyOf(d).wide;
    std::uint32_t absent = 0;
    // Bit k stands for configuration cell k, so masks of zero at cells 1 and 3 give absent =
    // 0b1010. The shift needs k below 32.
    for (std::size_t k = 0; k < w.configCells; ++k) {
        absent |= w.configMask.at(k) == 0 ? 1U << k : 0U;
    }
    if (!w.bytes) {
        return layoutMap(Layout::Enhanced, {.program = d.progWords,
                                            .config = w.configCells,
                                            .data = d.dataBytes,
                                            .deviceId = true,
                                            .configAbsentWords = absent,
                                            .revision = true});
    }
    // This layout counts program cells in bytes, hence twice the words: 16384 words become 32768
    // cells.
    return layoutMap(Layout::Pic18, {.program = 2U * d.progWords,
                                     .config = w.configCells,
                                     .data = d.dataBytes,
                                     .deviceId = true,
                                     .configAbsent = absent,
                                     .ids = w.idCells,
                                     .dataHex = w.dataHex,
                                     .revision = true});
}

// The first matching test picks the layout, and a device that matches none falls through to the
// mid-range one.
MemoryMap buildMap(std::size_t device) {
    const DeviceInfo& d = kDevices.at(device);
    if (familyOf(d).wide.wide) {
        return wideMap(device);
    }
    if (const KeyedRule& k = familyOf(d).keyed; k.keyed) {
        return layoutMap(Layout::Enhanced, {.program = d.progWords,
                                            .config = k.configWords,
                                            .data = static_cast<std::uint16_t>(k.dataEeprom ? d.dataBytes : 0),
                                            .calibration = k.calibrationWords,
                                            .deviceId = true});
    }
    if (isPic18(device)) {
        std::uint32_t absent = 0;
        for (std::size_t k = 0; k < kPic18ConfigBytes; ++k) {
            absent |= pic18ConfigMask(device, k) == 0 ? 1U << k : 0U;
        }
        // Program memory in bytes; the configuration registers the chip
        // has not are left in the map (a save leaves them out).
        return layoutMap(Layout::Pic18, {.program = 2U * d.progWords,
                                         .config = static_cast<std::uint16_t>(kPic18ConfigBytes),
                                         .data = d.dataBytes,
                                         .deviceId = true,
                                         .configAbsent = absent});
    }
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

}  // namespace

// The maps live until the program ends, so a caller may keep the reference across a change of
// tippic, for instance to pass it to carryImage. An index outside the table throws
// std::out_of_range.
const MemoryMap& deviceMap(std::uint8_t device) {
    // Built once: the sessions ask for it at every word.
    static const std::array<MemoryMap, kDevices.size()> maps = [] {
        std::array<MemoryMap, kDevices.size()> all{};
        for (std::size_t d = 0; d < all.size(); ++d) {
            all.at(d) = buildMap(d);
        }
        return all;
    }();
    return maps.at(device);
}

// The last bound matters while progbuf is still sized for another device's map. The pointer goes
// stale once progbuf is replaced, as carryImage does.
std::uint16_t* regionCell(RegionKind memory, std::uint32_t k) {
    const MemoryMap& map = memoryMap();
    const MemRegion* r = map.find(memory);
    if (r == nullptr || k >= r->cells || r->image + k >= progbuf.size()) {
        return nullptr;
    }
    return &progbuf[r->image + k];
}

// A word the device lacks reads as kErased here, and setImageConfigWords drops it silently, so
// reading and writing back is harmless with one configuration word.
std::array<std::uint16_t, 2> imageConfigWords() {
    std::array<std::uint16_t, 2> words{kErased, kErased};
    for (std::uint32_t k = 0; k < words.size(); ++k) {
        if (const std::uint16_t* cell = regionCell(RegionKind::Config, k)) {
            words.at(k) = *cell;
        }
    }
    return words;
}

void setImageConfigWords(const std::array<std::uint16_t, 2>& words) {
    for (std::uint32_t k = 0; k < words.size(); ++k) {
        if (std::uint16_t* cell = regionCell(RegionKind::Config, k)) {
            *cell = words.at(k);
        }
    }
}

std::vector<std::uint16_t> imageConfigCells() {
    std::vector<std::uint16_t> words;
    // The null pointer past the last cell ends the loop; a device without a configuration region
    // gives an empty vector.
    for (std::uint32_t k = 0; const std::uint16_t* cell = regionCell(RegionKind::Config, k); ++k) {
        words.push_back(*cell);
    }
    return words;
}

// Without a configuration region the address counts from kConfigAddr, so k = 1 gives 0x2008.
std::uint32_t configWordAddr(std::uint8_t device, std::size_t k) {
    const MemoryMap& map = deviceMap(device);
    const MemRegion* r = map.find(RegionKind::Config);
    return (r != nullptr ? r->chip : kConfigAddr) + static_cast<std::uint32_t>(k);
}

Image erasedImage(const MemoryMap& map) {
    Image image(map.imageCells);
    if (map.layout == Layout::MidRange) {
        image.fill(kErased);  // the cells between the regions too, as always
        return image;
    }
    // Regions can differ in their erased value, so each is filled with its own; cells outside them
    // keep the constructor's zero.
    for (const MemRegion& r : map.regions()) {
        std::fill_n(image.begin() + r.image, r.cells, r.erased);
    }
    return image;
}

// Refilling in place gives the same cells as a fresh image without allocating; any other case
// replaces the storage, and pointers from regionCell with it.
void eraseImage() {
    const MemoryMap& map = memoryMap();
    if (progbuf.size() == map.imageCells && map.layout == Layout::MidRange) {
        progbuf.fill(kErased);
    } else {
        progbuf = erasedImage(map);
    }
}

// Call this after tippic has changed but while progbuf still has the layout of `from`: the target
// map comes from tippic, the old cells from progbuf.
void carryImage(const MemoryMap& from) {
    const MemoryMap& to = memoryMap();
    Image image = erasedImage(to);
    for (const MemRegion& r : to.regions()) {
        const MemRegion* old = from.find(r.memory);
        // Cells are copied by their position in the region, which keeps their chip address only if
        // both regions start at the same one. A different start or cell width leaves the new
        // region erased.
        if (old == nullptr || old->chip != r.chip || old->bits != r.bits) {
            continue;
        }
        // Going from 1024 to 2048 cells copies 1024 and leaves the rest erased; the other way
        // round, the upper 1024 are lost.
        const std::uint32_t cells = std::min(r.cells, old->cells);
        for (std::uint32_t k = 0; k < cells && old->image + k < progbuf.size(); ++k) {
            image[r.image + k] = progbuf[old->image + k];
        }
    }
    progbuf = std::move(image);
}

void resetImageState() {
    // Must come before eraseImage, which sizes the image by the selected device.
    tippic = 6;
    eraseImage();  // the default device's blank image, whatever device's image was there
    oblmem = View::Program;
    demo = 0;
    filename.clear();
}

}  // namespace lptpic

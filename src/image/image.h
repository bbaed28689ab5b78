// The memory image of the chip, the device table and the program-wide state.
//
// Names kept from the program's first form (some transliterated Russian):
//   progbuf   the image, one word per chip word address
//   tippic    "PIC type": the selected device, an index of kDevices
//   oblmem    "memory area": the current view
//   demo      no programmer answered at start-up
//   Dread     "data read": the low byte of an image word
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"
#include "image/memmap.h"

namespace lptpic {

inline constexpr std::size_t kImageWords = kMidRangeCells;
inline constexpr std::uint16_t kErased = 0x3FFF;
inline constexpr int kDeviceCount = static_cast<int>(kDevices.size());

// The mid-range layout of the image (see memmap.h): program memory from 0,
// four ID locations, the device ID, the configuration word (and a second one
// and a calibration word on some devices), and data memory (one byte per
// word, low byte) from 0x2100: 64 bytes on the original EEPROM kind, up to
// 256 on the newer devices (dataEnd()).
inline constexpr std::uint16_t kProgFirst = 0x0000;
inline constexpr std::uint16_t kIdFirst = 0x2000;
inline constexpr std::uint16_t kIdCount = 4;
inline constexpr std::uint16_t kIdLast = kIdFirst + kIdCount - 1;
inline constexpr std::uint16_t kDeviceIdAddr = 0x2006;
inline constexpr std::uint16_t kConfigAddr = 0x2007;
inline constexpr std::uint16_t kConfig2Addr = 0x2008;
inline constexpr std::uint16_t kCalWordAddr = 0x2009;
inline constexpr std::uint16_t kDataFirst = 0x2100;

// The views of the main screen; the numbers are those the views had first.
enum class View : std::uint8_t { Program = 1, IdConfig = 2, Data = 3 };

// The cells of a memory map, each at its region's image place. The
// mid-range layout is indexed by chip word address, as it always was.
class Image {
public:
    Image() : Image(kImageWords) {}
    explicit Image(std::size_t cells) : cells_(cells, 0) {}
    std::uint16_t& operator[](std::size_t i) { return cells_[i]; }
    const std::uint16_t& operator[](std::size_t i) const { return cells_[i]; }
    [[nodiscard]] std::size_t size() const { return cells_.size(); }
    auto begin() { return cells_.begin(); }
    auto end() { return cells_.end(); }
    [[nodiscard]] auto begin() const { return cells_.begin(); }
    [[nodiscard]] auto end() const { return cells_.end(); }
    void fill(std::uint16_t value) { std::fill(cells_.begin(), cells_.end(), value); }
    bool operator==(const Image&) const = default;

private:
    std::vector<std::uint16_t> cells_;
};
extern Image progbuf;

// Program-memory sizes in words, by device index.
extern const std::array<std::uint32_t, kDeviceCount> progMemSize;

extern std::uint8_t tippic;   // selected device, an index of kDevices; see eepromKind()
extern View oblmem;           // current view
extern std::int16_t demo;     // non-zero: no programmer answered at start-up
extern std::string filename;  // current HEX file path

// The selected device's row of the device table.
inline const DeviceInfo& device() { return kDevices.at(tippic); }

// Every device but the 16CE62x is the EEPROM kind: it has data memory and
// its words are written by timed cycles; the 16CE62x are EPROM, programmed
// by pulses.
inline constexpr bool eepromKind(std::uint8_t device) { return isEepromKind(device); }
inline bool eepromKind() { return eepromKind(tippic); }

// One past the last data-memory word of a device (kDataFirst when it has none).
inline constexpr std::uint16_t dataEnd(std::uint8_t device) {
    return static_cast<std::uint16_t>(kDataFirst + kDevices.at(device).dataBytes);
}
inline std::uint16_t dataEnd() { return dataEnd(tippic); }

// The name shown for a device: "PIC16F84", "PIC12F675".
inline std::string_view deviceName(std::uint8_t device) { return kDevices.at(device).name; }

// The memory map of a device of the table, and of the selected one.
const MemoryMap& deviceMap(std::uint8_t device);
inline const MemoryMap& memoryMap() { return deviceMap(tippic); }

// The image cell of the k-th cell of a region of the selected device's map
// (the packed layouts put a region's cells anywhere); null when the device
// has no such region or cell.
std::uint16_t* regionCell(RegionKind memory, std::uint32_t k);

// The image's first two configuration words, the ones with fields (erased
// where the device has fewer), and the same written back.
std::array<std::uint16_t, 2> imageConfigWords();
void setImageConfigWords(const std::array<std::uint16_t, 2>& words);
// Every configuration word of the image, in the chip's order.
std::vector<std::uint16_t> imageConfigCells();
// The chip address of configuration word `k` of `device` (0x2007 + k, or
// 0x8007 + k on the enhanced mid-range).
std::uint32_t configWordAddr(std::uint8_t device, std::size_t k);

// An image of `map`'s size with every cell erased.
Image erasedImage(const MemoryMap& map);

// Low byte of an image word.
std::uint8_t Dread(std::uint16_t Adr);

// Every word to the erased value, the image sized by the selected device's map.
void eraseImage();
// The image, laid out by `from` (the device chosen before), laid out anew
// by the selected device's map of the same layout: every cell keeps its
// chip address, region by region; what the new map has no room for is
// dropped, and what it adds is erased.
void carryImage(const MemoryMap& from);

// Program-wide state back to its start-up values (tests).
void resetImageState();

}  // namespace lptpic

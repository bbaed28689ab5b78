// libFuzzer target: any bytes as a HEX file for any device must end in 0 or 1
// from the reader, with nothing read or written outside the image or the
// input, and no word kept outside the device's memories. The input's last
// byte chooses the device, so the newer devices' range checks are fuzzed too,
// or one of two packed maps (a 16F1xxx-shaped and a PIC18F-shaped one, whose
// records reach above 64 KB); the bytes before it are the file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "hexfile/hexfile.h"
#include "image/image.h"
#include "platform/console.h"

namespace {

using namespace lptpic;

// The words a HEX file may hold for a newer device: program memory, the IDs,
// 0x2004-0x2006 (let through), the configuration word(s), the calibration
// word where there is one, and data memory up to its size.
bool allowed(std::uint8_t device, std::size_t address) {
    const DeviceInfo& d = kDevices.at(device);
    if (device < kOriginalDevices) {
        return true;  // the original seven take any word of the image
    }
    return address < d.progWords || (address >= kIdFirst && address <= kConfigAddr) ||
           (address == kConfig2Addr && d.configWords == 2) ||
           (address == kCalWordAddr && familyOf(d).calibration == Calibration::Word2009) ||
           (address >= kDataFirst && address < kDataFirst + std::size_t{d.dataBytes});
}

// Reads the first `size` bytes of `data` into an image filled with `fill`;
// the reader's result, after checking that every word it stored is the device's.
char readInto(const std::uint8_t* data, std::size_t size, std::uint16_t fill, std::uint8_t device) {
    resetScreen();
    progbuf.fill(fill);
    // Read straight from libFuzzer's buffer: a read past its end is caught by
    // AddressSanitizer, and no file is written per input.
    std::FILE* f = ::fmemopen(const_cast<std::uint8_t*>(data), size, "r");  // a read-only stream
    if (f == nullptr) {
        std::abort();
    }
    const char result = readihexFrom(f);
    std::fclose(f);
    if ((result != 0 && result != 1) || inputfile != nullptr) {
        std::abort();
    }
    // What was read before the end or the failure stays: it must be the device's.
    for (std::size_t a = 0; a < progbuf.size(); ++a) {
        if (progbuf[a] != fill && !allowed(device, a)) {
            std::abort();
        }
    }
    return result;
}

// The same through a packed map: the image keeps its size, and the cells
// that no file holds (the calibration) keep their fill.
HexError readPacked(const std::uint8_t* data, std::size_t size, const MemoryMap& map, std::uint16_t fill) {
    Image image(map.imageCells);
    image.fill(fill);
    std::FILE* f = ::fmemopen(const_cast<std::uint8_t*>(data), size, "r");  // a read-only stream
    if (f == nullptr) {
        std::abort();
    }
    HexError e = readHex(f, map, image);
    std::fclose(f);
    if (image.size() != map.imageCells || inputfile != nullptr) {
        std::abort();
    }
    for (const MemRegion& r : map.regions()) {
        for (std::uint32_t k = 0; r.hex == kNoHex && k < r.cells; ++k) {
            if (image[r.image + k] != fill) {
                std::abort();
            }
        }
    }
    return e;
}

const MemoryMap kEnhanced =
    layoutMap(Layout::Enhanced, {.program = 0x8000, .config = 2, .data = 256, .calibration = 2, .deviceId = true});
const MemoryMap kPic18 = layoutMap(Layout::Pic18, {.program = 0x20000, .config = 14, .data = 1024, .deviceId = true});

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto device = input.ConsumeIntegralInRange<std::uint8_t>(0, kDeviceCount + 1);
    const std::size_t fileSize = input.remaining_bytes();  // the bytes before the last
    // The enhanced mid-range and PIC18F rows go through their own packed maps.
    if (device >= kDeviceCount || isKeyed(device) || isPic18(device)) {
        const MemoryMap map = device == kDeviceCount ? kEnhanced : device > kDeviceCount ? kPic18 : deviceMap(device);
        if (readPacked(data, fileSize, map, 0x0000).kind != readPacked(data, fileSize, map, 0xFFFF).kind) {
            std::abort();
        }
        return 0;
    }
    tippic = device;
    // Each word the file stores differs from one of the two fills, so none
    // outside the device goes unseen.
    if (readInto(data, fileSize, 0x0000, device) != readInto(data, fileSize, 0xFFFF, device)) {
        std::abort();
    }
    return 0;
}

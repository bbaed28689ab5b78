// The image the chip benchmarks write, and the board they write it on.
#pragma once

#include <algorithm>
#include <cstdint>

#include "device/device.h"
#include "image/image.h"

namespace lptpic::bench {

// Every word differs from blank, so every word is programmed; the
// configuration keeps its protection (and the low-voltage key) as erased,
// so nothing is asked.
inline void fillTestImage() {
    eraseImage();
    const MemoryMap& map = memoryMap();
    if (map.layout != Layout::MidRange) {
        // A packed image, through its map.
        for (const MemRegion& r : map.regions()) {
            if (!r.saved) {
                continue;
            }
            const auto mask = static_cast<std::uint32_t>((1U << r.bits) - 1U);
            for (std::uint32_t k = 0; k < r.cells; ++k) {
                std::uint32_t word = (r.chip + k) & mask & ~1U;  // never all ones: always programmed
                if (r.memory == RegionKind::Config) {
                    word = isKeyed(tippic) && !isPic18(tippic) && k == 0 ? 0x3FF7U : r.erased;
                } else if (r.memory == RegionKind::Data) {
                    word = k & 0xFEU;
                }
                progbuf[r.image + k] = static_cast<std::uint16_t>(word);
            }
        }
        return;
    }
    for (unsigned a = 0; a < progMemSize[tippic]; ++a) {
        progbuf[a] = static_cast<std::uint16_t>(a & 0x3FFFU);
    }
    for (unsigned a = 0x2000; a < 0x2004; ++a) {
        progbuf[a] = static_cast<std::uint16_t>(a & 0x3FFFU);
    }
    progbuf[0x2007] = 0x3FF7;
    for (unsigned a = kDataFirst; a < dataEnd(); ++a) {
        progbuf[a] = static_cast<std::uint16_t>(a & 0xFFU);
    }
}

// A part whose programming voltage tops out below the board's 12-14 V is
// written on a board declared to give what it takes, as its user would.
inline void declareBoardFor(int device) {
    const FamilyRecord& family = familyOf(kDevices.at(static_cast<std::size_t>(device)));
    const bool declare = !keyEntry(family.entry) && family.board.vppMax < kBoardVppMax;
    declareBoardVpp(declare ? std::min(family.board.vppMax, kBoardVppMin) : 0);
}

}  // namespace lptpic::bench

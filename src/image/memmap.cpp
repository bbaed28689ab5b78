#include "image/memmap.h"

namespace lptpic {

namespace {

// Regions added in order; in the packed layouts each one's image place
// follows the one before.
class MapBuilder {
public:
    MapBuilder(Layout layout, std::uint8_t hexPerAddress) {
        map_.layout = layout;
        map_.hexPerAddress = hexPerAddress;
    }
    // A region with its image place as given (the mid-range layout).
    void placed(const MemRegion& r) {
        if (r.cells == 0) {
            return;
        }
        map_.slots.at(map_.count++) = r;
    }
    // A region put behind the last one in the image.
    void packed(MemRegion r) {
        r.image = map_.imageCells;
        map_.imageCells += r.cells;
        placed(r);
    }
    MemoryMap& map() { return map_; }

private:
    MemoryMap map_;
};

constexpr std::uint16_t kWord14 = 0x3FFF;

// Words: two file bytes and one chip address each.
MemRegion words(RegionKind memory, std::uint32_t chip, std::uint32_t cells, std::uint32_t hex) {
    return {.memory = memory, .chip = chip, .cells = cells, .hex = hex, .erased = kWord14, .saved = true};
}

// The chip's own words: read, never saved.
MemRegion chipOwn(MemRegion r) {
    r.saved = false;
    return r;
}

MemoryMap midRange(const MapSizes& s) {
    MapBuilder b(Layout::MidRange, 2);
    const auto at = [](MemRegion r) {
        r.image = r.chip;
        return r;
    };
    b.placed(at(words(RegionKind::Program, 0x0000, s.program, 0x0000)));
    b.placed(at(words(RegionKind::UserId, 0x2000, 4, 0x4000)));
    b.placed(at(chipOwn(words(RegionKind::Reserved, 0x2004, s.deviceId ? 2 : 3, 0x4008))));
    if (s.deviceId) {
        b.placed(at(chipOwn(words(RegionKind::DeviceId, 0x2006, 1, 0x400C))));
    }
    b.placed(at(words(RegionKind::Config, 0x2007, s.config, 0x400E)));
    const std::uint32_t calibration = 0x2007U + s.config;
    b.placed(at(chipOwn(words(RegionKind::Calibration, calibration, s.calibration, 2 * calibration))));
    // Data memory has its own counter on the chip, from 0; the tools put it at word 0x2100.
    MemRegion data = words(RegionKind::Data, 0, s.data, 0x4200);
    data.image = 0x2100;
    data.bits = 8;
    b.placed(data);
    MemoryMap& map = b.map();
    map.imageCells = kMidRangeCells;
    map.window = kMidRangeCells;
    map.wholeWindow = s.wholeWindow;
    return map;
}

MemoryMap enhanced(const MapSizes& s) {
    MapBuilder b(Layout::Enhanced, 2);
    b.packed(words(RegionKind::Program, 0x0000, s.program, 0x0000));
    b.packed(words(RegionKind::UserId, 0x8000, 4, 0x10000));
    if (s.revision) {
        b.packed(chipOwn(words(RegionKind::Revision, 0x8005, 1, kNoHex)));
    }
    if (s.deviceId) {
        b.packed(chipOwn(words(RegionKind::DeviceId, 0x8006, 1, 0x1000C)));
    }
    MemRegion config = words(RegionKind::Config, 0x8007, s.config, 0x1000E);
    config.absent = s.configAbsentWords;
    b.packed(config);
    // Two words behind two configuration words; the parts with four keep theirs at 0xE000.
    const std::uint32_t calibration = s.config <= 2 ? 0x8007U + s.config : 0xE000U;
    b.packed(chipOwn(words(RegionKind::Calibration, calibration, s.calibration, kNoHex)));
    // One byte per word in the file, its high byte 0.
    MemRegion data = words(RegionKind::Data, 0, s.data, 0x1E000);
    data.bits = 8;
    data.erased = 0x00FF;
    b.packed(data);
    return b.map();
}

// Bytes: one file byte and one chip address each.
MemRegion bytes(RegionKind memory, std::uint32_t chip, std::uint32_t cells, std::uint32_t hex) {
    return {.memory = memory,
            .chip = chip,
            .cells = cells,
            .hex = hex,
            .hexBytes = 1,
            .chipStep = 1,
            .bits = 8,
            .erased = 0xFF,
            .saved = true};
}

MemoryMap pic18(const MapSizes& s) {
    MapBuilder b(Layout::Pic18, 1);
    const auto word16 = [](RegionKind memory, std::uint32_t address, std::uint32_t cells) {
        return MemRegion{.memory = memory,
                         .chip = address,
                         .cells = cells,
                         .hex = address,
                         .hexBytes = 2,
                         .chipStep = 2,
                         .bits = 16,
                         .erased = 0xFFFF,
                         .saved = true};
    };
    b.packed(word16(RegionKind::Program, 0x000000, s.program / 2));
    b.packed(bytes(RegionKind::UserId, 0x200000, s.ids, 0x200000));
    MemRegion config = bytes(RegionKind::Config, 0x300000, s.config, 0x300000);
    config.absent = s.configAbsent;
    b.packed(config);
    if (s.deviceId) {
        // DEVID2:DEVID1 as one word, DEVID1 at the lower address.
        b.packed(chipOwn(word16(RegionKind::DeviceId, 0x3FFFFE, 1)));
    }
    if (s.revision) {
        MemRegion revision = chipOwn(word16(RegionKind::Revision, 0x3FFFFC, 1));
        revision.hex = kNoHex;
        b.packed(revision);
    }
    // The EEPROM has its own address register on the chip, from 0.
    b.packed(bytes(RegionKind::Data, 0, s.data, s.dataHex));
    return b.map();
}

MemoryMap baseline(const MapSizes& s) {
    MapBuilder b(Layout::Baseline, 2);
    constexpr std::uint16_t kWord12 = 0x0FFF;
    const auto word12 = [](RegionKind memory, std::uint32_t chip, std::uint32_t cells, std::uint32_t image) {
        return MemRegion{.memory = memory,
                         .chip = chip,
                         .cells = cells,
                         .hex = 2 * chip,
                         .image = image,
                         .bits = 12,
                         .erased = kWord12,
                         .saved = true};
    };
    b.placed(word12(RegionKind::Program, 0, s.program, 0));
    b.placed(word12(RegionKind::UserId, s.program, 4, 0x2000));
    if (s.backupOscCal) {
        b.placed(chipOwn(word12(RegionKind::Calibration, s.program + 4, 1, 0x2004)));
    }
    MemRegion config = word12(RegionKind::Config, baselineConfigAddress(s.program), s.config, 0x2007);
    config.hex = kBaselineConfigHex;
    b.placed(config);
    MemoryMap& map = b.map();
    map.imageCells = kMidRangeCells;
    return map;
}

}  // namespace

MemoryMap layoutMap(Layout layout, const MapSizes& sizes) {
    switch (layout) {
        case Layout::MidRange: return midRange(sizes);
        case Layout::Enhanced: return enhanced(sizes);
        case Layout::Pic18: return pic18(sizes);
        case Layout::Baseline: return baseline(sizes);
    }
    return midRange(sizes);
}

}  // namespace lptpic

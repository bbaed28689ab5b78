// The sessions of the enhanced mid-range (16F1xxx/12F1xxx): entered by the
// low-voltage key with MCLR held low, every frame on those lines, the
// programming voltage never switched on; the image reached through the
// device's memory map (configuration block from 0x8000, packed).
#pragma once

#include <cstdint>
#include <optional>

#include "ops/report.h"
#include "ops/result.h"
#include "ops/sequence.h"

namespace lptpic::keyed {

OpResult writeRegion(Report& rep, Region region);

// The lock-out rule: the first configuration word of the image that would
// shut the low-voltage key out (LVP cleared), as its chip address and the
// word; none when the image keeps the key working. A chip so written can be
// programmed again only with 8-9 V on MCLR, which this board does not give.
struct LockOut {
    std::uint16_t addr;
    std::uint16_t word;
};
std::optional<LockOut> wouldLockOut();

// Whether the image's configuration words ask for code or data protection.
bool asksProtection();

}  // namespace lptpic::keyed

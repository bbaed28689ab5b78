// The sessions of the baseline parts (10F2xx, 12F5xx, 16F5x), whose chips
// differ from the mid-range ones in every step: 12-bit words, no Load
// Configuration, the counter on the configuration word at entry and the
// IDs behind program memory. The words' places come from the device's
// memory map: the chip address of each region to move the counter, its
// image place to read and fill the image.
#pragma once

#include "ops/report.h"
#include "ops/result.h"
#include "ops/sequence.h"

namespace lptpic::baseline {

// The selected device is a baseline part.
bool selected();

OpResult writeRegion(Report& rep, Region region);
OpResult eraseChip(Report& rep);

}  // namespace lptpic::baseline

// The write and erase sessions of the baseline parts (10F2xx, 12F5xx,
// 16F5x), built from the engine's steps: the counter on the configuration
// word at entry, the IDs behind program memory, OSCCAL and its backup
// examined before anything is erased. The words' places come from the
// device's memory map.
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

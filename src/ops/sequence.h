// The chip sessions behind the Read, Verify and Write entries: each from
// power-on to power-off, the same line bytes whoever asks for them.
#pragma once

#include <cstdint>

#include "ops/report.h"
#include "ops/result.h"

namespace lptpic {

// The memory an entry names: all of the device's, or one of them.
enum class Region { All, Program, Id, Data };

// The words of the region on the selected device: what a session that
// stopped before it checked any reports as not checked.
std::uint16_t regionWords(Region region);

// Reads the region into the image.
OpResult readRegion(Report& rep, Region region);

// Verifies (or blank-checks) the region: the words that differ, and the
// first of them. All runs the whole-chip report. Protection::LeftOut: a
// verify does not compare the configuration words' protection bits.
OpResult checkRegion(Report& rep, Op op, Region region, Protection protection = Protection::None);

// Writes the region, each memory in its own programming session; All ends
// with the whole-chip verify report. Failed when a memory failed (after its
// report), otherwise Done with the words that verify found differing. That
// verify leaves out the protection the user declined; of a chip the write
// protected it counts nothing (rep.protection() says which).
OpResult writeRegion(Report& rep, Region region);

// Whether the image's configuration word(s) ask for code protection.
bool imageAsksProtection();

// The bulk erase of the whole chip, then the blank check; the words not blank.
OpResult eraseChip(Report& rep);

// A session that erases or writes first reads the device ID (on a device
// with an ID every session does); when it names another chip than the
// selected device (or, for a device with an ID, none answers) the session
// stops before anything is erased or written and says so through the
// report. So does an erase of a chip whose calibration is lost when the
// user declines, and a write of the IDs alone that would need an erase.
// Then the result is Stopped, its count the region's words, none checked.
// The original seven have no ID: a blank or unknown word lets them go on,
// and their reads and verifies do not ask.

}  // namespace lptpic

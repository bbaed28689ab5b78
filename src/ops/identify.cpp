#include "ops/identify.h"

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"
#include "ops/pic18_access.h"

namespace lptpic {

namespace {

bool socketMayHoldSelected(const Identified& found) {
    if (hasDeviceId(tippic)) {
        return found.what == Identified::What::Known && found.device == tippic;
    }
    // A part this program cannot program is another part all the same: refused too.
    return found.what == Identified::What::NoChip || found.what == Identified::What::Unknown;
}


}  // namespace

void enterProgramming(Entry entry) { progModeBy(entrySequence(entry)); }

void enterProgramming() { enterProgramming(entryFor(tippic)); }

// The device ID, six words into the configuration memory in either layout
// (0x2006, 0x8006), read on the session's `lines`.
std::uint16_t readDeviceId(int lines) {
    ser_pic16(cmdLoadConfig, chipword::kWordMask, lines);
    for (int k = 0; k < kDeviceIdAddr - kIdFirst; ++k) {
        ser_pic16(cmdIncAddress, 0, lines);
    }
    return static_cast<std::uint16_t>(static_cast<unsigned>(ser_pic16(cmdReadProgData, 0, lines)) &
                                      chipword::kWordMask);
}

std::uint16_t readDeviceId() { return readDeviceId(chipword::lines()); }

namespace {

// DEVID2:DEVID1 read in one entry; the chip ends unpowered.
std::uint16_t pic18IdBy(Entry entry) {
    enterProgramming(entry);
    const std::uint16_t id = pic18::deviceId(sessionLines(entrySequence(entry)));
    ser_pic16(cmdPowerOff, 0);
    return id;
}

}  // namespace

std::optional<Pic18Detected> detectPic18(Report& rep) {
    const std::uint16_t byKey = pic18IdBy(Entry::Pic18Key);
    if (identifyPic18(byKey).what != Identified::What::NoChip) {
        return Pic18Detected{byKey, true};
    }
    const bool keyOnly = declaredBoardVpp() == 0 && keyEntry(familyOf(device()).entry);
    if (keyOnly || vppMustBeDeclared(tippic)) {
        return Pic18Detected{byKey, true};
    }
    if (vppMayExceed(tippic) && !rep.boardVppAllowed(Op::Read)) {
        return std::nullopt;
    }
    return Pic18Detected{pic18IdBy(Entry::Pic18HighVoltage), false};
}

bool checkSocket(Report& rep, Op op) {
    enterProgramming();
    const std::uint16_t word = readDeviceId();
    const Identified found = identify(word);
    if (socketMayHoldSelected(found)) {
        return true;
    }
    ser_pic16(cmdPowerOff, 0);
    rep.wrongChip(op, found, word);
    return false;
}

}  // namespace lptpic

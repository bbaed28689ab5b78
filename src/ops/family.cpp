#include "ops/family.h"

#include "image/image.h"
#include "link/link.h"
#include "platform/clock.h"

namespace lptpic {

const FamilyAlgorithm* familyAlgorithm(Family family) {
    switch (family) {
        case Family::Eeprom84:
        case Family::Eprom62x: return nullptr;
        case Family::F84A: return &kAlgorithm84A;
        case Family::F62xA: return &kAlgorithm62xA;
        case Family::F8x: return &kAlgorithm8x;
        case Family::F87xA: return &kAlgorithm87xA;
        case Family::F629: return &kAlgorithm629;
        case Family::F88x: return &kAlgorithm88x;
    }
    return nullptr;
}

namespace family {

void timed(int cmd, std::uint32_t us) {
    ser_pic16(cmd, 0);
    chipWait(us);
}

void cycle(const ProgramCycle& c) {
    timed(c.begin, device().waits.*c.wait);
    if (c.end != 0) {
        ser_pic16(c.end, 0);
    }
}

void loadConfig() { ser_pic16(cmdLoadConfig, kErased); }

}  // namespace family

}  // namespace lptpic

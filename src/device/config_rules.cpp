#include "device/config_rules.h"

#include "device/config_fields.h"
#include "device/device.h"

namespace lptpic {

std::uint16_t configBitsOutsideFields(std::size_t device, std::size_t word, std::uint16_t value) {
    const DeviceInfo& d = deviceInfo(device);
    if (word >= d.configWords) {
        return 0;
    }
    const std::uint16_t fields = configFieldsMask(device, word);
    auto bits = static_cast<std::uint16_t>(~value & ~fields & d.implemented.at(word));
    if (word == 0 && familyOf(d).calibration == Calibration::OscCalBandGap) {
        bits &= static_cast<std::uint16_t>(~kBandGapBits);
    }
    return bits;
}

bool enteredByLowVoltageKeyOnly(std::size_t /*device*/) { return false; }

std::string lockOutSetting(std::size_t device, const std::array<std::uint16_t, 2>& words, bool lowVoltageKeyOnly) {
    if (!lowVoltageKeyOnly) {
        return {};
    }
    for (std::size_t w = 0; w < deviceInfo(device).configWords; ++w) {
        for (const FieldSetting& s : decodeConfig(device, w, words.at(w)).fields) {
            // Anything but LVP on, unnamed bits too, is taken as off: the safe side.
            if (s.field->name == "LVP" && (s.value == nullptr || s.value->name != "ON")) {
                return "LVP=" + (s.value != nullptr ? std::string(s.value->name) : std::string("OFF"));
            }
        }
    }
    return {};
}

}  // namespace lptpic

/*
 * Judges configuration words against the device and family records: which cleared bits belong to
 * no field, and which setting would end low-voltage entry. Both answers are computed from the
 * arguments and the tables. Whether the key is the only way in depends on the board voltage
 * declared in device.cpp, so lockOutSetting takes that answer as a parameter.
 */
#include "device/config_rules.h"

#include <algorithm>

#include "device/config_fields.h"
#include "device/device.h"

namespace lptpic {

std::uint16_t configBitsOutsideFields(std::size_t device, std::size_t word, std::uint16_t value) {
    const DeviceInfo& d = deviceInfo(device);
    if (word >= d.configWords) {
        return 0;
    }
    const std::uint16_t fields = configFieldsMask(device, word);
    if (isPic18(device)) {
        return static_cast<std::uint16_t>(~value & ~fields & pic18ConfigMask(device, word));
    }
    // For a value of 0x3DFF, fields 0x01FF and all 14 bits implemented, the result is 0x0200, the
    // one cleared bit no field owns.
    auto bits = static_cast<std::uint16_t>(~value & ~fields & d.implemented.at(word));
    if (word == 0 && familyOf(d).calibration == Calibration::OscCalBandGap) {
        bits &= static_cast<std::uint16_t>(~kBandGapBits);
    }
    return bits;
}

// The answer can change with declareBoardVpp: a declared voltage inside the part's range makes
// entryFor choose voltage entry instead of the key.
bool enteredByLowVoltageKeyOnly(std::size_t device) { return keyEntry(entryFor(device)); }

namespace {
// The PIC18F K22's key needs LVP (CONFIG4L bit 2) and MCLRE (CONFIG3H bit 7).
constexpr std::size_t kPic18Config3H = 5;
// An index into the bytes from 0x300000, so 6 is 0x300006.
constexpr std::size_t kPic18Config4L = 6;
constexpr std::uint16_t kPic18Mclre = 0x80;
constexpr std::uint16_t kPic18Lvp = 0x04;
}  // namespace

std::string lockOutSetting(std::size_t device, std::span<const std::uint16_t> words, bool lowVoltageKeyOnly) {
    if (!lowVoltageKeyOnly) {
        return {};
    }
    if (const WideRule& w = familyOf(deviceInfo(device)).wide; w.wide) {
        // The bits whose clearing ends the key (the record's; MCLRE is no
        // lock-out here: in LVP mode MCLR ignores it).
        if (w.lvpBits != 0 && words.size() > w.lvpCell && (words[w.lvpCell] & w.lvpBits) != w.lvpBits) {
            return "LVP=OFF";
        }
        return {};
    }
    if (isPic18(device)) {
        // A span too short to hold the byte skips its test and reports nothing, so pass the full
        // set of bytes.
        if (words.size() > kPic18Config4L && (words[kPic18Config4L] & kPic18Lvp) == 0) {
            return "LVP=OFF";
        }
        if (words.size() > kPic18Config3H && (words[kPic18Config3H] & kPic18Mclre) == 0) {
            return "MCLRE=INTMCLR";
        }
        return {};
    }
    const std::size_t count = std::min<std::size_t>(words.size(), deviceInfo(device).configWords);
    for (std::size_t w = 0; w < count; ++w) {
        for (const FieldSetting& s : decodeConfig(device, w, words[w]).fields) {
            // Anything but ON, unnamed bits too, is taken as off: the safe side.
            if ((s.field->name == "LVP" || s.field->name == "MCLRE") && (s.value == nullptr || s.value->name != "ON")) {
                return std::string(s.field->name) + "=" +
                       (s.value != nullptr ? std::string(s.value->name) : std::string("OFF"));
            }
        }
    }
    // With no field table the loop above finds nothing, and this bit is the only test left.
    const KeyedRule& rule = familyOf(deviceInfo(device)).keyed;
    if (rule.lvpBit != 0 && rule.lvpWord < count && (words[rule.lvpWord] & rule.lvpBit) == 0) {
        return "LVP=OFF";
    }
    return {};
}

}  // namespace lptpic

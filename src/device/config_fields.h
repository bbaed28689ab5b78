// The configuration words in words: every device's fields, as the
// assemblers name them (`__config _FOSC_INTOSCIO & _WDTE_OFF`), with their
// masks, values and short meanings, and the reading, printing and editing of
// a word by them. The table is made from gputils' device headers by
// scripts/config_fields.py and committed, so neither the build nor the
// program needs gputils.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lptpic {

struct ConfigValue {
    std::string_view name;     // after the field, as printed: "INTOSCIO" of FOSC=INTOSCIO
    std::uint16_t bits;        // the field's bits for it (within its mask)
    std::string_view aliases;  // the headers' other names for it, without the '_', space-separated:
                               // "INTOSC_OSC_NOCLKOUT INTRC_OSC_NOCLKOUT"; "" for none
    std::string_view en;       // its meaning, short
    std::string_view ru;
};

struct ConfigField {
    std::string_view name;  // "FOSC"
    std::uint16_t mask;     // its bits in the configuration word
    std::string_view en;    // what it sets, short
    std::string_view ru;
    std::span<const ConfigValue> values;  // in the headers' order
};

// How many configuration words the fields are tabled for: 2 (0x2007 and
// 0x2008, or 0x8007 and 0x8008), or a PIC18F's 14 bytes (0x300000-0x30000D),
// each of which is a "word" below with its bits in the low byte.
std::size_t configFieldWords(std::size_t device);

// The fields of a device's configuration word (word 0: 0x2007, 1: 0x2008;
// a PIC18F's word k: the byte at 0x300000 + k) in the order the device's
// header lists them; none for a word the device does not have.
std::span<const ConfigField> configFields(std::size_t device, std::size_t word);

// The union of the masks of a word's fields.
std::uint16_t configFieldsMask(std::size_t device, std::size_t word);

// One field of a decoded word: the named value its bits match, or none
// (value == nullptr) when they match no named value.
struct FieldSetting {
    const ConfigField* field = nullptr;
    const ConfigValue* value = nullptr;
    std::uint16_t bits = 0;  // the word's bits in the field's mask
};

struct DecodedConfig {
    std::vector<FieldSetting> fields;  // every field of the word, in the header's order
    // The bits set in the word outside every field. An assembler's word has
    // them at 1 (its values leave them so); a chip reads the bits it does not
    // implement as 0, and the 12F629 range keeps its band-gap calibration in
    // two of them: the caller judges them against the device table.
    std::uint16_t outside = 0;
};
DecodedConfig decodeConfig(std::size_t device, std::size_t word, std::uint16_t value);

// A word as "FOSC=INTOSCIO WDTE=OFF PWRTE=ON ...", in the header's order; a
// field whose bits match no named value shows them: "CP=0x1510".
std::string configText(std::size_t device, std::size_t word, std::uint16_t value);

// "FIELD=VALUE[,FIELD=VALUE...]" applied to a device's configuration words.
// Field and value are taken in any case, by the printed names or any alias
// of the headers ("WDT=OFF", "FOSC=INTOSC_OSC_NOCLKOUT", "DATA_CP=ON"); a
// setting may also be a header's whole name ("_WDT_OFF"; a PIC18F's with or
// without its byte's suffix: "_FOSC_HS_1H") or give the field's bits
// ("CP=0x1510"). A field set twice is refused.
struct ConfigEdit {
    std::array<std::uint16_t, 2> words{};  // with every setting applied; unchanged on an error
    std::string error;                     // empty, or what was wrong, with the fields or values to choose from
};
ConfigEdit applyConfigSettings(std::size_t device, std::array<std::uint16_t, 2> words, std::string_view settings);

// The same on any number of words in place (a PIC18F's 14 bytes): the
// error, or "" with every setting applied; `words` unchanged on an error.
// A setting of a word beyond `words` is checked but goes nowhere.
std::string applyConfigSettingsTo(std::size_t device, std::span<std::uint16_t> words, std::string_view settings);

}  // namespace lptpic

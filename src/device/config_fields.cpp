/*
 * Turns configuration words into named field settings and back, by a table compiled in from an
 * include file. Lookups go through configFields, which finds a device's row by name and gives an
 * empty span where there is none; decoding, printing and editing are built on it. An edit is split
 * into items, findSetting resolves them one by one to a word, a field and bits, and the bits go
 * into a copy that reaches the caller's words only after the last item has passed. The field and
 * value pointers handed out point into the table, not into the caller's data.
 */
#include "device/config_fields.h"
#include "device/names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "device/device.h"

namespace lptpic {
namespace {

// The table included below is built from these two structs, so both must be defined above the
// include. Rows are found by `name`, so their order need not follow kDevices.
struct ConfigDevice {
    std::string_view name;  // as DeviceInfo::name
    std::array<std::span<const ConfigField>, 2> words;
};

// A PIC18F's configuration bytes, 0x300000 on; none for a register it lacks.
struct Pic18ConfigDevice {
    std::string_view name;
    std::array<std::span<const ConfigField>, kPic18ConfigBytes> bytes;
};

#include "device/config_fields_table.inc"

// The bits a word can hold: 14 here, 8 on a PIC18F. decodeConfig cuts a value to them, so higher
// bits do not count as lying outside the fields.
constexpr std::uint16_t kWordBits = 0x3FFF;
constexpr std::uint16_t kByteBits = 0xFF;

// The result is a view into the caller's text, which must outlive it; text of blanks alone comes
// back empty. The casts are needed because isspace on a negative char is undefined.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())) != 0) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0) {
        s.remove_suffix(1);
    }
    return s;
}

// `s` in the parts `sep` parts it into; runs of spaces are one.
std::vector<std::string_view> splitOn(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = s.find(sep);
        // Splitting at ' ' drops an empty part at the front: "a  b" gives "a" and "b". An empty
        // `s` still gives one empty part, since find returns npos and not 0, so findSetting sees
        // an empty item and refuses it. Splitting at ',' keeps empty parts, with the same outcome.
        if (sep != ' ' || at != 0) {
            parts.push_back(s.substr(0, at));
        }
        if (at == std::string_view::npos) {
            return parts;
        }
        s.remove_prefix(at + 1);
    }
}

// A header's name as the table holds it: no leading '_', upper case.
std::string normalName(std::string_view s) {
    s = trimmed(s);
    while (!s.empty() && s.front() == '_') {
        s.remove_prefix(1);
    }
    return upper(s);
}

// Compares whole aliases: "WDT" does not match "WDT_OFF" here; namesField does the test by prefix.
// After the last alias find gives npos, which has to end the loop: npos + 1 wraps to 0 and would
// scan the same text for ever.
bool hasAlias(const ConfigValue& v, std::string_view name) {
    std::string_view rest = v.aliases;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        if (rest.substr(0, space) == name) {
            return true;
        }
        rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    }
    return false;
}

// The value `name` names as a header writes it whole ("WDTE_OFF", "WDT_OFF").
const ConfigValue* valueNamedWhole(const ConfigField& f, const std::string& name) {
    // An alias already holds its field part, while a printed name must be joined to its field
    // first: WDTE and OFF make WDTE_OFF. `name` has to be in capitals without a leading '_'.
    for (const ConfigValue& v : f.values) {
        if (name == std::string(f.name) + "_" + std::string(v.name) || hasAlias(v, name)) {
            return &v;
        }
    }
    return nullptr;
}

// The value given after a field's own name: its name, a whole alias, or its bits ("0x1510").
std::optional<std::uint16_t> valueAfterField(const ConfigField& f, const std::string& value) {
    for (const ConfigValue& v : f.values) {
        if (value == v.name || hasAlias(v, value)) {
            return v.bits;
        }
    }
    // One to four hex digits: the length limit keeps the number within 16 bits, and the digit test
    // keeps stoul from throwing. The prefix is "0X" because findSetting has put the value in
    // capitals.
    if (value.size() > 2 && value.starts_with("0X") && value.size() <= 6 &&
        std::all_of(value.begin() + 2, value.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        const auto bits = static_cast<std::uint16_t>(std::stoul(value.substr(2), nullptr, 16));
        // Bits outside the mask would spill into neighbouring fields when applied. With a mask of
        // 0x0030, 0x0020 passes and 0x0040 does not.
        if ((bits & ~f.mask) == 0) {
            return bits;
        }
    }
    // Catches an alias that itself begins with the field's name, so that its tail alone will do as
    // the value.
    if (const ConfigValue* v = valueNamedWhole(f, std::string(f.name) + "_" + value)) {
        return v->bits;
    }
    return std::nullopt;
}

// Whether `name` is a field's own name or the field part of an alias of it ("WDT", "BODEN").
bool namesField(const ConfigField& f, const std::string& name) {
    if (name == f.name) {
        return true;
    }
    // The added '_' makes the match end at a whole field part: "WDT" fits the alias "WDT_OFF",
    // "WD" does not. findSetting asks this only to choose its error text.
    const std::string prefix = name + "_";
    for (const ConfigValue& v : f.values) {
        std::string_view rest = v.aliases;
        while (!rest.empty()) {
            const std::size_t space = rest.find(' ');
            if (rest.substr(0, space).starts_with(prefix)) {
                return true;
            }
            rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
        }
    }
    return false;
}

// `field` points into the table, so equal pointers mean the same field, whichever alias named it;
// applyConfigSettingsTo finds repeats that way.
struct Found {
    std::size_t word = 0;
    const ConfigField* field = nullptr;
    std::uint16_t bits = 0;
};

// Used in error texts. Words the device lacks give empty spans and so add nothing to the list.
std::string fieldList(std::size_t device) {
    std::string out;
    for (std::size_t w = 0; w < configFieldWords(device); ++w) {
        for (const ConfigField& f : configFields(device, w)) {
            out += (out.empty() ? "" : " ") + std::string(f.name);
        }
    }
    return out;
}

std::string valueList(const ConfigField& f) {
    std::string out;
    for (const ConfigValue& v : f.values) {
        out += (out.empty() ? "" : " ") + std::string(v.name);
    }
    return out;
}

// A PIC18F header's whole name without its byte's suffix: "FOSC_HS" of
// "FOSC_HS_1H", as the table keeps it.
std::string withoutByteSuffix(std::string name) {
    // For "FOSC_HS_1H" n is 10: '_' at 7, '1' at 8 and 'H' at 9 fit, and the name is cut to 7
    // characters, "FOSC_HS". Names of three characters or fewer are left alone, which keeps n - 3
    // in range.
    const std::size_t n = name.size();
    if (n > 3 && name[n - 3] == '_' && name[n - 2] >= '1' && name[n - 2] <= '7' &&
        (name[n - 1] == 'L' || name[n - 1] == 'H')) {
        name.resize(n - 3);
    }
    return name;
}

// One setting of a --set list: the field and bits it gives, or the error.
std::optional<Found> findSetting(std::size_t device, std::string_view item, std::string& error) {
    const std::size_t eq = item.find('=');
    // Without '=' substr(0, npos) takes the whole item as a header's full name, the one case where
    // a byte suffix is cut. A field given with '=' keeps its text.
    const std::string field = eq == std::string_view::npos && isPic18(device)
                                  ? withoutByteSuffix(normalName(item.substr(0, eq)))
                                  : normalName(item.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? std::string() : upper(trimmed(item.substr(eq + 1)));
    const std::string whole = eq == std::string_view::npos ? field : field + "_" + value;
    const std::string devName(deviceInfo(device).name);
    if (field.empty() || (eq != std::string_view::npos && value.empty())) {
        error = "configuration setting '" + std::string(trimmed(item)) + "' is not FIELD=VALUE (fields of " +
                devName + ": " + fieldList(device) + ")";
        return std::nullopt;
    }
    // A field's own name goes to valueAfterField; otherwise the joined name is sought among the
    // aliases. "WDT=OFF" is no field called WDT, but the joined "WDT_OFF" matches an alias of
    // WDTE. The first match in table order wins.
    for (std::size_t w = 0; w < configFieldWords(device); ++w) {
        for (const ConfigField& f : configFields(device, w)) {
            if (eq != std::string_view::npos && field == f.name) {
                if (const auto bits = valueAfterField(f, value)) {
                    return Found{w, &f, *bits};
                }
            } else if (const ConfigValue* v = valueNamedWhole(f, whole)) {
                return Found{w, &f, v->bits};
            }
        }
    }
    // No match so far. This second pass only picks the message: a known field with a wrong value
    // lists that field's values, anything else lists the device's fields.
    for (std::size_t w = 0; w < configFieldWords(device); ++w) {
        for (const ConfigField& f : configFields(device, w)) {
            if (eq != std::string_view::npos && namesField(f, field)) {
                error = "unknown value '" + std::string(trimmed(item.substr(eq + 1))) + "' of " +
                        std::string(f.name) + " (" + devName + ": " + valueList(f) + ")";
                return std::nullopt;
            }
        }
    }
    error = eq == std::string_view::npos
                ? "unknown configuration setting '" + std::string(trimmed(item)) + "' (FIELD=VALUE; fields of " +
                      devName + ": " + fieldList(device) + ")"
                : "unknown configuration field '" + std::string(trimmed(item.substr(0, eq))) + "' (fields of " +
                      devName + ": " + fieldList(device) + ")";
    return std::nullopt;
}

}  // namespace

// The range test must come before isPic18; an index past the table gets 2.
std::size_t configFieldWords(std::size_t device) {
    return device < kDevices.size() && isPic18(device) ? kPic18ConfigBytes : 2;
}

std::span<const ConfigField> configFields(std::size_t device, std::size_t word) {
    // An index out of range gives an empty span instead of an exception, so callers may loop
    // without checks. The word must also be below the device's own configWords, which can be fewer
    // than the table has room for.
    if (device >= kDevices.size() || word >= configFieldWords(device) || word >= deviceInfo(device).configWords) {
        return {};
    }
    const std::string_view name = deviceInfo(device).name;
    if (isPic18(device)) {
        for (const Pic18ConfigDevice& d : kPic18ConfigDevices) {
            if (d.name == name) {
                return d.bytes.at(word);
            }
        }
        return {};
    }
    for (const ConfigDevice& d : kConfigDevices) {
        if (d.name == name) {
            return d.words.at(word);
        }
    }
    return {};
}

// 0 for a word without fields, which makes decodeConfig report all its set bits as outside.
std::uint16_t configFieldsMask(std::size_t device, std::size_t word) {
    std::uint16_t mask = 0;
    for (const ConfigField& f : configFields(device, word)) {
        mask |= f.mask;
    }
    return mask;
}

DecodedConfig decodeConfig(std::size_t device, std::size_t word, std::uint16_t value) {
    DecodedConfig out;
    for (const ConfigField& f : configFields(device, word)) {
        FieldSetting s{&f, nullptr, static_cast<std::uint16_t>(value & f.mask)};
        for (const ConfigValue& v : f.values) {
            // The field's bits must match a value exactly, and the first such value is kept. With
            // none, `value` stays null and `bits` still tells what was read.
            if (v.bits == s.bits) {
                s.value = &v;
                break;
            }
        }
        out.fields.push_back(s);
    }
    // For a value of 0x3FFF and fields covering 0x01FF, `outside` is 0x3E00.
    const std::uint16_t bits = device < kDevices.size() && isPic18(device) ? kByteBits : kWordBits;
    out.outside = static_cast<std::uint16_t>(value & bits & ~configFieldsMask(device, word));
    return out;
}

std::string configText(std::size_t device, std::size_t word, std::uint16_t value) {
    std::string out;
    for (const FieldSetting& s : decodeConfig(device, word, value).fields) {
        out += (out.empty() ? "" : " ") + std::string(s.field->name) + "=";
        if (s.value != nullptr) {
            out += s.value->name;
        } else {
            // Room for "0x" with four digits and the closing zero, seven characters in all.
            char bits[8];
            std::snprintf(bits, sizeof bits, isPic18(device) ? "0x%02X" : "0x%04X", static_cast<unsigned>(s.bits));
            out += bits;
        }
    }
    return out;
}

std::string applyConfigSettingsTo(std::size_t device, std::span<std::uint16_t> words, std::string_view settings) {
    if (device >= kDevices.size()) {
        return "no such device";
    }
    // The work is done on a copy, so a failure at any item leaves `words` as they were. The copy
    // is widened to the words the fields cover, so that a setting beyond the caller's span still
    // has a cell to go to and edited.at() does not throw.
    std::vector<std::uint16_t> edited(words.begin(), words.end());
    edited.resize(std::max(edited.size(), configFieldWords(device)), kWordBits);
    std::string error;
    std::vector<const ConfigField*> set;
    const auto apply = [&](std::string_view item) {
        const std::optional<Found> found = findSetting(device, item, error);
        if (!found) {
            return false;
        }
        // Catches repeats under different names too: "WDT=OFF,WDTE=ON" is refused.
        if (std::find(set.begin(), set.end(), found->field) != set.end()) {
            error = std::string(found->field->name) + " is set twice in '" + std::string(settings) + "'";
            return false;
        }
        set.push_back(found->field);
        // Clears the field, then sets its new bits: 0x3FFF with mask 0x0008 and bits 0 becomes
        // 0x3FF7.
        std::uint16_t& w = edited.at(found->word);
        w = static_cast<std::uint16_t>((w & ~found->field->mask) | found->bits);
        return true;
    };
    // Commas part the settings, and so do spaces, so that a printed word reads back.
    for (const std::string_view item : splitOn(settings, ',')) {
        // A space always parts settings, so "FOSC = HS" is three items and fails at the first.
        // all_of stops at the first failure, which leaves `error` holding that item's message.
        const std::vector<std::string_view> parts = splitOn(trimmed(item), ' ');
        if (!std::all_of(parts.begin(), parts.end(), apply)) {
            return error;
        }
    }
    // Only as many words as the caller gave go back; the widened rest is dropped.
    std::copy_n(edited.begin(), words.size(), words.begin());
    return {};
}

// Holds two words only, so a PIC18F setting from byte 2 on is checked and then dropped; use
// applyConfigSettingsTo for its full set of bytes.
ConfigEdit applyConfigSettings(std::size_t device, std::array<std::uint16_t, 2> words, std::string_view settings) {
    ConfigEdit edit{words, {}};
    edit.error = applyConfigSettingsTo(device, edit.words, settings);
    if (!edit.error.empty()) {
        edit.words = words;
    }
    return edit;
}

}  // namespace lptpic

/*
 * Finds devices by name or by the ID read from the chip, and decides how the board may enter them
 * from the MCLR voltage it is declared to give. Lookups return an index into kDevices, which the
 * other functions take. The declared voltage is the one piece of state that changes:
 * declareBoardVpp sets it, and entryFor and the board checks read it when called, so it must be
 * declared before they are asked.
 */
#include "device/device.h"
#include "device/names.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace lptpic {
namespace {

// Parts recognised only to be refused: they need algorithms of their own.
struct Refused {
    std::string_view name;
    std::uint16_t id;
};
// Leaves out the low five bits: 0x07A3 becomes 0x07A0, the PIC16F627, and identify returns the 3
// separately.
constexpr std::uint16_t kRefusedMask = 0x3FE0;
// Names must begin with "PIC", since refusedByName drops three characters. Keep the array size
// equal to the rows: a spare empty name would make substr(3) throw.
constexpr std::array<Refused, 9> kRefused = {{
    {"PIC16F627", 0x07A0},
    {"PIC16F628", 0x07C0},
    {"PIC16F870", 0x0D00},
    {"PIC16F871", 0x0D20},
    {"PIC16F872", 0x08E0},
    {"PIC16F873", 0x0960},
    {"PIC16F874", 0x0920},
    {"PIC16F876", 0x09E0},
    {"PIC16F877", 0x09A0},
}};

// Device IDs that the sources give besides the table's, for the same part:
// a programming document and the peers differ, or revisions of the part do.
struct OtherId {
    std::string_view name;
    std::uint16_t id;
};
// A name here must also be in kDevices, because identify uses the lookup's result unchecked. An ID
// must have no bits outside that device's idMask, or it can never match.
constexpr std::array<OtherId, 3> kOtherIds = {{
    {"PIC16F1933", 0x2320},
    {"PIC16F18313", 0x3034},
    {"PIC16F18323", 0x3035},
}};

// "16F84" for "pic16f84": the name in capitals without "PIC".
std::string bareName(std::string_view name) {
    std::string n = upper(name);
    if (n.rfind("PIC", 0) == 0) {
        n.erase(0, 3);
    }
    return n;
}

// Edits (a character changed, dropped, added, or two neighbours swapped)
// that turn `a` into `b`.
std::size_t editDistance(std::string_view a, std::string_view b) {
    // at(i, j) is the distance between the first i characters of `a` and the first j of `b`, so
    // the last cell is the answer. Rows are filled in order, as a cell needs the two rows above
    // it.
    const std::size_t cols = b.size() + 1;
    std::vector<std::size_t> d((a.size() + 1) * cols);
    const auto at = [&d, cols](std::size_t i, std::size_t j) -> std::size_t& { return d[i * cols + j]; };
    for (std::size_t i = 0; i <= a.size(); ++i) {
        at(i, 0) = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        at(0, j) = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            // Two swapped neighbours count as one edit: "16F48" is 1 away from "16F84", where
            // plain changes would make it 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
            }
        }
    }
    return at(a.size(), b.size());
}

std::string buildNameList() {
    std::string list;
    for (const DeviceInfo& d : kDevices) {
        if (!list.empty()) {
            list += ' ';
        }
        list += d.short_;
    }
    return list;
}

}  // namespace

// An index out of range throws std::out_of_range.
const DeviceInfo& deviceInfo(std::size_t index) { return kDevices.at(index); }

BoardNeeds boardNeeds(std::size_t device) {
    const DeviceInfo& d = kDevices.at(device);
    const BoardRule& rule = familyOf(d).board;
    return {rule.pgm, d.pins == 40 ? rule.pgmPin40 : rule.pgmPin, rule.vppMax, rule.vppMin};
}

namespace {
// In tenths of a volt, 125 for 12.5 V; 0 means not declared.
int boardVppTenths = 0;
}  // namespace

void declareBoardVpp(int tenths) { boardVppTenths = tenths; }

int declaredBoardVpp() { return boardVppTenths; }

// An undeclared voltage fits, and so does any voltage on a part whose record has key entry. The
// test uses the record's entry, not entryFor, so that the answer depends on `tenths` and not on
// what was declared.
bool vppFits(std::size_t device, int tenths) {
    const FamilyRecord& record = familyOf(kDevices.at(device));
    const bool within = tenths >= record.board.vppMin && tenths <= record.board.vppMax;
    // A part entered by the key is then entered without the voltage at all.
    return tenths == 0 || within || keyEntry(record.entry);
}

bool boardVppFits(std::size_t device) { return vppFits(device, boardVppTenths); }

namespace {
// 125 gives "12.5" and 90 gives "9.0"; meant for values of zero or more.
std::string volts(int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }
}  // namespace

std::string boardVppMismatch(std::size_t device) { return vppMismatch(device, boardVppTenths); }

std::string vppMismatch(std::size_t device, int tenths) {
    if (vppFits(device, tenths)) {
        return {};
    }
    const BoardRule& rule = familyOf(kDevices.at(device)).board;
    return "the board is declared to give " + volts(tenths) + " V (--vpp); the " +
           std::string(kDevices.at(device).name) + " takes " + volts(rule.vppMin) + "-" + volts(rule.vppMax) +
           " V on MCLR";
}

// True when nothing is declared and the part's limit lies below the top of the board range: some
// boards would then exceed it. vppMustBeDeclared is stricter, as there the limit lies below even
// the bottom of that range.
bool vppMayExceed(std::size_t device) {
    const FamilyRecord& record = familyOf(kDevices.at(device));
    return isPic18(device) && boardVppTenths == 0 && !keyEntry(entryFor(device)) &&
           record.board.vppMax < kBoardVppMax;
}

bool vppMustBeDeclared(std::size_t device, int tenths) {
    const FamilyRecord& record = familyOf(kDevices.at(device));
    return tenths == 0 && !keyEntry(record.entry) && record.board.vppMax < kBoardVppMin;
}

bool vppMustBeDeclared(std::size_t device) { return vppMustBeDeclared(device, boardVppTenths); }

std::string vppUndeclaredText(std::size_t device) {
    const BoardRule& rule = familyOf(kDevices.at(device)).board;
    return "the " + std::string(kDevices.at(device).name) + " is entered only by " + volts(rule.vppMin) + "-" +
           volts(rule.vppMax) + " V on MCLR: declare what the board gives with --vpp=VOLTS";
}

// A declared voltage within the part's range, ends included, turns key entry into voltage entry;
// other kinds of entry stay as recorded. Undeclared, the 0 lies below any positive vppMin and the
// key is kept.
Entry entryFor(std::size_t device) {
    const FamilyRecord& record = familyOf(kDevices.at(device));
    const bool within = boardVppTenths >= record.board.vppMin && boardVppTenths <= record.board.vppMax;
    if (record.entry == Entry::Key && within) {
        return Entry::VppFirst;
    }
    if (record.entry == Entry::Pic18Key && within) {
        return Entry::Pic18HighVoltage;
    }
    return record.entry;
}

std::optional<std::size_t> deviceByName(std::string_view name) {
    const std::string n = bareName(name);
    for (std::size_t i = 0; i < kDevices.size(); ++i) {
        const std::string_view full = kDevices[i].name.substr(3);  // without "PIC"
        // The short name counts only for parts isOriginal accepts; others need the full name, with
        // or without "PIC".
        if (n == full || (isOriginal(i) && n == kDevices[i].short_)) {
            return i;
        }
    }
    return std::nullopt;
}

std::string_view deviceNameList() {
    // Built on the first call and kept, so the returned view stays valid until the program ends.
    static const std::string list = buildNameList();
    return list;
}

std::optional<std::string_view> refusedByName(std::string_view name) {
    const std::string n = bareName(name);
    for (const Refused& r : kRefused) {
        if (n == r.name.substr(3)) {
            return r.name;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> lowVoltagePart(std::string_view name) {
    const std::string n = bareName(name);
    // The length test comes first so that the calls to compare and substr(4) stay in range.
    if (n.size() < 4 || n.compare(2, 2, "LF") != 0) {
        return std::nullopt;
    }
    // "16LF1823" becomes "16F1823", which is then looked up; the result counts only if that part
    // is keyed or its family record has low-voltage twins.
    const std::string twin = n.substr(0, 2) + "F" + n.substr(4);
    if (const auto i = deviceByName(twin); i && (isKeyed(*i) || familyOf(kDevices.at(*i)).pic18.lowVoltageTwins)) {
        // Built once for the whole table, since the function returns a view and needs text that
        // outlives the call. "PIC16F1823" is cut after five characters and becomes "PIC16LF1823".
        static const std::array<std::string, kDevices.size()> names = [] {
            std::array<std::string, kDevices.size()> out{};
            for (std::size_t k = 0; k < kDevices.size(); ++k) {
                const std::string_view full = kDevices.at(k).name;
                out.at(k) = std::string(full.substr(0, 5)) + "L" + std::string(full.substr(5));
            }
            return out;
        }();
        return names.at(*i);
    }
    return std::nullopt;
}

std::vector<std::string_view> devicesNear(std::string_view name) {
    const std::string n = bareName(name);
    // Short names differ from each other in one character: one slip is all they allow.
    const std::size_t allowed = n.size() >= 5 ? 2 : 1;
    // Starts one above the limit, so the first name within it becomes the best. A closer name
    // clears the list and an equal one joins it, leaving only names at the smallest distance.
    std::size_t best = allowed + 1;
    std::vector<std::string_view> near;
    for (std::size_t i = 0; i < kDevices.size(); ++i) {
        std::string_view form = kDevices[i].name.substr(3);
        std::size_t distance = editDistance(n, form);
        if (isOriginal(i)) {
            if (const std::size_t d = editDistance(n, kDevices[i].short_); d < distance) {
                form = kDevices[i].short_;
                distance = d;
            }
        }
        if (distance > allowed) {
            continue;
        }
        if (distance < best) {
            best = distance;
            near.clear();
        }
        if (distance == best) {
            near.push_back(form);
        }
    }
    constexpr std::size_t kMostNamed = 3;
    // More than three equally close names tell the user little, so none is returned.
    if (near.size() > kMostNamed) {
        near.clear();
    }
    return near;
}

Identified identify(std::uint16_t word) {
    // Only 14 bits count here, so an erased word compares as 0x3FFF. That and 0 are taken as no
    // chip before any table is searched.
    word &= 0x3FFF;
    Identified out;
    if (word == 0x0000 || word == 0x3FFF) {
        out.what = Identified::What::NoChip;
        return out;
    }
    for (std::size_t i = 0; i < kDevices.size(); ++i) {
        const DeviceInfo& d = kDevices[i];
        // PIC18F parts are left to identifyPic18, which compares all 16 bits. The bits outside
        // idMask are returned separately.
        if (hasDeviceId(i) && !isPic18(i) && (word & d.idMask) == d.deviceId) {
            out = {Identified::What::Known, i, d.name, static_cast<std::uint16_t>(word & ~d.idMask & 0x3FFF)};
            return out;
        }
    }
    // Searched after the main table, so an ID listed there wins.
    for (const OtherId& o : kOtherIds) {
        const std::size_t i = *deviceByName(o.name);
        const std::uint16_t mask = kDevices.at(i).idMask;
        if ((word & mask) == o.id) {
            return {Identified::What::Known, i, kDevices.at(i).name, static_cast<std::uint16_t>(word & ~mask & 0x3FFF)};
        }
    }
    for (const Refused& r : kRefused) {
        if ((word & kRefusedMask) == r.id) {
            // Index 0 names no device here: check `what` before using the index.
            out = {Identified::What::Refused, 0, r.name, static_cast<std::uint16_t>(word & ~kRefusedMask & 0x3FFF)};
            return out;
        }
    }
    return out;
}

std::string noSessionsText(std::size_t device) {
    return "the " + std::string(kDevices.at(device).name) + " is known, but its programming is still to come";
}

Identified identifyPic18(std::uint16_t devid) {
    // The ID is 16 bits wide, so the all-ones word is 0xFFFF and not 0x3FFF. An ID that matches no
    // PIC18F returns a default Identified.
    if (devid == 0x0000 || devid == 0xFFFF) {
        Identified none;
        none.what = Identified::What::NoChip;
        return none;
    }
    for (std::size_t i = 0; i < kDevices.size(); ++i) {
        const DeviceInfo& d = kDevices[i];
        if (isPic18(i) && (devid & d.idMask) == d.deviceId) {
            return {Identified::What::Known, i, d.name, static_cast<std::uint16_t>(devid & ~d.idMask)};
        }
    }
    return {};
}

}  // namespace lptpic

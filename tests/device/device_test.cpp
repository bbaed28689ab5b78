/*
 * Checks the device table and the lookups built on it: a printed name becomes a row index, a
 * 14-bit ID word becomes a part with its revision, and a board voltage is judged against what a
 * row takes. The row index links them, since the predicates and voltage checks take the index that
 * the name lookup returns. Some indices are pinned as plain numbers, so inserting or reordering
 * rows fails these tests even when the rows' data is right. Voltages are whole tenths of a volt,
 * passed as arguments, and 0 means that none is declared.
 */
#include "device/device.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace lptpic {
namespace {

TEST(DeviceTable, TheOriginalSevenKeepTheirIndicesSizesAndKinds) {
    struct Row {
        const char* name;
        std::uint16_t words;
        std::uint16_t data;
        std::uint16_t protect;
    };
    // The order is part of the test: entry i is compared with table row i. The protect masks
    // differ by kind: 0x3FF0 is bits 13:4, while 0x3F30 is bits 13:8 and 5:4.
    const Row rows[] = {{"PIC16C83", 0x200, 64, 0x3FF0},  {"PIC16C84", 0x400, 64, 0x3FF0},
                        {"PIC16F83", 0x200, 64, 0x3FF0},  {"PIC16F84", 0x400, 64, 0x3FF0},
                        {"PIC16CE623", 0x200, 0, 0x3F30}, {"PIC16CE624", 0x400, 0, 0x3F30},
                        {"PIC16CE625", 0x800, 0, 0x3F30}};
    // The bound is the table's constant, not the size of rows, so rows needs an entry for each
    // index below kOriginalDevices.
    for (std::size_t i = 0; i < kOriginalDevices; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(kDevices[i].name, rows[i].name);
        EXPECT_EQ(kDevices[i].progWords, rows[i].words);
        EXPECT_EQ(kDevices[i].dataBytes, rows[i].data);
        EXPECT_EQ(kDevices[i].protect[0], rows[i].protect);
        // A zero ID marks a part that has none; the sweep over the IDs further down skips such
        // rows.
        EXPECT_EQ(kDevices[i].deviceId, 0);
    }
}

// What each kind of device is, by name, as the data sheets have it.
TEST(DeviceTable, PredicatesTellTheKindsApart) {
    struct Case {
        const char* name;
        bool original;
        bool eeprom;
        bool data;
        bool id;
    };
    for (const Case& c : {Case{"F84", true, true, true, false}, Case{"C83", true, true, true, false},
                          Case{"CE623", true, false, false, false}, Case{"CE625", true, false, false, false},
                          Case{"16F84A", false, true, true, true}, Case{"12F675", false, true, true, true},
                          Case{"16F887", false, true, true, true}}) {
        SCOPED_TRACE(c.name);
        // value() throws on an unknown name, so a misspelt case fails the test instead of indexing
        // the table with garbage.
        const std::size_t d = deviceByName(c.name).value();
        EXPECT_EQ(isOriginal(d), c.original);
        EXPECT_EQ(isEepromKind(d), c.eeprom);
        EXPECT_EQ(hasDataMemory(d), c.data);
        EXPECT_EQ(hasDeviceId(d), c.id);
    }
}

// The programming voltage each family takes on MCLR, against what a board
// may be declared to give: the fact sheets' ranges, the board's 12-14 V for
// the original seven; a part entered by the low-voltage key takes any board.
TEST(DeviceTable, EachFamilyTakesItsOwnProgrammingVoltage) {
    struct Case {
        const char* device;
        int low, high;  // tenths of a volt, both ends taken
    };
    const Case cases[] = {{"F84", 120, 140},     {"CE625", 120, 140},   {"16F84A", 120, 140}, {"16F628A", 100, 135},
                          {"16F88", 85, 135},    {"16F877A", 85, 135},  {"12F675", 85, 135},  {"16F887", 100, 120},
                          {"10F200", 125, 135},  {"16F57", 125, 135},   {"12F510", 125, 135}};
    for (const Case& c : cases) {
        const std::size_t d = *deviceByName(c.device);
        // With no declaration there is nothing to contradict, so 0 passes although it lies below
        // each range.
        EXPECT_TRUE(vppFits(d, 0)) << c.device << ": none declared";
        EXPECT_TRUE(vppFits(d, c.low) && vppFits(d, c.high)) << c.device;
        // One tenth of a volt beyond either end must be refused. For the 16F628A, 100 and 135 fit
        // while 99 and 136 do not.
        EXPECT_FALSE(vppFits(d, c.low - 1) || vppFits(d, c.high + 1)) << c.device;
        // An empty text means that the voltage fits, so callers can test the message itself.
        EXPECT_EQ(vppMismatch(d, c.low), "") << c.device;
    }
    for (const char* keyed : {"16F1827", "16F18345"}) {
        const std::size_t d = *deviceByName(keyed);
        // From 5.0 to 15.0 V, both outside the ranges above, to show that the declared voltage
        // plays no part for these two.
        for (const int v : {50, 80, 90, 130, 150}) {
            EXPECT_TRUE(vppFits(d, v)) << keyed << " " << v;
        }
    }
    EXPECT_EQ(vppMismatch(*deviceByName("10F200"), 90),
              "the board is declared to give 9.0 V (--vpp); the PIC10F200 takes 12.5-13.5 V on MCLR");
}

TEST(DeviceTable, NamesAsPrintedOnTheChipInAnyCase) {
    // The PIC prefix may be left out, and F84 or ce625 may drop the 16 as well. F84A finds nothing
    // although 16F84A is a row, and a bare prefix such as 12F or PIC is no match either.
    const std::pair<const char*, std::optional<std::size_t>> cases[] = {
        {"F84", 3},           {"ce625", 6},       {"PIC16F84", 3},   {"16F84", 3},
        {"16F628A", 9},       {"pic12f675", 18},  {"PIC16F887", 25}, {"16f84a", 7},
        {"F84A", std::nullopt}, {"12F", std::nullopt}, {"", std::nullopt}, {"PIC", std::nullopt},
    };
    for (const auto& [name, want] : cases) {
        EXPECT_EQ(deviceByName(name), want) << name;
    }
}

TEST(DeviceTable, EveryIdIsOneDeviceAndTheRevisionIsTheRest) {
    for (std::size_t i = 0; i < kDevices.size(); ++i) {
        const DeviceInfo& d = kDevices[i];
        if (d.deviceId == 0 || isPic18(i)) {
            continue;  // a PIC18F's ID is read at 0x3FFFFE: Pic18Rows
        }
        // The bits outside the ID mask, all set, give the highest revision the word can carry. For
        // a mask of 0x3FE0 that is 0x1F; a whole-word mask of 0xFFFF leaves 0. The top revision
        // shows that no other row claims the end of this part's range.
        const auto rev = static_cast<std::uint16_t>(~d.idMask & 0x3FFF);
        const Identified got = identify(static_cast<std::uint16_t>(d.deviceId | rev));
        EXPECT_EQ(got.what, Identified::What::Known) << d.name;
        EXPECT_EQ(got.device, i) << d.name;
        EXPECT_EQ(got.revision, rev) << d.name;
    }
}

// The 16F87/88 revisions run into bit 4 in the field: the ID is bits 13-5.
TEST(DeviceTable, RevisionsAboveFifteenAreStillTheDevice) {
    // 0x0731 splits into ID 0x0720 and revision 0x11. Were only four bits left to the revision,
    // the ID would come out as 0x0730 and the part would be missed.
    for (const auto& [word, name, revision] : {std::tuple{0x0731, "PIC16F87", 0x11}, std::tuple{0x077F, "PIC16F88", 0x1F}}) {
        const Identified got = identify(static_cast<std::uint16_t>(word));
        EXPECT_EQ(got.what, Identified::What::Known) << name;
        EXPECT_EQ(got.name, name);
        EXPECT_EQ(got.revision, revision) << name;
    }
}

// Where the sources give a part two IDs, either names it, with its
// revision where the ID has one; the 16LF twins are refused by name.
TEST(DeviceTable, TheOtherIdsOfTheEnhancedMidRange) {
    // 0x2323 and 0x2302 split at bit 5 into 0x2320 and 0x2300, two IDs of one part. The 0x30xx
    // words are matched whole: 0x3034 and 0x3035 are different parts, not revisions of one.
    for (const auto& [word, name, revision] :
         {std::tuple{0x2323, "PIC16F1933", 3}, std::tuple{0x2302, "PIC16F1933", 2}, std::tuple{0x3034, "PIC16F18313", 0},
          std::tuple{0x3035, "PIC16F18323", 0}, std::tuple{0x3066, "PIC16F18313", 0}, std::tuple{0x3021, "PIC16F1455", 0}}) {
        const Identified got = identify(static_cast<std::uint16_t>(word));
        EXPECT_EQ(got.what, Identified::What::Known) << std::hex << word;
        EXPECT_EQ(got.name, name) << std::hex << word;
        EXPECT_EQ(got.revision, revision) << std::hex << word;
    }
    // The word next to 0x3035 must not be taken for a later revision of it.
    EXPECT_EQ(identify(0x3036).what, Identified::What::Unknown);
    // The answer is the full printed name in capitals, whatever the case or prefix of the
    // question.
    EXPECT_EQ(lowVoltagePart("16lf1827"), std::optional<std::string_view>("PIC16LF1827"));
    EXPECT_EQ(lowVoltagePart("PIC12LF1822"), std::optional<std::string_view>("PIC12LF1822"));
    EXPECT_EQ(lowVoltagePart("16LF18345"), std::optional<std::string_view>("PIC16LF18345"));
    EXPECT_EQ(lowVoltagePart("16LF628A"), std::nullopt) << "only the enhanced mid-range's twins";
    EXPECT_EQ(lowVoltagePart("16F1827"), std::nullopt);
}

TEST(DeviceTable, EmptySocketsAndPartsOfOtherAlgorithms) {
    EXPECT_EQ(identify(0x0000).what, Identified::What::NoChip);
    EXPECT_EQ(identify(0x3FFF).what, Identified::What::NoChip);
    const Identified old628 = identify(0x07C3);
    // A refused part still carries its name and revision, so a message can say which chip is in
    // the socket: 0x07C3 is ID 0x07C0, revision 3.
    EXPECT_EQ(old628.what, Identified::What::Refused);
    EXPECT_EQ(old628.name, "PIC16F628");
    EXPECT_EQ(old628.revision, 3);
    EXPECT_EQ(identify(0x09A1).name, "PIC16F877");
    EXPECT_EQ(identify(0x1234).what, Identified::What::Unknown);
}

}  // namespace
}  // namespace lptpic

// The PIC18F rows against the fact sheet: device IDs, masks, revisions, the
// configuration bytes the chip has, and the 18LF parts refused by name.
#include <gtest/gtest.h>

#include "device/device.h"

namespace lptpic {
namespace {

TEST(Pic18Rows, IdsNameTheirPartAndTheRestIsTheRevision) {
    struct Case {
        std::uint16_t devid;
        const char* name;
        std::uint16_t revision;
    };
    // The ID is split by each row's own mask. 0x1143 and 0x1153 differ only in bit 4, which tells
    // the 2420 from the 2423, so their revision is bits 3:0. A five-bit revision would make the
    // second a 2420 of revision 0x13.
    const Case cases[] = {
        {0x1241, "PIC18F2550", 1},   {0x1207, "PIC18F4550", 7},   {0x2A60, "PIC18F2458", 0},
        {0x1143, "PIC18F2420", 3},   {0x1153, "PIC18F2423", 3},   {0x10D0, "PIC18F4423", 0},
        {0x1101, "PIC18F2520", 1},   {0x1111, "PIC18F2523", 1},   {0x0C85, "PIC18F2620", 5},
        {0x0482, "PIC18F242", 2},    {0x0420, "PIC18F452", 0},    {0x07E1, "PIC18F1220", 1},
        {0x4761, "PIC18F14K50", 1},  {0x5741, "PIC18F23K22", 1},  {0x5400, "PIC18F46K22", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Identified got = identifyPic18(c.devid);
        // Fatal, since the name and revision below mean nothing unless the part is known.
        ASSERT_EQ(got.what, Identified::What::Known);
        EXPECT_EQ(got.name, c.name);
        EXPECT_EQ(got.revision, c.revision);
    }
    // These ID words are 16 bits wide, so all ones is 0xFFFF here, not the 0x3FFF of the
    // mid-range.
    for (const std::uint16_t none : {0x0000, 0xFFFF}) {
        EXPECT_EQ(identifyPic18(none).what, Identified::What::NoChip);
    }
    // 18LF46K22 (+0x20), and a mid-range word never names a PIC18F.
    EXPECT_EQ(identifyPic18(0x5420).what, Identified::What::Unknown);
    // 0x1240 is the PIC18F2550 at revision 0, yet identify does not know it. The caller must
    // choose the lookup that suits the family it is reading.
    EXPECT_EQ(identify(0x1240).what, Identified::What::Unknown);
}

TEST(Pic18Rows, ConfigurationMasksAreTheChipsRegisters) {
    const std::size_t f2550 = *deviceByName("18F2550");
    // Indexed by the byte's offset from 0x300000, low byte before high: entry 8 is CONFIG5L and
    // entry 9 is CONFIG5H. A zero marks a byte with no implemented bits.
    const std::array<std::uint8_t, 14> table55{0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xE5,
                                               0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
    for (std::size_t k = 0; k < table55.size(); ++k) {
        EXPECT_EQ(pic18ConfigMask(f2550, k), table55.at(k)) << "0x30000" << k;
    }
    // No CONFIG1L but on the USB parts and the K50; the block bits follow the code size.
    EXPECT_EQ(pic18ConfigMask(*deviceByName("18F2520"), 0), 0);
    EXPECT_EQ(pic18ConfigMask(*deviceByName("18F14K50"), 0), 0x38);
    // Three block bits, 2:0, against the four of the 2550's 0x0F at the same offset; the 18F242
    // below has two.
    EXPECT_EQ(pic18ConfigMask(*deviceByName("18F2455"), 8), 0x07);
    EXPECT_EQ(pic18ConfigMask(*deviceByName("18F242"), 10), 0x03);
    for (std::size_t d = 0; d < kDevices.size(); ++d) {
        // The 8-bit-command parts are left out because their map differs: the Q10, for one, has
        // its LVP bit at offset 7.
        if (isPic18(d) && !isWide(d)) {
            EXPECT_TRUE(hasSessions(d)) << kDevices[d].name;
            // Or-ing the two masks makes one check demand that both bytes, CONFIG3L and CONFIG4H,
            // be empty.
            EXPECT_EQ(pic18ConfigMask(d, 4) | pic18ConfigMask(d, 7), 0) << kDevices[d].name;
        }
    }
}

TEST(Pic18Rows, BoardVoltagesAndEntries) {
    struct Case {
        const char* name;
        int vppMax;
        Entry entry;
    };
    // Limits are in tenths of a volt. The last two share the 9.0 V limit but not the entry, which
    // therefore cannot be derived from the voltage alone. The K22's key entry holds only while no
    // suitable voltage is declared, so this loop relies on the declaration being 0.
    const Case cases[] = {{"18F4550", 125, Entry::Pic18HighVoltage},
                          {"18F452", 132, Entry::Pic18HighVoltage},
                          {"18F1320", 132, Entry::Pic18HighVoltage},
                          {"18F13K50", 90, Entry::Pic18HighVoltage},
                          {"18F45K22", 90, Entry::Pic18Key}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t d = *deviceByName(c.name);
        EXPECT_EQ(boardNeeds(d).vppMax, c.vppMax);
        EXPECT_EQ(entryFor(d), c.entry);
    }
    const std::size_t k22 = *deviceByName("18F45K22");
    // The declaration is shared state that outlasts the call and changes what entryFor answers.
    declareBoardVpp(85);
    EXPECT_EQ(entryFor(k22), Entry::Pic18HighVoltage) << "8-9 V declared: the voltage, not the key";
    // Put back to undeclared, or later tests in the same process would see the K22 entered by
    // voltage. The check above is not fatal, so this line runs even when it fails.
    declareBoardVpp(0);
    // A part of at most 9 V without a key entry waits for the board's declaration alone.
    const std::size_t k50 = *deviceByName("18F14K50");
    // The voltage is an argument here, so these answers do not depend on the declaration just
    // reset.
    EXPECT_TRUE(vppMustBeDeclared(k50, 0));
    EXPECT_FALSE(vppMustBeDeclared(k50, 85));
    EXPECT_FALSE(vppMustBeDeclared(k22, 0)) << "the key needs no voltage";
    EXPECT_FALSE(vppMustBeDeclared(*deviceByName("18F2550"), 0)) << "asked for instead";
    EXPECT_FALSE(vppMustBeDeclared(*deviceByName("16F1827"), 0));
    EXPECT_EQ(vppMismatch(k50, 120), "the board is declared to give 12.0 V (--vpp); the PIC18F14K50 takes 8.0-9.0 V on MCLR");
}

TEST(Pic18Rows, LowVoltageTwinsOfTheKPartsAreRefusedByName) {
    EXPECT_EQ(lowVoltagePart("18LF46K22"), std::optional<std::string_view>("PIC18LF46K22"));
    EXPECT_EQ(lowVoltagePart("pic18lf13k50"), std::optional<std::string_view>("PIC18LF13K50"));
    EXPECT_EQ(lowVoltagePart("18LF2550"), std::nullopt) << "not a K part: no 3.6 V limit is known";
    // The twin is no row of the table either, so such a name gets the plain unknown-device answer
    // from both lookups.
    EXPECT_EQ(deviceByName("18LF2550"), std::nullopt);
}

}  // namespace
}  // namespace lptpic

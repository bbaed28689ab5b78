// The simulated board and chip driven through the link, as the device
// operations drive a real one.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "link/link.h"
#include "platform/clock.h"
#include "port/port.h"
#include "sim/sim.h"

namespace lptpic {
namespace {

constexpr int kF84 = 3;
constexpr int kCE625 = 6;

class SimLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        setClock(&clock);
        use(kF84);
    }
    void TearDown() override {
        setPrinterPort(nullptr);
        setClock(nullptr);
    }
    void use(int device) {
        SimOptions o;
        o.device = device;
        sim = std::make_unique<SimPort>(o, clock);
        setPrinterPort(sim.get());
    }
    static int read() { return ser_pic16(cmdReadProgData, 0); }
    static int readData() { return ser_pic16(cmdReadDataMem, 0) & 0xFF; }
    static void inc(int times = 1) {
        for (int i = 0; i < times; ++i) {
            ser_pic16(cmdIncAddress, 0);
        }
    }
    // One EEPROM cycle, waited for as the writers do.
    static void program(int word, unsigned waitMs = 13, int load = cmdLoadProgData) {
        ser_pic16(load, word);
        ser_pic16(cmdBeginProg, 0);
        delay(waitMs);
    }
    // One EPROM pulse.
    static void pulse(int word) {
        ser_pic16(cmdLoadProgData, word);
        ser_pic16(cmdBeginProg, 0);
        ser_pic16(cmdEndProg, 0);
    }
    // Line bytes written by hand, each followed by its wait.
    struct Step {
        int byte;
        std::uint64_t waitUs;
    };
    void powerUp(std::initializer_list<Step> steps) {
        for (const Step s : steps) {
            sim->biosprint(kPrinterWrite, s.byte);
            clock.advance(s.waitUs);
        }
    }
    static void toConfig() {
        ser_pic16(cmdLoadConfig, 0x3FFF);
        inc(7);
    }

    VirtualClock clock;
    std::unique_ptr<SimPort> sim;
};

TEST_F(SimLinkTest, AnswersTheProbeAsAnAttachedProgrammer) {
    EXPECT_EQ(probePic(), 0);
    sim->setNoProgrammer(true);
    EXPECT_NE(probePic(), 0);
}

TEST_F(SimLinkTest, ReadsAndWalksEveryMemory) {
    sim->setWord(0, 0x0123);
    sim->setWord(1, 0x3ABC);
    sim->setWord(0x3FF, 0x2222);
    sim->setWord(0x2000, 0x0011);
    sim->setWord(0x2007, 0x3FF5);
    sim->setWord(0x2100, 0x5A);
    sim->setWord(0x2101, 0xC3);
    ser_pic16(cmdProgMode, 0);
    EXPECT_TRUE(sim->powered());
    EXPECT_EQ(read(), 0x0123);
    EXPECT_EQ(read(), 0x0123);  // a read leaves the counter where it is
    EXPECT_EQ(readData(), 0x5A);
    inc();
    EXPECT_EQ(read(), 0x3ABC);
    EXPECT_EQ(readData(), 0xC3);
    inc(0x3FE);
    EXPECT_EQ(read(), 0x2222);
    inc();
    EXPECT_EQ(read(), 0x0123);  // program memory wraps by the device's size
    ser_pic16(cmdLoadConfig, 0x3FFF);
    EXPECT_EQ(read(), 0x0011);
    inc(7);
    EXPECT_EQ(read(), 0x3FF5);
    ser_pic16(cmdProgMode, 0);  // a fresh power-up brings the counter back to 0
    EXPECT_EQ(read(), 0x0123);
    ser_pic16(cmdPowerOff, 0);
    EXPECT_FALSE(sim->powered());
}

TEST_F(SimLinkTest, ProgramSideCounterNeverReachesDataMemory) {
    sim->setWord(0x2100, 0x5A);
    ser_pic16(cmdProgMode, 0);
    toConfig();
    inc(0x100 - 7);  // the counter at 0x2100, where a HEX file keeps data memory
    EXPECT_EQ(read(), 0x3FFF);
    program(0x0000);
    EXPECT_EQ(sim->word(0x2100), 0x5A);
    EXPECT_EQ(readData(), 0x5A);  // only the data-memory command sees it
}

TEST_F(SimLinkTest, ChipListensOnlyInProgrammingModeEnteredFromOff) {
    sim->setWord(0, 0x0123);
    ser_pic16(cmdRun, 0);
    EXPECT_TRUE(sim->powered());
    EXPECT_EQ(read(), 0x3FFF);  // a running chip ignores the clock: nothing drives the line
    ser_pic16(cmdProgMode, 0);
    EXPECT_EQ(read(), 0x0123);
}

TEST_F(SimLinkTest, ProgrammingModeNeedsClockAndDataLowAsMclrRises) {
    for (const int entry : {0x08, 0x0A, 0x09, 0x0C}) {
        use(kF84);
        sim->setWord(0, 0x0123);
        powerUp({{linesOff, 10000}, {linesProgEntry, 100}, {entry, 10000}});
        EXPECT_EQ(read(), entry == 0x08 ? 0x0123 : 0x3FFF) << std::hex << entry;
    }
}

// The board asks for the settle times of a real one: the link's own
// power-up gives them, and a power-up that cuts any of them short leaves the
// chip out of programming mode, reading all ones and programming nothing.
TEST_F(SimLinkTest, ProgrammingModeNeedsItsSettleTimes) {
    constexpr std::uint64_t kCommandWaitUs = 100;  // the link's wait before every command adds to the last
    struct Case {
        const char* what;
        std::uint64_t offUs;  // supply off, then the entry byte (still off) ...
        std::uint64_t lowUs;  // ... then the programming voltage ...
        std::uint64_t vppUs;  // ... then the first command
        bool enters;
    };
    const Case cases[] = {
        {"the link's waits", 10000, 100, 10000, true},
        {"each at its shortest", kSupplyOffUs - kEntryLowUs, kEntryLowUs, kVppSettleUs - kCommandWaitUs, true},
        {"the settle after the programming voltage dropped", 10000, 100, 0, false},
        {"the entry wait dropped", 10000, 0, 10000, false},
        {"the supply off wait dropped", 0, 100, 10000, false},
        {"programming voltage 1 us short", kSupplyOffUs - kEntryLowUs, kEntryLowUs,
         kVppSettleUs - kCommandWaitUs - 1, false},
        {"lines low 1 us short", kSupplyOffUs - kEntryLowUs + 1, kEntryLowUs - 1, kVppSettleUs - kCommandWaitUs,
         false},
        {"supply off 1 us short", kSupplyOffUs - kEntryLowUs - 1, kEntryLowUs, kVppSettleUs - kCommandWaitUs,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use(kF84);
        sim->setWord(0, 0x0123);
        ser_pic16(cmdRun, 0);  // the chip was running
        powerUp({{linesOff, c.offUs}, {linesProgEntry, c.lowUs}, {linesProg, c.vppUs}});
        EXPECT_EQ(read(), c.enters ? 0x0123 : 0x3FFF);
        program(0x0055);
        EXPECT_EQ(read(), c.enters ? 0x0055 : 0x3FFF);
        EXPECT_EQ(sim->word(0), c.enters ? 0x0055 : 0x0123);
        ser_pic16(cmdProgMode, 0);  // the link's own power-up always works
        EXPECT_EQ(read(), sim->word(0));
    }
}

TEST_F(SimLinkTest, ChipTakesOnlyBitsHeldSteadyOnTheLineAcrossTheFall) {
    struct Case {
        const char* what;
        int rise;     // first write of a bit period, bit added when `riseBit`
        bool riseBit;
        int fall;     // second write, bit added
        bool taken;
    };
    for (const Case c : {Case{"as the link sends", 0x0A, true, 0x08, true},
                         Case{"line released: it floats high", 0x0E, true, 0x0C, false},
                         Case{"bit put on with the fall", 0x0A, false, 0x08, false}}) {
        use(kF84);
        sim->setWord(0, 0x0555);
        sim->setWord(1, 0x0AAA);
        ser_pic16(cmdProgMode, 0);
        sim->biosprint(kPrinterWrite, linesProg);
        for (int b = 0; b < 6; ++b) {  // cmdIncAddress by hand
            const int bit = (cmdIncAddress >> b) & 1;
            sim->biosprint(kPrinterWrite, c.rise | (c.riseBit ? bit : 0));
            sim->biosprint(kPrinterWrite, c.fall | bit);
        }
        EXPECT_EQ(read() == 0x0AAA, c.taken) << c.what;
    }
}

TEST_F(SimLinkTest, EepromCycleTakesEffectOnlyWhenGivenItsTime) {
    struct Case {
        unsigned waitMs;  // after begin-programming, before the next command (which adds 100 us)
        bool takes;
    };
    for (const Case c : {Case{13, true}, Case{10, true}, Case{9, false}, Case{0, false}}) {
        use(kF84);
        ser_pic16(cmdProgMode, 0);
        inc(5);
        program(0x1234, c.waitMs);
        EXPECT_EQ(read(), c.takes ? 0x1234 : 0x3FFF) << c.waitMs << " ms";
        EXPECT_EQ(sim->cyclesCutShort(), c.takes ? 0 : 1) << c.waitMs << " ms";
        EXPECT_EQ(sim->pulsesAt(5), 1);
    }
}

TEST_F(SimLinkTest, PowerOffDuringACycleCutsItShort) {
    ser_pic16(cmdProgMode, 0);
    ser_pic16(cmdLoadProgData, 0x0042);
    ser_pic16(cmdBeginProg, 0);
    ser_pic16(cmdPowerOff, 0);
    EXPECT_EQ(sim->word(0), 0x3FFF);
    EXPECT_EQ(sim->cyclesCutShort(), 1);
}

TEST_F(SimLinkTest, CycleLeftAloneCompletes) {
    ser_pic16(cmdProgMode, 0);
    program(0x0042);
    EXPECT_EQ(sim->word(0), 0x0042);  // nothing sent since: the cycle has had its time
    ser_pic16(cmdPowerOff, 0);
    EXPECT_EQ(sim->cyclesCutShort(), 0);
}

TEST_F(SimLinkTest, EepromProgramsEachMemory) {
    ser_pic16(cmdProgMode, 0);
    inc(2);
    program(0x2AAA);
    program(0x1A5, 13, cmdLoadDataMem);  // a byte: bits 8-13 do not reach data memory
    EXPECT_EQ(read(), 0x2AAA);
    EXPECT_EQ(readData(), 0xA5);
    toConfig();
    program(0x3FF7);
    EXPECT_EQ(read(), 0x3FF7);
    program(0x0001);  // EEPROM words may go back up
    EXPECT_EQ(read(), 0x0001);
    EXPECT_EQ(sim->word(2), 0x2AAA);
    EXPECT_EQ(sim->word(0x2102), 0xA5);
    EXPECT_EQ(sim->word(0x2007), 0x0001);
}

// The bulk erase (1 and 7, begin programming, its time, 1 and 7 again)
// blanks every memory and lifts protection, but only on the configuration
// word and only when it gets its time.
TEST_F(SimLinkTest, BulkErase) {
    struct Case {
        const char* name;
        bool onConfig;
        bool waited;
        bool erases;
        int cutShort;
    };
    const Case cases[] = {
        {"on the configuration word", true, true, true, 0},
        {"cut short", true, false, false, 1},
        {"away from the configuration word", false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(kF84);
        sim->setWord(0x10, 0x0000);
        sim->setWord(0x2001, 0x0123);
        sim->setWord(0x2007, 0x000F);  // protected
        sim->setWord(0x2120, 0x00);
        ser_pic16(cmdProgMode, 0);
        if (c.onConfig) {
            toConfig();
        } else {
            ser_pic16(cmdLoadConfig, 0x3FFF);
            inc(6);
        }
        ser_pic16(cmdEraseSetup1, 0);
        ser_pic16(cmdEraseSetup2, 0);
        ser_pic16(cmdBeginProg, 0);
        if (c.waited) {
            delay(13);
        }
        ser_pic16(cmdEraseSetup1, 0);
        ser_pic16(cmdEraseSetup2, 0);
        EXPECT_EQ(sim->cyclesCutShort(), c.cutShort);
        EXPECT_EQ(sim->word(0x10), c.erases ? 0x3FFF : 0x0000);
        if (c.erases) {
            ser_pic16(cmdProgMode, 0);
            inc(0x10);
            EXPECT_EQ(read(), 0x3FFF);  // protection lifted: program memory reads again
            for (const unsigned a : {0x2001U, 0x2007U}) {
                EXPECT_EQ(sim->word(a), 0x3FFF) << std::hex << a;
            }
            EXPECT_EQ(sim->word(0x2120), 0xFF);
        }
    }
}

TEST_F(SimLinkTest, ProtectedChipReadsProgramMemoryAsZero) {
    struct Case {
        int device;
        std::uint16_t config;
        bool isProtected;
    };
    for (const Case c : {Case{kF84, 0x3FFF, false}, Case{kF84, 0x3FEF, true}, Case{kF84, 0x1FFF, true},
                         Case{kF84, 0x3FF0, false}, Case{kCE625, 0x3FBF, false}, Case{kCE625, 0x3F7F, false},
                         Case{kCE625, 0x3EFF, true}, Case{kCE625, 0x3FDF, true}}) {
        use(c.device);
        sim->setWord(0, 0x1555);
        sim->setWord(0x2000, 0x0007);
        sim->setWord(0x2007, c.config);
        ser_pic16(cmdProgMode, 0);
        EXPECT_EQ(read(), c.isProtected ? 0 : 0x1555) << std::hex << c.config;
        toConfig();
        EXPECT_EQ(read(), c.config);  // ID and configuration stay readable
        ser_pic16(cmdLoadConfig, 0x3FFF);
        EXPECT_EQ(read(), 0x0007);
    }
}

TEST_F(SimLinkTest, RewritingTheConfigurationWordCannotLiftProtection) {
    for (const std::uint16_t config : {std::uint16_t{0x000F}, std::uint16_t{0x3FEF}}) {
        use(kF84);
        sim->setWord(0, 0x1555);
        sim->setWord(0x2007, config);
        ser_pic16(cmdProgMode, 0);
        toConfig();
        program(0x3FFF);
        EXPECT_EQ(read(), config) << std::hex << config;
        program(0x3FF1);  // the other bits still program
        EXPECT_EQ(read(), config & 0x3FF1) << std::hex << config;
        ser_pic16(cmdProgMode, 0);
        EXPECT_EQ(read(), 0) << std::hex << config;
    }
}

TEST_F(SimLinkTest, EpromBitsOnlyGoDown) {
    use(kCE625);
    ser_pic16(cmdProgMode, 0);
    inc(0x7FF);
    pulse(0x1234);
    EXPECT_EQ(read(), 0x1234);
    pulse(0x3FFF);
    EXPECT_EQ(read(), 0x1234);
    pulse(0x0FF0);
    EXPECT_EQ(read(), 0x0230);
    EXPECT_EQ(sim->pulsesAt(0x7FF), 3);
    toConfig();
    pulse(0x3F3F);
    EXPECT_EQ(read(), 0x3F3F);
}

TEST_F(SimLinkTest, EpromWordReadsBackAfterItsPulses) {
    use(kCE625);
    sim->needPulses(3, 3);
    ser_pic16(cmdProgMode, 0);
    inc(3);
    for (int n = 1; n <= 4; ++n) {
        pulse(0x0055);
        EXPECT_EQ(read(), n < 3 ? 0x3FFF : 0x0055) << n << " pulses";
    }
    EXPECT_EQ(sim->pulsesAt(3), 4);
    // Begin without end is no pulse; nor does the EPROM kind erase.
    ser_pic16(cmdLoadProgData, 0);
    ser_pic16(cmdBeginProg, 0);
    ser_pic16(cmdIncAddress, 0);
    EXPECT_EQ(sim->pulsesAt(3), 4);
    toConfig();
    ser_pic16(cmdEraseSetup1, 0);
    ser_pic16(cmdEraseSetup2, 0);
    ser_pic16(cmdBeginProg, 0);
    delay(13);
    ser_pic16(cmdEraseSetup1, 0);
    ser_pic16(cmdEraseSetup2, 0);
    EXPECT_EQ(sim->word(3), 0x0055);
}

TEST_F(SimLinkTest, EpromPulseShorterThanItsTimeProgramsNothing) {
    use(kCE625);
    ser_pic16(cmdProgMode, 0);
    ser_pic16(cmdLoadProgData, 0x0055);
    ser_pic16(cmdBeginProg, 0);
    clock.advance(kEpromPulseUs - 1);
    sim->biosprint(kPrinterWrite, linesProg);  // cmdEndProg without the entry wait of the link
    for (int b = 0; b < 6; ++b) {
        const int bit = (cmdEndProg >> b) & 1;
        sim->biosprint(kPrinterWrite, linesProg | lineClock | bit);
        sim->biosprint(kPrinterWrite, linesProg | bit);
    }
    EXPECT_EQ(read(), 0x3FFF);
    pulse(0x0055);  // the link's pulse: begin, the entry wait, end
    EXPECT_EQ(read(), 0x0055);
    EXPECT_EQ(sim->pulsesAt(0), 2);
}

TEST_F(SimLinkTest, FailingWordNeverPrograms) {
    for (const int device : {kF84, kCE625}) {
        use(device);
        sim->failWord(1);
        ser_pic16(cmdProgMode, 0);
        inc();
        for (int n = 0; n < 25; ++n) {
            if (device == kF84) {
                program(0x0000);
            } else {
                pulse(0x0000);
            }
        }
        EXPECT_EQ(read(), 0x3FFF);
        inc();
        device == kF84 ? program(0x0000) : pulse(0x0000);
        EXPECT_EQ(read(), 0x0000);  // its neighbour is fine
    }
}

TEST_F(SimLinkTest, StuckBitsShowInEveryRead) {
    sim->stickBits(0, 0x0003, 0x0001);     // bit 0 stuck at 1, bit 1 at 0
    sim->stickBits(0x2100, 0x80, 0x80);    // data bit 7 stuck at 1
    ser_pic16(cmdProgMode, 0);
    EXPECT_EQ(read(), 0x3FFD);
    program(0x0002);
    EXPECT_EQ(read(), 0x0001);
    EXPECT_EQ(readData(), 0xFF);
    program(0x01, 13, cmdLoadDataMem);
    EXPECT_EQ(readData(), 0x81);
}

TEST_F(SimLinkTest, EmptySocketReadsTheIdleLineAndTakesNothing) {
    sim->setWord(0, 0x0000);
    sim->setNoChip(true);
    EXPECT_EQ(probePic(), 0);  // the board itself is there
    ser_pic16(cmdProgMode, 0);
    EXPECT_EQ(read(), 0x3FFF);
    program(0x1111);
    sim->setNoChip(false);
    ser_pic16(cmdProgMode, 0);
    EXPECT_EQ(read(), 0x0000);
}

// Each fault=F of the port argument reaches the chip as the test hooks put it there.
TEST_F(SimLinkTest, FaultsFromThePortArgumentTakeEffect) {
    const auto useText = [this](const char* text) {
        SimOptions o;
        std::string error;
        ASSERT_TRUE(parseSimPort(text, o, error)) << error;
        sim = std::make_unique<SimPort>(o, clock);
        setPrinterPort(sim.get());
    };
    useText("sim:F84,fault=never@0x10");
    ser_pic16(cmdProgMode, 0);
    inc(0x10);
    program(0x0000);
    EXPECT_EQ(read(), 0x3FFF);
    inc();
    program(0x0000);
    EXPECT_EQ(read(), 0x0000);

    useText("sim:CE625,fault=pulses:3@0x20");
    ser_pic16(cmdProgMode, 0);
    inc(0x20);
    for (int n = 1; n <= 3; ++n) {
        pulse(0x0055);
        EXPECT_EQ(read(), n < 3 ? 0x3FFF : 0x0055) << n << " pulses";
    }

    // Stuck bits at one address add up: bit 13 and bit 0 at 0, bit 1 at 1.
    useText("sim,fault=stuck0:0x2000@0x5,fault=stuck1:3@5,fault=stuck0:1@5");
    sim->setWord(5, 0x3FFC);
    ser_pic16(cmdProgMode, 0);
    inc(5);
    EXPECT_EQ(read(), 0x1FFE);

    useText("sim,fault=empty");
    sim->setWord(0, 0x0000);
    EXPECT_EQ(probePic(), 0);
    ser_pic16(cmdProgMode, 0);
    EXPECT_EQ(read(), 0x3FFF);

    useText("sim,fault=noprogrammer");
    EXPECT_NE(probePic(), 0);
}

TEST_F(SimLinkTest, EpromKindHasNoDataMemory) {
    use(kCE625);
    sim->setWord(0, 0x1234);  // a data read that took program memory would show it
    ser_pic16(cmdProgMode, 0);
    program(0x00, 13, cmdLoadDataMem);
    EXPECT_EQ(ser_pic16(cmdReadDataMem, 0), 0x3FFF);  // nothing drives the line
    EXPECT_EQ(sim->word(0), 0x1234) << "the data load programmed nothing";
}

}  // namespace
}  // namespace lptpic

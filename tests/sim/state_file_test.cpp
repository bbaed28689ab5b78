// The state file's reader and writer on text in memory.
#include "sim/state_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "device/device.h"
#include "platform/clock.h"
#include "sim/memory.h"
#include "sim/pic18_chip.h"

namespace lptpic::sim {
namespace {

// Checks the save format of simulated chips by turning memory into text and text back into memory,
// with no file on disk. Most round trips mark cells at the edges of a region, write the chip out,
// read the text into a fresh object and compare the two. Tables of short texts check which
// spellings are accepted and the exact message for each refusal. Chips held in ChipMemory go
// through stateText and readState, while the PIC18 part has its own pair, pic18StateText and
// readPic18State.
TEST(StateText, WhatIsWrittenReadsBackTheSame) {
    // 3 is the PIC16F84 and 6 the PIC16CE625, the kind whose data bytes are not written out.
    for (const int device : {3, 6}) {
        ChipMemory memory(device);
        memory.prog.front() = 0x1234;
        memory.prog.back() = 0x0001;
        memory.config[7] = 0x3FF1;
        memory.data[63] = 0x7E;  // not kept for the EPROM kind
        const std::string text = stateText(memory);
        // Starts as device 0, so the device check below passes only if the reader took the device
        // from the text.
        ChipMemory again(0);
        std::string error;
        ASSERT_TRUE(readState(text, "chip", std::nullopt, again, error)) << error;
        EXPECT_EQ(again.device, device);
        EXPECT_EQ(again.prog, memory.prog);
        EXPECT_EQ(again.config, memory.config);
        // For device 6 the 7E is lost on the way, and the byte reads as FF.
        EXPECT_EQ(again.data[63], device == 3 ? 0x7E : 0xFF);
    }
}

// The enhanced mid-range: its block from 8000:, the 16F183xx's calibration
// at E000:, the EEPROM at F000:, each read back where it was.
TEST(StateText, EnhancedChipsKeepTheirBlockCalibrationAndEeprom) {
    for (const char* name : {"16F1827", "16F18345"}) {
        SCOPED_TRACE(name);
        const int device = static_cast<int>(*deviceByName(name));
        ChipMemory memory(device);
        *memory.cellWord(0x0FFF) = 0x3442;
        *memory.cellWord(0x8003) = 0x0004;
        *memory.cellWord(0x8008) = 0x1FFF;
        *memory.cellByte(0xF0FF) = 0xA5;
        const std::string text = stateText(memory);
        EXPECT_NE(text.find("\n8000: "), std::string::npos) << text;
        // Both sides are booleans, so the row must be there for the 16F18345 and must be missing
        // for the 16F1827.
        EXPECT_EQ(text.find("\nE000: ") != std::string::npos, std::string(name) == "16F18345");
        // Rows hold 16 bytes, so the byte set at F0FF is the last one of row F0F0.
        EXPECT_NE(text.find("\nF0F0: "), std::string::npos);
        ChipMemory again(0);
        std::string error;
        ASSERT_TRUE(readState(text, "chip", std::nullopt, again, error)) << error;
        EXPECT_EQ(again.device, device);
        EXPECT_EQ(again.prog, memory.prog);
        EXPECT_EQ(again.config, memory.config);
        EXPECT_EQ(*again.cellByte(0xF0FF), 0xA5);
        // The test never sets this word; it compares what a new chip of this kind holds with what
        // came through the text.
        EXPECT_EQ(*again.cellWord(0x8006), *memory.cellWord(0x8006)) << "the device ID";
    }
}

TEST(StateText, ReadFromMemoryWithTheGivenNameInItsErrors) {
    struct Case {
        const char* text;
        std::optional<int> required;
        const char* error;  // empty: read
    };
    for (const Case& c : {Case{"device f84\n0010: 0001 # one\n", std::nullopt, ""}, Case{"device F84\n", 3, ""},
                          Case{"device F84\n0x10: 0x1 0X2\n", std::nullopt, ""},
                          Case{"device F84\n", 6, "mem: holds a PIC16F84, not the PIC16CE625 asked for"},
                          Case{"\n\ndevice F84\n0000: 3FFF 4000\n", std::nullopt, "mem:4: word 0001 above 3FFF"},
                          Case{"# nothing\n", std::nullopt, "mem:1: no 'device NAME' line"}}) {
        ChipMemory memory(0);
        std::string error;
        // An empty expected message stands for success, so one comparison covers both outcomes.
        EXPECT_EQ(readState(c.text, "mem", c.required, memory, error), *c.error == '\0') << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The devices beyond the seven: their own names, the words from 0x2008 on
// where they have them, and as many data bytes as they have.
TEST(StateText, NewDevicesKeepEveryRegion) {
    struct Case {
        const char* device;
        std::vector<const char*> lines;  // in the text
    };
    const Case cases[] = {
        {"16F887",
         {"device 16F887\n", "\n2000: 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 2081 3FFF\n", "\n2008: 3EFF 2A5C\n",
          "\n21F0: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 7E\n"}},
        {"12F675",
         {"device 12F675\n", "\n03F8: 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3454\n",
          "\n2000: 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 0FC1 2FFF\n",
          "\n2170: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 7E\n"}},
        {"16F88", {"device 16F88\n", "\n2008: 3EFF\n", "\n21F0:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        ChipMemory memory(static_cast<int>(*deviceByName(c.device)));
        // Index 8 is address 2008, which chips with only eight such words lack; the 12F675 is
        // skipped here.
        if (memory.configWords() > 8) {
            memory.config[8] = 0x3EFF;
        }
        // The last data byte shows up at the end of the last row: with 128 bytes it is 217F, in
        // row 2170, and with 256 it is 21FF, in row 21F0.
        memory.data[memory.dataBytes() - 1] = 0x7E;
        const std::string text = stateText(memory);
        for (const char* line : c.lines) {
            EXPECT_NE(text.find(line), std::string::npos) << line << text;
        }
        // A word at 2009 belongs second in the row that starts at 2008, as with the 16F887's 2A5C,
        // and never starts a row.
        EXPECT_EQ(text.find("\n2009:"), std::string::npos);
        // Newline, four digits, colon and the closing zero take seven of the eight chars.
        std::array<char, 8> next{};
        std::snprintf(next.data(), next.size(), "\n%04X:", 0x2100 + memory.dataBytes());
        EXPECT_EQ(text.find(next.data()), std::string::npos) << next.data();  // no row beyond the chip's
        ChipMemory again(0);
        std::string error;
        ASSERT_TRUE(readState(text, "chip", std::nullopt, again, error)) << error;
        EXPECT_EQ(again.device, memory.device);
        EXPECT_EQ(again.prog, memory.prog);
        EXPECT_EQ(again.config, memory.config);
        EXPECT_EQ(again.data, memory.data);
    }
}

TEST(StateText, NewDevicesByNameAndTheirOwnAddresses) {
    struct Case {
        const char* text;
        std::optional<int> required;
        const char* error;  // empty: read
    };
    // The addresses sit on either side of each chip's limit: the 16F628A takes 2170 but not 2180,
    // the 16F887 has 2009, the 16F88 stops at 2008 and the 16F84A has neither.
    for (const Case& c : {Case{"device PIC16F628A\n2170: 01\n", 9, ""}, Case{"device pic16f887\n2009: 1234\n", 25, ""},
                          Case{"device 16F628A\n2180: 01\n", {}, "mem:2: address 2180 is not in a PIC16F628A"},
                          Case{"device 16F84A\n2008: 0000\n", {}, "mem:2: address 2008 is not in a PIC16F84A"},
                          Case{"device 16F88\n2009: 0000\n", {}, "mem:2: address 2009 is not in a PIC16F88"},
                          Case{"device 16F88\n", 3, "mem: holds a PIC16F88, not the PIC16F84 asked for"}}) {
        ChipMemory memory(0);
        std::string error;
        EXPECT_EQ(readState(c.text, "mem", c.required, memory, error), *c.error == '\0') << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // What a file leaves out is as from the factory.
    ChipMemory memory(0);
    std::string error;
    ASSERT_TRUE(readState("device 12F629\n0000: 0000\n", "mem", std::nullopt, memory, error)) << error;
    // The text sets only word 0000, so filling the rest with plain 3FFF would fail here.
    EXPECT_EQ(memory.prog.back(), 0x3454);
    EXPECT_EQ(memory.config[6], 0x0F81);
}

// The device line takes effect as soon as it is read: memory goes from 3 to 6 although the next
// line is refused. A caller can't count on its old contents after a failed read.
TEST(StateText, AFaultAfterTheDeviceLineLeavesThatDevice) {
    ChipMemory memory(3);
    std::string error;
    EXPECT_FALSE(readState("device CE625\n0000: xyz\n", "mem", std::nullopt, memory, error));
    EXPECT_EQ(memory.device, 6);
}

// A PIC18F chip by byte addresses: program memory, IDs, configuration as
// stored and EEPROM read back where they were; a file of another part, a
// byte above FF or an address the part lacks refused with its line.
TEST(StateText, Pic18ChipsKeepEveryMemoryByByteAddress) {
    VirtualClock clock;
    Pic18Chip chip(*pic18Part("18F14K50"), clock);
    chip.setByte(0x0000, 0x12);
    // The last program byte; 004000, one further, is refused below.
    chip.setByte(0x3FFF, 0x34);
    chip.setByte(0x200007, 0x08);
    chip.setByte(0x300008, 0xFE);  // CP0 on
    chip.setEeprom(255, 0x7E);
    const std::string text = pic18StateText(chip);
    // The leading newline requires some line ahead of the device line. The FF after 12 is a byte
    // the test left alone.
    EXPECT_NE(text.find("\ndevice 18F14K50\n000000: 12 FF"), std::string::npos);
    EXPECT_NE(text.find("\n200000: FF FF FF FF FF FF FF 08\n300000: "), std::string::npos);
    // EEPROM addresses start at F00000 in the text, so byte 255 is F000FF, at the end of this row.
    EXPECT_NE(text.find("\nF000F0: "), std::string::npos);
    Pic18Chip again(*pic18Part("18F14K50"), clock);
    std::string error;
    ASSERT_TRUE(readPic18State(text, "chip", again, error)) << error;
    // Comparing the two texts covers every byte the writer puts out, not just the ones set above.
    EXPECT_EQ(pic18StateText(again), text);
    EXPECT_EQ(again.byte(0x300008), 0xFE);
    EXPECT_EQ(again.eeprom(255), 0x7E);

    struct Bad {
        const char* text;
        const char* error;
    };
    // F00100 is one past the 256 EEPROM bytes, and 100 is one above the largest byte. The wrong
    // part and the empty text are reported without a line number.
    for (const Bad& b : {Bad{"device 18F13K50\n", "f: holds a PIC18F13K50, not the PIC18F14K50 asked for"},
                         Bad{"device 18F14K50\n300000: 100\n", "f:2: bad byte '100'"},
                         Bad{"device 18F14K50\n004000: FF\n", "f:2: address 004000 is not in a PIC18F14K50"},
                         Bad{"device 18F14K50\nF00100: FF\n", "f:2: address F00100 is not in a PIC18F14K50"},
                         Bad{"\n", "f: empty (a state file begins with 'device NAME')"}}) {
        SCOPED_TRACE(b.text);
        EXPECT_FALSE(readPic18State(b.text, "f", again, error));
        // The same string is passed in for each case, so the reader has to replace the previous
        // message, not add to it.
        EXPECT_EQ(error, b.error);
    }
}

}  // namespace
}  // namespace lptpic::sim

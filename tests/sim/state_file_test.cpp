// The state file's reader and writer on text in memory.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sim/memory.h"
#include "sim/state_file.h"

namespace lptpic::sim {
namespace {

TEST(StateText, WhatIsWrittenReadsBackTheSame) {
    for (const int device : {3, 6}) {
        ChipMemory memory(device);
        memory.prog.front() = 0x1234;
        memory.prog.back() = 0x0001;
        memory.config[7] = 0x3FF1;
        memory.data[63] = 0x7E;  // not kept for the EPROM kind
        const std::string text = stateText(memory);
        ChipMemory again(0);
        std::string error;
        ASSERT_TRUE(readState(text, "chip", std::nullopt, again, error)) << error;
        EXPECT_EQ(again.device, device);
        EXPECT_EQ(again.prog, memory.prog);
        EXPECT_EQ(again.config, memory.config);
        EXPECT_EQ(again.data[63], device == 3 ? 0x7E : 0xFF);
    }
}

TEST(StateText, ReadFromMemoryWithTheGivenNameInItsErrors) {
    struct Case {
        const char* text;
        std::optional<int> required;
        const char* error;  // empty: read
    };
    for (const Case& c : {Case{"device f84\n0010: 0001 # one\n", std::nullopt, ""},
                          Case{"device F84\n", 3, ""},
                          Case{"device F84\n", 6, "mem: holds a PIC16F84, not the PIC16CE625 asked for"},
                          Case{"\n\ndevice F84\n0000: 3FFF 4000\n", std::nullopt, "mem:4: word 0001 above 3FFF"},
                          Case{"# nothing\n", std::nullopt, "mem:1: no 'device NAME' line"}}) {
        ChipMemory memory(0);
        std::string error;
        EXPECT_EQ(readState(c.text, "mem", c.required, memory, error), *c.error == '\0') << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(StateText, AFaultAfterTheDeviceLineLeavesThatDevice) {
    ChipMemory memory(3);
    std::string error;
    EXPECT_FALSE(readState("device CE625\n0000: xyz\n", "mem", std::nullopt, memory, error));
    EXPECT_EQ(memory.device, 6);
}

}  // namespace
}  // namespace lptpic::sim

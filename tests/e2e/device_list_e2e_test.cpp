// Choosing one of the newer devices in the real binary: the Device
// pull-down's " Other...", the list, the board note, the status line and the
// views that follow the device.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tmux_driver.h"

namespace lptpic::e2e {
namespace {

class DeviceListE2E : public E2ETest {};

TEST_F(DeviceListE2E, AnOtherDeviceIsChosenByNameAndTheScreensFollowIt) {
    TmuxSession s({"--port=sim:F84,fast", "--device=F84"});
    ASSERT_TRUE(ready(s));
    ASSERT_TRUE(s.waitFor("  PIC16F84 (400H)")) << s.capture();
    s.keys({"F10", "M-d"});
    ASSERT_TRUE(s.waitFor(" Other...")) << s.capture();
    s.keys({"Up", "Enter"});
    ASSERT_TRUE(s.waitFor("PIC16F84A   400H")) << s.capture();
    s.text("628");
    s.keys({"Enter"});
    ASSERT_TRUE(s.waitFor("PIC16F628A в программаторе AN589:")) << s.capture();
    EXPECT_TRUE(s.waitFor("(RB4)")) << s.capture();
    s.keys({"x"});
    ASSERT_TRUE(s.waitGone("AN589:")) << s.capture();
    EXPECT_EQ(s.line(24).substr(0, 19), "  PIC16F628A (800H)") << s.capture();
    EXPECT_EQ(s.line(1).substr(0, 11), " File    Re") << "the bar stays open";

    // The same device again: no second note, the bar at once.
    s.keys({"M-d", "Up", "Enter", "Enter"});
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(s.capture().find("AN589:"), std::string::npos) << s.capture();

    s.keys({"Escape"});
    ASSERT_TRUE(s.waitGone(" File ")) << s.capture();
    s.keys({"F3"});
    ASSERT_TRUE(s.waitFor(" 2006:  3FFF  нет чипа или не прочитан")) << s.capture();
    s.keys({"F4"});
    ASSERT_TRUE(s.waitFor(" 0070:  FF FF")) << s.capture();
    EXPECT_EQ(s.capture().find(" 0080:"), std::string::npos) << "128 bytes";
    EXPECT_EQ(s.line(24).substr(0, 19), "  PIC16F628A (800H)");
    s.keys({"Escape"});
    ASSERT_TRUE(s.waitFor("(Enter)")) << s.capture();
    s.keys({"Enter"});
    EXPECT_EQ(s.waitExit(), 0);
}

}  // namespace
}  // namespace lptpic::e2e

// The line test of the real binary on the simulated board: a line toggled
// by its key shows its new level, and q leaves with the board off.
#include <gtest/gtest.h>

#include <string>

#include "tmux_driver.h"

namespace lptpic::e2e {
namespace {

class LineTestE2E : public E2ETest {};

TEST_F(LineTestE2E, ToggleALineThenLeaveWithTheBoardOff) {
    TmuxSession s({"--line-test", "--port=sim:F84", "--trace=lines.trace"});
    ASSERT_TRUE(ready(s, "lptpic line test: sim:F84"));
    // The screen may still be drawing: each row is waited for.
    EXPECT_TRUE(s.waitFor(" 5   Supply off (D4)             6    1")) << s.capture();
    s.keys({"5"});
    ASSERT_TRUE(s.waitFor(" 5   Supply off (D4)             6    0")) << s.capture();
    EXPECT_TRUE(s.waitFor("Data register: 24")) << s.capture();
    s.keys({"q"});
    ASSERT_EQ(s.waitExit(), 0);
    const std::string trace = readWholeFile(s.dir() / "lines.trace");
    const std::string last = trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
    EXPECT_NE(last.find(" 0 34 "), std::string::npos) << last;
}

}  // namespace
}  // namespace lptpic::e2e

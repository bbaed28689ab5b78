// The cursor's shape through the terminal's own cursor style (terminfo Ss and
// Se, DECSCUSR): a block for the hex fields, an underline for the file name,
// the terminal's own style again at the end; nothing of it where there is no Ss.
#include <string>

#include "pty_terminal.h"

namespace lptpic {
namespace {

using namespace std::chrono_literals;

class CursorShapes : public testing::PtyTerminal, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        term_ = GetParam();
        PtyTerminal::SetUp();
    }
    // What the terminal is sent after typing `key`.
    std::string after(const char* key) {
        const std::size_t from = output_.size();
        if (std::string(key) == "q") {
            EXPECT_EQ(quit(), 0);
        } else {
            type(key);
            EXPECT_TRUE(waitKeys(keys_.size() + 1));
            pumpFor(300ms);
        }
        return output_.substr(from);
    }
};

TEST_P(CursorShapes, BlockAndUnderlineThroughTheTerminalsCursorStyle) {
    ASSERT_TRUE(pumpFor(5s, "#"));
    const std::string block = after("b");
    const std::string underline = after("u");
    const std::string atExit = after("q");
    if (term_ == "vt100") {
        for (const std::string& out : {block, underline, atExit}) {
            EXPECT_EQ(out.find(" q"), std::string::npos) << "no cursor style on a terminal without one";
        }
        return;
    }
    EXPECT_NE(block.find("\x1b[2 q"), std::string::npos);
    EXPECT_EQ(block.find("\x1b[4 q"), std::string::npos);
    EXPECT_NE(underline.find("\x1b[4 q"), std::string::npos);
    EXPECT_NE(atExit.find("\x1b[2 q"), std::string::npos) << "Se gives the terminal its own style back";
}

INSTANTIATE_TEST_SUITE_P(Terminals, CursorShapes, ::testing::Values("xterm-256color", "tmux-256color", "vt100"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace lptpic

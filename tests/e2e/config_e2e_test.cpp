// The configuration words by their fields in the real binary: the F3 view on
// an 80x24 and an 80x25 terminal in both languages, and --set written to a
// simulated chip read back by --config.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tmux_driver.h"

namespace lptpic::e2e {
namespace {

namespace fs = std::filesystem;

// The 16F628A word gpasm makes of _FOSC_INTOSCIO & _WDTE_OFF & _PWRTE_ON &
// _MCLRE_ON & _BOREN_ON & _LVP_OFF & _CPD_OFF & _CP_OFF.
constexpr const char* kHex = ":020000000000FE\n:02400E00703F01\n:00000001FF\n";
constexpr const char* kFields = "FOSC=INTOSCIO WDTE=OFF PWRTE=ON MCLRE=ON BOREN=ON LVP=OFF CPD=OFF CP=OFF";

class ConfigE2E : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lptpic-config-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        std::ofstream(dir / "p.hex") << kHex;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    CommandResult lptpic(const std::string& args) const {
        return runCommand("cd " + shellQuote(dir.string()) + " && " + LPTPIC_BINARY + " " + args + " 2>/dev/null");
    }
    fs::path dir;
};

TEST_F(ConfigE2E, TheIdViewShowsTheFieldsAtBothSizesInBothLanguages) {
    if (runCommand("tmux -V >/dev/null 2>&1").status != 0) {
        GTEST_SKIP() << "tmux is not installed";
    }
    for (const int rows : {24, 25}) {
        for (const std::string lang : {"ru", "en"}) {
            SCOPED_TRACE(std::to_string(rows) + " rows, " + lang);
            TmuxSession::Config c;
            c.rows = rows;
            TmuxSession s({"--port=sim:16F628A,fast", "--lang=" + lang, (dir / "p.hex").string()}, c);
            ASSERT_TRUE(s.started());
            ASSERT_TRUE(s.waitFor("AN589")) << s.capture();  // the board note, over the main screen
            s.keys({"Space", "F3"});
            ASSERT_TRUE(s.waitFor("FOSC=")) << s.capture();
            EXPECT_EQ(s.line(18), std::string(" 2007: ") + kFields);
            EXPECT_EQ(s.line(19), "");
            EXPECT_EQ(s.line(24).rfind("  PIC16F628A (800H)", 0), 0U) << "the status row under them";
            EXPECT_EQ(s.line(25).find("F1 Help") != std::string::npos, rows == 25);
            EXPECT_NE(s.line(8).find(lang == "en" ? "ID Locations" : "ID Location and"), std::string::npos);
        }
    }
}

// What --set wrote, --config reads back from the chip; what it prints, given
// back to --set, makes the same word.
TEST_F(ConfigE2E, SetRoundTripsThroughConfig) {
    const std::string port = "--port=sim:16F628A,fast,state=chip.txt";
    ASSERT_EQ(lptpic(port + " --write=p.hex --set=WDTE=ON,FOSC=HS").status, 0);
    const CommandResult read = lptpic(port + " --config");
    ASSERT_EQ(read.status, 0);
    const std::string line = "2007: FOSC=HS WDTE=ON PWRTE=ON MCLRE=ON BOREN=ON LVP=OFF CPD=OFF CP=OFF\n";
    EXPECT_EQ(read.out, line);
    const std::string settings = line.substr(6, line.size() - 7);
    const CommandResult back = lptpic("--device=16F628A --config=p.hex '--set=" + settings + "'");
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.out, line);
    EXPECT_EQ(lptpic("--device=16F628A --config=p.hex").out, std::string("2007: ") + kFields + "\n");
    EXPECT_EQ(lptpic("--device=16F628A --config=p.hex --set=WDTE=maybe").status, 2);
}

}  // namespace
}  // namespace lptpic::e2e

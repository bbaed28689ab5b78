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

// A PIC18F45K22 image as gpasm writes it from CONFIG FOSC=INTIO67,
// WDTEN=OFF, LVP=ON, MCLRE=EXTMCLR: the registers it lacks left out.
constexpr const char* kK22Hex =
    ":020000040000FA\n:0400000080EF00F09D\n:020000040030CA\n:03000100281F3C79\n:02000500BF85B5\n"
    ":060008000FC00FE00F40E5\n:0200000400F00A\n:0400000001020304F2\n:00000001FF\n";

// A PIC18F's bytes set by --set, written and read back by --config in one
// run (its simulated chip keeps no state), one line per register it has;
// the lines given back to --set on the file make the same bytes. The K22's
// lock-out rule, and the errors, each in one line.
TEST_F(ConfigE2E, Pic18SetRoundTripsThroughConfigAndItsErrorsAreOneLine) {
    std::ofstream(dir / "k22.hex") << kK22Hex;
    const std::string port = "--port=sim:18F45K22,fast";
    const CommandResult read = lptpic(port + " --write=k22.hex --set=WDTPS=256,_FOSC_HSMP_1H --config");
    ASSERT_EQ(read.status, 0);
    const std::string lines =
        "300001: FOSC=HSMP PLLCFG=OFF PRICLKEN=ON FCMEN=OFF IESO=OFF\n"
        "300002: PWRTEN=OFF BOREN=SBORDIS BORV=190\n"
        "300003: WDTEN=OFF WDTPS=256\n"
        "300005: CCP2MX=PORTC1 PBADEN=ON CCP3MX=PORTB5 HFOFST=ON T3CMX=PORTC0 P2BMX=PORTD2 MCLRE=EXTMCLR\n"
        "300006: STVREN=ON LVP=ON XINST=OFF DEBUG=OFF\n"
        "300008: CP0=OFF CP1=OFF CP2=OFF CP3=OFF\n"
        "300009: CPB=OFF CPD=OFF\n"
        "30000A: WRT0=OFF WRT1=OFF WRT2=OFF WRT3=OFF\n"
        "30000B: WRTC=OFF WRTB=OFF WRTD=OFF\n"
        "30000C: EBTR0=OFF EBTR1=OFF EBTR2=OFF EBTR3=OFF\n"
        "30000D: EBTRB=OFF\n";
    EXPECT_EQ(read.out, lines);
    std::string settings;
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at);
        settings += (settings.empty() ? "" : ",") + lines.substr(at + 8, end - at - 8);
        at = end + 1;
    }
    const CommandResult back = lptpic("--device=18F45K22 --config=k22.hex '--set=" + settings + "'");
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.out, lines);

    struct Case {
        std::string args;
        int status;
        std::string line;  // a part of what is printed
    };
    const Case cases[] = {
        {port + " --write=k22.hex --set=LVP=OFF", 1,
         "lptpic: k22.hex sets LVP=OFF: this board enters the PIC18F45K22 by the low-voltage key alone and could not "
         "enter it again; nothing written (--force writes it)"},
        {port + " --write=k22.hex --set=MCLRE=INTMCLR --force", 0, "warning: k22.hex sets MCLRE=INTMCLR"},
        {"--device=18F45K22 --config=k22.hex --set=FOSC=maybe", 2,
         "lptpic: --set: unknown value 'maybe' of FOSC (PIC18F45K22: LP XT HSHP HSMP ECHP"},
        {"--device=18F45K22 --config=k22.hex --set=WDTPS=0x01", 2, "unknown value '0x01' of WDTPS"},
        {"--device=18F45K22 --config=k22.hex --set=PLLDIV=1", 2,
         "unknown configuration field 'PLLDIV' (fields of PIC18F45K22: FOSC PLLCFG PRICLKEN"},
        {"--device=18F45K22 --config=k22.hex --set=LVP=OFF,LVP=ON", 2, "LVP is set twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandResult r =
            runCommand("cd " + shellQuote(dir.string()) + " && " + LPTPIC_BINARY + " " + c.args + " 2>&1");
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace lptpic::e2e

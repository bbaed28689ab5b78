#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/options.h"

namespace lptpic {
namespace {

TEST(OptionsTest, AcceptedCommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string port;
        std::string trace;
        int device;
        std::optional<std::string> hexFile;
    };
    const Case cases[] = {
        {{}, "/dev/parport0", "", 6, std::nullopt},
        {{"prog.hex"}, "/dev/parport0", "", 6, "prog.hex"},
        {{"a.hex", "b.hex", "c"}, "/dev/parport0", "", 6, "a.hex"},  // further files are ignored
        {{"--port=sim", "--trace=t.log", "x.hex"}, "sim", "t.log", 6, "x.hex"},
        {{"x.hex", "--port=sim:F84,fast"}, "sim:F84,fast", "", 6, "x.hex"},  // options anywhere
        {{"--port=/dev/parport1", "--device=F84"}, "/dev/parport1", "", 3, std::nullopt},
        {{"--port=1"}, "1", "", 6, std::nullopt},  // /dev/parport1
        {{"--port=parport1"}, "parport1", "", 6, std::nullopt},
        {{"--device=c83"}, "/dev/parport0", "", 0, std::nullopt},
        {{"--device=PIC16CE623"}, "/dev/parport0", "", 4, std::nullopt},
        {{"--device=pic16f83"}, "/dev/parport0", "", 2, std::nullopt},
        {{"--device=Ce625", "--device=C84"}, "/dev/parport0", "", 1, std::nullopt},  // the last one wins
        {{"-x.hex"}, "/dev/parport0", "", 6, "-x.hex"},  // one dash is a file name
        {{std::string(300, 'l') + ".hex"}, "/dev/parport0", "", 6, std::string(300, 'l') + ".hex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        Options o;
        std::string error;
        ASSERT_EQ(parseOptions(c.args, o, error), ParseResult::Run) << error;
        EXPECT_EQ(o.port.text, c.port);
        ASSERT_NE(o.port.kind, nullptr);
        EXPECT_EQ(o.port.kind->name, std::string(c.port.rfind("sim", 0) == 0 ? "sim" : "ppdev"));
        EXPECT_EQ(o.trace, c.trace);
        EXPECT_EQ(o.device, c.device);
        EXPECT_EQ(o.hexFile, c.hexFile);
    }
}

TEST(OptionsTest, RefusedCommandLinesGiveOneLine) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"x.hex", "--verbose"}, "--verbose"},
        {{"--port"}, "--port"},
        {{"--port="}, "--port"},
        {{"--port=lpt1"}, "lpt1"},
        {{"--port=io:ff"}, "out of range"},
        {{"--port=io:12345"}, "out of range"},
        {{"--port=sim:X99"}, "--port"},
        {{"--trace="}, "--trace"},
        {{"--device=F85"}, "F85"},
        {{"--device=PIC16"}, "PIC16"},
        {{"--device"}, "--device"},
        {{"--help=1"}, "--help=1"},
        {{"--"}, "--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        Options o;
        std::string error;
        EXPECT_EQ(parseOptions(c.args, o, error), ParseResult::Error);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(OptionsTest, HelpAndVersionWinOverTheRest) {
    Options o;
    std::string error;
    EXPECT_EQ(parseOptions({"x.hex", "--help", "--bogus"}, o, error), ParseResult::Help);
    EXPECT_EQ(parseOptions({"--version"}, o, error), ParseResult::Version);
    EXPECT_NE(usageText().find("--port=PORT"), std::string::npos);
    // The port forms come from the table of port kinds, laid out as ever.
    EXPECT_NE(usageText().find("  --port=PORT      /dev/parportN (also N or parportN; default /dev/parport0),\n"
                               "                   io:378 (hexadecimal, root only),\n"
                               "                   or sim[:DEVICE][,state=FILE][,fast] for a simulated programmer\n"
                               "  --trace=FILE"),
              std::string::npos)
        << usageText();
    EXPECT_EQ(versionText().rfind("lptpic ", 0), 0U);
}

}  // namespace
}  // namespace lptpic

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/options.h"
#include "device/device.h"
#include "port/ftdi_port.h"
#include "device/device.h"
#include "sim/sim_options.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace lptpic {
namespace {

// Command lines refused with one line of error that names what is wrong.
struct Refused {
    std::vector<std::string> args;
    const char* mentions;
};

template <std::size_t N>
void expectRefused(const Refused (&cases)[N]) {
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.args.back());
        Options o;
        std::string error;
        EXPECT_EQ(parseOptions(c.args, o, error), ParseResult::Error);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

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
        {{"x.hex", "--port=sim:F84,fast"}, "sim:F84,fast", "", 3, "x.hex"},  // options anywhere; the simulated chip
        {{"--port=sim:F84", "--device=C84"}, "sim:F84", "", 1, std::nullopt},  // a device named wins
        {{"--port=/dev/parport1", "--device=F84"}, "/dev/parport1", "", 3, std::nullopt},
        {{"--port=1"}, "1", "", 6, std::nullopt},  // /dev/parport1
        {{"--port=parport1"}, "parport1", "", 6, std::nullopt},
        {{"--device=c83"}, "/dev/parport0", "", 0, std::nullopt},
        {{"--device=PIC16CE623"}, "/dev/parport0", "", 4, std::nullopt},
        {{"--device=pic16f83"}, "/dev/parport0", "", 2, std::nullopt},
        {{"--device=Ce625", "--device=C84"}, "/dev/parport0", "", 1, std::nullopt},  // the last one wins
        {{"--", "-x.hex", "--blank"}, "/dev/parport0", "", 6, "-x.hex"},  // after --, files
        {{"--"}, "/dev/parport0", "", 6, std::nullopt},
        {{std::string(300, 'l') + ".hex"}, "/dev/parport0", "", 6, std::string(300, 'l') + ".hex"},
        {{"--device=18F1220", "--detect"}, "/dev/parport0", "", static_cast<int>(*deviceByName("18F1220")),
         std::nullopt},  // a PIC18F's device ID by its own frames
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

// Without --device the program starts on the simulated chip's device: the
// one the port names, else the one its state file holds; --device wins. The
// state file is read only when the device is settled (as the user, once
// root is given up), never while the command line is parsed; a FIFO there
// blocks neither.
TEST(OptionsTest, SimulatedChipChoosesTheDeviceUnlessOneIsGiven) {
    const testing::ScratchDir scratch("options");
    const std::string dir = scratch.str();
    const std::string c84 = dir + "/options_c84.txt";
    std::ofstream(c84) << "device C84\n";
    const std::string broken = dir + "/options_broken.txt";
    std::ofstream(broken) << "0000: 3FFF\n";
    const std::string fifo = dir + "/options_fifo.txt";
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int parsed;  // the device after parseOptions
        int device;  // and once it is settled
        std::vector<SavedArg> saved = {};
    };
    // A saved device comes after the chip that the simulator's state file names.
    const std::vector<SavedArg> f84 = {{"--device=F84", "user.conf:1"}};
    const Case cases[] = {
        {{"--port=sim:F84,fast"}, 3, 3},
        {{"--port=sim:c83"}, 0, 0},
        {{"--port=sim:F84", "--device=CE623"}, 4, 4},
        {{"--device=CE623", "--port=sim:F84"}, 4, 4},
        {{"--port=sim,state=" + c84}, 6, 1},
        {{"--port=sim:F83,state=" + c84}, 2, 2},  // the board refuses the file; the program keeps to F83
        {{"--port=sim,state=" + c84, "--device=F84"}, 3, 3},
        {{"--port=sim,fast"}, 6, 6},  // nothing named: the program's own default
        {{"--port=sim,state=" + dir + "/options_missing.txt"}, 6, 6},
        {{"--port=sim,state=" + broken}, 6, 6},
        {{"--port=sim,state=" + fifo}, 6, 6},
        {{"--port=sim,state=" + c84}, 6, 1, f84},
        {{"--port=sim,state=" + dir + "/options_missing.txt"}, 6, 3, f84},
        {{"--port=sim,fast"}, 3, 3, f84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // In a child: a state file read that waited on the FIFO would end it there.
        EXPECT_EQ(testing::inChild([&c] {
                      Options o;
                      std::string error;
                      if (parseOptions(c.args, o, error, c.saved) != ParseResult::Run || o.device != c.parsed) {
                          std::fprintf(stderr, "parsed: %d %s\n", o.device, error.c_str());
                          return 1;
                      }
                      if (!settleDevice(o, error) || o.device != c.device) {
                          std::fprintf(stderr, "settled: %d %s\n", o.device, error.c_str());
                          return 2;
                      }
                      return 0;
                  }),
                  0);
    }
    std::remove(fifo.c_str());
    // The simulator numbers its devices as the device menu does.
    for (std::size_t i = 0; i < kOriginalDevices; ++i) {
        const std::string name(deviceInfo(i).short_);
        SimOptions sim;
        std::string error;
        ASSERT_TRUE(parseSimPort("sim:" + name, sim, error)) << error;
        EXPECT_EQ(deviceIndex(name), sim.device) << name;
    }
    std::remove(c84.c_str());
    std::remove(broken.c_str());
}

// Every device by the name printed on the chip, PIC optional, any case; the
// original seven also by their short names. Nothing else is a device.
TEST(OptionsTest, EveryDeviceByItsChipName) {
    std::string help;  // --help with its rows run together
    for (const char c : usageText()) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0 || (!help.empty() && help.back() != ' ')) {
            help += std::isspace(static_cast<unsigned char>(c)) != 0 ? ' ' : c;
        }
    }
    for (std::size_t i = 0; i < kDevices.size(); ++i) {
        const std::string name(kDevices[i].name);
        std::string lower = name;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        for (const std::string& given : {name, name.substr(3), lower, lower.substr(3)}) {
            Options o;
            std::string error;
            ASSERT_EQ(parseOptions({"--device=" + given}, o, error), ParseResult::Run) << given << ": " << error;
            EXPECT_EQ(o.device, i) << given;
        }
        EXPECT_NE(help.find(" " + std::string(kDevices[i].short_) + " "), std::string::npos) << "--help lists " << name;
    }
    const Refused refused[] = {
        // Parts that need another algorithm, said as --detect says it.
        {{"--device=16F628"}, "--device=16F628: the PIC16F628 needs another algorithm: not supported"},
        {{"--device=PIC16F628"}, "--device=PIC16F628: the PIC16F628 needs another algorithm: not supported"},
        {{"--device=pic16f877"}, "the PIC16F877 needs another algorithm"},
        // A slip of the keys: the nearest names, as the name was typed.
        {{"--device=16F682A"}, "unknown device '16F682A': did you mean 16F628A?"},  // two swapped
        {{"--device=PIC16F628B"}, "unknown device 'PIC16F628B': did you mean 16F628A?"},
        {{"--device=12F765"}, "did you mean 12F675?"},
        {{"--device=16F8877"}, "did you mean 16F887 or 16F18877?"},
        {{"--device=F85"}, "unknown device 'F85': did you mean F83 or F84?"},
        {{"--device=ce62"}, "did you mean CE623, CE624 or CE625?"},
        {{"--device=F628A"}, "unknown device 'F628A': did you mean 16F628A?"},  // short names are the seven's alone
        {{"--device=PIC12F675X"}, "12F675X"},
        // Nothing near, or too many: the whole list.
        {{"--device=PIC24FJ64"}, "unknown device 'PIC24FJ64' (one of C83 "},
        {{"--device=16F8"}, "(one of C83 C84 F83 F84 CE623 CE624 CE625 16F84A 16F627A 16F628A 16F648A 16F87 16F88 "
                             "16F873A 16F874A 16F876A 16F877A 12F629 12F675 16F630 16F676 16F882 16F883 16F884 16F886 "
                             "16F887 12F1822 "},
        // The 16LF twins of the enhanced mid-range take at most 3.6 V: not the board's 5 V.
        {{"--device=16LF1827"}, "--device=16LF1827: the PIC16LF1827 takes at most 3.6 V while it is programmed and "
                                "the board gives 5 V: not supported"},
        {{"--device=pic12lf1840"}, "the PIC12LF1840 takes at most 3.6 V"},
        {{"--device=18LF46K22"}, "the PIC18LF46K22 takes at most 3.6 V"},
        {{"--device=PIC18LF14K50"}, "the PIC18LF14K50 takes at most 3.6 V"},
        {{"--device=16LF18877"}, "the PIC16LF18877 takes at most 3.6 V"},
        {{"--device=pic16lf15355"}, "the PIC16LF15355 takes at most 3.6 V"},
        // The 1XK50 parts take 8-9 V and have no key entry: nothing goes to them without --vpp, --force or not.
        {{"--device=18F14K50", "--read=x.hex"},
         "the PIC18F14K50 is entered only by 8.0-9.0 V on MCLR: declare what the board gives with --vpp=VOLTS: "
         "nothing is sent to it"},
        {{"--device=18F13K50", "--erase", "--force"}, "the PIC18F13K50 is entered only by 8.0-9.0 V on MCLR"},
        {{"--device=18F13K50", "--erase", "--vpp=12"}, "the PIC18F13K50 takes 8.0-9.0 V on MCLR"},
        {{"--device=18F14K50", "--detect"}, "the PIC18F14K50 is entered only by 8.0-9.0 V on MCLR"},
        {{"--port=sim:18F4620"}, "the simulated board holds no PIC18F4620 yet"},
        // The baseline parts close the list.
        {{"--device=16F8"}, "16F18345 10F200 10F202 10F204 10F206 10F220 10F222 12F508 12F509 12F510 16F505 16F506 "
                            "16F54 16F57 16F59 18F2455 "},
    };
    expectRefused(refused);
}

TEST(OptionsTest, RefusedCommandLinesGiveOneLine) {
    const Refused cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"x.hex", "--verbose"}, "--verbose"},
        {{"--port"}, "--port"},
        {{"--port="}, "--port"},
        {{"--port=lpt1"}, "lpt1"},
        {{"--port=io:ff"}, "out of range"},
        {{"--port=io:12345"}, "out of range"},
        {{"--port=sim:X99"}, "--port"},
        {{"--port=sim,fault=never@zz"}, "--port: simulator fault 'never@zz': bad address 'zz'"},
        {{"--trace="}, "--trace"},
        {{"--trace-raw="}, "option --trace-raw needs a file name"},
        {{"--trace-raw"}, "--trace-raw needs a value"},
        {{"--board="}, "option --board needs a board: --board=AN589 or --board=FILE"},
        {{"--board"}, "--board needs a value"},
        {{"--device=F85"}, "F85"},
        {{"--device=PIC16"}, "PIC16"},
        {{"--device"}, "--device"},
        {{"--lang"}, "--lang"},
        {{"--lang="}, "unknown language '' (ru or en)"},
        {{"--lang=de"}, "--lang: unknown language 'de'"},
        {{"--help=1"}, "--help=1"},
        {{"--slow=0"}, "--slow=N"},
        {{"--slow=11"}, "--slow=N"},
        {{"--slow"}, "--slow"},
        {{"--bit-delay=-1"}, "--bit-delay=US"},
        {{"--bit-delay=20000"}, "--bit-delay=US"},
        {{"--vpp"}, "--vpp needs a value"},
        {{"--vpp=4.9"}, "--vpp=VOLTS"},
        {{"--vpp=15.1"}, "--vpp=VOLTS"},
        {{"--vpp=9.25"}, "--vpp=VOLTS"},
        {{"--vpp=9."}, "--vpp=VOLTS"},
        {{"--vpp=.5"}, "--vpp=VOLTS"},
        {{"--vpp=9V"}, "--vpp=VOLTS"},
        {{"--vpp=9", "--device=16F84", "--blank"},
         "the board is declared to give 9.0 V (--vpp); the PIC16F84 takes 12.0-14.0 V on MCLR"},
        {{"--vpp=13", "--device=16F882", "--read=a.hex"},
         "the board is declared to give 13.0 V (--vpp); the PIC16F882 takes 10.0-12.0 V on MCLR"},
        {{"-Q"}, "unknown option '-Q' (try --help; a file named so goes after --)"},
        {{"-x.hex"}, "unknown option '-x.hex'"},
        {{"--port=sim:F84", "--blank", "-Q"}, "unknown option '-Q'"},
    };
    expectRefused(cases);
}

// Several --port: each its own programmer in the command-line mode, in the
// order given; a saved port gives way to the command line's.
TEST(OptionsTest, SeveralPortsRunTheOperationsOnEach) {
    Options o;
    std::string error;
    const std::vector<SavedArg> saved = {{"--port=/dev/parport1", "settings"}};
    ASSERT_EQ(parseOptions({"--port=sim:F84,state=a", "--port=ftdi,interface=B", "--blank"}, o, error, saved),
              ParseResult::Run)
        << error;
    ASSERT_EQ(o.ports.size(), 2U);
    EXPECT_EQ(o.ports[0].text, "sim:F84,state=a");
    EXPECT_EQ(o.ports[1].text, "ftdi,interface=B");
    EXPECT_EQ(o.port.text, "sim:F84,state=a");
    EXPECT_EQ(o.device, 3) << "the simulated chip's device";

    const Refused refused[] = {
        {{"--port=sim:F84", "--port=sim:F84", "--blank"},
         "--port=sim:F84 is given twice: each --port is a programmer of its own"},
        {{"--port=sim:F84,state=a", "--port=sim:F84,fast,state=a", "--blank"},
         "state=a is given to two simulated ports: each keeps a chip of its own"},
        {{"--port=sim:F84,state=a", "--port=sim:F84,state=b"},
         "--port is given once here: several ports go with an operation, which runs on each at once"},
        {{"--port=sim:F84,state=a", "--port=sim:F84,state=b", "--line-test"}, "--port is given once here"},
        {{"--port=sim:F84,state=a", "--port=sim:CE625,state=b", "--blank"},
         "the simulated ports hold different devices: --device=NAME says which one the operations are for"},
        {{"--port=sim:F84,state=a", "--port=sim:F84,state=b", "--blank", "--trace=t"},
         "--trace and --trace-raw record one port: they go with one --port"},
        {{"--port=sim:F84,state=a", "--port=sim:F84,state=b", "--read=r.hex"},
         "--read, --read-all and --write=- or --verify=- take one file for one chip: they go with one --port"},
        {{"--port=sim:F84,state=a", "--port=sim:F84,state=b", "--write=-"}, "they go with one --port"},
    };
    expectRefused(refused);
}

// Read later, once root is given up: the board's name or file as given.
TEST(OptionsTest, BoardAndRawTraceGoToTheLinkAsGiven) {
    Options o;
    std::string error;
    EXPECT_EQ(o.board, "") << "AN589 unless told";
    ASSERT_EQ(parseOptions({"--board=my.board", "--trace-raw=raw.txt", "--line-test"}, o, error), ParseResult::Run)
        << error;
    EXPECT_EQ(o.board, "my.board");
    EXPECT_EQ(o.rawTrace, "raw.txt");
}

TEST(OptionsTest, TimingMargins) {
    Options o;
    std::string error;
    EXPECT_EQ(o.slow, 1U);
    EXPECT_EQ(o.bitDelayUs, 0U);
    ASSERT_EQ(parseOptions({"--slow=10", "--bit-delay=250"}, o, error), ParseResult::Run) << error;
    EXPECT_EQ(o.slow, 10U);
    EXPECT_EQ(o.bitDelayUs, 250U);
}

// The chip sessions' real-time priority: on unless turned off, the last word wins.
TEST(OptionsTest, RealTimePriority) {
    struct Case {
        std::vector<std::string> args;
        bool realtime;
    };
    const Case cases[] = {
        {{}, true},
        {{"--no-realtime"}, false},
        {{"--realtime=no"}, false},
        {{"--realtime=NO", "--device=F84", "--blank"}, false},
        {{"--no-realtime", "--realtime=yes"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        Options o;
        std::string error;
        ASSERT_EQ(parseOptions(c.args, o, error), ParseResult::Run) << error;
        EXPECT_EQ(o.realtime, c.realtime);
    }
    expectRefused({{{"--realtime"}, "--realtime=yes or --realtime=no"}, {{"--realtime=1"}, "not '1'"}});
}

// The board's declared programming voltage, in tenths of a volt; a part
// that takes it is programmed in either mode.
TEST(OptionsTest, TheBoardsProgrammingVoltage) {
    for (const auto& [arg, tenths] : {std::pair{"--vpp=9", 90}, std::pair{"--vpp=8.5", 85}, std::pair{"--vpp=13.0", 130},
                                      std::pair{"--vpp=5", 50}, std::pair{"--vpp=15", 150}}) {
        Options o;
        std::string error;
        EXPECT_EQ(o.vppTenths, 0) << "none declared unless told";
        ASSERT_EQ(parseOptions({arg, "--device=16F1827", "--blank"}, o, error), ParseResult::Run) << arg << error;
        EXPECT_EQ(o.vppTenths, tenths) << arg;
    }
}

TEST(OptionsTest, OperationsMakeTheCommandLineMode) {
    Options o;
    std::string error;
    ASSERT_EQ(parseOptions({"--device=F84", "--erase", "--write=a.hex", "--memory=program", "--go", "-q",
                            "--protect", "--verify=b.hex", "--read=c.hex", "--force", "--repeat", "--log=l.txt",
                            "--blank", "--reset", "--detect", "--read-all=d.hex"},
                           o, error),
              ParseResult::Run)
        << error;
    ASSERT_TRUE(o.isBatch());
    std::vector<std::string> ops;
    for (const BatchOp& op : o.batch.ops) {
        ops.push_back(std::string(batchName(op.kind)) + (op.file.empty() ? "" : ":" + op.file));
    }
    EXPECT_EQ(ops, (std::vector<std::string>{"erase", "write:a.hex", "go", "verify:b.hex", "read:c.hex", "blank",
                                             "reset", "detect", "read-all:d.hex"}));
    EXPECT_EQ(o.batch.region, Region::Program);
    EXPECT_TRUE(o.batch.protect && o.batch.force && o.batch.quiet && o.batch.repeat);
    EXPECT_EQ(o.batch.log, "l.txt");
    EXPECT_EQ(o.device, 3);

    Options sim;
    ASSERT_EQ(parseOptions({"--port=sim:CE624,fast", "--blank"}, sim, error), ParseResult::Run) << error;
    EXPECT_EQ(sim.device, 5) << "the simulated chip names the device";
    Options screen;
    ASSERT_EQ(parseOptions({"x.hex"}, screen, error), ParseResult::Run);
    EXPECT_FALSE(screen.isBatch());

    // --detect finds out what the chip is: no device needed.
    Options detect;
    ASSERT_EQ(parseOptions({"--detect", "--repeat"}, detect, error), ParseResult::Run) << error;
    EXPECT_TRUE(detect.isBatch());
    EXPECT_FALSE(detect.deviceGiven);
    // The newer devices all have data memory and are erased electrically.
    for (const char* device : {"16F628A", "pic12f675", "16F887"}) {
        Options o;
        ASSERT_EQ(parseOptions({std::string("--device=") + device, "--erase", "--blank", "--memory=data"}, o, error),
                  ParseResult::Run)
            << device << ": " << error;
    }
}

TEST(OptionsTest, CommandLineModeRefusals) {
    const Refused cases[] = {
        {{"--write=a.hex"}, "--device=NAME"},  // never a default device for an operation
        {{"--port=sim", "--blank"}, "--device=NAME"},
        {{"--device=CE625", "--erase"}, "cannot be erased"},
        {{"--device=CE623", "--blank", "--memory=data"}, "no data memory"},
        {{"--device=F84", "--blank", "--memory=eeprom"}, "eeprom"},
        {{"--device=F84", "--write"}, "--write=FILE"},
        {{"--device=F84", "--read="}, "--read=FILE"},
        {{"--device=F84", "--log=", "--go"}, "--log"},
        {{"--device=F84", "--protect"}, "operation"},  // a setting alone does nothing: say so
        {{"-q"}, "operation"},
        {{"--device=F84", "--go", "x.hex"}, "--write=FILE"},
        {{"--detect", "--write=a.hex"}, "--device=NAME (C83 C84 F83 F84 CE623 CE624 CE625 16F84A"},
        {{"--device=CE624", "--detect", "--erase"}, "cannot be erased"},
        {{"--device=F84", "--read-all"}, "--read-all=FILE"},
        // The standard input is read once and cannot answer the next-chip
        // question as well; the standard output takes one file.
        {{"--device=F84", "--read=-", "--read-all=/dev/stdout"}, "--read=- goes once"},
        {{"--device=F84", "--write=-", "--repeat"}, "--repeat does not go with --write=- or --verify=-"},
        {{"--device=F84", "--repeat", "--verify=/dev/stdin"}, "--repeat does not go with --write=- or --verify=-"},
        {{"--device=F84", "--read=-", "--repeat"}, "--repeat does not go with --read=-"},
    };
    expectRefused(cases);
    Options both;
    std::string error;
    EXPECT_EQ(parseOptions({"--device=F84", "--write=-", "--verify=-", "--read=-"}, both, error), ParseResult::Run)
        << error;

    // The rules that need the device a state file names: applied once it is settled.
    const testing::ScratchDir scratch("options");
    const std::string dir = scratch.str();
    const std::string ce625 = dir + "/options_ce625.txt";
    std::ofstream(ce625) << "device CE625\n";
    const Refused settled[] = {
        {{"--port=sim,state=" + ce625, "--erase"}, "--erase: the PIC16CE625 cannot be erased"},
        {{"--port=sim,state=" + dir + "/options_none.txt", "--blank"}, "--device=NAME"},
    };
    for (const Refused& c : settled) {
        SCOPED_TRACE(c.args.front());
        Options o;
        std::string error;
        ASSERT_EQ(parseOptions(c.args, o, error), ParseResult::Run) << error;
        EXPECT_FALSE(settleDevice(o, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
    std::remove(ce625.c_str());
}

// --config=FILE reads a file alone; --config is an operation; --set goes
// with a file and is checked against the device, naming what it has.
// --device=auto leaves the device to the chip's ID, and the rules that
// depend on it to the run; the full screen and a file alone read no chip.
TEST(OptionsTest, DeviceAutoGoesWithAnOperation) {
    Options o;
    std::string error;
    ASSERT_EQ(parseOptions({"--port=sim:F84", "--device=AUTO", "--erase", "--memory=data"}, o, error),
              ParseResult::Run)
        << error;
    EXPECT_TRUE(o.batch.autoDevice);
    ASSERT_TRUE(o.batch.deviceRules);
    EXPECT_EQ(o.batch.deviceRules(o.batch, 6), "--erase: the PIC16CE625 cannot be erased");
    EXPECT_EQ(o.batch.deviceRules(o.batch, *deviceByName("16F628A")), "");
    Options named;
    ASSERT_EQ(parseOptions({"--device=auto", "--device=F84", "--blank"}, named, error), ParseResult::Run);
    EXPECT_FALSE(named.batch.autoDevice);
    EXPECT_EQ(named.device, 3);
    const Refused cases[] = {
        {{"--device=auto"}, "--device=auto goes with an operation"},
        {{"--device=auto", "x.hex"}, "--device=auto goes with an operation"},
        {{"--device=auto", "--config=x.hex"}, "--device=auto goes with an operation"},
    };
    expectRefused(cases);
}

TEST(OptionsTest, ConfigurationOptions) {
    Options file;
    std::string error;
    ASSERT_EQ(parseOptions({"--device=16F628A", "--config=p.hex", "--set=WDTE=ON", "--set=CP=ON"}, file, error),
              ParseResult::Run)
        << error;
    EXPECT_EQ(file.configFile, "p.hex");
    EXPECT_FALSE(file.isBatch()) << "the port is not touched";
    EXPECT_EQ(file.batch.settings, "WDTE=ON,CP=ON");
    Options chip;
    ASSERT_EQ(parseOptions({"--port=sim:16F88,fast", "--config", "--write=a.hex", "--set=IESO=OFF"}, chip, error),
              ParseResult::Run)
        << error;
    ASSERT_EQ(chip.batch.ops.size(), 2U);
    EXPECT_EQ(chip.batch.ops[0].kind, BatchKind::Config);
    const Refused cases[] = {
        {{"--device=16F628A", "--write=a.hex", "--set=WDTE=maybe"},
         "--set: unknown value 'maybe' of WDTE (PIC16F628A: OFF ON)"},
        {{"--device=16F628A", "--config=p.hex", "--set=WRT=OFF"},
         "--set: unknown configuration field 'WRT' (fields of PIC16F628A: FOSC WDTE PWRTE MCLRE BOREN LVP CPD CP)"},
        {{"--device=F84", "--write=a.hex", "--set="}, "--set needs FIELD=VALUE"},
        {{"--device=F84", "--blank", "--set=WDTE=ON"}, "goes with --write=FILE, --verify=FILE or --config=FILE"},
        {{"--device=F84", "--set=WDTE=ON"}, "goes with --write=FILE"},
        {{"--device=F84", "--config="}, "--config=FILE needs a file"},
        {{"--config=p.hex"}, "--config=FILE needs the device"},
        {{"--device=F84", "--config=p.hex", "--blank"}, "--config=FILE goes alone"},
        {{"--device=F84", "--config=p.hex", "--force"}, "--config=FILE goes alone"},
        {{"--config"}, "--device=NAME"},
    };
    expectRefused(cases);
}

// The simulator's faults are checked against the chip that runs: the one
// the port names, else the one its state file holds, else the F84 the
// board starts with, whatever --device says.
TEST(OptionsTest, SimulatorFaultsFitTheChipThatRuns) {
    const std::string dir = ::testing::TempDir();
    const std::string ce625 = dir + "/options_faults_ce625.txt";
    std::ofstream(ce625) << "device CE625\n";
    struct Case {
        std::vector<std::string> args;
        const char* refused;  // part of the message; "" when accepted
    };
    const Case cases[] = {
        {{"--port=sim,fault=never@1FFF", "--device=F84"}, "--port: simulator fault 'never@1FFF': no address 1FFF in a PIC16F84"},
        {{"--port=sim,fault=never@1FFF", "--device=16F877A"}, "no address 1FFF in a PIC16F84"},
        {{"--port=sim,fault=never@3FF", "--device=F84"}, ""},
        {{"--port=sim,fault=pulses:3@10", "--device=F84", "--blank"},
         "simulator fault 'pulses:3@10': only the EPROM parts (CE623 CE624 CE625) take pulses, not the PIC16F84"},
        {{"--port=sim,state=" + ce625 + ",fault=pulses:3@10"}, ""},
        {{"--port=sim,state=" + ce625 + ",fault=never@7FF", "--device=F84"}, ""},
        {{"--port=sim,state=" + ce625 + ",fault=stuck0:1@2100"}, "no address 2100 in a PIC16CE625"},
        {{"--port=sim,state=" + dir + "/options_faults_none.txt,fault=pulses:3@10", "--device=CE625"},
         "only the EPROM parts"},
        {{"--port=sim,fault=portfail@10,fault=empty", "--device=CE623"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        Options o;
        std::string error;
        ASSERT_EQ(parseOptions(c.args, o, error), ParseResult::Run) << error;
        EXPECT_EQ(settleDevice(o, error), *c.refused == '\0') << error;
        EXPECT_TRUE(*c.refused == '\0' ? error.empty() : error.find(c.refused) != std::string::npos) << error;
    }
    std::remove(ce625.c_str());
    std::remove((dir + "/options_faults_none.txt").c_str());
}

// --lang, else LPTPIC_LANG, else Russian; never the locale.
TEST(OptionsTest, ScreenLanguageComesFromTheOptionThenTheEnvironment) {
    struct Case {
        std::vector<std::string> args;
        const char* env;
        std::optional<Language> lang;
        const char* mentions;  // when refused
    };
    const Case cases[] = {
        {{}, nullptr, Language::Russian, ""},
        {{}, "", Language::Russian, ""},
        {{}, "en", Language::English, ""},
        {{}, "RU", Language::Russian, ""},
        {{"--lang=en"}, nullptr, Language::English, ""},
        {{"--lang=En"}, "ru", Language::English, ""},  // the option wins
        {{"--lang=ru"}, "xx", Language::Russian, ""},  // also over a name it does not know
        {{"--lang=ru", "--lang=en"}, nullptr, Language::English, ""},
        {{}, "de_DE.UTF-8", std::nullopt, "LPTPIC_LANG: unknown language 'de_DE.UTF-8' (ru or en)"},
        // The command-line mode speaks English: the environment neither chooses nor stops it.
        {{"--port=sim:F84,fast", "--blank"}, "fr", Language::English, ""},
        {{"--port=sim:F84,fast", "--blank"}, "ru", Language::English, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.env == nullptr ? "(unset)" : c.env) + (c.args.empty() ? "" : " " + c.args[0]));
        Options o;
        std::string error;
        ASSERT_EQ(parseOptions(c.args, o, error), ParseResult::Run) << error;
        EXPECT_EQ(screenLanguage(o, c.env, error), c.lang);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
    EXPECT_NE(usageText().find("--lang=LANG      language of the full screen: ru (the default) or en;"),
              std::string::npos);
}

// --help is read in an 80-column terminal: a longer line wraps in the middle of a word.
TEST(OptionsTest, HelpFitsEightyColumns) {
    std::istringstream text(usageText());
    std::string line;
    while (std::getline(text, line)) {
        EXPECT_LE(line.size(), 80U) << line;
    }
}

TEST(OptionsTest, HelpAndVersionWinOverTheRest) {
    Options o;
    std::string error;
    EXPECT_EQ(parseOptions({"x.hex", "--help", "--bogus"}, o, error), ParseResult::Help);
    EXPECT_EQ(parseOptions({"--version"}, o, error), ParseResult::Version);
    // The short forms a new user tries: never a file name for the full screen.
    for (const char* help : {"-h", "-?", "--h"}) {
        Options h;
        EXPECT_EQ(parseOptions({help}, h, error), ParseResult::Help) << help;
        EXPECT_EQ(parseOptions({"--port=sim", help, "--bogus"}, h, error), ParseResult::Help) << help;
    }
    for (const char* version : {"-V", "-v"}) {
        Options v;
        EXPECT_EQ(parseOptions({version}, v, error), ParseResult::Version) << version;
    }
    EXPECT_NE(usageText().find("--port=PORT"), std::string::npos);
    // The port forms come from the table of port kinds, laid out as ever.
    const std::string sim = "                   or sim[:DEVICE][,state=FILE][,fast][,fault=F]... (see below)";
    EXPECT_NE(usageText().find(std::string("  --port=PORT      /dev/parportN (also N or parportN; default /dev/parport0),\n"
                                           "                   io:378 (hexadecimal, root only),\n") +
                               (ftdiBuilt() ? "                   ftdi[:VID:PID][,serial=S][,index=N][,interface=A-D] "
                                              "(USB),\n" + sim
                                            : sim + "\n                   ftdi adapters: not in this build (needs "
                                                    "libftdi1-dev)") +
                               "\n  --trace=FILE"),
              std::string::npos)
        << usageText();
    // Below: the simulator's options, faults among them.
    for (const char* form : {"state=FILE", "fault=F", "never@ADDR", "pulses:N@ADDR", "stuck0:MASK@ADDR",
                             "stuck1:MASK@ADDR", "empty", "noprogrammer", "portfail@N"}) {
        EXPECT_NE(usageText().find(form), std::string::npos) << form;
    }
    EXPECT_EQ(versionText().rfind("lptpic ", 0), 0U);
}


// --serial numbers what a write writes, on a place the device has.
TEST(OptionsTest, SerialGoesWithAWriteOnAPlaceTheDeviceHas) {
    const Refused refused[] = {
        {{"--device=F84", "--serial=0x2000,1"}, "--serial goes with --write=FILE"},
        {{"--device=F84", "--verify=a.hex", "--serial=0x2000,1"}, "--serial goes with --write=FILE"},
        {{"--device=F84", "--write=a.hex", "--serial"}, "--serial=ADDR,START[,STEP][,FORM] needs an address"},
        {{"--device=F84", "--write=a.hex", "--serial=0x2000,1,bits"}, "--serial: unknown form 'bits'"},
        {{"--device=F84", "--write=a.hex", "--serial=0x2007,1"}, "--serial: 0x2007 is no place for a number"},
        {{"--device=F84", "--write=a.hex", "--serial=0x2000,70000"}, "past the end of the PIC16F84's user IDs"},
        {{"--device=F84", "--write=a.hex", "--serial-file=n.txt"}, "--serial-file keeps the next number"},
        {{"--device=F84", "--write=a.hex", "--serial=0,1", "--serial-file="}, "--serial-file needs a file name"},
        {{"--port=sim:16F54,fast", "--write=a.hex", "--serial=0x2100,1"}, "0x2100 is no place"},
        {{"--device=F84", "--write=a.hex", "--serial-on-fail=use"}, "--serial-on-fail says what a failed chip"},
        {{"--device=F84", "--write=a.hex", "--serial=0,1", "--serial-on-fail=maybe"},
         "--serial-on-fail=keep or --serial-on-fail=use, not 'maybe'"},
    };
    expectRefused(refused);
    Options o;
    std::string error;
    ASSERT_EQ(parseOptions({"--device=F84", "--write=a.hex", "--serial=0x2100,0x20,2", "--serial-file=n.txt",
                            "--repeat"},
                           o, error),
              ParseResult::Run)
        << error;
    ASSERT_TRUE(o.batch.serial);
    EXPECT_EQ(o.batch.serial->addr, 0x2100U);
    EXPECT_EQ(o.batch.serial->start, 0x20U);
    EXPECT_EQ(o.batch.serial->step, 2U);
    EXPECT_EQ(o.batch.serialFile, "n.txt");
    EXPECT_FALSE(o.batch.serialUsedOnFail);
}

}  // namespace
}  // namespace lptpic

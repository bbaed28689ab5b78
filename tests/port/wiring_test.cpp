// Wiring definitions: the file format, the translation of the line byte and
// the status onto a board's pins, and the raw trace of the registers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "port/bios_printer.h"
#include "port/trace_port.h"
#include "port/wired_registers.h"
#include "port/wiring.h"
#include "support/file_faults.h"
#include "support/scratch_dir.h"

namespace lptpic {

// A wiring shows as the file that defines it.
void PrintTo(const Wiring& w, std::ostream* os) { *os << "\n" << wiringText(w); }

namespace {

std::string dataFile(const char* name) { return std::string(LPTPIC_TEST_DATA) + "/wiring/" + name; }

Wiring loaded(const char* name) {
    Wiring w;
    std::string error;
    EXPECT_TRUE(loadWiring(dataFile(name), w, error)) << error;
    return w;
}

std::string hex2(unsigned v) {
    static constexpr char kHex[] = "0123456789abcdef";
    return {kHex[(v >> 4) & 0xF], kHex[v & 0xF]};
}

// Registers that log every access: "D 34" data, "C 0d" control, "S" a status read.
class LoggedRegisters final : public LptRegisters {
public:
    explicit LoggedRegisters(std::vector<std::string>& log, const std::uint8_t& raw) : log_(log), raw_(raw) {}
    void writeData(std::uint8_t value) override { log_.push_back("D " + hex2(value)); }
    void writeControl(std::uint8_t value) override { log_.push_back("C " + hex2(value)); }
    std::uint8_t readStatus() override {
        log_.push_back("S");
        return raw_;
    }

private:
    std::vector<std::string>& log_;
    const std::uint8_t& raw_;
};

// The BIOS printer over logged registers, through `wiring` or straight on them.
struct Printer {
    explicit Printer(const Wiring* wiring) {
        std::unique_ptr<LptRegisters> regs = std::make_unique<LoggedRegisters>(log, raw);
        if (wiring != nullptr) {
            regs = std::make_unique<WiredRegisters>(std::move(regs), *wiring);
        }
        printer = std::make_unique<BiosPrinter>(std::move(regs), [this] { log.emplace_back("hold"); });
    }
    std::vector<std::string> log;
    std::uint8_t raw = 0xDF;
    std::unique_ptr<BiosPrinter> printer;
};

TEST(WiringFile, ReadsEveryLineWithItsPinInversionOrNone) {
    const Wiring busy = loaded("busy.txt");
    EXPECT_EQ(busy.name(), dataFile("busy.txt"));
    EXPECT_EQ(busy.pinNumber(Line::DataOut), 9);
    EXPECT_EQ(busy.pinNumber(Line::Clock), 1);
    EXPECT_EQ(busy.pinNumber(Line::DataIn), 11);
    EXPECT_TRUE(busy.wire(Line::SupplyOff).inverted);
    EXPECT_FALSE(busy.wire(Line::Vpp).inverted);
    // Pin numbers, any case, CR LF, "none".
    const Wiring open = loaded("opencollector.txt");
    EXPECT_EQ(std::string(open.wire(Line::DataOut).pin->name), "D0");
    EXPECT_EQ(open.pinNumber(Line::Release), 0);
    EXPECT_EQ(open.pinNumber(Line::Run), 0);
    EXPECT_EQ(std::string(open.wire(Line::DataIn).pin->name), "PAPER-END");
    EXPECT_TRUE(open.wire(Line::DataIn).inverted);
    Wiring crlf;
    std::string error;
    std::string text = wiringText(busy);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.insert(at, "\r");
    }
    ASSERT_TRUE(parseWiring(text, "crlf", crlf, error)) << error;
    EXPECT_EQ(crlf, busy);
}

TEST(WiringFile, WhatItWritesReadsBackTheSame) {
    for (const char* name : {"an589.txt", "busy.txt", "opencollector.txt"}) {
        const Wiring w = loaded(name);
        Wiring again;
        std::string error;
        ASSERT_TRUE(parseWiring(wiringText(w), "again", again, error)) << error;
        EXPECT_EQ(again, w) << name;
    }
    EXPECT_EQ(loaded("an589.txt"), an589Wiring()) << "the file in the tests is the built-in one";
}

TEST(WiringFile, RefusesAFaultWithItsRow) {
    const std::string good = wiringText(an589Wiring());  // row 1 a comment, then one row a line
    struct Case {
        std::string text;
        std::string error;
    };
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const Case cases[] = {
        {replaced("clock = D1", "clock D1"), "w:3: expected LINE = PIN, not 'clock D1'"},
        {replaced("clock = D1", "clk = D1"), "w:3: unknown line 'clk' (data-out clock data-release vpp"},
        {replaced("clock = D1", "clock = D9"), "w:3: clock: unknown pin 'D9' (STROBE D0"},
        {replaced("clock = D1", "clock = 18"), "w:3: clock: unknown pin '18'"},
        {replaced("clock = D1", "clock ="), "w:3: clock: no pin after '='"},
        {replaced("clock = D1", "clock = !"), "w:3: clock: no pin after '='"},
        {replaced("clock = D1", "clock = !none"), "w:3: clock: unknown pin 'none'"},
        {replaced("clock = D1", "clock = ACK"), "w:3: clock: ACK is an input (a status pin)"},
        {replaced("data-in = ACK", "data-in = INIT"), "w:8: data-in: INIT is an output"},
        {replaced("clock = D1", "clock = none"), "w:3: clock cannot be none"},
        {replaced("data-in = ACK", "data-in = none"), "w:8: data-in cannot be none"},
        {replaced("clock = D1", "clock = D0"), "w:3: D0 already carries data-out (row 2)"},
        {good + "vpp = D6\n", "w:9: vpp given twice (first on row 5)"},
        {replaced("data-in = ACK\n", ""), "w:7: end of the definition without data-in"},
        {"", "w:1: end of the definition without data-out"},
        {replaced("clock = D1", std::string("clock = D\x01") + std::string(40, 'x')),
         "w:3: clock: unknown pin 'D?xxxxxxxxxxxxxxxxxxxxxx...'"},
    };
    for (const Case& c : cases) {
        Wiring w = an589Wiring();
        std::string error;
        EXPECT_FALSE(parseWiring(c.text, "w", w, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0U) << error;
        EXPECT_EQ(w, an589Wiring()) << "left alone: " << c.error;
    }
    // Optional lines may be none; comments and blank rows anywhere.
    Wiring w;
    std::string error;
    EXPECT_TRUE(parseWiring("\n# a board\n" + replaced("supply-off = D4", "  supply-off=none   # always on\n"), "w", w,
                            error))
        << error;
}

TEST(WiringFile, ByBuiltInNameOrFile) {
    for (const char* name : {"AN589", "an589"}) {
        Wiring w;
        std::string error;
        EXPECT_TRUE(loadWiring(name, w, error)) << error;
        EXPECT_EQ(w, an589Wiring());
        EXPECT_EQ(w.name(), "AN589");
    }
    Wiring w;
    std::string error;
    EXPECT_FALSE(loadWiring("no-such-board", w, error));
    EXPECT_EQ(error, "no-such-board: No such file or directory (and no built-in board is called so: AN589)");
    EXPECT_FALSE(loadWiring(LPTPIC_TEST_DATA, w, error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
    const testing::ScratchDir dir("wiring");
    const std::string big = dir.file("big.txt");
    std::ofstream(big) << std::string(70000, '#');
    EXPECT_FALSE(loadWiring(big, w, error));
    EXPECT_EQ(error, big + ": too large for a wiring definition");

    // A FIFO or a device is no wiring file: refused unopened, never waited on or read without end.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        EXPECT_EQ(testing::inChild([&path] {
                      Wiring special;
                      std::string why;
                      return !loadWiring(path, special, why) &&
                                     why == path + ": not a regular file (and no built-in board is called so: AN589)"
                                 ? 0
                                 : 1;
                  }),
                  0)
            << path;
    }
}

// AN589's definition changes nothing: every register access and every
// status exactly as without it, for every line byte (bits 6 and 7 carry no
// line and are never set).
TEST(WiredRegisters, An589IsTheIdentity) {
    Printer straight(nullptr);
    Printer wired(&an589Wiring());
    for (int raw = 0; raw < 256; ++raw) {
        straight.raw = wired.raw = static_cast<std::uint8_t>(raw);
        for (const int cmd : {kPrinterWrite, kPrinterInit, kPrinterStatus}) {
            for (int byte = 0; byte < 64; byte += cmd == kPrinterWrite ? 1 : 63) {
                ASSERT_EQ(wired.printer->biosprint(cmd, byte), straight.printer->biosprint(cmd, byte));
            }
        }
    }
    EXPECT_EQ(wired.log, straight.log);
    const Wiring& id = an589Wiring();
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        EXPECT_EQ(id.boardStatus(b), b);
        EXPECT_EQ(id.boardLines(b, 0x0C), v & 0x3F);
    }
}

// busy.txt: data out D7, clock STROBE, release D1, vpp D2, supply off !D0,
// MCLR to supply INIT, data in BUSY. The bytes the protocol writes, from the
// probe's init on, land on those pins; the strobe and init pulses never
// reach the clock or MCLR.
TEST(WiredRegisters, PutsEachLineOnItsPinThroughTheBiosPulses) {
    const Wiring busy = loaded("busy.txt");
    Printer p(&busy);
    struct Step {
        int cmd;
        int byte;
        std::vector<std::string> log;
    };
    // Control 0d: STROBE low (clock low; the card inverts it), INIT high (MCLR to supply), select-in as the BIOS has it.
    const Step steps[] = {
        {kPrinterInit, 0, {"C 0d", "hold", "C 0d", "S"}},                // off: MCLR to supply kept high
        {kPrinterWrite, 0x34, {"D 02", "C 0d", "C 0d", "S"}},            // off: released, supply off (pin 2 low)
        {kPrinterWrite, 0x10, {"D 00", "C 09", "C 09", "C 09", "S"}},    // entry: MCLR low
        {kPrinterWrite, 0x08, {"D 05", "C 09", "C 09", "S"}},            // programming voltage, supply on
        {kPrinterWrite, 0x0B, {"D 85", "C 08", "C 08", "C 08", "S"}},    // clock up with a 1
        {kPrinterWrite, 0x09, {"D 85", "C 09", "C 09", "C 09", "S"}},    // clock down, the 1 held
        {kPrinterWrite, 0x0C, {"D 07", "C 09", "C 09", "S"}},            // released to the chip
        {kPrinterStatus, 0, {"S"}},
        {kPrinterWrite, 0x24, {"D 03", "C 0d", "C 0d", "C 0d", "S"}},    // run
    };
    for (const Step& s : steps) {
        p.log.clear();
        p.printer->biosprint(s.cmd, s.byte);
        EXPECT_EQ(p.log, s.log) << "byte " << std::hex << s.byte;
    }
    // Data in on BUSY, as the chip's data; ACK and the BUSY bit as an AN589 board's.
    struct Read {
        std::uint8_t raw;
        int bios;
    };
    for (const Read r : {Read{0x18, 0x90}, Read{0x58, 0x90}, Read{0x98, 0xD0}, Read{0xD8, 0xD0}, Read{0x00, 0x88}}) {
        p.raw = r.raw;
        EXPECT_EQ(p.printer->biosprint(kPrinterStatus, 0), r.bios) << std::hex << int{r.raw};
    }
}

// Without a release line the data output is open collector: high while released.
TEST(WiredRegisters, WithoutAReleaseLineDataOutGoesHighToRelease) {
    const Wiring open = loaded("opencollector.txt");
    EXPECT_EQ(open.dataRegister(0x08), 0x08);
    EXPECT_EQ(open.dataRegister(0x0C), 0x09);
    EXPECT_EQ(open.dataRegister(0x0E), 0x0B);
    EXPECT_EQ(open.dataRegister(0x34), 0x01) << "no supply or MCLR pin: only the data line, released";
    EXPECT_EQ(open.boardLines(0x09, 0x0C), 0x0D) << "the board sees the line released while data out is high";
    EXPECT_EQ(open.lineStatus(0x98), 0xD8) << "PAPER-END low, inverted: a 1";
}

TEST(RawTrace, LogsEveryRegisterAccessAsItGoesToThePort) {
    const testing::ScratchDir dir("wiring");
    const std::string path = dir.file("raw.txt");
    std::ofstream(path) << "earlier\n";
    VirtualClock clock;
    std::vector<std::string> log;
    const std::uint8_t raw = 0x98;
    {
        std::string error;
        auto rawLog = RawTraceRegisters::openLog(path, error);
        ASSERT_TRUE(rawLog) << error;
        BiosPrinter printer(std::make_unique<RawTraceRegisters>(std::move(rawLog),
                                                                std::make_unique<LoggedRegisters>(log, raw), clock),
                            [] {});
        printer.biosprint(kPrinterWrite, 0x34);
        clock.advance(100);
        printer.biosprint(kPrinterInit, 0);
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "earlier\n0 D 34\n0 C 0d\n0 C 0c\n0 S 98\n100 C 08\n100 C 0c\n100 S 98\n");
    EXPECT_EQ(rawTraceLine(123456, 'S', 0xD8), "123456 S d8\n");
    std::string error;
    EXPECT_FALSE(RawTraceRegisters::openLog(dir.file("no-dir/raw.txt"), error));
    EXPECT_NE(error.find("no-dir/raw.txt: No such file or directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace lptpic

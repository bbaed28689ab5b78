// The FTDI backend on a recording adapter: what it queues, when it sends,
// how waits become bytes or sleeps, its wiring, its errors, its port text.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "port/bios_printer.h"
#include "port/ftdi_pins.h"
#include "port/ftdi_port.h"
#include "port/wiring.h"

namespace lptpic {
namespace {

constexpr std::uint64_t kByteUs = 1000000 / kFtdiByteRate;

// Keeps every transfer; answers each byte with a sample that names it
// (its position in the transfer), and takes one byte time per byte.
class RecordingAdapter final : public FtdiTransport {
public:
    explicit RecordingAdapter(VirtualClock& clock) : clock_(clock) {}
    bool exchange(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> samples, std::string& error) override {
        if (gone) {
            error = "USB transfer to the adapter failed: No such device";
            return false;
        }
        transfers.emplace_back(bytes.begin(), bytes.end());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::uint8_t>(i);
        }
        clock_.advance(bytes.size() * kByteUs);
        return true;
    }
    std::vector<std::vector<std::uint8_t>> transfers;
    bool gone = false;

private:
    VirtualClock& clock_;
};

class FtdiQueueTest : public ::testing::Test {
protected:
    FtdiQueueTest() {
        auto a = std::make_unique<RecordingAdapter>(pins);
        adapter = a.get();
        queue = std::make_unique<FtdiQueue>(std::move(a), pins);
    }
    VirtualClock pins;
    RecordingAdapter* adapter;
    std::unique_ptr<FtdiQueue> queue;
};

TEST_F(FtdiQueueTest, SendsLineChangesAndShortWaitsAsOneTransferOnlyWhenASampleIsWanted) {
    queue->put(0x01);
    queue->wait(100);  // 25 byte times: the byte and 25 repeats
    queue->put(0x02);
    const int first = queue->post();  // the pins after 0x02: the next byte's sample
    queue->put(0x03);
    const int second = queue->post();  // after the last byte: a repeat is added for it
    EXPECT_TRUE(adapter->transfers.empty());
    EXPECT_EQ(queue->nowUs(), 28 * kByteUs);

    EXPECT_EQ(queue->collect(second), 28);
    EXPECT_EQ(queue->collect(first), 27);
    ASSERT_EQ(adapter->transfers.size(), 1U);
    std::vector<std::uint8_t> want(1, 0x01);
    want.insert(want.end(), 25, 0x01);
    want.insert(want.end(), {0x02, 0x03, 0x03});
    EXPECT_EQ(adapter->transfers[0], want);
    queue->flush();
    EXPECT_EQ(adapter->transfers.size(), 1U) << "nothing left to send";
}

TEST_F(FtdiQueueTest, LongWaitSleepsAfterItsTransferAndTimeStandingStillCountsTowardTheNext) {
    queue->put(0x01);
    pins.clearWaits();
    queue->wait(kFtdiSleepUs);
    ASSERT_EQ(adapter->transfers.size(), 1U) << "the byte goes out before the sleep";
    ASSERT_EQ(pins.waits().size(), 1U);
    EXPECT_GE(pins.waits()[0], kFtdiSleepUs);

    queue->put(0x02);
    queue->flush();
    pins.advance(60);      // the pins stand still between transfers
    queue->wait(100);      // 60 of the 100 us are over
    queue->put(0x03);
    queue->flush();
    ASSERT_EQ(adapter->transfers.size(), 3U);
    std::vector<std::uint8_t> want(10, 0x02);
    want.push_back(0x03);
    EXPECT_EQ(adapter->transfers[2], want);
}

TEST(FtdiPins, CarryEveryLineByteAndTheBoardsInputs) {
    for (int lines = 0; lines < 0x40; ++lines) {
        const auto pins = ftdiPinsFromLines(static_cast<std::uint8_t>(lines));
        EXPECT_EQ(pins & ~ftdiOutputMask(), 0);
        EXPECT_EQ(ftdiLinesFromPins(pins), lines);
    }
    EXPECT_EQ(ftdiOutputMask(), 0x3F);
    EXPECT_EQ(ftdiPinsFromLines(0x01), 0x01) << "D0 on TXD";
    // A board: ACK carries the data line, PAPER-END low; the BIOS sees a programmer.
    for (const std::uint8_t raw : {std::uint8_t{0x98}, std::uint8_t{0xD8}}) {
        EXPECT_EQ(ftdiRawStatusFromPins(ftdiPinsFromRawStatus(raw)), raw);
        EXPECT_EQ(biosStatusFromRaw(ftdiRawStatusFromPins(ftdiPinsFromRawStatus(raw))) & 0xB8, 0x90);
    }
    // No board: the inputs float high, PAPER-END fails the probe.
    EXPECT_NE(biosStatusFromRaw(ftdiRawStatusFromPins(0xC0)) & 0xB8, 0x90);
}

TEST(FtdiPins, TheBuiltInMapIsTheFt232rTableForEveryByte) {
    const FtdiPinMap builtIn;
    EXPECT_EQ(builtIn.outputMask(), ftdiOutputMask());
    for (int b = 0; b < 0x100; ++b) {
        const auto v = static_cast<std::uint8_t>(b);
        EXPECT_EQ(builtIn.pinsFromLines(v & 0x3F), ftdiPinsFromLines(v & 0x3F)) << b;
        EXPECT_EQ(builtIn.linesFromPins(v), ftdiLinesFromPins(v)) << b;
        EXPECT_EQ(builtIn.rawStatusFromPins(v), ftdiRawStatusFromPins(v)) << b;
        EXPECT_EQ(builtIn.pinsFromRawStatus(v), ftdiPinsFromRawStatus(v)) << b;
    }
}

// An adapter's wiring: its bits by any of their names, inputs and outputs
// anywhere, one bit per line whatever it is called, no parallel-port pins.
TEST(FtdiPins, AnAdapterWiringPutsEachLineOnItsBit) {
    Wiring w;
    std::string error;
    ASSERT_TRUE(parseWiring("data-out = D7\nclock = rxd\ndata-release = none\nvpp = 4\nsupply-off = !CTS\n"
                            "mclr-to-supply = D2\ndata-in = !TXD\n",
                            "mine", w, error, PinSet::Adapter))
        << error;
    EXPECT_FALSE(parseWiring("data-out = D7\nclock = ri\n", "x", w, error, PinSet::Adapter));
    EXPECT_NE(error.find("RI already carries data-out"), std::string::npos) << error;
    EXPECT_FALSE(parseWiring("data-in = ACK\n", "x", w, error, PinSet::Adapter));
    EXPECT_NE(error.find("unknown adapter pin 'ACK'"), std::string::npos) << error;
    ASSERT_TRUE(parseWiring("data-out = D6\nclock = D5\ndata-release = none\nvpp = D4\nsupply-off = !D3\n"
                            "mclr-to-supply = D2\ndata-in = !D0\n",
                            "mine", w, error, PinSet::Adapter))
        << error;
    const FtdiPinMap map(w);
    EXPECT_EQ(map.outputMask(), 0x7C);
    EXPECT_EQ(map.pinsFromLines(0x02), 0x20 | 0x08) << "clock on D5, supply-off inverted on D3";
    EXPECT_EQ(map.pinsFromLines(0x05), 0x40 | 0x08) << "no release line: data out goes high to release";
    EXPECT_EQ(map.linesFromPins(0x10 | 0x08), 0x08) << "programming voltage, supply on";
    // Data in inverted on D0; D7 free, so it reads PAPER-END.
    EXPECT_EQ(map.rawStatusFromPins(0x00) & 0x60, 0x40);
    EXPECT_EQ(map.rawStatusFromPins(0x81) & 0x60, 0x20);
    for (const std::uint8_t raw : {std::uint8_t{0x98}, std::uint8_t{0xD8}}) {
        EXPECT_EQ(map.rawStatusFromPins(map.pinsFromRawStatus(raw)), raw);
    }
    Wiring builtIn;
    ASSERT_TRUE(loadWiring("an589", builtIn, error, PinSet::Adapter)) << error;
    EXPECT_TRUE(builtIn == ftdiBuiltInWiring());
}

TEST(FtdiPort, ReadFrameInOneTransferAndAnAdapterPulledOutFailsEveryCallAfter) {
    VirtualClock pins;
    auto a = std::make_unique<RecordingAdapter>(pins);
    RecordingAdapter& adapter = *a;
    FtdiLink link = openFtdiLink(std::move(a), pins, "ftdi");
    ASSERT_EQ(adapter.transfers.size(), 1U) << "the lines put off at once";
    EXPECT_EQ(adapter.transfers[0], std::vector<std::uint8_t>{ftdiPinsFromLines(kFtdiSafeLines)});

    PrinterPort& port = *link.port;
    EXPECT_TRUE(port.queues());
    std::vector<int> tickets;
    for (int n = 0; n < 14; ++n) {
        port.postWrite(0x0E);
        link.clock->waitUs(1);
        port.postWrite(0x0C);
        tickets.push_back(port.postStatus());
    }
    for (const int t : tickets) {
        (void)port.collectStatus(t);
    }
    EXPECT_EQ(adapter.transfers.size(), 2U);

    adapter.gone = true;
    port.postWrite(0x08);
    try {
        (void)port.biosprint(kPrinterStatus, 0);
        ADD_FAILURE() << "no failure";
    } catch (const PortFailure& f) {
        EXPECT_EQ(std::string(f.what()), "ftdi: USB transfer to the adapter failed: No such device");
    }
    EXPECT_THROW((void)port.biosprint(kPrinterWrite, kFtdiSafeLines), PortFailure) << "the switch-off fails too";
}

struct ParseCase {
    const char* text;
    bool ok;
    int vid, pid;
    const char* serial;
    int index;
    char interface;
};

TEST(FtdiPort, ParsesAdapterSerialIndexAndInterface) {
    const ParseCase cases[] = {
        {"ftdi", true, 0x0403, 0x6001, "", 0, 'A'},
        {"ftdi:0403:6014", true, 0x0403, 0x6014, "", 0, 'A'},
        {"ftdi:0403:6010,interface=B", true, 0x0403, 0x6010, "", 0, 'B'},
        {"ftdi,serial=A12345,index=1", true, 0x0403, 0x6001, "A12345", 1, 'A'},
        {"ftdi:403", false, 0, 0, "", 0, 'A'},
        {"ftdi:0403:60011", false, 0, 0, "", 0, 'A'},
        {"ftdi:0403:6011,interface=d", true, 0x0403, 0x6011, "", 0, 'D'},
        {"ftdi,interface=E", false, 0, 0, "", 0, 'A'},
        {"ftdi,index=x", false, 0, 0, "", 0, 'A'},
        {"ftdi,speed=1", false, 0, 0, "", 0, 'A'},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        FtdiAddress a;
        std::string error;
        ASSERT_EQ(parseFtdiPort(c.text, a, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find("ftdi"), std::string::npos);
            continue;
        }
        EXPECT_EQ(a.vid, c.vid);
        EXPECT_EQ(a.pid, c.pid);
        EXPECT_EQ(a.serial, c.serial);
        EXPECT_EQ(a.index, c.index);
        EXPECT_EQ(a.interface, c.interface);
    }
}

}  // namespace
}  // namespace lptpic

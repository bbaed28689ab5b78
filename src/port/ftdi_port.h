// The printer port on an FTDI adapter in synchronous bit-bang mode. USB
// costs a round trip per transfer, so the line changes and the waits between
// them are queued and sent together, only where the program needs an answer.
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "port/ftdi_pins.h"
#include "port/ftdi_transport.h"
#include "port/lpt_registers.h"
#include "port/port.h"

namespace lptpic {

// The line byte the adapter is opened with: the board's supply off.
inline constexpr std::uint8_t kFtdiSafeLines = 0x34;
// A wait at least this long is a sleep between transfers; a shorter one is
// the pins held for as many bytes as it lasts.
inline constexpr std::uint64_t kFtdiSleepUs = 15000;

// The queue of one adapter: the bytes for its pins, the waits among them,
// and the samples asked for. Every wait lasts at least as long as asked:
// as repeated bytes at the byte rate (the adapter never clocks faster), as a
// sleep after the transfer before it has come back, or as time the pins
// stood still between transfers.
class FtdiQueue {
public:
    // `base` is the clock the transfers and sleeps take place on (the real
    // one, or the simulator's); it must outlive the queue. `pins`: as the
    // adapter stands when opened.
    FtdiQueue(std::unique_ptr<FtdiTransport> transport, Clock& base,
              std::uint8_t pins = ftdiPinsFromLines(kFtdiSafeLines));
    ~FtdiQueue();
    FtdiQueue(const FtdiQueue&) = delete;
    FtdiQueue& operator=(const FtdiQueue&) = delete;

    void put(std::uint8_t pins);  // the pins change
    void wait(std::uint64_t us);  // and stay so at least `us`
    // The pins as they read after what is queued: a ticket for collect.
    int post();
    // The sample of a ticket, sending what is queued when it has not gone yet.
    std::uint8_t collect(int ticket);
    void flush();  // sends what is queued
    // The time on the pins at the end of what is queued (the program's clock).
    std::uint64_t nowUs();
    // What failed since the last call ("" when nothing did).
    std::string takeFailure();
    [[nodiscard]] std::uint64_t transfers() const { return transfers_; }

private:
    void send();
    void holdWait();
    void sleepWait();
    void anchor();

    std::unique_ptr<FtdiTransport> transport_;
    Clock& base_;
    std::uint64_t byteNs_;
    std::vector<std::uint8_t> bytes_;  // not sent yet
    std::vector<std::uint8_t> samples_;
    std::uint8_t pins_;                // the last byte put
    std::uint64_t waitNs_ = 0;         // waited since the last byte put, not yet in bytes_
    std::uint64_t stillSinceUs_;       // the pins have shown pins_ at least since (base time)
    std::uint64_t anchorUs_;           // base time where bytes_ begins
    std::uint64_t reportedUs_ = 0;
    struct Post {
        std::size_t at;  // the byte whose sample it is, in bytes_
        int sample;      // -1 until sent
    };
    std::vector<Post> posts_;  // by ticket
    std::size_t open_ = 0;     // tickets not collected
    std::string failure_;
    std::uint64_t transfers_ = 0;
    volatile std::sig_atomic_t busy_ = 0;  // a call from a signal handler meanwhile is dropped
};

// The three registers on the adapter through its wiring: the data lines are
// the adapter's outputs, the control lines go nowhere (the board uses none),
// the status is read from its input pins.
class FtdiRegisters final : public LptRegisters {
public:
    FtdiRegisters(std::shared_ptr<FtdiQueue> queue, const FtdiPinMap& pins) : queue_(std::move(queue)), pins_(pins) {}
    void writeData(std::uint8_t value) override;
    void writeControl(std::uint8_t /*value*/) override {}
    std::uint8_t readStatus() override { return collectStatus(postStatus()); }
    std::string takeFailure() override { return queue_->takeFailure(); }
    int postStatus() override { return queue_->post(); }
    std::uint8_t collectStatus(int ticket) override;
    [[nodiscard]] bool queues() const override { return true; }

private:
    std::shared_ptr<FtdiQueue> queue_;
    FtdiPinMap pins_;
};

// The program's clock while the adapter is in use: its waits go into the
// queue instead of being slept, and its time is that of the pins.
class FtdiClock final : public Clock {
public:
    explicit FtdiClock(std::shared_ptr<FtdiQueue> queue, std::unique_ptr<Clock> base = nullptr)
        : base_(std::move(base)), queue_(std::move(queue)) {}
    std::uint64_t nowUs() override { return queue_->nowUs(); }
    void waitUs(std::uint64_t us) override { queue_->wait(us); }

private:
    std::unique_ptr<Clock> base_;  // the clock the queue runs on, when owned here
    std::shared_ptr<FtdiQueue> queue_;
};

struct FtdiLink {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<PrinterPort> port;
    std::shared_ptr<FtdiQueue> queue;
};

// The BIOS printer and the program's clock on an opened adapter, its lines
// put off at once. `base` is the clock under the queue; `ownedBase`, when
// given, is that clock, kept with the program's clock; `pins` the wiring of
// the adapter's bits to the board.
FtdiLink openFtdiLink(std::unique_ptr<FtdiTransport> transport, Clock& base, std::string name,
                      std::unique_ptr<Clock> ownedBase = nullptr, const FtdiPinMap& pins = FtdiPinMap{});

// The adapter at `address` on the real clock; one that cannot be had gives
// a port that fails the probe with the reason.
FtdiLink openFtdiPort(const FtdiAddress& address, const FtdiPinMap& pins = FtdiPinMap{});

// Parses ftdi[:VID:PID][,serial=S][,index=N][,interface=A|B|C|D].
bool parseFtdiPort(const std::string& text, FtdiAddress& out, std::string& error);

// Whether this build has libftdi1 (the ftdi port kind).
bool ftdiBuilt();

}  // namespace lptpic

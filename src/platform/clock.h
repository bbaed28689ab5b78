// Time: the program's own clock and the waits that talk to the chip.
#pragma once

#include <cstdint>
#include <vector>

namespace lptpic {

class Clock {
public:
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    virtual ~Clock() = default;
    // Microseconds since the clock started.
    virtual std::uint64_t nowUs() = 0;
    // Wait at least `us` microseconds; never returns early.
    virtual void waitUs(std::uint64_t us) = 0;
    // The process runs at a real-time priority (or no longer): its sleeps
    // wake without waiting for other work.
    virtual void setRealtime(bool on) { static_cast<void>(on); }
};

// CLOCK_MONOTONIC: sleeps the bulk with small timer slack, spins the tail.
class RealClock final : public Clock {
public:
    RealClock();
    std::uint64_t nowUs() override;
    void waitUs(std::uint64_t us) override;
    void setRealtime(bool on) override { realtime_ = on; }

private:
    void learnLateness(std::uint64_t lateNs);

    std::uint64_t startNs_;
    std::uint64_t marginNs_;  // how long before a deadline a sleep ends
    bool realtime_ = false;
};

// Time passes only by waits, instantly; every wait is recorded, unless the
// clock is made for time alone (a long session would pile up the record).
class VirtualClock final : public Clock {
public:
    enum class Record { Every, None };
    VirtualClock() = default;
    explicit VirtualClock(Record record) : record_(record) {}
    std::uint64_t nowUs() override { return now_; }
    void waitUs(std::uint64_t us) override {
        now_ += us;
        if (record_ == Record::Every) {
            waits_.push_back(us);
        }
    }
    void advance(std::uint64_t us) { now_ += us; }
    [[nodiscard]] const std::vector<std::uint64_t>& waits() const { return waits_; }
    void clearWaits() { waits_.clear(); }

private:
    Record record_ = Record::Every;
    std::uint64_t now_ = 0;
    std::vector<std::uint64_t> waits_;
};

// The active clock (a RealClock unless one was set).
Clock& clock();
void setClock(Clock* c);

// Busy-wait at least `ms` milliseconds; the screen is shown first so that
// what was printed before a long wait is seen during it.
void delay(unsigned ms);

// Called at the start of every wait of delay and biosWait, inside the wait:
// the time it takes is part of the wait, never added to it (the port trace
// writes itself out there). One hook; null for none.
void setWaitHook(void (*hook)());

// Timing margins for long cables and slow boards: every wait the chip
// protocol prescribes lasts `slow` times as long, and every line change
// within a frame is followed by `bitDelayUs`. 1 and 0 are the plain timing.
inline constexpr unsigned kMaxSlow = 10;
void setTimingMargin(unsigned slow, unsigned bitDelayUs);
// A prescribed wait of the chip protocol, with the margin.
void chipDelay(unsigned ms);
void chipWait(unsigned us);
// After a line change within a frame: the bit delay, when there is one.
void bitDelay();
// The BIOS wait of `us` microseconds.
void biosWait(unsigned us);

}  // namespace lptpic

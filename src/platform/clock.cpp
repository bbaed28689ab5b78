#include "platform/clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>

#include "platform/console.h"

namespace lptpic {

namespace {

constexpr std::uint64_t kNsPerUs = 1000;
// A wait sleeps until a margin before its deadline and spins the rest, so it
// never ends early. The margin follows how late this machine wakes from a
// sleep: it grows at once past a late wake-up and shrinks slowly back, by
// 1/kMarginDecay of itself a sleep, so the spin (CPU time) stays short where
// wake-ups are punctual. Only a sleep tells how late a wake-up is: a wait
// shorter than the margin is spun whole and leaves it as it is, so where
// wake-ups are often late the short waits stay spun rather than each
// risking a late one.
constexpr std::uint64_t kMarginStartNs = 50 * kNsPerUs;
constexpr std::uint64_t kMarginMinNs = 20 * kNsPerUs;
constexpr std::uint64_t kMarginMaxNs = 200 * kNsPerUs;
constexpr std::uint64_t kMarginHeadroomNs = 10 * kNsPerUs;
constexpr std::uint64_t kMarginDecay = 256;
// At a real-time priority no other work delays a wake-up, only the timer
// and the machine, and a rare late one is not followed by others: the margin
// follows the 90th percentile of the lateness plus a headroom, a step down
// after a sleep that woke within it and nine steps up after one that did
// not. A rare late wake-up costs a little wall time (the wait is never
// short: the tail is still spun) rather than making every short wait spin.
constexpr std::uint64_t kRealtimeMarginMinNs = 5 * kNsPerUs;
constexpr std::uint64_t kRealtimeHeadroomNs = 5 * kNsPerUs;
constexpr std::uint64_t kRealtimeStepNs = 100;
constexpr std::uint64_t kRealtimeStepsUp = 9;

std::uint64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<std::uint64_t>(ts.tv_nsec);
}

void sleepUntilNs(std::uint64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000ULL);
    ts.tv_nsec = static_cast<long>(ns % 1000000000ULL);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
        // interrupted by a signal: sleep on to the same deadline
    }
}

Clock* g_clock = nullptr;
void (*g_waitHook)() = nullptr;
unsigned g_slow = 1;
unsigned g_bitDelayUs = 0;

}  // namespace

RealClock::RealClock() : startNs_(monotonicNs()), marginNs_(kMarginStartNs) {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // wake as close to the deadline as the kernel can
}

std::uint64_t RealClock::nowUs() { return (monotonicNs() - startNs_) / kNsPerUs; }

void RealClock::waitUs(std::uint64_t us) {
    const std::uint64_t start = monotonicNs();
    const std::uint64_t deadline = start + us * kNsPerUs;
    if (us * kNsPerUs > marginNs_) {
        const std::uint64_t wake = deadline - marginNs_;
        sleepUntilNs(wake);
        learnLateness(monotonicNs() - wake);
    }
    while (monotonicNs() < deadline) {
        // spin the tail: never return before the deadline
    }
}

void RealClock::learnLateness(std::uint64_t lateNs) {
    if (realtime_) {
        if (lateNs + kRealtimeHeadroomNs > marginNs_) {
            marginNs_ = std::min(marginNs_ + kRealtimeStepsUp * kRealtimeStepNs, kMarginMaxNs);
        } else {
            marginNs_ = std::max(marginNs_ - kRealtimeStepNs, kRealtimeMarginMinNs);
        }
    } else if (lateNs + kMarginHeadroomNs > marginNs_) {
        marginNs_ = std::min(lateNs + 2 * kMarginHeadroomNs, kMarginMaxNs);
    } else {
        marginNs_ = std::max(marginNs_ - marginNs_ / kMarginDecay, kMarginMinNs);
    }
}

Clock& clock() {
    static RealClock realClock;
    if (g_clock != nullptr) {
        return *g_clock;
    }
    return realClock;
}

void setClock(Clock* c) { g_clock = c; }

namespace {

// A wait of at least `us` from now, with the wait hook run inside it.
void waitWithHook(std::uint64_t us) {
    Clock& c = clock();
    if (g_waitHook == nullptr) {
        c.waitUs(us);
        return;
    }
    const std::uint64_t start = c.nowUs();
    g_waitHook();
    // Whole microseconds on both ends: count one less, so the wait is never short.
    const std::uint64_t spent = c.nowUs() - start;
    const std::uint64_t counted = spent > 0 ? spent - 1 : 0;
    if (counted < us) {
        c.waitUs(us - counted);
    }
}

}  // namespace

void delay(unsigned ms) {
    if (ms >= 100) {
        present();  // a long wait: let what was printed be seen during it
    } else {
        presentIfDue();
    }
    waitWithHook(static_cast<std::uint64_t>(ms) * 1000U);
}

void biosWait(unsigned us) { waitWithHook(us); }

void setWaitHook(void (*hook)()) { g_waitHook = hook; }

void setTimingMargin(unsigned slow, unsigned bitDelayUs) {
    g_slow = slow < 1 ? 1 : slow;
    g_bitDelayUs = bitDelayUs;
}

void chipDelay(unsigned ms) { delay(ms * g_slow); }

void chipWait(unsigned us) { biosWait(us * g_slow); }

void bitDelay() {
    if (g_bitDelayUs != 0) {
        clock().waitUs(g_bitDelayUs);
    }
}

}  // namespace lptpic

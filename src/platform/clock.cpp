#include "platform/clock.h"

#include <sys/prctl.h>
#include <time.h>

#include "platform/console.h"

namespace lptpic {

namespace {

constexpr std::uint64_t kNsPerUs = 1000;
// Short waits are spun whole: a sleep alone can overshoot them several times.
constexpr std::uint64_t kSpinWholeUs = 200;
// Longer waits sleep until this close to the deadline, then spin.
constexpr std::uint64_t kSpinTailNs = 100 * kNsPerUs;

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

}  // namespace

RealClock::RealClock() : startNs_(monotonicNs()) {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // wake as close to the deadline as the kernel can
}

std::uint64_t RealClock::nowUs() { return (monotonicNs() - startNs_) / kNsPerUs; }

void RealClock::waitUs(std::uint64_t us) {
    const std::uint64_t deadline = monotonicNs() + us * kNsPerUs;
    if (us > kSpinWholeUs) {
        sleepUntilNs(deadline - kSpinTailNs);
    }
    while (monotonicNs() < deadline) {
        // spin the tail: never return before the deadline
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

void delay(unsigned ms) {
    if (ms >= 100) {
        present();  // a long wait: let what was printed be seen during it
    } else {
        presentIfDue();
    }
    clock().waitUs(static_cast<std::uint64_t>(ms) * 1000U);
}

void biosWait(unsigned us) { clock().waitUs(us); }

}  // namespace lptpic

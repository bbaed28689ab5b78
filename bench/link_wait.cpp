// Accuracy of the waits that talk to the chip, on the real clock: the 100 us
// wait of every ser_pic16 call and the 13 ms programming wait.
//   bench_link_wait [count100us] [count13ms]
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "link/link.h"
#include "platform/clock.h"

namespace {

std::int64_t nowNs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

template <typename Wait>
void measure(const char* name, double askedUs, int count, Wait wait) {
    std::vector<double> took(static_cast<std::size_t>(count));
    const std::int64_t cpu0 = nowNs(CLOCK_PROCESS_CPUTIME_ID);
    for (auto& t : took) {
        const std::int64_t t0 = nowNs(CLOCK_MONOTONIC);
        wait();
        t = static_cast<double>(nowNs(CLOCK_MONOTONIC) - t0) / 1000.0;
    }
    const double cpuUs = static_cast<double>(nowNs(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / 1000.0 / count;
    std::sort(took.begin(), took.end());
    const auto at = [&](double q) { return took[static_cast<std::size_t>(q * (took.size() - 1))]; };
    std::printf("%-10s asked %8.1f us  n=%d  min %9.2f  median %9.2f  p99 %9.2f  max %9.2f us  cpu %8.2f us/wait%s\n",
                name, askedUs, count, took.front(), at(0.5), at(0.99), took.back(), cpuUs,
                took.front() < askedUs ? "  EARLY!" : "");
}

}  // namespace

int main(int argc, char** argv) {
    const int n100 = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int n13 = argc > 2 ? std::atoi(argv[2]) : 300;
    lptpic::RealClock real;
    lptpic::setClock(&real);
    measure("del100", 100.0, n100, [] { lptpic::del100(); });
    measure("delay(13)", 13000.0, n13, [] { lptpic::delay(13); });
    lptpic::setClock(nullptr);
    return 0;
}

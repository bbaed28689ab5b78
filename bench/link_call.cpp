// Cost of one ser_pic16 call against the simulated chip, its entry wait
// taken by the virtual clock (so only the line traffic and decoding count).
#include <benchmark/benchmark.h>

#include "link/link.h"
#include "platform/clock.h"
#include "port/port.h"
#include "sim/sim.h"

namespace {

void serialCall(benchmark::State& state) {
    lptpic::VirtualClock clock;
    lptpic::SimPort sim(lptpic::SimOptions{}, clock);
    lptpic::setClock(&clock);
    lptpic::setPrinterPort(&sim);
    lptpic::ser_pic16(lptpic::cmdProgMode, 0);
    const int cmd = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(lptpic::ser_pic16(cmd, 0x1555));
        clock.clearWaits();
    }
    lptpic::setPrinterPort(nullptr);
    lptpic::setClock(nullptr);
}

}  // namespace

// Increment (command only, 13 writes), load (45 writes), read (46 writes, 14 reads).
BENCHMARK(serialCall)->Arg(lptpic::cmdIncAddress)->Arg(lptpic::cmdLoadProgData)->Arg(lptpic::cmdReadProgData)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

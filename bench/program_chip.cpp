// Programming and verifying a whole blank chip on the simulated board with
// the real clock, through the command line's --write, against the floor:
// the same run on the virtual clock, whose time is the sum of the waits it
// prescribes.
//
//   bench_program_chip [--device=F84|CE625|...] [--runs=N] [--realtime]
//
// --realtime: the write runs as the program runs it on a real port, in a
// real-time session (SCHED_FIFO where the process may have it; see the
// line after the table).
//
// With several runs, the least and the median ratio of each device follow
// its runs: the machine's other work only ever adds to a run.
// Without options: one run each of the PIC16F84, the PIC16CE625 and the
// PIC10F200 (a baseline part: 12-bit words); --device=16F1939
// --device=16F1827 for the enhanced mid-range, --device=16F18877
// --device=18F47Q43 for the 8-bit-command parts (once the simulator has
// their chips). For a
// device that latches several words per write, the same write at one word
// per cycle is modelled beside it.
#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "batch/batch.h"
#include "hexfile/hexfile.h"
#include "image/image.h"
#include "link/link.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/realtime.h"
#include "port/port.h"
#include "sim/sim.h"
#include "test_image.h"

namespace {

using namespace lptpic;

struct Measure {
    double wallS = 0;
    double cpuS = 0;
    bool verified = false;
};

double cpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const auto secs = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6; };
    return secs(ru.ru_utime) + secs(ru.ru_stime);
}

// The command line's --write of the image: load, Write All, verify.
bool writeAndVerify(const std::string& hex, Realtime* realtime) {
    BatchJob job;
    job.ops = {{BatchKind::Write, hex}};
    job.quiet = true;
    std::FILE* quiet = std::getenv("BENCH_VERBOSE") != nullptr ? nullptr : std::fopen("/dev/null", "w");
    const int status = runBatch(job, quiet != nullptr ? quiet : stderr, [] { return false; }, stdout, realtime);
    if (quiet != nullptr) {
        std::fclose(quiet);
    }
    return status == kBatchOk;
}

// The test image saved as a HEX file for the command line to load.
std::string saveTestImage(int device) {
    tippic = static_cast<std::uint8_t>(device);
    bench::fillTestImage();
    filename = (std::filesystem::temp_directory_path() / ("bench_program_chip_" + std::to_string(::getpid()) + "_" +
                                                          std::string(kDevices.at(static_cast<std::size_t>(device)).short_) + ".hex"))
                   .string();
    savePIC();
    return filename;
}

Measure runOn(int device, Clock& clk, Realtime* realtime = nullptr) {
    setClock(&clk);
    SimOptions opts;
    opts.device = device;
    SimPort sim(opts, clk);
    sim.fillBlank();
    setPrinterPort(&sim);
    resetScreen();
    resetImageState();
    const std::string hex = saveTestImage(device);
    tippic = static_cast<std::uint8_t>(device);

    bench::declareBoardFor(device);

    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    Measure m;
    m.verified = writeAndVerify(hex, realtime);
    std::remove(hex.c_str());
    m.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m.cpuS = cpuSeconds() - cpu0;
    setPrinterPort(nullptr);
    setClock(nullptr);
    return m;
}

// The real clock, with how late each wait ended: what the waits add to a
// run beyond the time they prescribe.
class LatenessClock final : public Clock {
public:
    std::uint64_t nowUs() override { return real_.nowUs(); }
    void waitUs(std::uint64_t us) override {
        const auto t0 = std::chrono::steady_clock::now();
        real_.waitUs(us);
        const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0);
        lateNs_.push_back(static_cast<double>(spent.count()) - static_cast<double>(us) * 1000.0);
    }
    void setRealtime(bool on) override { real_.setRealtime(on); }

    // The number of waits, the seconds they ran over, and the 99th percentile in microseconds.
    void report(const char* device) {
        std::sort(lateNs_.begin(), lateNs_.end());
        double sum = 0;
        for (const double ns : lateNs_) {
            sum += ns;
        }
        const double p99 = lateNs_.empty() ? 0 : lateNs_[lateNs_.size() * 99 / 100];
        std::printf("%-10s      %zu waits ran over by %.3f s in all (%.2f us each, p99 %.1f us)\n", device,
                    lateNs_.size(), sum / 1e9, lateNs_.empty() ? 0 : sum / 1e3 / static_cast<double>(lateNs_.size()),
                    p99 / 1e3);
    }

private:
    RealClock real_;
    std::vector<double> lateNs_;
};

// The device a --device= names, or -1 (the program's own reading of the name).
int deviceNamed(std::string_view name) {
    const auto index = deviceIndex(std::string(name));
    return index ? static_cast<int>(*index) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> devices;
    int runs = 1;
    bool realtime = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--device=")) {
            const int d = deviceNamed(arg.substr(9));
            if (d < 0) {
                std::fprintf(stderr, "unknown device: %s\n", argv[i] + 9);
                return 2;
            }
            devices.push_back(d);
        } else if (arg.starts_with("--runs=")) {
            runs = std::atoi(argv[i] + 7);
            if (runs < 1) {
                std::fprintf(stderr, "bad run count: %s\n", argv[i] + 7);
                return 2;
            }
        } else if (arg == "--realtime") {
            realtime = true;
        } else {
            std::fprintf(stderr, "usage: %s [--device=NAME]... [--runs=N] [--realtime]\n", argv[0]);
            return 2;
        }
    }
    if (devices.empty()) {
        devices = {3, 6, deviceNamed("10F200")};
    }

    bool allMet = true;
    Realtime sessions(systemScheduler(), realtime);
    std::printf("%-10s %4s %10s %10s %8s %7s %10s %9s  %s\n", "device", "run", "floor s", "wall s", "ratio", "target",
                "cpu s", "cpu/wall", "verified");
    for (const int d : devices) {
        VirtualClock vclock;
        const Measure floorRun = runOn(d, vclock);
        const double floorS = static_cast<double>(vclock.nowUs()) / 1e6;
        const double target = eepromKind(static_cast<std::uint8_t>(d)) ? 1.01 : 1.02;
        std::vector<double> ratios;
        for (int r = 1; r <= runs; ++r) {
            LatenessClock real;
            const Measure m = runOn(d, real, &sessions);
            const double ratio = m.wallS / floorS;
            ratios.push_back(ratio);
            const bool met = ratio <= target && m.verified && floorRun.verified;
            allMet = allMet && met;
            std::printf("%-10s %4d %10.3f %10.3f %8.4f %7.2f %10.3f %9.3f  %s%s\n",
                        std::string(deviceName(static_cast<std::uint8_t>(d))).c_str(), r, floorS, m.wallS, ratio, target, m.cpuS, m.cpuS / m.wallS, m.verified ? "yes" : "NO",
                        met ? "" : "  (target missed)");
            real.report(std::string(deviceName(static_cast<std::uint8_t>(d))).c_str());
            std::fflush(stdout);
        }
        if (runs > 1) {
            // Other work on the machine only ever adds time: the minimum is the
            // closest to what the program itself costs, the median what to expect.
            std::sort(ratios.begin(), ratios.end());
            const std::size_t mid = ratios.size() / 2;
            const double median = ratios.size() % 2 != 0 ? ratios[mid] : (ratios[mid - 1] + ratios[mid]) / 2;
            std::printf("%-10s ratio over %d runs: min %.4f, median %.4f\n",
                        std::string(deviceName(static_cast<std::uint8_t>(d))).c_str(), runs, ratios.front(), median);
        }
        // The virtual-clock run does all the work and none of the waiting:
        // its wall time is what the program and the simulated board cost
        // between the waits, a part of every ratio that no wait can win back.
        std::printf("%-10s work between the waits (virtual clock): %.3f s, %.4f of the floor\n",
                    std::string(deviceName(static_cast<std::uint8_t>(d))).c_str(), floorRun.wallS,
                    floorRun.wallS / floorS);
        const DeviceInfo& info = kDevices.at(static_cast<std::size_t>(d));
        if (info.wordsPerWrite > 1) {
            // The same write with one program cycle per word: each further
            // cycle adds its wait and its command's 100 us entry wait.
            const unsigned cycles = info.progWords - info.progWords / info.wordsPerWrite;
            const double oneWordS = floorS + cycles * (familyOf(info).waits.program + 100.0) / 1e6;
            std::printf("%-10s one word per cycle (modelled): %.3f s, %.2fx the %u-word writes\n",
                        std::string(info.name).c_str(), oneWordS, oneWordS / floorS,
                        static_cast<unsigned>(info.wordsPerWrite));
        }
    }
    if (realtime) {
        const std::string& note = sessions.how();
        std::printf("%s\n", note.empty() ? "no real-time priority (not permitted)" : note.c_str());
    }
    return allMet ? 0 : 1;
}

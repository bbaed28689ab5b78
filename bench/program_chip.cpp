// Programming and verifying a whole blank chip on the simulated board with
// the real clock, against the floor: the same operations on the virtual
// clock, whose time is the sum of the waits they prescribe.
//
//   bench_program_chip [--device=F84|CE625|...] [--runs=N]
//
// Without options: one run of the PIC16F84 and one of the PIC16CE625.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "link/link.h"
#include "ops/console_report.h"
#include "ops/ops.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "port/port.h"
#include "sim/sim.h"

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

// Every word differs from blank, so every word is programmed; the
// configuration word keeps its protection bits at 1, so nothing is asked.
void fillTestImage() {
    eraseImage();
    for (unsigned a = 0; a < progMemSize[tippic]; ++a) {
        progbuf[a] = static_cast<std::uint16_t>(a & 0x3FFFU);
    }
    for (unsigned a = 0x2000; a < 0x2004; ++a) {
        progbuf[a] = static_cast<std::uint16_t>(a & 0x3FFFU);
    }
    progbuf[0x2007] = 0x3FF7;
    for (unsigned a = 0x2100; a < 0x2140; ++a) {
        progbuf[a] = static_cast<std::uint16_t>(a & 0xFFU);
    }
}

// Write all memories, then the comparison report, as the menu does it.
bool writeAllAndVerify() {
    ConsoleReport rep;
    window(23, 14, 56, 20);
    clrscr();
    ser_pic16(cmdProgMode, 0);
    bool ok = wrPrg(rep, 0, progMemSize[tippic]) == 0;
    ser_pic16(cmdPowerOff, 0);
    if (ok && eepromKind()) {
        ser_pic16(cmdProgMode, 0);
        ok = wrData(rep, 0x2100, 0x2140) == 0;
        ser_pic16(cmdPowerOff, 0);
    }
    if (ok) {
        ser_pic16(cmdProgMode, 0);
        ok = wrID(rep) == 0;
        ser_pic16(cmdPowerOff, 0);
    }
    if (ok) {
        ser_pic16(cmdProgMode, 0);
        ok = verPic(rep) == 0;
    }
    return ok;
}

Measure runOn(int device, Clock& clk) {
    setClock(&clk);
    SimOptions opts;
    opts.device = device;
    SimPort sim(opts, clk);
    sim.fillBlank();
    setPrinterPort(&sim);
    resetScreen();
    resetImageState();
    tippic = static_cast<std::uint8_t>(device);
    fillTestImage();

    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    Measure m;
    m.verified = writeAllAndVerify();
    m.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m.cpuS = cpuSeconds() - cpu0;
    setPrinterPort(nullptr);
    setClock(nullptr);
    return m;
}

int deviceNamed(std::string_view name) {
    for (int i = 0; i < kDeviceCount; ++i) {
        if (name == marcaPic[static_cast<unsigned>(i)]) {
            return i;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> devices;
    int runs = 1;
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
        } else {
            std::fprintf(stderr, "usage: %s [--device=NAME]... [--runs=N]\n", argv[0]);
            return 2;
        }
    }
    if (devices.empty()) {
        devices = {3, 6};
    }

    bool allMet = true;
    std::printf("%-10s %4s %10s %10s %8s %7s %10s %9s  %s\n", "device", "run", "floor s", "wall s", "ratio", "target",
                "cpu s", "cpu/wall", "verified");
    for (const int d : devices) {
        VirtualClock vclock;
        const Measure floorRun = runOn(d, vclock);
        const double floorS = static_cast<double>(vclock.nowUs()) / 1e6;
        const double target = d < 4 ? 1.02 : 1.05;
        for (int r = 1; r <= runs; ++r) {
            RealClock real;
            const Measure m = runOn(d, real);
            const double ratio = m.wallS / floorS;
            const bool met = ratio <= target && m.verified && floorRun.verified;
            allMet = allMet && met;
            std::printf("PIC16%-5s %4d %10.3f %10.3f %8.4f %7.2f %10.3f %9.3f  %s%s\n", marcaPic[static_cast<unsigned>(d)],
                        r, floorS, m.wallS, ratio, target, m.cpuS, m.cpuS / m.wallS, m.verified ? "yes" : "NO",
                        met ? "" : "  (target missed)");
            std::fflush(stdout);
        }
    }
    return allMet ? 0 : 1;
}

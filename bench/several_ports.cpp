// Several simulated programmers at once on the real clock: N ports (one
// child process each, as --port given N times runs them) writing and
// verifying a whole PIC16F84 each, against one port alone. The waits are
// the program's own, as prescribed; the simulated board keeps no time of
// its own, so the ratio is what running side by side costs.
//
//   bench_several_ports [--ports=N] [--runs=R]
//
// Prints the median wall time of one port and of N, their ratio and the
// machine's load average before the runs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch.h"
#include "batch/many.h"
#include "hexfile/hexfile.h"
#include "image/image.h"
#include "platform/clock.h"
#include "port/port.h"
#include "sim/sim.h"
#include "test_image.h"

namespace {

using namespace lptpic;

constexpr int kF84 = 3;

// Every word differs from blank, so every word is programmed.
std::string saveFullImage(const std::filesystem::path& file) {
    tippic = kF84;
    bench::fillTestImage();
    filename = file.string();
    savePIC();
    return filename;
}

// Each port: a blank F84 on the real clock, the job run on it.
int runSimPort(std::size_t /*port*/, const BatchJob& job, std::FILE* err, std::FILE* out, const NextChip& next) {
    RealClock clock;
    setClock(&clock);
    SimOptions o;
    o.device = kF84;
    o.deviceGiven = true;
    SimPort sim(o, clock);
    setPrinterPort(&sim);
    tippic = kF84;
    const int status = runBatch(job, err, next, out);
    setPrinterPort(nullptr);
    setClock(nullptr);
    return status;
}

// Seconds for `ports` ports at once; negative when a chip failed.
double timed(std::size_t ports, const std::string& hex) {
    BatchJob job;
    job.ops = {{BatchKind::Write, hex}, {BatchKind::Verify, hex}};
    job.quiet = true;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ports; ++i) {
        names.push_back("sim" + std::to_string(i));
    }
    std::FILE* quiet = std::fopen("/dev/null", "w");
    const auto t0 = std::chrono::steady_clock::now();
    const int status = runOnPorts(job, names, runSimPort, quiet, [] { return false; }, quiet);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::fclose(quiet);
    return status == kBatchOk ? s : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t ports = 4;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--ports=")) {
            ports = static_cast<std::size_t>(std::atoi(argv[i] + 8));
        } else if (arg.starts_with("--runs=")) {
            runs = std::atoi(argv[i] + 7);
        } else {
            std::fprintf(stderr, "usage: bench_several_ports [--ports=N] [--runs=R]\n");
            return 2;
        }
    }
    if (ports < 1 || ports > kMaxPorts || runs < 1) {
        std::fprintf(stderr, "bad --ports or --runs\n");
        return 2;
    }
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string hex = saveFullImage(dir / ("bench_several_ports_" + std::to_string(::getpid()) + ".hex"));
    std::vector<double> one;
    std::vector<double> many;
    for (int r = 0; r < runs; ++r) {
        one.push_back(timed(1, hex));
        many.push_back(timed(ports, hex));
    }
    std::remove(hex.c_str());
    if (*std::min_element(one.begin(), one.end()) < 0 || *std::min_element(many.begin(), many.end()) < 0) {
        std::fprintf(stderr, "a chip failed\n");
        return 1;
    }
    const double a = median(one);
    const double b = median(many);
    std::printf("write+verify of a full PIC16F84, real clock, median of %d runs\n", runs);
    std::printf("  1 port:  %.3f s\n  %zu ports: %.3f s\n  ratio:   %.3fx\n", a, ports, b, b / a);
    std::printf("load average before the runs: %s (%ld processors online)\n", load.c_str(),
                ::sysconf(_SC_NPROCESSORS_ONLN));
    return 0;
}

// Programming and verifying a whole blank chip through the FTDI backend on
// the simulated adapter (FT232R byte rate, 1 ms per USB round trip), in
// modelled time, against the floor: the same --write on the parallel-port
// simulator in virtual time, the sum of the waits the protocol prescribes.
// Every line change on the board is checked to come no sooner after the one
// before than on the parallel port.
//
//   bench_ftdi_program_chip [--device=F84|CE625|...] [--round-trip-us=N]
//
// Without options: the PIC16F84 and the PIC16CE625.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "batch/batch.h"
#include "hexfile/hexfile.h"
#include "image/image.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "port/bios_printer.h"
#include "port/ftdi_port.h"
#include "port/port.h"
#include "sim/board.h"
#include "support/watched_board.h"
#include "test_image.h"

namespace {

using namespace lptpic;

using testing::Change;
using testing::Forward;
using testing::WatchedBoard;

// Every word differs from blank; the configuration asks for no protection.
std::string saveTestImage(int device) {
    tippic = static_cast<std::uint8_t>(device);
    bench::fillTestImage();
    bench::declareBoardFor(device);
    filename = (std::filesystem::temp_directory_path() /
                ("bench_ftdi_" + std::to_string(::getpid()) + "_" + std::string(kDevices.at(static_cast<std::size_t>(device)).short_) + ".hex"))
                   .string();
    savePIC();
    return filename;
}

bool writeAndVerify(const std::string& hex) {
    BatchJob job;
    job.ops = {{BatchKind::Write, hex}};
    job.quiet = true;
    std::FILE* quiet = std::fopen("/dev/null", "w");
    const int status = runBatch(job, quiet != nullptr ? quiet : stderr, [] { return false; });
    if (quiet != nullptr) {
        std::fclose(quiet);
    }
    return status == kBatchOk;
}

struct Run {
    bool verified = false;
    std::uint64_t us = 0;
    std::uint64_t transfers = 0;
    std::uint64_t bytes = 0;
    std::vector<Change> changes;
};

Run runOn(int device, bool ftdi, std::uint64_t roundTripUs) {
    VirtualClock clk(VirtualClock::Record::None);
    SimOptions opts;
    opts.device = device;
    sim::Board board(opts, clk);
    board.chip().fillBlank();
    WatchedBoard watch(board, clk);
    resetScreen();
    resetImageState();
    const std::string hex = saveTestImage(device);
    tippic = static_cast<std::uint8_t>(device);
    Run r;
    FtdiLink link;
    SimulatedFtdi* adapter = nullptr;
    std::unique_ptr<PrinterPort> lpt;
    if (ftdi) {
        auto transport = std::make_unique<SimulatedFtdi>(watch, clk, roundTripUs);
        adapter = transport.get();
        link = openFtdiLink(std::move(transport), clk, "ftdi");
        setClock(link.clock.get());
        setPrinterPort(link.port.get());
    } else {
        lpt = std::make_unique<BiosPrinter>(std::make_unique<Forward>(watch), [] {});
        setClock(&clk);
        setPrinterPort(lpt.get());
    }
    const std::uint64_t start = clk.nowUs();
    watch.changes.clear();
    r.verified = writeAndVerify(hex);
    std::remove(hex.c_str());
    if (link.queue) {
        link.queue->flush();
        r.transfers = link.queue->transfers();
        r.bytes = adapter->bytes();
    }
    r.us = clk.nowUs() - start;
    setPrinterPort(nullptr);
    setClock(nullptr);
    r.changes = watch.changes;
    return r;
}

// Line changes that came sooner after the one before than on the parallel port.
std::size_t shorterWaits(const Run& lpt, const Run& ftdi) {
    if (lpt.changes.size() != ftdi.changes.size()) {
        return lpt.changes.size() + ftdi.changes.size();
    }
    std::size_t shorter = 0;
    for (std::size_t i = 1; i < lpt.changes.size(); ++i) {
        const bool same = lpt.changes[i].lines == ftdi.changes[i].lines;
        const bool sooner =
            ftdi.changes[i].us - ftdi.changes[i - 1].us < lpt.changes[i].us - lpt.changes[i - 1].us;
        shorter += !same || sooner ? 1 : 0;
    }
    return shorter;
}

// The device a --device= names, or -1 (the program's own reading of the name).
int deviceNamed(std::string_view name) {
    const auto index = deviceIndex(std::string(name));
    return index ? static_cast<int>(*index) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> devices;
    std::uint64_t roundTripUs = SimulatedFtdi::kRoundTripUs;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--device=") && deviceNamed(arg.substr(9)) >= 0) {
            devices.push_back(deviceNamed(arg.substr(9)));
        } else if (arg.starts_with("--round-trip-us=")) {
            roundTripUs = std::strtoull(argv[i] + 16, nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: %s [--device=NAME]... [--round-trip-us=N]\n", argv[0]);
            return 2;
        }
    }
    if (devices.empty()) {
        devices = {3, 6};
    }
    constexpr double kTarget = 1.3;
    bool allMet = true;
    std::printf("%-10s %10s %11s %10s %12s %7s %7s %8s  %s\n", "device", "transfers", "bytes", "floor s", "modelled s",
                "ratio", "target", "shorter", "verified");
    for (const int d : devices) {
        const Run lpt = runOn(d, false, roundTripUs);
        const Run ftdi = runOn(d, true, roundTripUs);
        const double floorS = static_cast<double>(lpt.us) / 1e6;
        const double modelS = static_cast<double>(ftdi.us) / 1e6;
        const std::size_t shorter = shorterWaits(lpt, ftdi);
        const bool met = modelS / floorS <= kTarget && shorter == 0 && lpt.verified && ftdi.verified;
        allMet = allMet && met;
        std::printf("%-10s %10llu %11llu %10.3f %12.3f %7.3f %7.2f %8zu  %s%s\n",
                    std::string(deviceName(static_cast<std::uint8_t>(d))).c_str(),
                    static_cast<unsigned long long>(ftdi.transfers),
                    static_cast<unsigned long long>(ftdi.bytes), floorS, modelS, modelS / floorS, kTarget, shorter,
                    ftdi.verified && lpt.verified ? "yes" : "NO", met ? "" : "  (target missed)");
    }
    return allMet ? 0 : 1;
}

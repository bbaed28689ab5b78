// HEX file speed: reading and writing an image of all 8704 words, and a whole
// save of the largest devices (with its temporary file, sync and rename).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hexfile/hexfile.h"
#include "image/image.h"

namespace {

namespace fs = std::filesystem;

// A private directory for the benchmark's files, removed at the end.
class Scratch {
public:
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "hexbenchXXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr) {
            dir_ = tmpl;
        }
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    [[nodiscard]] std::string file(const char* name) const { return (dir_ / name).string(); }

private:
    fs::path dir_;
};

void fillPattern() {
    for (std::size_t a = 0; a < lptpic::kImageWords; ++a) {
        lptpic::progbuf[a] = static_cast<std::uint16_t>((a * 0x9E37U) & 0x3FFFU);
    }
}

bool writeAllWords(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        return false;
    }
    lptpic::outputfile = f;
    lptpic::writeihex(0, lptpic::kImageWords - 1);
    std::fputs(":00000001FF\r\n", f);
    lptpic::outputfile = nullptr;
    return std::fclose(f) == 0;
}

void readFullImage(benchmark::State& state) {
    const Scratch scratch;
    fillPattern();
    lptpic::filename = scratch.file("all.hex");
    if (!writeAllWords(lptpic::filename)) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(lptpic::readihex());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lptpic::kImageWords));
}

void writeFullImage(benchmark::State& state) {
    const Scratch scratch;
    fillPattern();
    const std::string path = scratch.file("all.hex");
    for (auto _ : state) {
        if (!writeAllWords(path)) {
            state.SkipWithError("cannot write");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lptpic::kImageWords));
}

// writePIC as File Save runs it; the default terminal answers the overwrite question with Enter.
void saveDevice(benchmark::State& state) {
    const Scratch scratch;
    fillPattern();
    lptpic::tippic = static_cast<std::uint8_t>(state.range(0));
    lptpic::filename = scratch.file("save.hex");
    for (auto _ : state) {
        if (lptpic::writePIC() != 0) {
            state.SkipWithError("save failed");
            break;
        }
    }
}

}  // namespace

BENCHMARK(readFullImage)->Unit(benchmark::kMillisecond);
BENCHMARK(writeFullImage)->Unit(benchmark::kMillisecond);
BENCHMARK(saveDevice)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

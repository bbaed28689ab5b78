// libFuzzer target: any bytes as a HEX file must end in 0 or 1 from readihex,
// with nothing read or written outside the image.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hexfile/hexfile.h"
#include "image/image.h"
#include "platform/console.h"

namespace {

// One file for the whole run, rewritten for every input.
const std::string& inputPath() {
    static const std::string path = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "hexfuzzXXXXXX").string();
        const int fd = ::mkstemp(tmpl.data());
        if (fd < 0) {
            std::abort();
        }
        ::close(fd);
        std::atexit([] { ::unlink(inputPath().c_str()); });
        return tmpl;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(inputPath().c_str(), "wb");
    if (f == nullptr) {
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size) {
        std::abort();
    }
    std::fclose(f);

    lptpic::resetScreen();
    lptpic::eraseImage();
    lptpic::filename = inputPath();
    const char result = lptpic::readihex();
    if ((result != 0 && result != 1) || lptpic::inputfile != nullptr) {
        std::abort();
    }
    return 0;
}

// libFuzzer target: any bytes as a HEX file must end in 0 or 1 from the reader,
// with nothing read or written outside the image or the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "hexfile/hexfile.h"
#include "image/image.h"
#include "platform/console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lptpic::resetScreen();
    lptpic::eraseImage();
    // Read straight from libFuzzer's buffer: a read past its end is caught by
    // AddressSanitizer, and no file is written per input.
    std::FILE* f = ::fmemopen(const_cast<std::uint8_t*>(data), size, "r");  // a read-only stream
    if (f == nullptr) {
        std::abort();
    }
    const char result = lptpic::readihexFrom(f);
    std::fclose(f);
    if ((result != 0 && result != 1) || lptpic::inputfile != nullptr) {
        std::abort();
    }
    return 0;
}

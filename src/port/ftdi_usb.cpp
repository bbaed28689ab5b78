// The adapter through libftdi1: every libftdi call of the program is here.
#include <ftdi.h>

#include <time.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "port/ftdi_pins.h"
#include "port/ftdi_transport.h"

namespace lptpic {

namespace {

struct ContextFree {
    void operator()(ftdi_context* ctx) const {
        ftdi_usb_close(ctx);  // leaves the pins as they stand: a mode change could power the board
        ftdi_free(ctx);
    }
};
using Context = std::unique_ptr<ftdi_context, ContextFree>;

std::uint64_t monotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000ULL + static_cast<std::uint64_t>(ts.tv_nsec) / 1000U;
}

class UsbFtdi final : public FtdiTransport {
public:
    explicit UsbFtdi(Context ctx) : ctx_(std::move(ctx)) {}

    bool exchange(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> samples, std::string& error) override {
        const int n = static_cast<int>(bytes.size());
        const std::uint64_t start = monotonicUs();
        // Both directions in flight at once: the adapter stops clocking when
        // the samples it holds are not taken.
        ftdi_transfer_control* reading = ftdi_read_data_submit(ctx_.get(), samples.data(), n);
        // libftdi takes the bytes to send as non-const; it does not change them.
        ftdi_transfer_control* writing =
            ftdi_write_data_submit(ctx_.get(), const_cast<unsigned char*>(bytes.data()), n);  // NOLINT
        const int wrote = writing != nullptr ? ftdi_transfer_data_done(writing) : -1;
        const int read = reading != nullptr ? ftdi_transfer_data_done(reading) : -1;
        if (wrote != n || read != n) {
            error = std::string("USB transfer to the adapter failed: ") + ftdi_get_error_string(ctx_.get()) +
                    " (unplugged?)";
            return false;
        }
        // Bytes that came back sooner than the byte rate allows: the adapter
        // clocks faster than its waits were counted for.
        if ((monotonicUs() - start) * byteRate() < static_cast<std::uint64_t>(n) * 1000000ULL) {
            error = "the adapter clocks faster than its byte rate: waits would be too short";
            return false;
        }
        return true;
    }

private:
    Context ctx_;
};

// Why the adapter did not open, with what to do about it, in one screen row.
std::string openFailure(const FtdiAddress& a, int rc, const char* what) {
    std::array<char, 16> id{};
    std::snprintf(id.data(), id.size(), "%04x:%04x", static_cast<unsigned>(a.vid), static_cast<unsigned>(a.pid));
    const std::string name = std::string("ftdi ") + id.data();
    switch (rc) {
        case -3:
            return name + ": no such adapter plugged in (lsusb lists the USB devices)";
        case -4:
        case -8:
            return name + ": no access; install the udev rule and join group plugdev, log in again";
        case -5:
            return name + ": in use by another program (or the kernel's ftdi_sio driver could not be detached)";
        default:
            return name + ": " + what;
    }
}

}  // namespace

std::unique_ptr<FtdiTransport> openFtdiUsb(const FtdiAddress& address, std::uint8_t outputs, std::string& error) {
    Context ctx(ftdi_new());
    if (!ctx) {
        error = "ftdi: libftdi could not start (out of memory)";
        return nullptr;
    }
    // The kernel's serial driver takes the adapter when it is plugged in; libftdi detaches it.
    ctx->module_detach_mode = AUTO_DETACH_SIO_MODULE;
    const std::array<ftdi_interface, 4> channels = {INTERFACE_A, INTERFACE_B, INTERFACE_C, INTERFACE_D};
    ftdi_set_interface(ctx.get(), channels.at(static_cast<std::size_t>(address.interface - 'A') % channels.size()));
    const int rc = ftdi_usb_open_desc_index(ctx.get(), address.vid, address.pid, nullptr,
                                            address.serial.empty() ? nullptr : address.serial.c_str(),
                                            static_cast<unsigned>(address.index));
    if (rc < 0) {
        error = openFailure(address, rc, ftdi_get_error_string(ctx.get()));
        ftdi_free(ctx.release());
        return nullptr;
    }
    // Synchronous bit-bang with the board's lines as outputs, the byte rate
    // fixed, and the samples sent back as soon as a packet is due.
    if (ftdi_set_bitmode(ctx.get(), outputs, BITMODE_SYNCBB) < 0 ||
        ftdi_set_baudrate(ctx.get(), static_cast<int>(kFtdiByteRate)) < 0 ||
        ftdi_set_latency_timer(ctx.get(), 1) < 0 || ftdi_tcioflush(ctx.get()) < 0) {
        error = std::string("ftdi: cannot set bit-bang mode: ") + ftdi_get_error_string(ctx.get());
        return nullptr;
    }
    return std::make_unique<UsbFtdi>(std::move(ctx));
}

}  // namespace lptpic

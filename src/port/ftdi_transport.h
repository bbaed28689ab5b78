// The seam below the FTDI backend: an adapter in synchronous bit-bang mode,
// reached through libftdi (one file) or simulated over a board.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/clock.h"
#include "port/ftdi_pins.h"
#include "port/lpt_registers.h"

namespace lptpic {

// Where the adapter is: --port=ftdi[:VID:PID][,serial=S][,index=N][,interface=A|B|C|D].
struct FtdiAddress {
    int vid = 0x0403;  // FTDI
    int pid = 0x6001;  // FT232R
    std::string serial;
    int index = 0;        // the Nth adapter of that VID:PID
    char interface = 'A';  // FT2232H: A or B; FT4232H: A to D
};

// The FT232R's byte rate in bit-bang mode as this program sets it: each
// byte stays on the pins for 4 us.
inline constexpr unsigned kFtdiByteRate = 250000;

// One opened adapter. Opening configures synchronous bit-bang with the
// outputs of the wiring; closing leaves the pins as they are.
class FtdiTransport {
public:
    FtdiTransport() = default;
    FtdiTransport(const FtdiTransport&) = delete;
    FtdiTransport& operator=(const FtdiTransport&) = delete;
    virtual ~FtdiTransport() = default;
    // Puts `bytes` on the pins one after another at the byte rate, in one
    // USB transfer each way; `samples[i]` is what the pins read just before
    // bytes[i] went out (synchronous bit-bang), so the pins as byte i left
    // them come back in samples[i + 1]. False with the reason when the
    // adapter failed (unplugged).
    virtual bool exchange(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> samples,
                          std::string& error) = 0;
    // Bytes per second; the adapter never clocks them faster.
    [[nodiscard]] virtual unsigned byteRate() const { return kFtdiByteRate; }
};

// The adapter through libftdi; null with the reason and what to do about it
// when it cannot be had. Only in a build with libftdi1.
// `outputs`: the bits the adapter drives, the rest are its inputs.
std::unique_ptr<FtdiTransport> openFtdiUsb(const FtdiAddress& address, std::uint8_t outputs, std::string& error);

// A simulated adapter with `board` (a register set reading the AN589 line
// byte, such as the simulated board) wired to its pins as `pins` says (the
// built-in wiring unless given). Each byte takes 1/byteRate on `clock`, and
// each exchange a USB round trip of `latencyUs` before its bytes go out.
class SimulatedFtdi final : public FtdiTransport {
public:
    static constexpr std::uint64_t kRoundTripUs = 1000;  // a full-speed USB frame
    SimulatedFtdi(LptRegisters& board, VirtualClock& clock, std::uint64_t latencyUs = kRoundTripUs,
                  const FtdiPinMap& pins = FtdiPinMap{})
        : board_(board), clock_(clock), latencyUs_(latencyUs), pins_(pins) {}
    bool exchange(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> samples, std::string& error) override;

    // What went over the simulated USB, for tests and benchmarks.
    [[nodiscard]] std::uint64_t transfers() const { return transfers_; }
    [[nodiscard]] std::uint64_t bytes() const { return bytes_; }
    // From now on every exchange fails, as an adapter pulled out.
    void unplug() { unplugged_ = true; }

private:
    LptRegisters& board_;
    VirtualClock& clock_;
    std::uint64_t latencyUs_;
    std::uint64_t transfers_ = 0;
    std::uint64_t bytes_ = 0;
    bool unplugged_ = false;
    std::uint8_t outputs_ = 0;
    FtdiPinMap pins_;
};

}  // namespace lptpic

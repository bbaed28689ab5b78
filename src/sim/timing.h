// The times the simulated board and chip insist on, in microseconds of the
// program's clock. Each lies a little below the wait the program itself
// gives (src/link), never above: the program's own sequences always work,
// while one that drops or shortens a wait leaves the chip unprogrammed.
#pragma once

#include <cstdint>

namespace lptpic {

// Supply off before it comes back with the programming voltage, so that the
// chip has really lost it and powers up reset (the link waits 10 ms, then
// the 100 us of the entry byte, still unpowered).
inline constexpr std::uint64_t kSupplyOffUs = 9000;
// Clock and data held low before MCLR rises (the link's 100 us after the entry byte).
inline constexpr std::uint64_t kEntryLowUs = 90;
// Supply and programming voltage on before the first command is clocked in
// (the link waits 10 ms, then 100 us before every command).
inline constexpr std::uint64_t kVppSettleUs = 9000;
// The programming voltage on before the supply, for an entry with the
// programming voltage first (the link gives it 100 us).
inline constexpr std::uint64_t kVppLeadUs = 5;
// The supply on with MCLR held low before the programming voltage, for an
// entry with the supply first (the link gives it 100 us).
inline constexpr std::uint64_t kSupplySettleUs = 90;
// The shortest EEPROM programming cycle the simulated chip accepts (the writers wait 13 ms).
inline constexpr std::uint64_t kEepromCycleUs = 10000;
// The shortest EPROM programming pulse (begin to end programming) that
// programs: the 100 us the link waits before the end command.
inline constexpr std::uint64_t kEpromPulseUs = 100;

// The enhanced mid-range's key entry: the supply on with MCLR low before
// the key's first clock, and after its last the hold before the first
// command (TENTH, 250 us, for both: the peers wait 0.3-10 ms).
inline constexpr std::uint64_t kKeyLeadUs = 250;
inline constexpr std::uint64_t kKeyHoldUs = 250;

// The PIC18F key entry: MCLR low before the key's first clock (P18), and
// MCLR at the supply after it before the first command (P15).
inline constexpr std::uint64_t kPic18KeyLeadUs = 1000;
inline constexpr std::uint64_t kPic18KeyHoldUs = 400;

// The 8-bit-command parts' key entry: the supply on with MCLR low before
// the key's first clock (1 ms), and after its last the wait before the
// first command (peers wait 0.25-11 ms: the longest).
inline constexpr std::uint64_t kWideKeyLeadUs = 1000;
inline constexpr std::uint64_t kWideKeyHoldUs = 11000;

}  // namespace lptpic

// Reading, verifying, blank-checking and programming the chip.
#pragma once

#include <cstdint>

namespace lptpic {

void rdPrg(std::uint16_t Addr, std::uint16_t Addrmax);
void rdId();
void rdData(std::uint16_t Addr, std::uint16_t Addrmax);
std::uint16_t verPrg(std::uint16_t Addr, std::uint16_t Addrmax);
std::uint16_t verId();
std::uint16_t verData(std::uint16_t Addr, std::uint16_t Addrmax);
std::uint16_t blankPrg(std::uint16_t Addr, std::uint16_t Addrmax);
std::uint16_t blankId();
std::uint16_t blankData(std::uint16_t Addr, std::uint16_t Addrmax);
std::uint16_t verPic();
std::uint16_t blankPic();

// 0 when written and verified, otherwise the failing position + 1.
std::uint16_t wrPrg(std::uint16_t Addr, std::uint16_t Addrmax);
std::uint16_t wrData(std::uint16_t Addr, std::uint16_t Addrmax);
std::uint16_t wrID();
void wrCEprom(std::uint16_t data);
void errwr(std::uint16_t err);

}  // namespace lptpic

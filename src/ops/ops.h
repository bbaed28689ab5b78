// Reading, verifying, blank-checking and programming the chip. Each says
// what happens through its Report.
#pragma once

#include <cstdint>

#include "ops/report.h"

namespace lptpic {

void rdPrg(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax);
void rdId(Report& rep);
void rdData(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax);
std::uint16_t verPrg(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax);
// With Protection::LeftOut the configuration word's protection bits are not
// compared.
std::uint16_t verId(Report& rep, Protection protection = Protection::None);
std::uint16_t verData(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax);
std::uint16_t blankPrg(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax);
std::uint16_t blankId(Report& rep);
std::uint16_t blankData(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax);
// Protection::Set: the chip was protected a moment ago; it is read as
// always, the report told it cannot be compared, and nothing is counted.
std::uint16_t verPic(Report& rep, Protection protection = Protection::None);
std::uint16_t blankPic(Report& rep);

// 0 when written and verified, otherwise the failing position + 1.
std::uint16_t wrPrg(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax);
std::uint16_t wrData(Report& rep, std::uint16_t Addr, std::uint16_t Addrmax);
std::uint16_t wrID(Report& rep);
void wrCEprom(std::uint16_t data);
// The configuration word's code-protection bits of the selected device (0 protects).
std::uint16_t protectionBits();
// Whether the image's configuration word(s) ask for code protection.
bool imageAsksProtection();
// What becomes of the protection the image asks for: None when it asks for
// none, otherwise the user's answer to rep.protect(). Kept in
// rep.protection() as well.
Protection decideProtection(Report& rep);
// The bits of the configuration word at `addr` that protect when 0; none at
// any other address.
std::uint16_t protectionBitsAt(std::uint16_t addr);
// Whether the word read at `addr` differs from the one wanted in its
// protection bits alone, of the bits compared: a verify that leaves the
// protection out counts no mismatch for it.
bool protectionAloneDiffers(std::uint16_t addr, std::uint16_t got, std::uint16_t want, std::uint16_t compared);
// Reports the failure that a write returned (its position + 1).
void errwr(Report& rep, std::uint16_t err);

}  // namespace lptpic

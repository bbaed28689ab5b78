// The PIC18F's memory access in the engine's terms: small steps of core
// instructions and table commands, each on the lines of the selected
// device's session, timed by its family record.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lptpic::pic18 {

// A core instruction (command 0000).
void core(std::uint16_t op);
// TBLPTR by MOVLW and MOVWF TBLPTRU, TBLPTRH, TBLPTRL.
void pointer(std::uint32_t addr);
// `count` bytes from `addr` by table reads with post-increment.
std::vector<std::uint8_t> readBytes(std::uint32_t addr, std::uint32_t count);
// DEVID2:DEVID1; the second form on the session `lines` of an entry other
// than the selected device's.
std::uint16_t deviceId();
std::uint16_t deviceId(int lines);

// One write buffer of code (or the IDs) at `addr`: its words latched by
// 1101, the last by 1111, then the NOP held P9 and P10.
void writeRow(std::uint32_t addr, std::span<const std::uint16_t> words);
// Before code or ID rows: the access bits (and where the record says, the
// single-panel mode).
void startCodeWrites();
// The configuration bytes `values` (index 0 is 0x300000), those of `order`
// only and in that order, each by 1111 and the NOP held P9A and P10.
void writeConfig(std::span<const std::uint8_t> values, std::span<const unsigned> order);

// A data EEPROM byte.
std::uint8_t readEeprom(std::uint16_t addr);
// A data EEPROM byte written, its end polled or waited for; false when
// the poll never saw WR clear.
bool writeEeprom(std::uint16_t addr, std::uint8_t value);

// The bulk erase of `code` (3C0005:3C0004, or 3C0004 alone where the
// record says), the second NOP's data line low P11 + P10.
void bulkErase(std::uint16_t code);

}  // namespace lptpic::pic18

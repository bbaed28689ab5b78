// Small steps shared by the operations: one masked read, one increment, the
// image's word or byte as the chip sees it.
#pragma once

#include <cstdint>

#include "image/image.h"
#include "link/link.h"

namespace lptpic::chipword {

inline constexpr std::uint16_t kWordMask = 0x3FFF;
inline constexpr std::uint16_t kByteMask = 0xFF;

inline std::uint16_t readProgWord() {
    return static_cast<std::uint16_t>(static_cast<unsigned>(ser_pic16(cmdReadProgData, 0)) & kWordMask);
}

inline std::uint16_t readDataByte() {
    return static_cast<std::uint16_t>(static_cast<unsigned>(ser_pic16(cmdReadDataMem, 0)) & kByteMask);
}

inline void incAddress() { ser_pic16(cmdIncAddress, 0); }

inline std::uint16_t imageWord(std::uint16_t addr) { return static_cast<std::uint16_t>(progbuf[addr] & kWordMask); }

inline std::uint16_t imageByte(std::uint16_t addr) { return static_cast<std::uint16_t>(progbuf[addr] & kByteMask); }

}  // namespace lptpic::chipword

// How a failing comparison shows the program's small value types: their
// fields in hexadecimal, not the bytes of the struct.
#pragma once

#include <ios>
#include <ostream>

#include "platform/console.h"
#include "platform/keys.h"

namespace lptpic {

namespace detail {
inline void printHex2(unsigned value, std::ostream* os) {
    const auto flags = os->flags();
    const char fill = os->fill('0');
    *os << "0x" << std::hex << std::uppercase;
    os->width(2);
    *os << value;
    os->fill(fill);
    os->flags(flags);
}
}  // namespace detail

// {code 0x1B, scan 0x00}
inline void PrintTo(const KeyStroke& k, std::ostream* os) {
    *os << "{code ";
    detail::printHex2(k.code, os);
    *os << ", scan ";
    detail::printHex2(k.scan, os);
    *os << "}";
}

// {ch 0x41, attr 0x1E}
inline void PrintTo(const Cell& c, std::ostream* os) {
    *os << "{ch ";
    detail::printHex2(c.ch, os);
    *os << ", attr ";
    detail::printHex2(c.attr, os);
    *os << "}";
}

}  // namespace lptpic

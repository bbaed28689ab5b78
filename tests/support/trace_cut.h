// A port trace ("T CMD BYTE STATUS" lines) with the device-ID reads that
// open the erases and writes of the original seven cut out, and every later
// time moved back by the length of what was cut: the trace the same session
// gave before it asked the chip in the socket what it is. Only the C++
// library, so that the end-to-end tests can use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace lptpic::testing {

// A trace's digest (FNV-1a, 64 bits) and its lines, as the golden traces record them.
inline std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t h = 1469598103934665603ULL;
    for (const unsigned char c : text) {
        h = (h ^ c) * 1099511628211ULL;
    }
    return h;
}

inline std::size_t lineCount(const std::string& text) {
    std::size_t lines = 0;
    for (const char ch : text) {
        lines += ch == '\n' ? 1 : 0;
    }
    return lines;
}

struct TraceLine {
    std::uint64_t us = 0;
    int cmd = 0;  // 0 write, 1 initialise, 2 read
    int byte = 0;
    int status = 0;
};

inline std::vector<TraceLine> parseTrace(const std::string& text) {
    std::vector<TraceLine> out;
    std::istringstream in(text);
    TraceLine l;
    while (in >> std::dec >> l.us >> l.cmd >> std::hex >> l.byte >> l.status) {
        out.push_back(l);
    }
    return out;
}

// Byte for byte as the trace port writes it.
inline std::string formatTrace(const std::vector<TraceLine>& lines) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const TraceLine& l : lines) {
        out += std::to_string(l.us) + ' ' + std::to_string(l.cmd) + ' ' + kHex[(l.byte >> 4) & 0xF] +
               kHex[l.byte & 0xF] + ' ' + kHex[(l.status >> 4) & 0xF] + kHex[l.status & 0xF] + '\n';
    }
    return out;
}

struct CutTrace {
    std::string text;
    int cut = 0;  // the ID reads found and cut
};

namespace detail {

constexpr int kWrite = 0;
constexpr int kLinesOff = 0x34;

inline bool writes(const TraceLine& l, int byte) { return l.cmd == kWrite && l.byte == byte; }

// What the host clocks out for Load Configuration with 0x3FFF, six
// increments and a read, each command's six bits and the load frame's
// start, 14 data and stop bits least significant first: then one read frame.
inline std::string idReadBits() {
    std::string bits = "000000" "0" + std::string(14, '1') + "0";
    for (int k = 0; k < 6; ++k) {
        bits += "011000";
    }
    return bits + "001000";
}

// Lines [first, end): the supply-first entry (off, entry, programming
// bytes) and nothing but the ID read after it.
inline bool isIdRead(const std::vector<TraceLine>& t, std::size_t first, std::size_t end) {
    if (end - first < 3 || !writes(t[first + 1], 0x10) || !writes(t[first + 2], 0x08)) {
        return false;
    }
    std::string bits;
    int readClocks = 0;
    for (std::size_t i = first + 3; i < end; ++i) {
        if (writes(t[i], 0x0A) || writes(t[i], 0x0B)) {
            bits += static_cast<char>('0' + (t[i].byte & 1));
        }
        readClocks += writes(t[i], 0x0E) ? 1 : 0;
    }
    return bits == idReadBits() && readClocks == 16;
}

}  // namespace detail

// Each stretch from one write of the off byte to the next that is an ID
// read on its own is cut; the lines after it move back by the time from its
// first line to the next off byte.
inline CutTrace cutIdReads(const std::string& text) {
    const std::vector<TraceLine> t = parseTrace(text);
    std::vector<TraceLine> kept;
    CutTrace out;
    std::uint64_t shift = 0;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t end = i + 1;
        if (detail::writes(t[i], detail::kLinesOff)) {
            while (end < t.size() && !detail::writes(t[end], detail::kLinesOff)) {
                ++end;
            }
            if (end < t.size() && detail::isIdRead(t, i, end)) {
                shift += t[end].us - t[i].us;
                ++out.cut;
                i = end;
                continue;
            }
        }
        for (std::size_t j = i; j < end; ++j) {
            TraceLine l = t[j];
            l.us -= shift;
            kept.push_back(l);
        }
        i = end;
    }
    out.text = formatTrace(kept);
    return out;
}

}  // namespace lptpic::testing

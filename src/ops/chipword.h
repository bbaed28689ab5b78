// Small steps shared by the operations: one masked read, one increment, the
// image's word or byte as the chip sees it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "image/image.h"
#include "link/link.h"
#include "ops/report.h"

namespace lptpic::chipword {

inline constexpr std::uint16_t kWordMask = 0x3FFF;
inline constexpr std::uint16_t kByteMask = 0xFF;

// The lines the selected device's sessions hold, from its family's entry.
inline int lines() { return sessionLines(entrySequence(entryFor(tippic))); }

// A chip command on those lines.
inline int send(int cmd, int data = 0) { return ser_pic16(cmd, data, lines()); }

inline std::uint16_t readProgWord() {
    return static_cast<std::uint16_t>(static_cast<unsigned>(send(cmdReadProgData)) & kWordMask);
}

inline std::uint16_t readDataByte() {
    return static_cast<std::uint16_t>(static_cast<unsigned>(send(cmdReadDataMem)) & kByteMask);
}

inline void incAddress() { send(cmdIncAddress); }

// The read command of a memory and the bits it holds (the ID words and the
// configuration word are read as program words).
inline int readCommand(Memory mem) { return mem == Memory::Data ? cmdReadDataMem : cmdReadProgData; }
inline std::uint16_t maskOf(Memory mem) { return mem == Memory::Data ? kByteMask : kWordMask; }

// Reads `count` words from the counter on with `cmd` (cmdReadProgData or
// cmdReadDataMem), masked with `mask`, each followed by an increment:
// `decide(k, word)` for the k-th, true to go on, then the increment, then
// `done(k)`. False when a decide said stop, which leaves out its increment.
// On a port that queues, up to readAhead() reads go out, each with its
// increment, before the first of them is decided on; the decisions and
// their order are those of reads made one at a time, and what was sent
// past a stop only reads and moves the counter (the caller powers off).
template <typename Decide, typename Done>
bool readEach(int cmd, std::uint16_t mask, unsigned count, Decide decide, Done done) {
    const auto window = static_cast<unsigned>(readAhead());
    std::array<PostedRead, kMaxReadAhead> posted{};
    std::array<std::uint16_t, kMaxReadAhead> words{};
    for (unsigned k = 0; k < count;) {
        const unsigned n = std::min(window, count - k);
        for (unsigned j = 0; j < n; ++j) {
            if (j > 0) {
                incAddress();
            }
            posted[j] = postRead(cmd, lines());
        }
        for (unsigned j = 0; j < n; ++j) {
            words[j] = static_cast<std::uint16_t>(static_cast<unsigned>(collectRead(posted[j])) & mask);
        }
        for (unsigned j = 0; j < n; ++j, ++k) {
            if (!decide(k, words[j])) {
                return false;
            }
            if (j + 1 == n) {
                incAddress();
            }
            done(k);
        }
    }
    return true;
}

// The read-back of a word or byte just written; when it reads as `data`
// the counter moves on. On a port that reads ahead and with a word after it
// (`more`), the increment and the pre-read of the next word go out with the
// read-back in one round trip, the pre-read kept in `next`; after a
// read-back that differs they have only read (the caller powers off).
// Only the bits in `compared` count (a configuration word's unimplemented
// bits read 0).
bool readBackAndMoveOn(Memory mem, std::uint16_t data, bool more, std::uint16_t& got,
                       std::optional<std::uint16_t>& next, std::uint16_t compared = kWordMask);

// The word at the counter as the chip has it: the pre-read that came with
// the word before, or a read now.
std::uint16_t preRead(Memory mem, std::optional<std::uint16_t>& next);

inline std::uint16_t imageWord(std::uint16_t addr) { return static_cast<std::uint16_t>(progbuf[addr] & kWordMask); }

inline std::uint16_t imageByte(std::uint16_t addr) { return static_cast<std::uint16_t>(progbuf[addr] & kByteMask); }

}  // namespace lptpic::chipword

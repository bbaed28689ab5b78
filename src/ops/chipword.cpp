// The read-back and pre-read that the single-word writes share.
#include <cstdint>
#include <optional>

#include "link/link.h"
#include "ops/chipword.h"
#include "ops/report.h"

namespace lptpic::chipword {

bool readBackAndMoveOn(Memory mem, std::uint16_t data, bool more, std::uint16_t& got,
                       std::optional<std::uint16_t>& next, std::uint16_t compared) {
    const auto masked = [mem](int word) { return static_cast<std::uint16_t>(static_cast<unsigned>(word) & maskOf(mem)); };
    // Captures got by reference, so call it only after got is assigned; with compared 0x0FFF, a
    // read of 0x0FFF matches data 0x3FFF.
    const auto differs = [&] { return (got & compared) != (data & compared); };
    // Here the increment waits for the comparison, so after a mismatch the counter still stands on
    // the word that failed.
    if (!more || readAhead() == 1) {
        got = masked(send(readCommand(mem)));
        if (differs()) {
            return false;
        }
        incAddress();
        return true;
    }
    const PostedRead back = postRead(readCommand(mem), lines());
    incAddress();
    const PostedRead ahead = postRead(readCommand(mem), lines());
    // Posted reads must be collected in the order posted, so the read-back comes first.
    got = masked(collectRead(back));
    const std::uint16_t nextWord = masked(collectRead(ahead));
    if (differs()) {
        return false;
    }
    next = nextWord;
    return true;
}

std::uint16_t preRead(Memory mem, std::optional<std::uint16_t>& next) {
    const std::uint16_t word = next ? *next : mem == Memory::Data ? readDataByte() : readProgWord();
    // A pre-read serves one address only; kept, it would be returned again for the following word.
    next.reset();
    return word;
}

}  // namespace lptpic::chipword

#include "ops/wide_access.h"

#include <algorithm>
#include <array>

#include "image/image.h"
#include "link/link.h"
#include "ops/chipword.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace lptpic::wide {

namespace {

const WideRule& rule() { return device().record->wide; }
const Waits& waits() { return device().record->waits; }
const FrameSet& frames() { return device().record->frames; }

void command(std::uint32_t cmd) { sendFrame(frames().command, cmd, 0, chipword::lines()); }
void load(std::uint32_t cmd, std::uint32_t payload) { sendFrame(frames().load, cmd, payload, chipword::lines()); }
// A word read as the part keeps it: 14 bits on the PIC16 parts.
std::uint16_t masked(std::uint32_t v) { return static_cast<std::uint16_t>(rule().bytes ? v : v & chipword::kWordMask); }
std::uint16_t readOne(std::uint32_t cmd) { return masked(readFrame(frames().read, cmd, chipword::lines())); }
void wait(std::uint32_t us) {
    if (us != 0) {
        chipWait(us);
    }
}

constexpr std::uint32_t kPic16Revision = 0x8005;
constexpr std::uint32_t kPic16DeviceId = 0x8006;
constexpr std::uint32_t kPic18Revision = 0x3FFFFC;
constexpr std::uint32_t kPic18DeviceId = 0x3FFFFE;

std::uint16_t readAt(std::uint32_t addr) {
    loadPc(addr);
    return readOne(kRead);
}

}  // namespace

void loadPc(std::uint32_t addr) { load(kLoadPc, addr); }

std::vector<std::uint16_t> read(std::uint32_t addr, std::uint32_t count) {
    // The screen shown between runs of frames, never inside a timed step.
    presentIfDue();
    loadPc(addr);
    std::vector<std::uint16_t> out(count);
    // On a port that queues, up to readAhead() reads go out before the
    // first is collected; elsewhere one at a time, as readFrame sends it.
    const auto window = static_cast<std::uint32_t>(readAhead());
    std::array<PostedRead, kMaxReadAhead> posted{};
    for (std::uint32_t k = 0; k < count;) {
        const std::uint32_t n = std::min(window, count - k);
        for (std::uint32_t j = 0; j < n; ++j) {
            posted.at(j) = postFrame(frames().read, kReadInc, chipword::lines());
        }
        for (std::uint32_t j = 0; j < n; ++j, ++k) {
            out[k] = masked(collectFrame(frames().read, posted.at(j)));
        }
    }
    return out;
}

std::uint16_t probe(std::uint32_t addr, int lines) {
    sendFrame(family::kWideFrames.load, kLoadPc, addr, lines);
    return static_cast<std::uint16_t>(readFrame(family::kWideFrames.read, kRead, lines));
}

std::uint16_t deviceId() { return readAt(rule().bytes ? kPic18DeviceId : kPic16DeviceId); }
std::uint16_t revision() { return readAt(rule().bytes ? kPic18Revision : kPic16Revision); }

void writeRow(std::uint32_t addr, std::span<const std::uint16_t> words) {
    presentIfDue();
    loadPc(addr);
    for (std::size_t k = 0; k < words.size(); ++k) {
        // The last load leaves the PC in the row that 0xE0 programs.
        load(k + 1 < words.size() ? kLoadInc : kLoad, words[k]);
    }
    command(kProgram);
    wait(waits().program);
}

void writeWord(std::uint32_t addr, std::uint16_t value, std::uint32_t waitUs) {
    loadPc(addr);
    load(kLoad, value);
    command(kProgram);
    wait(waitUs);
}

void writeEach(std::uint32_t addr, std::span<const std::uint16_t> values, std::uint32_t waitUs) {
    presentIfDue();
    loadPc(addr);
    for (const std::uint16_t v : values) {
        load(kProgram, v);
        wait(waitUs);
    }
}

void erasePayload(std::uint32_t regions) {
    load(kBulkErase, regions);
    wait(waits().erase);
}

void eraseChip() {
    if (rule().erasePayload) {
        erasePayload(kEraseAll);
        return;
    }
    // The PC picks the region: program memory, IDs and configuration from
    // there, then the EEPROM from its own first address.
    loadPc(rule().eraseAllPc);
    command(kBulkErase);
    wait(waits().erase);
    eraseData();
}

void eraseData() {
    if (rule().dataChip == 0 || device().dataBytes == 0) {
        return;
    }
    if (rule().erasePayload) {
        erasePayload(kEraseEeprom);
        return;
    }
    loadPc(rule().dataChip);
    command(kBulkErase);
    wait(waits().erase);
}

void eraseRow(std::uint32_t addr) {
    loadPc(addr);
    command(kRowErase);
    wait(waits().rowErase);
}

}  // namespace lptpic::wide

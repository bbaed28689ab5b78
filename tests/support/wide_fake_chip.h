// A printer port that plays an 8-bit-command chip from the line bytes
// alone: it takes the key MSb first after the supply comes on with MCLR
// low, decodes each 8-bit command (MSb first) and its 24-clock payload,
// answers reads on the status line, and keeps what is programmed. Every
// frame is logged as decoded, with the time from its end to the next clock,
// and every line byte as written, so that a test holds the traffic against
// the programming sequence and its waits. Not a model of the chip's timing:
// the simulated chips are the simulator's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "device/device.h"
#include "platform/clock.h"
#include "port/port.h"

namespace lptpic::testing {

struct WideFrame {
    std::uint32_t cmd = 0;
    bool hasPayload = false;
    std::uint32_t payload = 0;  // the 24 clocks as sent (value << 1) or read
    std::uint64_t endUs = 0;    // the clock's time at its last fall
    std::uint64_t gapUs = 0;    // from then to the next clock rise (0 while none came)
};

class WideFakeChip final : public PrinterPort {
public:
    WideFakeChip(std::size_t device, std::uint16_t deviceId) : rule_(kDevices.at(device).record->wide) {
        if (rule_.bytes) {
            cells_[0x3FFFFE] = deviceId & 0xFFU;
            cells_[0x3FFFFF] = deviceId >> 8U;
            cells_[0x3FFFFC] = 0x42;
            cells_[0x3FFFFD] = 0xA0;
        } else {
            cells_[0x8006] = deviceId;
            cells_[0x8005] = 0x2002;
        }
    }

    int biosprint(int cmd, int byte) override {
        if (cmd == kPrinterWrite) {
            write(byte & 0xFF);
            return 0x90;
        }
        if (cmd == kPrinterStatus && reading_ && payloadClocks_ > 0) {
            // Sampled after a fall: clock 24 - payloadClocks_ carries bit payloadClocks_ of value << 1.
            const unsigned bit = ((readValue_ << 1U) >> static_cast<unsigned>(payloadClocks_)) & 1U;
            return bit != 0 ? 0x90 : 0xD0;  // the status line carries the data inverted
        }
        return 0xD0;
    }

    // A port that queues (as a USB adapter does): its status is known at
    // once here, so the ticket is the status itself.
    [[nodiscard]] bool queues() const override { return queueing; }
    bool queueing = false;

    // The value at chip address `a` as the chip would give it.
    [[nodiscard]] std::uint16_t word(std::uint32_t a) const {
        if (!rule_.bytes) {
            const auto it = cells_.find(a);
            return it != cells_.end() ? it->second : a >= 0xF000 ? 0xFF : 0x3FFF;
        }
        return static_cast<std::uint16_t>(byte(a) | (wordAt(a) ? byte(a + 1) << 8U : 0));
    }

    std::vector<WideFrame> frames;  // every frame after a good key, as decoded
    std::vector<int> writes;        // every line byte
    int entries = 0;                // good keys taken

private:
    static constexpr int kPayload = 24;
    static constexpr std::uint32_t kKey = 0x4D434850;

    [[nodiscard]] std::uint16_t byte(std::uint32_t a) const {
        const auto it = cells_.find(a);
        return it != cells_.end() ? it->second : 0xFF;
    }

    [[nodiscard]] bool payloadOf(std::uint32_t cmd) const {
        switch (cmd) {
            case 0x80: case 0x00: case 0x02: case 0xFC: case 0xFE: return true;
            case 0xE0: case 0xC0: return rule_.bytes;
            case 0x18: return rule_.erasePayload;
            default: return false;
        }
    }

    void write(int b) {
        writes.push_back(b);
        const bool clock = (b & 0x02) != 0;
        if ((b & 0x10) != 0 || (b & 0x28) != 0) {
            // Supply off, or MCLR raised: out of programming mode.
            keyBits_ = 0;
            key_ = 0;
            inMode_ = false;
            bits_ = 0;
            clock_ = clock;
            return;
        }
        if (clock && !clock_ && !frames.empty() && frames.back().gapUs == 0) {
            frames.back().gapUs = lptpic::clock().nowUs() - frames.back().endUs;
        }
        if (clock_ && !clock) {
            fall(static_cast<unsigned>(b & 1));
        }
        clock_ = clock;
    }

    void fall(unsigned bit) {
        if (!inMode_) {
            key_ = (key_ << 1U) | bit;
            if (++keyBits_ == 32) {
                inMode_ = key_ == kKey;
                entries += inMode_ ? 1 : 0;
                bits_ = 0;
            }
            return;
        }
        if (payloadClocks_ > 0) {
            value_ = (value_ << 1U) | bit;
            if (--payloadClocks_ == 0) {
                frameDone(value_);
            }
            return;
        }
        cmd_ = (cmd_ << 1U) | bit;
        if (++bits_ < 8) {
            return;
        }
        bits_ = 0;
        const std::uint32_t cmd = cmd_ & 0xFFU;
        cmd_ = 0;
        current_ = cmd;
        if (payloadOf(cmd)) {
            payloadClocks_ = kPayload;
            value_ = 0;
            reading_ = cmd == 0xFC || cmd == 0xFE;
            readValue_ = reading_ ? word(pc_) & (rule_.bytes ? 0xFFFFU : 0x3FFFU) : 0;
            return;
        }
        frameDone(0);
    }

    // PIC18-Q: words in flash, the IDs and the device ID, and in the Q10's
    // configuration, which it keeps as six words; bytes elsewhere.
    [[nodiscard]] bool wordAt(std::uint32_t a) const {
        return a < 0x300000 || a >= 0x3FFFFC || (rule_.configAsWords && a < 0x310000);
    }
    [[nodiscard]] std::uint32_t step() const { return !rule_.bytes ? 1 : wordAt(pc_) ? 2 : 1; }

    void store(std::uint32_t a, std::uint16_t v) {
        if (!rule_.bytes) {
            cells_[a] = a >= 0xF000 ? v & 0xFFU : v & 0x3FFFU;
            return;
        }
        cells_[a] = v & 0xFFU;
        if (wordAt(a)) {
            cells_[a + 1] = v >> 8U;
        }
    }

    void eraseWhere(bool (*in)(std::uint32_t, const WideRule&)) {
        for (auto it = cells_.begin(); it != cells_.end();) {
            it = in(it->first, rule_) ? cells_.erase(it) : std::next(it);
        }
    }

    void frameDone(std::uint32_t payload) {
        const std::uint32_t cmd = current_;
        const bool has = payloadOf(cmd);
        frames.push_back({cmd, has, reading_ ? readValue_ << 1U : payload, lptpic::clock().nowUs(), 0});
        const std::uint32_t value = (payload >> 1U) & 0x3FFFFFU;
        const bool wasRead = reading_;
        reading_ = false;
        if (cmd == 0x80) {
            pc_ = value;
        } else if (cmd == 0xFE && wasRead) {
            pc_ += step();
        } else if (cmd == 0x00 || cmd == 0x02) {
            latches_[pc_] = static_cast<std::uint16_t>(value);
            pc_ += cmd == 0x02 ? 1 : 0;
        } else if (cmd == 0xF8) {
            pc_ += step();
        } else if (cmd == 0xE0 && !rule_.bytes) {
            for (const auto& [a, v] : latches_) {
                store(a, v);
            }
            latches_.clear();
        } else if ((cmd == 0xE0 || cmd == 0xC0) && rule_.bytes) {
            store(pc_, static_cast<std::uint16_t>(value));
            pc_ += cmd == 0xC0 ? 0 : step();
        } else if (cmd == 0x18) {
            bulkErase(rule_.erasePayload ? value : 0);
        }
    }

    void bulkErase(std::uint32_t regions) {
        const auto eeprom = [](std::uint32_t a, const WideRule& r) {
            return r.dataChip != 0 && a >= r.dataChip && a < r.dataChip + 0x10000;
        };
        const auto rest = [](std::uint32_t a, const WideRule& r) {
            const bool id = r.bytes ? a >= 0x3FFFFC : a == 0x8005 || a == 0x8006;
            return !id && !(r.dataChip != 0 && a >= r.dataChip && a < r.dataChip + 0x10000);
        };
        if (rule_.erasePayload) {
            if ((regions & 1U) != 0) {
                eraseWhere(eeprom);
            }
            if ((regions & 0x0EU) != 0) {
                eraseWhere(rest);  // flash, IDs and configuration: the fake takes them together
            }
            return;
        }
        eraseWhere(rule_.dataChip != 0 && pc_ == rule_.dataChip ? +eeprom : +rest);
    }

    const WideRule& rule_;
    std::map<std::uint32_t, std::uint16_t> cells_;
    std::map<std::uint32_t, std::uint16_t> latches_;
    bool clock_ = false;
    bool inMode_ = false;
    unsigned keyBits_ = 0;
    std::uint32_t key_ = 0;
    unsigned bits_ = 0;
    std::uint32_t cmd_ = 0;
    std::uint32_t current_ = 0;
    int payloadClocks_ = 0;
    std::uint32_t value_ = 0;
    bool reading_ = false;
    std::uint32_t readValue_ = 0;
    std::uint32_t pc_ = 0;
};

}  // namespace lptpic::testing

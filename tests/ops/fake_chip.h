// A chip for the newer families' tests that knows no family: the address
// counter as the protocol moves it (0 on entry, 0x2000 on Load
// Configuration, +1 on Increment), every loaded word or byte stored at once
// where the counter stands, reads answered from that memory, and the erase
// commands clearing what they name. What the operations send is checked
// against the tests' own tables; this only gives their reads an answer.
#pragma once

#include <cstdint>
#include <iterator>
#include <map>

#include "link/link.h"
#include "port/port.h"

namespace lptpic::testing {

class FakeChip final : public PrinterPort {
public:
    std::map<std::uint16_t, std::uint16_t> mem;  // word addresses; data byte n at 0x2100 + n

    [[nodiscard]] std::uint16_t at(std::uint16_t addr) const {
        const auto it = mem.find(addr);
        return it == mem.end() ? (addr >= 0x2100 ? 0xFF : 0x3FFF) : it->second;
    }

    int biosprint(int cmd, int byte) override {
        if (cmd == kPrinterWrite) {
            line(byte & 0xFF);
        } else if (cmd == kPrinterStatus && rises_ > 7 && sample_ < 14 && reading_) {
            const bool one = ((readValue_ >> sample_++) & 1U) != 0;
            return one ? kIdle : kIdle | kStatusAck;  // the line carries the bit inverted
        }
        return kIdle;
    }

private:
    static constexpr int kIdle = kStatusNotBusy | kStatusSelected;

    void line(int b) {
        const bool rise = (b & lineClock) != 0 && (last_ & lineClock) == 0;
        last_ = b;
        if (b == linesOff) {
            entering_ = false;
            return;
        }
        if (b == linesProgEntry || b == linesVppFirst || b == linesSupplyFirst) {
            entering_ = true;
            return;
        }
        if (entering_ && b == linesProg) {
            entering_ = false;
            pc_ = 0;
            rises_ = 0;
            code_ = 0;
            return;
        }
        if (rise) {
            clocked(b & lineData);
        }
    }

    void clocked(int bit) {
        ++rises_;
        if (rises_ <= 6) {
            code_ |= bit << (rises_ - 1);
            if (rises_ == 6) {
                commandSent();
            }
            return;
        }
        if (rises_ >= 8 && rises_ <= 21) {
            data_ |= static_cast<std::uint16_t>(bit << (rises_ - 8));
        }
        if (rises_ == 22) {
            frameDone();
        }
    }

    static bool hasFrame(int code) { return code == 0 || code == 2 || code == 3 || code == 4 || code == 5; }

    void commandSent() {
        data_ = 0;
        sample_ = 0;
        reading_ = code_ == cmdReadProgData || code_ == cmdReadDataMem;
        if (reading_) {
            readValue_ = code_ == cmdReadProgData ? at(pc_) : at(dataAddr());
        }
        if (!hasFrame(code_)) {
            act();
            next();
        }
    }

    void frameDone() {
        act();
        next();
    }

    void next() {
        rises_ = 0;
        code_ = 0;
        reading_ = false;
    }

    [[nodiscard]] std::uint16_t dataAddr() const { return static_cast<std::uint16_t>(0x2100 + (pc_ & 0xFF)); }

    static bool programOnly(std::uint16_t a) { return a < 0x2000; }
    static bool programAndConfig(std::uint16_t a) { return a < 0x2000 || (a <= 0x2008 && a != 0x2006); }
    static bool dataOnly(std::uint16_t a) { return a >= 0x2100; }
    static bool allButIdAndCalibration(std::uint16_t a) { return a != 0x2006 && a != 0x2009; }

    void eraseWhere(bool (*match)(std::uint16_t)) {
        for (auto it = mem.begin(); it != mem.end();) {
            it = match(it->first) ? mem.erase(it) : std::next(it);
        }
    }

    void act() {
        switch (code_) {
            case 0: pc_ = 0x2000; break;
            case 2: mem[pc_] = static_cast<std::uint16_t>(data_ & 0x3FFF); break;
            case 3: mem[dataAddr()] = static_cast<std::uint16_t>(data_ & 0xFF); break;
            case 6: pc_ = static_cast<std::uint16_t>(pc_ + 1); break;
            // Program memory; with the counter in configuration memory, the IDs and configuration too.
            case 9: eraseWhere(pc_ >= 0x2000 ? programAndConfig : programOnly); break;
            case 11: eraseWhere(dataOnly); break;
            case 31: eraseWhere(allButIdAndCalibration); break;
            default: break;
        }
    }

    int last_ = 0;
    bool entering_ = false;
    std::uint16_t pc_ = 0;
    int rises_ = 0;
    int code_ = 0;
    std::uint16_t data_ = 0;
    bool reading_ = false;
    std::uint16_t readValue_ = 0;
    int sample_ = 0;
};

}  // namespace lptpic::testing

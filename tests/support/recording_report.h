// A Report that keeps what the operations said, as short lines a test can
// compare, and answers the protection question as told.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ops/report.h"

namespace lptpic::testing {

class RecordingReport final : public Report {
public:
    static const char* name(Op op) {
        switch (op) {
            case Op::Read: return "read";
            case Op::Verify: return "verify";
            case Op::Blank: return "blank";
            case Op::Write: return "write";
            case Op::WriteCheck: return "check";
        }
        return "?";
    }
    static const char* name(Memory mem) {
        switch (mem) {
            case Memory::Program: return "program";
            case Memory::Id: return "id";
            case Memory::Data: return "data";
        }
        return "?";
    }

    void heading(Op op) override { add(std::string("heading ") + name(op)); }
    void begin(Op op, Memory mem) override { add(std::string("begin ") + name(op) + " " + name(mem)); }
    void progress(Op op, Memory mem, std::uint16_t addr, std::uint16_t first, std::uint16_t end) override {
        progressed.push_back({op, mem, addr, first, end});
    }
    void mismatch(Op op, Memory mem, std::uint16_t addr, std::uint16_t chip, std::uint16_t expected) override {
        add(std::string("mismatch ") + name(op) + " " + name(mem) + " " + hex(addr) + " chip " + hex(chip) +
            " want " + hex(expected));
    }
    void counted(Op op, Memory mem, std::uint16_t count) override {
        add(std::string("counted ") + name(op) + " " + name(mem) + " " + std::to_string(count));
    }
    void verdict(Op op, std::uint16_t total) override {
        add(std::string("verdict ") + name(op) + " " + std::to_string(total));
    }
    bool protect() override {
        add("protect?");
        return protectAnswer;
    }
    void writeFailed(std::uint16_t addr) override { add("failed " + hex(addr)); }
    void nextStage() override { add("next stage"); }
    void protectedChip() override { add("protected chip"); }
    void vppOutside(Op /*op*/) override { add("vpp outside"); }
    void noSessions(Op op) override { add(std::string("no sessions ") + name(op)); }
    void vppUndeclared(Op op) override { add(std::string("vpp undeclared ") + name(op)); }
    bool boardVppAllowed(Op op) override {
        add(std::string("board vpp? ") + name(op));
        return vppAnswer;
    }
    void wrongChip(Op op, const Identified& found, std::uint16_t word) override {
        static constexpr const char* kWhat[] = {"no chip", "known", "refused", "unknown"};
        add(std::string("wrong chip ") + name(op) + " " + kWhat[static_cast<int>(found.what)] + " " +
            std::string(found.name) + " rev " + std::to_string(found.revision) + " word " + hex(word));
    }
    void foreignWord(Op op, std::uint16_t addr, std::uint16_t word) override {
        add(std::string("foreign ") + name(op) + " " + hex(addr) + " " + hex(word));
    }
    void calibrationKept(std::uint16_t addr, std::uint16_t chip, std::uint16_t image) override {
        add("kept " + hex(addr) + " chip " + hex(chip) + " image " + hex(image));
    }
    bool insistOnErase(Op op, std::uint16_t addr, std::uint16_t word) override {
        add(std::string("insist? ") + name(op) + " " + hex(addr) + " " + hex(word));
        return insistAnswer;
    }
    void needsErase(std::uint16_t addr, std::uint16_t chip, std::uint16_t wanted) override {
        add("needs erase " + hex(addr) + " chip " + hex(chip) + " want " + hex(wanted));
    }

    struct Progress {
        Op op;
        Memory mem;
        std::uint16_t addr, first, end;
    };
    std::vector<std::string> events;
    std::vector<Progress> progressed;
    bool protectAnswer = false;
    bool insistAnswer = false;
    bool vppAnswer = false;

private:
    static std::string hex(unsigned v) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFFU);
        return buf;
    }
    void add(std::string e) { events.push_back(std::move(e)); }
};

}  // namespace lptpic::testing

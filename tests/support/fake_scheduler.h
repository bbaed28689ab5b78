// A scheduler that records what a real-time session asks of the system and
// grants it as told: the sessions tested without privileges.
#pragma once

#include <sched.h>

#include <string>
#include <vector>

#include "platform/realtime.h"

namespace lptpic::testing {

class FakeScheduler final : public Scheduler {
public:
    SchedPolicy policy() override { return now; }
    bool setPolicy(const SchedPolicy& p) override {
        calls.push_back("policy " + std::to_string(p.policy) + " " + std::to_string(p.priority));
        if (p.policy != SCHED_OTHER && !permitted) {
            return false;
        }
        now = p;
        return true;
    }
    int priorityLimit() override { return limit; }
    bool lockMemory(std::string& why) override {
        calls.emplace_back("lock");
        if (!lockable) {
            why = "beyond RLIMIT_MEMLOCK";
            return false;
        }
        locked = true;
        return true;
    }
    void unlockMemory() override {
        calls.emplace_back("unlock");
        locked = false;
    }
    unsigned long timerSlackNs() override { return slack; }
    void setTimerSlackNs(unsigned long ns) override {
        calls.push_back("slack " + std::to_string(ns));
        slack = ns;
    }
    [[nodiscard]] bool realtime() const { return now.policy == SCHED_FIFO; }

    // What the system allows, and how the process stands.
    bool permitted = true;
    bool lockable = true;
    int limit = 0;
    SchedPolicy now{SCHED_OTHER, 0};
    unsigned long slack = 50000;
    bool locked = false;
    std::vector<std::string> calls;
};

}  // namespace lptpic::testing

#include "platform/realtime.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"

namespace lptpic {

namespace {

// The page locking the sessions need: the program is a few megabytes.
constexpr rlim_t kMemlockBytes = rlim_t{64} * 1024 * 1024;

class SystemScheduler final : public Scheduler {
public:
    SchedPolicy policy() override {
        sched_param param{};
        const int policy = sched_getscheduler(0);
        sched_getparam(0, &param);
        return {policy < 0 ? SCHED_OTHER : policy & ~SCHED_RESET_ON_FORK, param.sched_priority};
    }
    bool setPolicy(const SchedPolicy& p) override {
        const sched_param param{.sched_priority = p.priority};
        // A child (the settings reader, an editor) never inherits the priority.
        const int flags = p.policy == SCHED_OTHER ? 0 : SCHED_RESET_ON_FORK;
        return sched_setscheduler(0, p.policy | flags, &param) == 0;
    }
    int priorityLimit() override {
        rlimit limit{};
        if (getrlimit(RLIMIT_RTPRIO, &limit) != 0) {
            return 0;
        }
        return limit.rlim_cur == RLIM_INFINITY ? sched_get_priority_max(SCHED_FIFO)
                                               : static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 99));
    }
    bool lockMemory(std::string& why) override {
        if (mlockall(MCL_CURRENT | MCL_FUTURE) == 0) {
            return true;
        }
        why = errno == ENOMEM || errno == EPERM ? "beyond RLIMIT_MEMLOCK" : std::strerror(errno);
        return false;
    }
    void unlockMemory() override { munlockall(); }
    unsigned long timerSlackNs() override {
        const int slack = prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
        return slack > 0 ? static_cast<unsigned long>(slack) : 1UL;
    }
    void setTimerSlackNs(unsigned long ns) override { prctl(PR_SET_TIMERSLACK, ns, 0UL, 0UL, 0UL); }
};

bool isRealtimePolicy(int policy) { return policy == SCHED_FIFO || policy == SCHED_RR; }

}  // namespace

Scheduler& systemScheduler() {
    static SystemScheduler scheduler;
    return scheduler;
}

std::string Realtime::takeNote() {
    if (said_ || note_.empty()) {
        return {};
    }
    said_ = true;
    return note_;
}

RealtimeSession::RealtimeSession(Realtime* realtime) {
    if (realtime == nullptr || !realtime->wanted_ || realtime->refused_) {
        return;
    }
    Scheduler& s = realtime->scheduler_;
    before_ = s.policy();
    if (isRealtimePolicy(before_.policy)) {
        return;  // started real-time already (chrt): left as it is
    }
    const int limit = s.priorityLimit();
    const int priority = limit > 0 ? std::min(kRealtimePriority, limit) : kRealtimePriority;
    if (!s.setPolicy({SCHED_FIFO, priority})) {
        realtime->refused_ = true;  // no privilege, no RLIMIT_RTPRIO: the sessions run as they are
        return;
    }
    realtime_ = realtime;
    slackBefore_ = s.timerSlackNs();
    s.setTimerSlackNs(1);
    std::string why;
    locked_ = s.lockMemory(why);
    if (realtime->note_.empty()) {
        realtime->note_ = "real-time priority " + std::to_string(priority) + " (SCHED_FIFO) for the chip sessions" +
                          (locked_ ? "" : "; memory not locked (" + why + ")");
    }
    clock().setRealtime(true);
}

RealtimeSession::~RealtimeSession() {
    if (realtime_ == nullptr) {
        return;
    }
    clock().setRealtime(false);
    Scheduler& s = realtime_->scheduler_;
    if (locked_) {
        s.unlockMemory();
    }
    s.setTimerSlackNs(slackBefore_);
    s.setPolicy(before_);
}

void keepRealtimeLimits() {
    if (geteuid() != 0) {
        return;
    }
    const auto raise = [](int resource, rlim_t needed) {
        rlimit limit{};
        if (getrlimit(resource, &limit) != 0) {
            return;
        }
        const auto at = [needed](rlim_t v) { return v == RLIM_INFINITY ? v : std::max(v, needed); };
        limit.rlim_cur = at(limit.rlim_cur);
        limit.rlim_max = at(limit.rlim_max);
        setrlimit(resource, &limit);
    };
    raise(RLIMIT_RTPRIO, static_cast<rlim_t>(kRealtimePriority));
    raise(RLIMIT_MEMLOCK, kMemlockBytes);
}

}  // namespace lptpic

// Real-time priority for the chip sessions: where the process may have it,
// a session runs at a modest SCHED_FIFO priority with its memory locked, so
// that its waits wake on time however busy the machine is, and gives it all
// up when the session ends.
#pragma once

#include <string>

namespace lptpic {

// A scheduling policy and its priority (SCHED_OTHER and 0, SCHED_FIFO and 10...).
struct SchedPolicy {
    int policy = 0;
    int priority = 0;
    friend bool operator==(const SchedPolicy&, const SchedPolicy&) = default;
};

// The system calls behind a real-time session, so that tests can run
// without the privileges (a fake records the calls).
class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    virtual ~Scheduler() = default;
    virtual SchedPolicy policy() = 0;
    // False when the process may not have it.
    virtual bool setPolicy(const SchedPolicy& p) = 0;
    // The highest real-time priority RLIMIT_RTPRIO allows (0: none without CAP_SYS_NICE).
    virtual int priorityLimit() = 0;
    // mlockall of the present and future pages; false with the reason.
    virtual bool lockMemory(std::string& why) = 0;
    virtual void unlockMemory() = 0;
    virtual unsigned long timerSlackNs() = 0;
    virtual void setTimerSlackNs(unsigned long ns) = 0;
};

// The process's own (sched_setscheduler, mlockall, prctl).
Scheduler& systemScheduler();

// The priority a session asks for: above every ordinary process, below the
// kernel's interrupt threads (50) and whatever real-time work the machine runs.
inline constexpr int kRealtimePriority = 10;

// Whether a run's sessions go real-time, and what was said of it.
class Realtime {
public:
    Realtime(Scheduler& scheduler, bool wanted) : scheduler_(scheduler), wanted_(wanted) {}
    // The line that says how the first real-time session ran ("real-time
    // priority 10 (SCHED_FIFO) ..."), once; empty before it and after.
    std::string takeNote();
    // How the sessions ran, said or not (empty: none was real-time).
    [[nodiscard]] const std::string& how() const { return note_; }

private:
    friend class RealtimeSession;
    Scheduler& scheduler_;
    bool wanted_;
    bool refused_ = false;  // the system said no: not asked again
    bool said_ = false;
    std::string note_;
};

// One chip session: real-time from construction to destruction when the
// run wants it and the system allows it, otherwise nothing. Null: nothing.
class RealtimeSession {
public:
    explicit RealtimeSession(Realtime* realtime);
    RealtimeSession(const RealtimeSession&) = delete;
    RealtimeSession& operator=(const RealtimeSession&) = delete;
    ~RealtimeSession();
    [[nodiscard]] bool active() const { return realtime_ != nullptr; }

private:
    Realtime* realtime_ = nullptr;  // while the session holds the priority
    SchedPolicy before_;
    unsigned long slackBefore_ = 0;
    bool locked_ = false;
};

// For a process that runs as root and is about to become the user who
// started it through sudo: RLIMIT_RTPRIO and RLIMIT_MEMLOCK raised (never
// lowered) to what a session needs, so that the user's process keeps the
// real-time priority that root could have had. Nothing for anyone else.
void keepRealtimeLimits();

}  // namespace lptpic

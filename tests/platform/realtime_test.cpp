// Real-time sessions against a scheduler that records the calls: entered
// and given up in order, never where the system or the user says no.
#include "platform/realtime.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/fake_scheduler.h"

namespace lptpic::testing {
namespace {

// The clock's side of a session: told when it begins and ends.
class TellingClock final : public Clock {
public:
    std::uint64_t nowUs() override { return 0; }
    void waitUs(std::uint64_t /*us*/) override {}
    void setRealtime(bool on) override { told.push_back(on); }
    std::vector<bool> told;
};

class RealtimeTest : public ::testing::Test {
protected:
    void SetUp() override { setClock(&clk); }
    void TearDown() override { setClock(nullptr); }
    TellingClock clk;
    FakeScheduler sched;
};

TEST_F(RealtimeTest, ASessionTakesThePriorityAndGivesItAllBack) {
    Realtime rt(sched, true);
    {
        const RealtimeSession session(&rt);
        EXPECT_TRUE(session.active());
        EXPECT_TRUE(sched.realtime());
        EXPECT_TRUE(sched.locked);
        EXPECT_EQ(sched.slack, 1U);
    }
    EXPECT_EQ(sched.calls, (std::vector<std::string>{"policy 1 10", "slack 1", "lock", "unlock", "slack 50000",
                                                    "policy 0 0"}));
    EXPECT_EQ(clk.told, (std::vector<bool>{true, false}));
    EXPECT_EQ(rt.takeNote(), "real-time priority 10 (SCHED_FIFO) for the chip sessions");
    EXPECT_EQ(rt.takeNote(), "") << "said once";
    {
        const RealtimeSession again(&rt);
        EXPECT_TRUE(again.active());
    }
    EXPECT_EQ(rt.takeNote(), "");
    EXPECT_FALSE(sched.realtime());
}

TEST_F(RealtimeTest, GivenUpWhenTheSessionEndsByAnException) {
    Realtime rt(sched, true);
    EXPECT_THROW(
        {
            const RealtimeSession session(&rt);
            throw std::runtime_error("the port failed");
        },
        std::runtime_error);
    EXPECT_FALSE(sched.realtime());
    EXPECT_FALSE(sched.locked);
    EXPECT_EQ(sched.slack, 50000U);
}

// Where the session goes real-time, at which priority, and what is said.
TEST_F(RealtimeTest, ThePriorityTheSystemAllows) {
    struct Case {
        const char* name;
        bool wanted, permitted, lockable;
        int limit;
        SchedPolicy before;
        std::vector<std::string> calls;  // of the first session
        std::string note;
    };
    const std::string fifo10 = "real-time priority 10 (SCHED_FIFO) for the chip sessions";
    const Case cases[] = {
        {"turned off", false, true, true, 0, {SCHED_OTHER, 0}, {}, ""},
        {"not permitted", true, false, true, 0, {SCHED_OTHER, 0}, {"policy 1 10"}, ""},
        {"RLIMIT_RTPRIO below 10", true, true, true, 5, {SCHED_OTHER, 0},
         {"policy 1 5", "slack 1", "lock", "unlock", "slack 50000", "policy 0 0"},
         "real-time priority 5 (SCHED_FIFO) for the chip sessions"},
        {"RLIMIT_RTPRIO above 10", true, true, true, 99, {SCHED_OTHER, 0},
         {"policy 1 10", "slack 1", "lock", "unlock", "slack 50000", "policy 0 0"}, fifo10},
        {"memory not lockable", true, true, false, 0, {SCHED_OTHER, 0},
         {"policy 1 10", "slack 1", "lock", "slack 50000", "policy 0 0"},
         fifo10 + "; memory not locked (beyond RLIMIT_MEMLOCK)"},
        {"started real-time already", true, true, true, 0, {SCHED_RR, 30}, {}, ""},
        {"a nice value kept", true, true, true, 0, {SCHED_BATCH, 0},
         {"policy 1 10", "slack 1", "lock", "unlock", "slack 50000", "policy 3 0"}, fifo10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScheduler s;
        s.permitted = c.permitted;
        s.lockable = c.lockable;
        s.limit = c.limit;
        s.now = c.before;
        Realtime rt(s, c.wanted);
        { const RealtimeSession session(&rt); }
        EXPECT_EQ(s.calls, c.calls);
        EXPECT_EQ(s.now, c.before);
        EXPECT_EQ(rt.takeNote(), c.note);
        // A refusal is not asked again: the later sessions go on as they are.
        s.calls.clear();
        { const RealtimeSession later(&rt); }
        EXPECT_EQ(s.calls.empty(), c.calls.size() <= 1);
    }
    const RealtimeSession none(nullptr);
    EXPECT_FALSE(none.active());
}

}  // namespace
}  // namespace lptpic::testing

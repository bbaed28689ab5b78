// Giving up root after the port is had, for a program started through sudo.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/port_select.h"
#include "app/settings.h"
#include "platform/process.h"
#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace lptpic {

// Checks how a program started through sudo goes back to being the user who ran it. sudoDropPlan
// decides from the effective uid and the environment; the later tests carry the change out, once
// through openLinkAsUser and once for reading settings. Those need real root and are skipped
// without it. They run inside EXPECT_EXIT, in a child process, because giving up root cannot be
// undone and the environment is changed; the child prints its findings to stderr, where a pattern
// is matched. PrintTo lets GoogleTest show a UserIds in a failed comparison, and is found because
// it is declared in this namespace.
void PrintTo(const UserIds& ids, std::ostream* os) { *os << "{uid " << ids.uid << ", gid " << ids.gid << "}"; }

namespace {

// Three outcomes are told apart: a user to become, nothing to do, and an error. Root with a
// half-filled or unreadable pair of variables is an error, so the program does not quietly go on
// as root.
TEST(SudoDropPlan, OnlyRootUnderSudoBecomesTheUserWhoStartedIt) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        uid_t euid;
        Env env;
        // Empty both when there is nothing to give up and when the plan failed; the error flag
        // separates the two.
        std::optional<UserIds> to;
        bool error;
    };
    // 4294967295 is the largest 32-bit number and equals -1 as a uid_t, which calls such as
    // setresuid take as "leave unchanged"; becoming that user would change nothing.
    const Case cases[] = {
        {"sudo", 0, {{"SUDO_UID", "1000"}, {"SUDO_GID", "1001"}}, UserIds{1000, 1001}, false},
        {"a real root login", 0, {}, std::nullopt, false},
        {"an ordinary user", 1000, {{"SUDO_UID", "1000"}, {"SUDO_GID", "1000"}}, std::nullopt, false},
        {"root sudoing as root", 0, {{"SUDO_UID", "0"}, {"SUDO_GID", "0"}}, std::nullopt, false},
        {"no group", 0, {{"SUDO_UID", "1000"}}, std::nullopt, true},
        {"not a number", 0, {{"SUDO_UID", "joe"}, {"SUDO_GID", "1000"}}, std::nullopt, true},
        {"trailing junk", 0, {{"SUDO_UID", "1000"}, {"SUDO_GID", "1000x"}}, std::nullopt, true},
        {"negative", 0, {{"SUDO_UID", "-1"}, {"SUDO_GID", "1000"}}, std::nullopt, true},
        {"too large", 0, {{"SUDO_UID", "4294967295"}, {"SUDO_GID", "1000"}}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment is passed as a function, so the cases need not alter the process's own.
        // A missing name gives null, as getenv does.
        const DropPlan plan = sudoDropPlan(c.euid, [&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(plan.to, c.to);
        EXPECT_EQ(!plan.error.empty(), c.error) << plan.error;
    }
}

// The first getgroups call, with size 0, asks for the count and the second fills the list. These
// are the supplementary groups, which setgid does not change, so looking at the gid alone would
// miss a group 0 left behind.
bool inGroup(gid_t gid) {
    std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr)));
    getgroups(static_cast<int>(groups.size()), groups.data());
    for (const gid_t g : groups) {
        if (g == gid) return true;
    }
    return false;
}

// The real thing, as start-up does it: root under sudo opens the port, becomes
// the user, and the trace it then creates is the user's.
TEST(SudoDropPlan, StartUpUnderSudoGivesRootUpForGoodBeforeTheTrace) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    const testing::ScratchDir dir("sudo");
    testing::giveToUnprivileged(dir.path());  // where the user may make the trace
    const std::string trace = dir.file("trace.txt");
    // The port does not exist, yet the opening must return 0: such a failure belongs to the port,
    // not to start-up. "For good" takes more than the new ids: setuid(0) and seteuid(0) must both
    // fail, which they would not if a saved uid of 0 remained, and group 0 must be gone from the
    // list. Exit codes 3 and 4 tell a failed parse from a failed opening.
    EXPECT_EXIT(
        {
            setenv("SUDO_UID", "65534", 1);
            setenv("SUDO_GID", "65534", 1);
            PortArg port;
            std::string error;
            if (!parsePortArg("/dev/lptpic-no-such-port", port, error)) std::exit(3);
            LinkSetup link;
            if (openLinkAsUser(port, trace, dropSudoRoot, link, error) != 0) {
                std::fprintf(stderr, "%s", error.c_str());
                std::exit(4);
            }
            struct stat st {};
            const bool theirs = stat(trace.c_str(), &st) == 0 && st.st_uid == 65534 && st.st_gid == 65534;
            const bool forGood = getuid() == 65534 && geteuid() == 65534 && getegid() == 65534 && setuid(0) != 0 &&
                                 seteuid(0) != 0 && !inGroup(0);
            std::fprintf(stderr, "[%s %s]", theirs ? "theirs" : "root's", forGood ? "for good" : "not for good");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[theirs for good\\]");
}

// Under sudo the settings are read before the port is had, as the user: in
// a child that gives root up, so that a file only root may read is
// refused, and this process keeps root for the port.
TEST(SudoDropPlan, SettingsAreReadAsTheUserWhileRootIsKeptForThePort) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    const testing::ScratchDir dir("sudo");
    testing::giveToUnprivileged(dir.path());
    ASSERT_EQ(mkdir(dir.file("lptpic").c_str(), 0755), 0);
    const std::string conf = dir.file("lptpic/lptpic.conf");
    std::ofstream(conf) << "slow = 2\n";
    // Root owns the file, so the mode decides what the user may do: 0644 lets them read it, and
    // the later 0600 shuts them out.
    ASSERT_EQ(chmod(conf.c_str(), 0644), 0);
    // The same file is read twice. Root could read it even with mode 0600, so "Permission denied"
    // the second time shows that the reading was not done as root, and the effective uid still
    // being 0 shows that this process did not give root up. The last saved row is the one
    // examined, so rows that came before the user's file do no harm.
    EXPECT_EXIT(
        {
            setenv("SUDO_UID", "65534", 1);
            setenv("SUDO_GID", "65534", 1);
            setenv("XDG_CONFIG_HOME", dir.str().c_str(), 1);
            const auto env = [](const char* name) -> const char* { return std::getenv(name); };
            std::vector<SavedArg> saved;
            std::string error;
            const bool read = readUserSettings(env, saved, error) && !saved.empty() && saved.back().arg == "--slow=2";
            chmod(conf.c_str(), 0600);
            const bool refused = !readUserSettings(env, saved, error) && error == conf + ": Permission denied";
            std::fprintf(stderr, "[%s %s %s]", read ? "read" : "unread", refused ? "refused" : "not refused",
                         geteuid() == 0 ? "root kept" : "root lost");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[read refused root kept\\]");
}

}  // namespace
}  // namespace lptpic

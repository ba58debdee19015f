// Runs part of a test in a forked child, for what the test process could not take back:
// giving up root, a file size limit, system calls made to fail. The child's verdict comes
// back through a pipe, and an alarm ends a child that hangs, so that a regression that
// blocks fails its test instead of stopping the suite.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The unprivileged user (and group) that tests as root become.
inline constexpr uid_t kNobody = 65534;

struct ChildOutcome {
    bool returned = false;  // the body came back and gave its verdict
    int exitCode = -1;      // when the child exited
    int signal = 0;         // when a signal ended it (SIGALRM: it hung)
    std::string verdict;    // the body's: empty when all was as expected

    bool Passed() const { return returned && verdict.empty(); }
    bool Skipped() const;
    std::string Describe() const;
};

// A verdict that skips the test, for a child that finds the system unable to show it.
std::string SkipVerdict(const std::string& why);

// Runs `body` in a child, which SIGALRM ends after `seconds`.
ChildOutcome InChild(const std::function<std::string()>& body, unsigned seconds = 20);

// In a child: as root, becomes nobody with no supplementary group; otherwise the process
// is unprivileged already. false when root could not give up its rights.
bool BecomeUnprivileged();

// In a child: from now on each listed system call fails with `error`, whoever makes it.
// false where the kernel or the architecture allows no such filter.
bool FailSystemCalls(const std::vector<long>& numbers, int error);

// The numbers of the calls that rename a file, and of those that flush one to disk, as
// far as this architecture has them.
std::vector<long> RenameCalls();
std::vector<long> SyncCalls();

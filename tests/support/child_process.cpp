/*
 * Runs part of a test in a forked child and brings its verdict back over a pipe, so that a body
 * that hangs, crashes or changes its process for good leaves the test itself running. An empty
 * verdict is a pass, one with the skip prefix a skip, other text a failure. Dropping root and
 * failing system calls cannot be undone by the process that does it, so both belong inside such a
 * body.
 */
#include "tests/support/child_process.h"

#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <vector>

namespace {

constexpr char kSkipped[] = "skip: ";

#if defined(__x86_64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kAuditArch = 0;
#endif

}  // namespace

bool ChildOutcome::Skipped() const {
    return returned && verdict.rfind(kSkipped, 0) == 0;
}

std::string ChildOutcome::Describe() const {
    if (returned) {
        return verdict.empty() ? "passed" : verdict;
    }
    if (signal != 0) {
        return std::string("ended by signal ") + std::to_string(signal) +
               (signal == SIGALRM ? " (it hung)" : "");
    }
    return "exited with " + std::to_string(exitCode) + " without a verdict";
}

std::string SkipVerdict(const std::string& why) {
    return kSkipped + why;
}

ChildOutcome InChild(const std::function<std::string()>& body, unsigned seconds) {
    ChildOutcome outcome;
    int channel[2];
    if (pipe(channel) != 0) {
        outcome.verdict = "no pipe";
        return outcome;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // A handler or an ignored signal is inherited through fork; the default action ends a hung
        // body.
        signal(SIGALRM, SIG_DFL);
        alarm(seconds);
        const std::string verdict = body();
        const char mark = 'V';  // tells a verdict, also an empty one, from none at all
        bool sent = write(channel[1], &mark, 1) == 1;
        for (size_t at = 0; sent && at < verdict.size();) {
            const ssize_t written = write(channel[1], verdict.data() + at, verdict.size() - at);
            sent = written > 0;
            at += sent ? static_cast<size_t>(written) : 0;
        }
        // Leaves without running the exit handlers or flushing the buffered output copied from the
        // parent; code 1 voids a verdict sent in part.
        _exit(sent ? 0 : 1);
    }
    // While the parent holds a write end, read never reports the end of the data. Reading comes
    // before waitpid, since a child with more text than the pipe holds would block in write.
    close(channel[1]);
    std::string received;
    char buffer[512];
    for (ssize_t got; child > 0 && (got = read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        received.append(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        outcome.verdict = "no child";
        return outcome;
    }
    if (WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    outcome.returned = !received.empty() && received[0] == 'V' && outcome.exitCode == 0;
    outcome.verdict = outcome.returned ? received.substr(1) : "";
    return outcome;
}

bool BecomeUnprivileged() {
    if (geteuid() != 0) {
        return true;
    }
    // The user goes last: once root is given up, the groups can no longer be changed.
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
           geteuid() == kNobody;
}

bool FailSystemCalls(const std::vector<long>& numbers, int error) {
    if (kAuditArch == 0) {
        return false;
    }
    // Call numbers differ between architectures, so the architecture is compared first and a call
    // from another one is let through.
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const long number : numbers) {
        // A match falls into the error return, a mismatch skips it to the next pair; two numbers
        // give 4 + 2 * 2 + 1 = 9 instructions.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1));
        program.push_back(
            BPF_STMT(BPF_RET | BPF_K,
                     SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter = {static_cast<unsigned short>(program.size()), program.data()};
    // Without this flag the kernel takes a filter only from a privileged process.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Which variants exist depends on the architecture, and the C library's rename may use any of
// them.
std::vector<long> RenameCalls() {
    return {
#ifdef SYS_rename
        SYS_rename,
#endif
#ifdef SYS_renameat
        SYS_renameat,
#endif
        SYS_renameat2,
    };
}

std::vector<long> SyncCalls() {
    return {SYS_fsync, SYS_fdatasync};
}

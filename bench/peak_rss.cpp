// Runs a command and prints the largest resident set of it and its children, in bytes.
// A small program of its own, so that the figure holds nothing of the caller: a process
// counts the memory it had before exec in its peak.
//
// Usage: peak_rss COMMAND [ARGUMENT...]  (the command's standard output is discarded)
//        peak_rss --outcome COMMAND [ARGUMENT...]
// The second keeps the command's output, prints "peak BYTES exit STATUS" on standard error
// once it has ended (STATUS -1 when a signal ended it), and exits 0 however it ended.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool outcome = argc > 1 && std::strcmp(argv[1], "--outcome") == 0;
    char** command = argv + (outcome ? 2 : 1);
    if (command[0] == nullptr) {
        std::fprintf(stderr, "Usage: peak_rss [--outcome] COMMAND [ARGUMENT...]\n");
        return 2;
    }
    const pid_t child = fork();
    if (child == 0) {
        if (!outcome) {
            const int nothing = open("/dev/null", O_WRONLY);
            dup2(nothing, STDOUT_FILENO);
        }
        execvp(command[0], command);
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        std::fprintf(stderr, "peak_rss: %s did not start\n", command[0]);
        return 1;
    }
    if (outcome) {
        std::fprintf(stderr, "peak %ld exit %d\n", usage.ru_maxrss * 1024L,
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return 0;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "peak_rss: %s failed\n", command[0]);
        return 1;
    }
    std::printf("%ld\n", usage.ru_maxrss * 1024L);
    return 0;
}

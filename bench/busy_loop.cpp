// A fixed amount of arithmetic and nothing else (no memory beyond registers, no system
// calls), to tell what running many processes at once costs on this machine by itself.
// "chain" is one long dependency chain, which leaves most of a core's units idle; "wide"
// is eight independent chains, which keep them busy. If processors that the system counts
// as separate share the units of one physical core (as a virtual machine's may, out of
// its sight), the wide loop slows down when many copies run at once and the chain does not.
//
// Usage: busy_loop chain|wide ITERATIONS
// Prints the processor seconds (user) that the loop took.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kMultiplier = 6364136223846793005u;

uint64_t Chain(long iterations) {
    uint64_t x = 1;
    for (long i = 0; i < iterations; ++i) {
        x = x * kMultiplier + 1442695040888963407u;
    }
    return x;
}

uint64_t Wide(long iterations) {
    uint64_t a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7, h = 8;
    for (long i = 0; i < iterations; ++i) {
        a = a * kMultiplier + 1;
        b = b * kMultiplier + 3;
        c = c * kMultiplier + 5;
        d = d * kMultiplier + 7;
        e += a ^ (b >> 3);
        f += c ^ (d >> 5);
        g ^= e + f;
        h += g >> 7;
    }
    return a ^ b ^ c ^ d ^ e ^ f ^ g ^ h;
}

}  // namespace

int main(int argc, char** argv) {
    const bool wide = argc == 3 && std::strcmp(argv[1], "wide") == 0;
    if (argc != 3 || (!wide && std::strcmp(argv[1], "chain") != 0)) {
        std::fprintf(stderr, "Usage: busy_loop chain|wide ITERATIONS\n");
        return 2;
    }
    const long iterations = std::atol(argv[2]);
    // Printed only in the unlikely case that it is 42, so that the compiler must compute it.
    const uint64_t result = wide ? Wide(iterations) : Chain(iterations);
    if (result == 42) {
        std::fprintf(stderr, "busy_loop: %llu\n", static_cast<unsigned long long>(result));
    }
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.6f\n", usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6);
    return 0;
}

// Which inflater decodes the compressed image data. The from-source libpng of the
// programs inflates through ISA-L where the machine has it (x86-64, arm64), behind zlib's
// own calls (inflate/isal_zlib_calls.h); the system's libpng, and so the plug-ins and the
// Windows build, always use zlib. ISA-L is about twice as fast, but its verdicts on a
// damaged stream are not zlib's: where it cannot be sure that zlib would decode the
// stream alike, it gives the stream up, and the decoder that sees that decodes the file
// again with zlib, so that every picture and every message stays zlib's.
//
// The choice and the counts belong to the calling thread: plug-in hosts decode on several
// threads at once.
#pragma once

#include <cstdint>

enum class Inflater {
    Zlib,
    Isal,  // where the build's libpng has it; zlib otherwise
};

// The inflater of the streams that this thread begins from now on; ISA-L until set.
Inflater ThreadInflater();
void SetThreadInflater(Inflater inflater);

// For the length of a scope: the thread's streams decoded with `inflater`, then as before.
struct ScopedInflater {
    explicit ScopedInflater(Inflater inflater) : before(ThreadInflater()) {
        SetThreadInflater(inflater);
    }
    ~ScopedInflater() { SetThreadInflater(before); }
    ScopedInflater(const ScopedInflater&) = delete;
    ScopedInflater& operator=(const ScopedInflater&) = delete;
    Inflater before;
};

// What ISA-L did on this thread, counted from the thread's start: the streams it began,
// and those of them it gave up (a decoder that sees the second grow during a decode
// decodes the file again with zlib). Both stay 0 where the build has no ISA-L.
struct IsalCounts {
    uint64_t streams;
    uint64_t givenUp;
};
IsalCounts ThreadIsalCounts();

// Called by the zlib calls over ISA-L.
void CountIsalStream();
void CountIsalGiveUp();

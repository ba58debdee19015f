/*
 * Keeps the inflater choice and ISA-L tallies in thread-local variables, so access needs no lock.
 */
#include "inflate/inflater.h"

namespace {

thread_local Inflater chosen = Inflater::Isal;
thread_local IsalCounts counts = {0, 0};

}  // namespace

Inflater ThreadInflater() {
    return chosen;
}

void SetThreadInflater(Inflater inflater) {
    chosen = inflater;
}

IsalCounts ThreadIsalCounts() {
    return counts;
}

void CountIsalStream() {
    ++counts.streams;
}

// Reached once per stream, since GiveUp checks the phase first.
void CountIsalGiveUp() {
    ++counts.givenUp;
}

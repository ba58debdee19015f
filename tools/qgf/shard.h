// --shard K/N: a run takes only the K-th of N parts of its files, so that N processes, on
// one machine or many, started by any job runner, convert each file exactly once between
// them. The part of a file depends on its name alone, through a hash with fixed constants
// over its bytes: the same on every machine, whatever the order of the list or the number
// of processors, and with no word between the processes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Shard {
    uint32_t index = 1;  // K, from 1 to count
    uint32_t count = 1;  // N; 1 is the whole run
};

// Reads "K/N" (1 <= K <= N <= 1000000); false, with `error`, for anything else.
bool ParseShard(std::string_view text, Shard& shard, std::string& error);

// The 64-bit FNV-1a hash of the key's bytes, mixed by the finaliser of MurmurHash3, so that
// its low bits are as good as its high ones.
uint64_t ShardHash(std::string_view key);

// true when the file of this key belongs to the shard: ShardHash(key) % N == K - 1.
bool InShard(const Shard& shard, std::string_view key);

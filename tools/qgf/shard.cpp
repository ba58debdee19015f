/*
 * Parses a K/N choice and decides by hash which keys belong to it. The parts neither overlap nor
 * leave a key out, provided that the processes use the same N and the same keys.
 */
#include "tools/qgf/shard.h"

namespace {

constexpr uint32_t kMaxShards = 1000000;

bool ReadCount(std::string_view digits, uint32_t& value) {
    // Seven digits are enough for kMaxShards, and 9999999 still fits in 32 bits, so the sum below
    // cannot overflow.
    if (digits.empty() || digits.size() > 7) {
        return false;
    }
    value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return true;
}

}  // namespace

bool ParseShard(std::string_view text, Shard& shard, std::string& error) {
    const size_t slash = text.find('/');
    uint32_t index = 0;
    uint32_t count = 0;
    // A second slash lands in the right-hand part and fails as a non-digit, so 1/2/3 is refused.
    if (slash == std::string_view::npos || !ReadCount(text.substr(0, slash), index) ||
        !ReadCount(text.substr(slash + 1), count)) {
        error = "--shard needs K/N, two whole numbers such as 2/8, not '" + std::string(text) + "'";
        return false;
    }
    if (count < 1 || count > kMaxShards || index < 1 || index > count) {
        error = "--shard " + std::string(text) + ": N must be from 1 to " +
                std::to_string(kMaxShards) + " and K from 1 to N";
        return false;
    }
    shard.index = index;
    shard.count = count;
    return true;
}

uint64_t ShardHash(std::string_view key) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : key) {
        // Plain char may be signed; without the cast, bytes above 0x7F could hash differently
        // between platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 33;
    return hash;
}

bool InShard(const Shard& shard, std::string_view key) {
    // Shard 2/8 takes the hashes with remainder 1.
    return shard.count <= 1 || ShardHash(key) % shard.count == shard.index - 1;
}

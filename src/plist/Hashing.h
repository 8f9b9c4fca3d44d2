// The hashes the binary writers' de-duplication uses: a finaliser that
// spreads a 64-bit value over all bits, and a fast hash of byte runs
// (eight bytes a step), both good enough for open addressing.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace corvane::plist {

inline std::uint64_t mixBits(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

inline std::uint64_t hashBytes(std::string_view s) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    const char *p = s.data();
    std::size_t n = s.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = std::rotl((h ^ w) * 0x9E3779B97F4A7C15ull, 29);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    return mixBits(h ^ tail);
}

}  // namespace corvane::plist

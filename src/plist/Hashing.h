// The hash of every table that a file's contents fill: the binary writers'
// de-duplication, the JSON tape's interning, the readers' member maps.
//
// A table is only as fast as its hash is unpredictable: values chosen so
// that their hashes share a bucket make each insertion probe every earlier
// one, and a public, invertible hash lets anyone compute such values. So the
// hash is SipHash-1-3, a function made for hash tables whose 128-bit key
// enters every round, keyed with a secret the process draws once. Without
// the key, no file can aim its values at one bucket.
//
// The key changes what tables hold where, never what is written: tables
// only answer "seen before?", and objects are numbered in the order they
// first appear.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace corvane::plist {

struct HashKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

namespace hashing {

// A key from the system's random source.
HashKey drawKey();

inline HashKey &processKey() {
    static HashKey key = drawKey();
    return key;
}

inline std::uint64_t littleEndianWord(const char *p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

// SipHash with C rounds a word and D at the end (SipHash-1-3 for the tables;
// the test checks SipHash-2-4 against its published vectors).
template <int C, int D>
class SipHash {
public:
    explicit SipHash(const HashKey &key)
        : v0_(key.k0 ^ 0x736f6d6570736575ull), v1_(key.k1 ^ 0x646f72616e646f6dull),
          v2_(key.k0 ^ 0x6c7967656e657261ull), v3_(key.k1 ^ 0x7465646279746573ull) {}

    void absorb(std::uint64_t word) {
        v3_ ^= word;
        for (int i = 0; i < C; ++i) round();
        v0_ ^= word;
    }
    std::uint64_t finish() {
        v2_ ^= 0xff;
        for (int i = 0; i < D; ++i) round();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

    static std::uint64_t ofBytes(const HashKey &key, std::string_view bytes) {
        SipHash h(key);
        const char *p = bytes.data();
        std::size_t n = bytes.size();
        for (; n >= 8; p += 8, n -= 8) h.absorb(littleEndianWord(p));
        std::uint64_t last = std::uint64_t(bytes.size()) << 56;
        for (std::size_t i = 0; i < n; ++i) last |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
        h.absorb(last);
        return h.finish();
    }
    // The same as ofBytes of the word's eight bytes in little-endian order.
    static std::uint64_t ofWord(const HashKey &key, std::uint64_t word) {
        SipHash h(key);
        h.absorb(word);
        h.absorb(std::uint64_t(8) << 56);
        return h.finish();
    }

private:
    void round() {
        v0_ += v1_;
        v1_ = std::rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = std::rotl(v0_, 32);
        v2_ += v3_;
        v3_ = std::rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = std::rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = std::rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = std::rotl(v2_, 32);
    }

    std::uint64_t v0_, v1_, v2_, v3_;
};

using TableHash = SipHash<1, 3>;

}  // namespace hashing

// The process's key. Tests may set another to check that nothing written
// depends on it; no table may be in use while it changes.
inline HashKey hashKey() { return hashing::processKey(); }
inline void setHashKeyForTesting(HashKey key) { hashing::processKey() = key; }

// A run of bytes (strings, data).
inline std::uint64_t hashBytes(std::string_view bytes) {
    return hashing::TableHash::ofBytes(hashing::processKey(), bytes);
}

// A 64-bit value (numbers, dates, scalar numbers).
inline std::uint64_t hashWord(std::uint64_t word) { return hashing::TableHash::ofWord(hashing::processKey(), word); }

// For the standard unordered containers, in place of std::hash (whose
// hashes are public, and for integers the value itself).
struct SeededHash {
    std::size_t operator()(std::string_view bytes) const noexcept { return hashBytes(bytes); }
    std::size_t operator()(std::uint64_t word) const noexcept { return hashWord(word); }
};

template <typename Key, typename Value>
using SeededHashMap = std::unordered_map<Key, Value, SeededHash>;

}  // namespace corvane::plist

#include "InternedJsonTape.h"

#include "Hashing.h"

#include <bit>
#include <limits>
#include <new>

namespace corvane::plist {

namespace {

std::uint64_t hashText(std::string_view text) { return hashBytes(text); }

std::uint64_t hashBits(InternedJsonTape::ScalarKind kind, std::uint64_t bits) {
    // Kinds whose bits differ by the constant share a hash: at most five
    // scalars a hash, which costs nothing.
    return hashWord(bits ^ (std::uint64_t(kind) + 1) * 0x9E3779B97F4A7C15ull);
}

constexpr std::size_t kFirstTableSize = 1024;
constexpr std::uint64_t kMost32 = std::numeric_limits<std::uint32_t>::max();

}  // namespace

InternedJsonTape::InternedJsonTape(std::string_view text) {
    // Reserved, not touched: pages never written cost nothing, and growing
    // past a reservation would copy everything written so far.
    entries_.reserve(text.size() / 8 + 16);
    containers_.reserve(text.size() / 64 + 16);
    kinds_.reserve(text.size() / 8 + 16);
    bits_.reserve(text.size() / 8 + 16);
    sizes_.reserve(text.size() / 8 + 16);
    strings_.reserve(text.size());
    open_.reserve(64);
    table_.assign(kFirstTableSize, 0);
}

void InternedJsonTape::finishReading() {
    std::vector<std::uint64_t>().swap(table_);
    std::vector<Open>().swap(open_);
}

void InternedJsonTape::open(EntryKind kind) {
    countValue();
    if (containers_.size() >= kMost32) throw std::bad_alloc();
    open_.push_back({containers_.size(), kind == EntryKind::Array});
    add(kind, containers_.size());
    containers_.push_back({0, 0});
}

void InternedJsonTape::close() {
    const Open &closing = open_.back();
    if (closing.children > kMost32 || entries_.size() > kMost32) throw std::bad_alloc();
    containers_[closing.container] = {static_cast<std::uint32_t>(closing.children),
                                      static_cast<std::uint32_t>(entries_.size())};
    open_.pop_back();
}

void InternedJsonTape::integer(Integer value) {
    countValue();
    if (value.isBeyondSigned()) add(EntryKind::Scalar, internBits(ScalarKind::BigInteger, value.asUnsigned()));
    else add(EntryKind::Scalar, internBits(ScalarKind::Integer, static_cast<std::uint64_t>(value.asSigned())));
}

void InternedJsonTape::real(double value) {
    countValue();
    add(EntryKind::Scalar, internBits(ScalarKind::Real, std::bit_cast<std::uint64_t>(value)));
}

std::uint64_t InternedJsonTape::internString(std::string_view text) {
    if (text.size() > kMost32) throw std::bad_alloc();
    return intern(
        hashText(text), [&](std::uint64_t scalar) { return kinds_[scalar] == ScalarKind::String && scalarString(scalar) == text; },
        ScalarKind::String, strings_.size(), text);
}

std::uint64_t InternedJsonTape::internBits(ScalarKind kind, std::uint64_t bits) {
    return intern(
        hashBits(kind, bits), [&](std::uint64_t scalar) { return kinds_[scalar] == kind && bits_[scalar] == bits; },
        kind, bits, {});
}

template <typename Equal>
std::uint64_t InternedJsonTape::intern(std::uint64_t hash, Equal equal, ScalarKind kind, std::uint64_t bits,
                                       std::string_view text) {
    const std::size_t mask = table_.size() - 1;
    // A slot keeps the hash's low half, which places it (the table holds
    // fewer than 2^32 scalars, so it rarely has more places).
    const std::uint64_t hashHalf = hash << 32;
    std::size_t i = (hash & kMost32) & mask;
    for (; table_[i] != 0; i = (i + 1) & mask) {
        const std::uint64_t slot = table_[i];
        if ((slot & ~kMost32) == hashHalf && equal((slot & kMost32) - 1)) return (slot & kMost32) - 1;
    }
    const std::uint64_t scalar = kinds_.size();
    if (scalar >= kMost32 - 1) throw std::bad_alloc();
    table_[i] = hashHalf | (scalar + 1);
    kinds_.push_back(kind);
    bits_.push_back(bits);
    sizes_.push_back(static_cast<std::uint32_t>(text.size()));
    strings_.append(text);
    if (4 * kinds_.size() > 3 * table_.size()) growTable();  // at three quarters full
    return scalar;
}

void InternedJsonTape::growTable() {
    std::vector<std::uint64_t> larger(table_.size() * 2, 0);
    const std::size_t mask = larger.size() - 1;
    for (const std::uint64_t slot : table_) {
        if (slot == 0) continue;
        std::size_t i = (slot >> 32) & mask;
        while (larger[i] != 0) i = (i + 1) & mask;
        larger[i] = slot;
    }
    table_.swap(larger);
}

}  // namespace corvane::plist

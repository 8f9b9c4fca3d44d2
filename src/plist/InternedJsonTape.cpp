#include "InternedJsonTape.h"

#include "Hashing.h"
#include "LargeBuffer.h"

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

InternedJsonTape::InternedJsonTape(std::string_view text, Interning interning)
    : interning_(interning == Interning::EqualScalarsOnce) {
    // Reserved, not touched: pages never written cost nothing, and growing
    // past a reservation would copy everything written so far.
    entries_.reserve(text.size() / 8 + 16);
    containers_.reserve(text.size() / 64 + 16);
    kinds_.reserve(text.size() / 8 + 16);
    bits_.reserve(text.size() / 8 + 16);
    sizes_.reserve(text.size() / 8 + 16);
    strings_.reserve(text.size());
    // Reserved for a large text, these are tens of megabytes filled from
    // the start: in 2 MiB pages a fault maps 512 times as much.
    adviseHugePages(entries_.data(), entries_.capacity() * sizeof(std::uint64_t));
    adviseHugePages(kinds_.data(), kinds_.capacity() * sizeof(ScalarKind));
    adviseHugePages(bits_.data(), bits_.capacity() * sizeof(std::uint64_t));
    adviseHugePages(sizes_.data(), sizes_.capacity() * sizeof(std::uint32_t));
    adviseHugePages(strings_.data(), strings_.capacity());
    open_.reserve(64);
    if (interning_) table_.assign(kFirstTableSize, 0);
}

void InternedJsonTape::finishReading() {
    std::vector<std::uint64_t>().swap(table_);
    std::vector<Open>().swap(open_);
}

void InternedJsonTape::open(EntryKind kind) {
    countValue();
    if (containers_.size() >= kMost32) throw std::bad_alloc();
    open_.push_back({containers_.size(), entries_.size(), kind == EntryKind::Array});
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

void InternedJsonTape::date(Date value) {
    countValue();
    add(EntryKind::Scalar, internBits(ScalarKind::Date, std::bit_cast<std::uint64_t>(value.secondsSinceReferenceDate)));
}

void InternedJsonTape::endObjectOrUid(std::string_view name) {
    const Open closing = open_.back();
    close();
    if (closing.children == 0) return;
    // The members, stepping over nested containers (all closed by now).
    std::size_t last = 0;
    for (std::size_t member = closing.entry + 1; member < entries_.size();) {
        const std::uint64_t key = indexOf(entries_[member]);
        if (scalarString(key) != name) return;
        last = member + 1;
        const EntryKind kind = kindOf(entries_[last]);
        member = kind == EntryKind::Scalar ? last + 1 : containers_[indexOf(entries_[last])].end;
    }
    if (kindOf(entries_[last]) != EntryKind::Scalar) return;
    const std::uint64_t value = indexOf(entries_[last]);
    if (kinds_[value] != ScalarKind::Integer || bits_[value] > kMost32) return;  // negative: above 2^63 as bits
    const std::uint64_t uid = bits_[value];
    entries_.resize(closing.entry);
    containers_.resize(closing.container);
    add(EntryKind::Scalar, internBits(ScalarKind::Uid, uid));
}

std::uint64_t InternedJsonTape::internBytes(ScalarKind kind, std::string_view bytes) {
    if (bytes.size() > kMost32) throw std::bad_alloc();
    if (!interning_) return append(kind, strings_.size(), bytes);
    return intern(
        hashText(bytes), [&](std::uint64_t scalar) { return kinds_[scalar] == kind && scalarString(scalar) == bytes; },
        kind, strings_.size(), bytes);
}

std::uint64_t InternedJsonTape::internBits(ScalarKind kind, std::uint64_t bits) {
    if (!interning_) return append(kind, bits, {});
    return intern(
        hashBits(kind, bits), [&](std::uint64_t scalar) { return kinds_[scalar] == kind && bits_[scalar] == bits; },
        kind, bits, {});
}

template <typename Equal>
std::uint64_t InternedJsonTape::intern(std::uint64_t hash, Equal equal, ScalarKind kind, std::uint64_t bits,
                                       std::string_view text) {
    const std::size_t mask = table_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash);
    std::size_t i = tag & mask;
    for (; table_[i] != 0; i = (i + 1) & mask)
        if (tagOf(table_[i]) == tag && equal(scalarOf(table_[i]))) return scalarOf(table_[i]);
    const std::uint64_t scalar = append(kind, bits, text);
    table_[i] = std::uint64_t(tag) << 32 | (scalar + 1);
    if (4 * kinds_.size() > 3 * table_.size()) growTable();  // at three quarters full
    return scalar;
}

std::uint64_t InternedJsonTape::append(ScalarKind kind, std::uint64_t bits, std::string_view text) {
    const std::uint64_t scalar = kinds_.size();
    if (scalar >= kMost32 - 1) throw std::bad_alloc();
    kinds_.push_back(kind);
    bits_.push_back(bits);
    sizes_.push_back(static_cast<std::uint32_t>(text.size()));
    strings_.append(text);
    return scalar;
}

void InternedJsonTape::growTable() {
    std::vector<std::uint64_t> larger(table_.size() * 2, 0);
    const std::size_t mask = larger.size() - 1;
    for (const std::uint64_t slot : table_) {
        if (slot == 0) continue;
        std::size_t i = tagOf(slot) & mask;
        while (larger[i] != 0) i = (i + 1) & mask;
        larger[i] = slot;
    }
    table_.swap(larger);
}

}  // namespace corvane::plist

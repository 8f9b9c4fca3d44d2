/*
 * Builds a flat tape of a JSON document as it is read. Each value is an entry; containers record
 * their child count and where their entries end; scalars live in one table, with their text in one
 * shared string. With interning on, equal scalars share one number through an open-addressing hash
 * table keyed by SipHash, and each scalar is queued with a prefetch of its slot and resolved in
 * batches, so its entry holds a placeholder until resolvePending fills it in. An object whose keys
 * are all the UID key and whose value is a small non-negative integer becomes one UID scalar when
 * it closes. finishReading runs last, to resolve the queue and free the working tables.
 */
#include "InternedJsonTape.h"

#include "Hashing.h"
#include "LargeBuffer.h"

#include <algorithm>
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

constexpr unsigned kFirstTableBits = 10;
constexpr std::uint64_t kMost32 = std::numeric_limits<std::uint32_t>::max();

}  // namespace

InternedJsonTape::InternedJsonTape(std::string_view, Interning interning)
    : interning_(interning == Interning::EqualScalarsOnce) {
    // Nothing is reserved from the text's size: the arrays grow as it is
    // read (GrowingArray), so memory follows what the text holds.
    open_.reserve(64);
    if (interning_) {
        tableBits_ = kFirstTableBits;
        // The table starts at 2^10 slots and is zeroed, because a zero slot means empty.
        table_ = LargeArray<std::uint64_t>(std::size_t(1) << tableBits_, /*zeroed=*/true);
        pending_.reserve(kPendingScalars);
    }
}

void InternedJsonTape::finishReading() {
    resolvePending();
    table_ = LargeArray<std::uint64_t>();
    // Swapping with an empty vector releases the memory, which clear would keep.
    std::vector<Open>().swap(open_);
    std::vector<Pending>().swap(pending_);
    std::string().swap(pendingBytes_);
}

void InternedJsonTape::open(EntryKind kind) {
    countValue();
    if (containers_.size() >= kMost32) throw std::bad_alloc();
    // The record notes which container and which entry this is, so that close can fill in the
    // container.
    open_.push_back({containers_.size(), entries_.size(), kind == EntryKind::Array});
    add(kind, containers_.size());
    containers_.push_back({0, 0});
}

void InternedJsonTape::close() {
    const Open &closing = open_.back();
    // Counts and offsets are stored in 32 bits; a document past that fails as out of memory.
    if (closing.children > kMost32 || entries_.size() > kMost32) throw std::bad_alloc();
    containers_[closing.container] = {static_cast<std::uint32_t>(closing.children),
                                      static_cast<std::uint32_t>(entries_.size())};
    open_.pop_back();
}

void InternedJsonTape::integer(Integer value) {
    countValue();
    // Integers beyond the signed range keep their unsigned bits under their own kind. Signed ones
    // are stored as two's-complement bits, so a negative value reads above 2^63.
    if (value.isBeyondSigned()) addBits(ScalarKind::BigInteger, value.asUnsigned());
    else addBits(ScalarKind::Integer, static_cast<std::uint64_t>(value.asSigned()));
}

void InternedJsonTape::real(double value) {
    countValue();
    // Reals and dates are compared by their bit patterns, so 0.0 and -0.0 stay distinct scalars.
    addBits(ScalarKind::Real, std::bit_cast<std::uint64_t>(value));
}

void InternedJsonTape::date(Date value) {
    countValue();
    addBits(ScalarKind::Date, std::bit_cast<std::uint64_t>(value.secondsSinceReferenceDate));
}

void InternedJsonTape::endObjectOrUid() {
    const Open closing = open_.back();
    close();
    // An empty object, or one whose onlyUidKeys is false, stays an object.
    if (closing.children == 0 || !closing.onlyUidKeys) return;
    // Its scalars may still be placeholders in the queue, and their numbers are needed to compare
    // the keys.
    resolvePending();  // its entries are read below
    // The members, stepping over nested containers (all closed by now).
    std::size_t last = 0;
    // Entries alternate key and value, starting just after the object's own entry; a container
    // value is skipped to its recorded end. With repeated UID keys, the last value counts.
    for (std::size_t member = closing.entry + 1; member < entries_.size();) {
        const std::uint64_t key = indexOf(entries_[member]);
        if (scalarString(key) != kUidKey) return;
        last = member + 1;
        const EntryKind kind = kindOf(entries_[last]);
        member = kind == EntryKind::Scalar ? last + 1 : containers_[indexOf(entries_[last])].end;
    }
    if (kindOf(entries_[last]) != EntryKind::Scalar) return;
    const std::uint64_t value = indexOf(entries_[last]);
    // Only an Integer from 0 to 2^32-1 becomes a UID; a negative one fails because its bits read
    // above 2^63.
    if (scalarKind(value) != ScalarKind::Integer || scalarBits(value) > kMost32) return;  // negative: above 2^63 as bits
    const std::uint64_t uid = scalarBits(value);
    // The object's entry, its members and its containers are dropped, and one UID scalar takes the
    // entry's place.
    entries_.truncate(closing.entry);
    containers_.truncate(closing.container);
    addBits(ScalarKind::Uid, uid);
}

void InternedJsonTape::addBytes(EntryKind entryKind, ScalarKind kind, std::string_view bytes) {
    if (bytes.size() > kMost32) throw std::bad_alloc();
    if (!interning_) {
        add(entryKind, append(kind, strings_.size(), bytes));
        return;
    }
    const std::uint64_t hash = hashText(bytes);
    // A long text is interned at once. The queue is resolved first, so scalars are still numbered
    // in the order they appear.
    if (bytes.size() > kLongestPendingBytes) {
        resolvePending();
        add(entryKind, internBytes(kind, bytes, hash));
        return;
    }
    __builtin_prefetch(table_.data() + homeOf(static_cast<std::uint32_t>(hash)));
    // Until the text is interned, bits holds its offset into pendingBytes_.
    pending_.push_back({hash, pendingBytes_.size(), entries_.size(), static_cast<std::uint32_t>(bytes.size()), kind, true});
    pendingBytes_.append(bytes);
    // The entry gets a placeholder index of zero, which resolvePending fills in.
    add(entryKind, 0);
    if (pending_.size() == kPendingScalars) resolvePending();
}

void InternedJsonTape::addBits(ScalarKind kind, std::uint64_t bits) {
    if (!interning_) {
        add(EntryKind::Scalar, append(kind, bits, {}));
        return;
    }
    const std::uint64_t hash = hashBits(kind, bits);
    __builtin_prefetch(table_.data() + homeOf(static_cast<std::uint32_t>(hash)));
    pending_.push_back({hash, bits, entries_.size(), 0, kind, false});
    add(EntryKind::Scalar, 0);
    if (pending_.size() == kPendingScalars) resolvePending();
}

void InternedJsonTape::resolvePending() {
    for (const Pending &scalar : pending_) {
        const std::uint64_t number =
            scalar.hasBytes
                ? internBytes(scalar.kind, std::string_view(pendingBytes_).substr(scalar.bits, scalar.size), scalar.hash)
                : internBits(scalar.kind, scalar.bits, scalar.hash);
        // The entry was added with index zero, so OR-ing in the number shifted past the two low
        // bits fills it in.
        entries_[scalar.entry] |= number << 2;
    }
    pending_.clear();
    pendingBytes_.clear();
}

std::uint64_t InternedJsonTape::internBytes(ScalarKind kind, std::string_view bytes, std::uint64_t hash) {
    return intern(
        hash, [&](std::uint64_t scalar) { return scalars_[scalar].kind == kind && scalarString(scalar) == bytes; }, kind,
        strings_.size(), bytes);
}

std::uint64_t InternedJsonTape::internBits(ScalarKind kind, std::uint64_t bits, std::uint64_t hash) {
    return intern(
        hash, [&](std::uint64_t scalar) { return scalars_[scalar].kind == kind && scalars_[scalar].bits == bits; }, kind, bits, {});
}

template <typename Equal>
std::uint64_t InternedJsonTape::intern(std::uint64_t hash, Equal equal, ScalarKind kind, std::uint64_t bits,
                                       std::string_view text) {
    // Probing is linear from the tag's home slot; the table size is a power of two, so the mask
    // wraps the index.
    const std::size_t mask = table_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash);
    std::size_t i = homeOf(tag);
    for (; table_[i] != 0; i = (i + 1) & mask)
        if (tagOf(table_[i]) == tag && equal(scalarOf(table_[i]))) return scalarOf(table_[i]);
    const std::uint64_t scalar = append(kind, bits, text);
    // A slot holds the hash's low 32 bits above the scalar number plus one, so no filled slot is
    // zero; append's limit keeps the number plus one within 32 bits.
    table_[i] = std::uint64_t(tag) << 32 | (scalar + 1);
    // The first 1024-slot table grows when the 769th scalar is added.
    if (4 * scalars_.size() > 3 * table_.size()) growTable();  // at three quarters full
    return scalar;
}

std::uint64_t InternedJsonTape::append(ScalarKind kind, std::uint64_t bits, std::string_view text) {
    const std::uint64_t scalar = scalars_.size();
    if (scalar >= kMost32 - 1) throw std::bad_alloc();
    scalars_.push_back({bits, static_cast<std::uint32_t>(text.size()), kind});
    // Text goes to the end of strings_, whose size before this call the caller passed as bits; a
    // number scalar passes empty text.
    strings_.append(text.data(), text.size());
    return scalar;
}

void InternedJsonTape::growTable() {
    if (tableBits_ == 32) throw std::bad_alloc();  // 2^31 distinct scalars: the numbers' limit is reached first
    // Doubled; but once the table is large enough for a huge page, it takes
    // the whole page at once: a huge page costs the same however little of
    // it is used, and each step up is a fresh one.
    constexpr unsigned kHugePageBits = 18;  // 2 MiB of 8-byte slots
    // Once the doubled table would reach kHugePageWorthIt bytes, it jumps to at least 2^18 slots.
    const unsigned bits = 2 * table_.size() * sizeof(std::uint64_t) >= kHugePageWorthIt
                              ? std::max(tableBits_ + 1, kHugePageBits)
                              : tableBits_ + 1;
    LargeArray<std::uint64_t> larger(std::size_t(1) << bits, /*zeroed=*/true);
    tableBits_ = bits;
    const std::size_t mask = larger.size() - 1;
    for (std::size_t k = 0; k < table_.size(); ++k) {
        const std::uint64_t slot = table_[k];
        if (slot == 0) continue;
        // Each slot is re-placed from its stored tag, so no hash needs recomputing.
        std::size_t i = homeOf(tagOf(slot));
        while (larger[i] != 0) i = (i + 1) & mask;
        larger[i] = slot;
    }
    table_ = std::move(larger);
}

}  // namespace corvane::plist

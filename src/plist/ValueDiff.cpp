/*
 * Finds the differences between two property-list values by their content. sameValue defines
 * equality, valueHash gives equal values the same hash, and a Differ walks both trees together,
 * recording Added, Removed and Changed entries with their paths. Dictionaries are merged by sorted
 * key. Arrays set aside their common start and end, anchor the middle on elements that occur once
 * in each, and align the gaps between anchors with Myers' shortest edit script; they fall back to
 * comparing by position when a gap needs more than mostEdits edits. pathA_ and pathB_ are pushed
 * and popped around each step, and every recorded difference copies them.
 */
#include "ValueDiff.h"

#include "Hashing.h"
#include "KeyPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace corvane::plist {

namespace {

std::uint64_t bitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool sameReal(double a, double b) {
    // Any two NaNs are equal whatever their bits; otherwise the bits decide, so 0.0 and -0.0
    // differ.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return bitsOf(a) == bitsOf(b);
}

// Every NaN hashes as one fixed pattern, which matches sameReal treating all NaNs as equal.
std::uint64_t realHash(double value) { return hashWord(std::isnan(value) ? 0x7FF8000000000000ull : bitsOf(value)); }

// A hash that equal values (by sameValue) share: dictionaries hash the same
// whatever their order.
std::uint64_t valueHash(const Value &value) {
    // Mixing in the type keeps, for example, a string and a data with the same bytes apart.
    const auto tag = static_cast<std::uint64_t>(value.type()) * 0x9E3779B97F4A7C15ull;
    switch (value.type()) {
    case Type::String: return hashBytes(value.string()) ^ tag;
    case Type::Integer: {
        const Integer integer = value.integer();
        const std::uint64_t bits =
            integer.isBeyondSigned() ? integer.asUnsigned() : static_cast<std::uint64_t>(integer.asSigned());
        // The mask keeps an unsigned integer above INT64_MAX from hashing like the signed integer
        // with the same bits, which is unequal to it.
        return hashWord(bits ^ (integer.isBeyondSigned() ? 0x5555555555555555ull : 0)) ^ tag;
    }
    case Type::Real: return realHash(value.real()) ^ tag;
    case Type::Boolean: return hashWord(value.boolean() ? 1 : 0) ^ tag;
    case Type::Date: return realHash(value.date().secondsSinceReferenceDate) ^ tag;
    case Type::Data: return hashBytes(value.data().bytes) ^ tag;
    case Type::Uid: return hashWord(value.uid().value) ^ tag;
    case Type::Array: {
        std::uint64_t hash = tag;
        // Chaining through hashWord makes the hash depend on element order, as array equality
        // does.
        for (const Value &element : value.array()) hash = hashWord(hash ^ valueHash(element));
        return hash;
    }
    case Type::Dictionary: {
        std::uint64_t sum = 0;
        for (const auto &[key, element] : value.dictionary())
            sum += hashWord(hashBytes(key) + 0x100000001B3ull * valueHash(element));
        return hashWord(sum ^ tag);
    }
    }
    // Reached only for a type outside the listed cases.
    return tag;
}

bool sameDictionary(const Dictionary &a, const Dictionary &b) {
    if (a.size() != b.size()) return false;
    const auto &left = a.entries();
    const auto &right = b.entries();
    // Dictionaries from one source usually keep one key order.
    std::size_t i = 0;
    // Walks the prefix where both dictionaries have the same key at the same position, and returns
    // at the first unequal value.
    for (; i < left.size() && left[i].first == right[i].first; ++i)
        if (!sameValue(left[i].second, right[i].second)) return false;
    if (i == left.size()) return true;
    // With few keys left, b.find scans all of b for each of them, which costs at most 8 scans.
    if (left.size() - i <= 8) {
        for (; i < left.size(); ++i) {
            const Value *other = b.find(left[i].first);
            if (!other || !sameValue(left[i].second, *other)) return false;
        }
        return true;
    }
    // The index covers all of b, not only its tail. With unique keys, a key in a's tail cannot
    // equal any key in the shared prefix, so it can only match in b's tail.
    SeededHashMap<std::string_view, const Value *> index;
    index.reserve(right.size());
    for (const auto &[key, value] : right) index.emplace(key, &value);
    for (; i < left.size(); ++i) {
        const auto found = index.find(left[i].first);
        if (found == index.end() || !sameValue(left[i].second, *found->second)) return false;
    }
    return true;
}

// An alignment of two runs of elements: what to do with each element, in
// order.
enum class Edit : unsigned char { Keep, Remove, Add };

// The shortest edit script between a[0, n) and b[0, m) (Myers' greedy
// algorithm), or nothing when it needs more than `most` edits. `same(x, y)`
// compares a[x] with b[y].
template <typename Same>
std::optional<std::vector<Edit>> shortestEdits(std::ptrdiff_t n, std::ptrdiff_t m, const Same &same, std::size_t most) {
    const auto mostEdits = static_cast<std::ptrdiff_t>(most);
    // The furthest x reached on each diagonal k = x - y after d edits, for
    // k in [-d, d]; -1 where no path of d edits reaches.
    std::vector<std::vector<std::ptrdiff_t>> reached;
    // Where a path of d edits on diagonal k comes from: the furthest x of
    // its start on the diagonal it leaves (one edit before), and that
    // diagonal; false when neither neighbour leads in.
    const auto step = [&](const std::vector<std::ptrdiff_t> &before, std::ptrdiff_t d, std::ptrdiff_t k,
                          std::ptrdiff_t &x, std::ptrdiff_t &from) {
        // before holds diagonals -(d-1) to d-1 at offset diagonal+d-1; diagonals outside that
        // range had no path after d-1 edits.
        const auto at = [&](std::ptrdiff_t diagonal) -> std::ptrdiff_t {
            if (diagonal < -(d - 1) || diagonal > d - 1) return -1;
            return before[static_cast<std::size_t>(diagonal + d - 1)];
        };
        // A down move keeps x and a right move adds one to it. Right wins only when its x is
        // strictly greater, so a tie goes to the addition. Either move is rejected if it would
        // leave the n-by-m grid.
        std::ptrdiff_t best = -1;
        // Down from k + 1: an element of b added (x stays, y grows).
        if (const std::ptrdiff_t down = at(k + 1); down >= 0 && down - k <= m) {
            best = down;
            from = k + 1;
        }
        // Right from k - 1: an element of a removed (x grows).
        if (const std::ptrdiff_t right = at(k - 1); right >= 0 && right + 1 <= n && right + 1 > best) {
            best = right + 1;
            from = k - 1;
        }
        x = best;
        return best >= 0;
    };
    // Each round extends every reachable diagonal by one more edit. The search gives up after
    // mostEdits rounds, so reached never holds more than mostEdits+1 rows.
    for (std::ptrdiff_t d = 0; d <= mostEdits; ++d) {
        std::vector<std::ptrdiff_t> now(static_cast<std::size_t>(2 * d + 1), -1);
        // Diagonals reachable in d edits have the parity of d, so k steps by two.
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            std::ptrdiff_t x = 0;
            std::ptrdiff_t from = 0;
            // With d = 0 the path starts at (0, 0) on diagonal 0.
            if (d > 0 && !step(reached.back(), d, k, x, from)) continue;
            std::ptrdiff_t y = x - k;
            if (y < 0 || y > m) continue;
            // The snake: free diagonal moves over equal elements.
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            now[static_cast<std::size_t>(k + d)] = x;
            // Only reaching (n, m) ends the search, and since d grows by one each round, the first
            // end found uses the fewest edits.
            if (x < n || y < m) continue;
            // Done: walk back from (n, m) to (0, 0).
            reached.push_back(std::move(now));
            std::vector<Edit> edits;
            std::ptrdiff_t endK = k;
            std::ptrdiff_t endX = x;
            // Each step back recomputes the move into diagonal endK from row back-1, then emits
            // the snake as Keeps followed by the edit itself, so the edits come out in reverse
            // order.
            for (std::ptrdiff_t back = d; back > 0; --back) {
                std::ptrdiff_t startX = 0;
                std::ptrdiff_t fromK = 0;
                step(reached[static_cast<std::size_t>(back - 1)], back, endK, startX, fromK);
                // The snake after the edit keeps elements.
                for (std::ptrdiff_t i = startX; i < endX; ++i) edits.push_back(Edit::Keep);
                // Arriving from k + 1 is a down move, an addition; arriving from k - 1 is a right
                // move, a removal.
                edits.push_back(fromK == endK + 1 ? Edit::Add : Edit::Remove);
                endK = fromK;
                // The furthest x on the diagonal just left is where the path one edit shorter
                // ended.
                endX = reached[static_cast<std::size_t>(back - 1)][static_cast<std::size_t>(fromK + back - 1)];
            }
            // The d = 0 snake from (0, 0) keeps its elements.
            for (std::ptrdiff_t i = 0; i < endX; ++i) edits.push_back(Edit::Keep);
            // For example, a = [x, y] and b = [x, z] finish at d = 2; the walk back emits Add,
            // Remove, Keep, which reverses into Keep, Remove, Add.
            std::reverse(edits.begin(), edits.end());
            return edits;
        }
        reached.push_back(std::move(now));
    }
    return std::nullopt;
}

class Differ {
public:
    // The options and the output are held by reference and must outlive the Differ.
    Differ(const ValueDiffOptions &options, ValueDiff &out) : options_(options), out_(out) {}

    void compare(const Value &a, const Value &b) {
        if (stopped()) return;
        // Values of different types are a single change at this path; their contents are not
        // examined.
        if (a.type() != b.type()) return changed(a, b);
        switch (a.type()) {
        case Type::Dictionary: return compareDictionaries(a.dictionary(), b.dictionary());
        case Type::Array: return compareArrays(a.array(), b.array());
        default:
            if (!sameValue(a, b)) changed(a, b);
        }
    }

private:
    bool stopped() {
        if (out_.cancelled) return true;
        // The callback runs only on every 256th call. Once it answers true, cancelled stays set
        // and every later call returns at once.
        if (options_.cancelled && (++steps_ & 255) == 0 && options_.cancelled()) out_.cancelled = true;
        return out_.cancelled;
    }

    void changed(const Value &a, const Value &b) {
        // Copies both current paths into the difference; the pointers refer into the caller's
        // values.
        out_.differences.push_back({DifferenceKind::Changed, pathA_, pathB_, &a, &b});
    }
    void removed(const Value &a, PathStep step) {
        // The step is pushed only for this record and popped afterwards, leaving pathA_ as it was.
        pathA_.push_back(std::move(step));
        out_.differences.push_back({DifferenceKind::Removed, pathA_, {}, &a, nullptr});
        pathA_.pop_back();
    }
    void added(const Value &b, PathStep step) {
        pathB_.push_back(std::move(step));
        out_.differences.push_back({DifferenceKind::Added, {}, pathB_, nullptr, &b});
        pathB_.pop_back();
    }
    void compareAt(const Value &a, PathStep inA, const Value &b, PathStep inB) {
        pathA_.push_back(std::move(inA));
        pathB_.push_back(std::move(inB));
        // Each nested container adds one step to both paths for the length of the recursive call.
        compare(a, b);
        pathA_.pop_back();
        pathB_.pop_back();
    }

    static PathStep keyStep(const std::string &key) { return PathStep{false, key, 0}; }
    static PathStep indexStep(std::size_t index) { return PathStep{true, {}, index}; }

    using Entries = std::vector<const Dictionary::Entry *>;
    static Entries sortedEntries(const Dictionary &dictionary) {
        Entries entries;
        entries.reserve(dictionary.size());
        for (const auto &entry : dictionary.entries()) entries.push_back(&entry);
        // Sorting pointers orders keys by std::string's < without copying the values, and gives
        // the stable order that the results keep.
        std::sort(entries.begin(), entries.end(), [](const auto *x, const auto *y) { return x->first < y->first; });
        return entries;
    }

    void compareDictionaries(const Dictionary &a, const Dictionary &b) {
        const Entries left = sortedEntries(a);
        const Entries right = sortedEntries(b);
        std::size_t i = 0, j = 0;
        // A merge of two sorted lists: a key only in a is Removed, a key only in b is Added, and a
        // key in both is descended into only when the values differ.
        while ((i < left.size() || j < right.size()) && !stopped()) {
            if (j == right.size() || (i < left.size() && left[i]->first < right[j]->first)) {
                removed(left[i]->second, keyStep(left[i]->first));
                ++i;
            } else if (i == left.size() || right[j]->first < left[i]->first) {
                added(right[j]->second, keyStep(right[j]->first));
                ++j;
            } else {
                if (!sameValue(left[i]->second, right[j]->second))
                    compareAt(left[i]->second, keyStep(left[i]->first), right[j]->second, keyStep(right[j]->first));
                ++i;
                ++j;
            }
        }
    }

    void compareArrays(const Array &a, const Array &b) {
        const std::size_t shorter = std::min(a.size(), b.size());
        std::size_t start = 0;
        while (start < shorter && sameValue(a[start], b[start])) ++start;
        // The limit of shorter - start keeps the end run from overlapping the start run. For
        // example, a = [1, 2, 1] and b = [1, 1] give start 1 and end 1, leaving a[1, 2) against an
        // empty stretch of b, which becomes one removal of index 1.
        std::size_t end = 0;  // equal elements at the end of both
        while (end < shorter - start && sameValue(a[a.size() - 1 - end], b[b.size() - 1 - end])) ++end;
        const std::size_t endA = a.size() - end, endB = b.size() - end;
        // The arrays are equal, so there is nothing to report.
        if (start == endA && start == endB) return;
        auto edits = align(a, start, endA, b, start, endB);
        if (!edits) {
            // Positions are compared from the first difference to the end of the longer array,
            // including the common end.
            out_.arraysComparedByPosition.push_back(pathB_);
            return compareByPosition(a, b, start);
        }
        // The edits cover only the middle, so the indices they produce start at start in both
        // arrays.
        applyEdits(a, start, b, start, *edits);
    }

    void compareByPosition(const Array &a, const Array &b, std::size_t from) {
        // Indices past the end of the shorter array are plain removals or additions.
        for (std::size_t i = from; i < std::max(a.size(), b.size()) && !stopped(); ++i) {
            if (i >= b.size()) removed(a[i], indexStep(i));
            else if (i >= a.size()) added(b[i], indexStep(i));
            else if (!sameValue(a[i], b[i])) compareAt(a[i], indexStep(i), b[i], indexStep(i));
        }
    }

    // The edits that turn a[startA, endA) into b[startB, endB): anchored on
    // the elements that occur once in each, with the stretches between
    // anchors aligned by shortest edit scripts. Nothing when a stretch needs
    // more edits than allowed.
    std::optional<std::vector<Edit>> align(const Array &a, std::size_t startA, std::size_t endA, const Array &b,
                                           std::size_t startB, std::size_t endB) {
        std::vector<Edit> edits;
        // When one side is empty, the other is all removals or all additions, and no search is
        // needed.
        if (startA == endA || startB == endB) {
            edits.assign(endA - startA, Edit::Remove);
            edits.insert(edits.end(), endB - startB, Edit::Add);
            return edits;
        }
        // Hashes let most unequal pairs be rejected without a deep comparison.
        std::vector<std::uint64_t> hashesA(endA - startA), hashesB(endB - startB);
        for (std::size_t i = 0; i < hashesA.size(); ++i) hashesA[i] = valueHash(a[startA + i]);
        for (std::size_t j = 0; j < hashesB.size(); ++j) hashesB[j] = valueHash(b[startB + j]);

        // Elements whose hash occurs once in each array, and equal values.
        struct Seen {
            std::size_t inA = 0, inB = 0;
            std::size_t indexB = 0;
        };
        SeededHashMap<std::uint64_t, Seen> seen;
        seen.reserve(hashesA.size() + hashesB.size());
        // An element can anchor only when its hash occurs exactly once in each stretch.
        for (const std::uint64_t hash : hashesA) ++seen[hash].inA;
        for (std::size_t j = 0; j < hashesB.size(); ++j) {
            Seen &entry = seen[hashesB[j]];
            ++entry.inB;
            // indexB keeps the last j seen for this hash, which is the only one when inB is 1.
            entry.indexB = j;
        }
        std::vector<std::pair<std::size_t, std::size_t>> candidates;
        for (std::size_t i = 0; i < hashesA.size(); ++i) {
            const Seen &entry = seen[hashesA[i]];
            // sameValue rules out different values that happen to share a hash.
            if (entry.inA == 1 && entry.inB == 1 && sameValue(a[startA + i], b[startB + entry.indexB]))
                candidates.emplace_back(i, entry.indexB);
        }
        // The longest run of candidates in the same order in both.
        std::vector<std::size_t> tails, previous(candidates.size(), SIZE_MAX);
        // Finds the longest increasing run of b indices among the candidates, which arrive in a
        // order. tails[len-1] holds the candidate that ends the best run of length len with the
        // smallest b index, and previous links each candidate to the one before it in its run.
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            const auto place = std::lower_bound(tails.begin(), tails.end(), candidates[c].second,
                                                [&](std::size_t t, std::size_t j) { return candidates[t].second < j; });
            if (place != tails.begin()) previous[c] = *(place - 1);
            if (place == tails.end()) tails.push_back(c);
            else *place = c;
        }
        // For example, candidates (0, 2), (1, 0), (2, 1) leave tails [1, 2], and following
        // previous back from candidate 2 gives the anchors (1, 0), (2, 1).
        std::vector<std::pair<std::size_t, std::size_t>> anchors;
        for (std::size_t c = tails.empty() ? SIZE_MAX : tails.back(); c != SIZE_MAX; c = previous[c])
            anchors.push_back(candidates[c]);
        std::reverse(anchors.begin(), anchors.end());
        anchors.emplace_back(hashesA.size(), hashesB.size());  // the end, as a last anchor

        std::size_t fromA = 0, fromB = 0;
        // Each anchor closes a gap: a[fromA, anchorA) is aligned against b[fromB, anchorB), and
        // then the anchor itself is kept.
        for (const auto &[anchorA, anchorB] : anchors) {
            const std::size_t n = anchorA - fromA, m = anchorB - fromB;
            if (n == 0 || m == 0) {
                edits.insert(edits.end(), n, Edit::Remove);
                edits.insert(edits.end(), m, Edit::Add);
            } else {
                const auto same = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
                    const std::size_t i = fromA + static_cast<std::size_t>(x), j = fromB + static_cast<std::size_t>(y);
                    // Compares hashes first and runs the deep comparison only when they match.
                    return hashesA[i] == hashesB[j] && sameValue(a[startA + i], b[startB + j]);
                };
                auto stretch = shortestEdits(static_cast<std::ptrdiff_t>(n), static_cast<std::ptrdiff_t>(m), same,
                                             options_.mostEdits);
                // If any one gap exceeds the limit, the alignment of the whole array is abandoned.
                if (!stretch) return std::nullopt;
                edits.insert(edits.end(), stretch->begin(), stretch->end());
            }
            // The final anchor lies past both stretches and has no element to keep.
            if (anchorA < hashesA.size()) edits.push_back(Edit::Keep);
            fromA = anchorA + 1;
            fromB = anchorB + 1;
        }
        return edits;
    }

    // Reports the edits: each run of removals and additions between kept
    // elements pairs removed and added elements of one type in order as
    // changes in place.
    void applyEdits(const Array &a, std::size_t i, const Array &b, std::size_t j, const std::vector<Edit> &edits) {
        std::vector<std::size_t> removedIndices, addedIndices;
        // Pairs the pending removals with the pending additions. Each removed element takes the
        // next addition of its type after the last match, and becomes a change in place. Additions
        // skipped over are reported as added first, and a removal with no match is reported as
        // removed.
        const auto flush = [&] {
            std::size_t nextAdded = 0;  // the first addition not yet reported
            std::size_t searchFrom = 0;
            for (const std::size_t r : removedIndices) {
                // Returning here skips the clearing, but stopped() stays true, so later flushes
                // report nothing more.
                if (stopped()) return;
                std::size_t match = searchFrom;
                while (match < addedIndices.size() && b[addedIndices[match]].type() != a[r].type()) ++match;
                // For example, removals [int, string] against additions [string, int]: the int
                // pairs with the second addition and the first addition is reported as added. The
                // string then finds nothing after that match and is reported as removed.
                if (match == addedIndices.size()) {
                    removed(a[r], indexStep(r));
                    continue;
                }
                for (; nextAdded < match; ++nextAdded) added(b[addedIndices[nextAdded]], indexStep(addedIndices[nextAdded]));
                compareAt(a[r], indexStep(r), b[addedIndices[match]], indexStep(addedIndices[match]));
                nextAdded = searchFrom = match + 1;
            }
            // Additions left after the last match are reported as plain additions.
            for (; nextAdded < addedIndices.size() && !stopped(); ++nextAdded)
                added(b[addedIndices[nextAdded]], indexStep(addedIndices[nextAdded]));
            removedIndices.clear();
            addedIndices.clear();
        };
        for (const Edit edit : edits) {
            switch (edit) {
            // A kept element ends the current run of removals and additions.
            case Edit::Keep:
                flush();
                ++i;
                ++j;
                break;
            case Edit::Remove: removedIndices.push_back(i++); break;
            case Edit::Add: addedIndices.push_back(j++); break;
            }
        }
        // Reports the run that follows the last kept element.
        flush();
    }

    const ValueDiffOptions &options_;
    ValueDiff &out_;
    // The paths from each root to the values under comparison. They can differ, because alignment
    // can place one element at different indices in A and B.
    ValuePath pathA_, pathB_;
    // Counts calls to stopped(), only to space out calls to the callback.
    std::size_t steps_ = 0;
};

}  // namespace

bool sameValue(const Value &a, const Value &b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Type::Real: return sameReal(a.real(), b.real());
    case Type::Date: return sameReal(a.date().secondsSinceReferenceDate, b.date().secondsSinceReferenceDate);
    // Arrays compare element by element in order under the same rules, so NaNs inside them also
    // match.
    case Type::Array: {
        const Array &left = a.array(), &right = b.array();
        if (left.size() != right.size()) return false;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (!sameValue(left[i], right[i])) return false;
        return true;
    }
    case Type::Dictionary: return sameDictionary(a.dictionary(), b.dictionary());
    // The remaining types hold no reals, so Value's == agrees with this equality for them.
    default: return a == b;
    }
}

ValueDiff compareValues(const Value &a, const Value &b, const ValueDiffOptions &options) {
    ValueDiff out;
    // The temporary Differ fills out; the differences point into a and b.
    Differ(options, out).compare(a, b);
    return out;
}

std::string keyPathText(const ValuePath &path) {
    // The root path produces an empty text without calling KeyPath.
    if (path.empty()) return {};
    std::vector<std::string> components;
    components.reserve(path.size());
    // Indices become decimal components, and keys are passed to KeyPath unchanged.
    for (const PathStep &step : path) components.push_back(step.isIndex ? std::to_string(step.index) : step.key);
    return KeyPath::fromComponents(std::move(components)).text();
}

}  // namespace corvane::plist

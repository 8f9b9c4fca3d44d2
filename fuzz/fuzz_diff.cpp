// Fuzzes compareValues, the comparison under corvane-plutil -diff: the input
// is cut in two at its first NUL byte (or in the middle), both halves are
// read, and when both are property lists they are compared, with a small
// bound on alignments so that the position-by-position fall-back is
// exercised too. Every comparison must hold: a list equals itself; each
// reported path leads, in its own list, to the value reported there; a
// change pairs values that differ; a reported key path read back by
// KeyPath leads to the same value; and the same holds the other way round.
// Run it over the JSON and XML corpora:
// fuzz_diff fuzz/corpus/json fuzz/corpus/xml
#include "plist/Codec.h"
#include "plist/KeyPath.h"
#include "plist/ValueDiff.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace corvane::plist;

const Value *at(const Value &root, const ValuePath &path) {
    const Value *value = &root;
    for (const PathStep &step : path) {
        if (step.isIndex) {
            if (!value->isArray() || step.index >= value->array().size()) return nullptr;
            value = &value->array()[step.index];
        } else {
            if (!value->isDictionary()) return nullptr;
            value = value->dictionary().find(step.key);
            if (!value) return nullptr;
        }
    }
    return value;
}

void check(const Value &a, const Value &b, std::size_t mostEdits) {
    ValueDiffOptions options;
    options.mostEdits = mostEdits;
    const ValueDiff diff = compareValues(a, b, options);
    if ((diff.differences.empty()) != sameValue(a, b)) std::abort();
    for (const Difference &d : diff.differences) {
        if (d.kind != DifferenceKind::Added && at(a, d.pathInA) != d.inA) std::abort();
        if (d.kind != DifferenceKind::Removed && at(b, d.pathInB) != d.inB) std::abort();
        if (d.kind == DifferenceKind::Changed && sameValue(*d.inA, *d.inB)) std::abort();
        // A key path written for a dictionary key leads back through KeyPath too.
        const ValuePath &path = d.kind == DifferenceKind::Removed ? d.pathInA : d.pathInB;
        if (!path.empty()) {
            const auto found = valueAt(d.kind == DifferenceKind::Removed ? a : b, KeyPath::parse(keyPathText(path)));
            if (!found || found.value() != (d.kind == DifferenceKind::Removed ? d.inA : d.inB)) std::abort();
        }
    }
    if (!compareValues(a, a, options).differences.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::size_t cut = bytes.find('\0');
    if (cut == std::string_view::npos) cut = bytes.size() / 2;
    const auto a = read(bytes.substr(0, cut));
    const auto b = read(bytes.substr(std::min(cut + 1, bytes.size())));
    if (!a || !b) return 0;
    check(a.value().value, b.value().value, 1000);
    check(a.value().value, b.value().value, 3);
    check(b.value().value, a.value().value, 3);
    return 0;
}

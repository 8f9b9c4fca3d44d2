// Reader for binary property lists (bplist00): the value tree built from
// the checked objects of BinaryDocument (which says what is refused and why).
//
// A dictionary that holds a key twice keeps the key's first place and its
// last value, like Apple's reader and the XML reader.
#include "BinaryDocument.h"
#include "Codec.h"
#include "Hashing.h"

#include <new>

namespace corvane::plist {

namespace {

class TreeBuilder {
public:
    explicit TreeBuilder(BinaryDocument &document) : document_(document) {}

    Value build(std::uint64_t ref, int depth) {
        const BinaryDocument::Object object = document_.visit(ref);
        switch (object.type) {
        case Type::String: return Value(stringOf(document_.string(object, scratch_)));
        case Type::Integer: return Value(document_.integer(object));
        case Type::Real: return Value(document_.real(object));
        case Type::Boolean: return Value(document_.boolean(object));
        case Type::Date: return Value(document_.date(object));
        case Type::Data: return Value(Data{std::string(document_.data(object))});
        case Type::Uid: return Value(document_.uid(object));
        case Type::Array: return buildArray(object, depth);
        case Type::Dictionary: return buildDictionary(object, depth);
        }
        return Value();
    }

private:
    // A string of its own: the scratch buffer moves out when it holds the text.
    std::string stringOf(std::string_view text) {
        if (!text.empty() && text.data() == scratch_.data()) return std::move(scratch_);
        return std::string(text);
    }

    Value buildArray(const BinaryDocument::Object &object, int depth) {
        const BinaryDocument::Container array = document_.enter(object, depth);
        Array items;
        items.reserve(array.count);
        for (std::uint64_t i = 0; i < array.count; ++i) items.push_back(build(document_.item(array, i), depth + 1));
        document_.leave(array);
        return Value(std::move(items));
    }

    Value buildDictionary(const BinaryDocument::Object &object, int depth) {
        const BinaryDocument::Container entries = document_.enter(object, depth);
        const std::uint64_t count = entries.count;
        Dictionary dict;
        dict.reserve(count);
        // Small dictionaries (the common record) look for repeated keys by
        // scanning, large ones through an index; its views and pointers point
        // into `dict`, whose storage was reserved above and so never moves.
        constexpr std::uint64_t kScanLimit = 16;
        SeededHashMap<std::string_view, Value *> index;
        if (count > kScanLimit) index.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            std::string key = stringOf(document_.key(entries, i, scratch_));
            Value value = build(document_.valueRef(entries, i), depth + 1);
            Value *earlier = nullptr;
            if (count > kScanLimit) {
                const auto found = index.find(key);
                if (found != index.end()) earlier = found->second;
            } else {
                earlier = dict.find(key);
            }
            if (earlier) {
                *earlier = std::move(value);
                continue;
            }
            dict.appendUnchecked(std::move(key), std::move(value));
            if (count > kScanLimit) {
                // `dict` itself is not const; only its accessor is.
                auto &entry = dict.entries().back();
                index.emplace(entry.first, const_cast<Value *>(&entry.second));
            }
        }
        document_.leave(entries);
        return Value(std::move(dict));
    }

    BinaryDocument &document_;
    std::string scratch_;
};

}  // namespace

Value buildBinaryValue(BinaryDocument &document, std::uint64_t ref, int depth) {
    return TreeBuilder(document).build(ref, depth);
}

Result<Value> readBinary(std::string_view bytes) {
    try {
        BinaryDocument document(bytes);
        return buildBinaryValue(document, document.topObject(), 0);
    } catch (BinaryReadFailure &failure) {
        return std::move(failure.error);
    } catch (const std::bad_alloc &) {
        return Error{"not enough memory to read the binary property list"};
    }
}

}  // namespace corvane::plist

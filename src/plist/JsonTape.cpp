#include "JsonTape.h"

#include "LargeBuffer.h"

#include <bit>

namespace corvane::plist {

JsonTape::JsonTape(std::string_view text) : text_(text) {
    // Nothing is reserved from the text's size: entries_ grows as the text
    // is read (GrowingArray), so memory follows what the text holds.
    open_.reserve(64);
}

double JsonTape::Entry::real() const { return std::bit_cast<double>(payload_); }

void JsonTape::integer(Integer value) {
    countValue();
    if (value.isNegative())
        entries_.push_back(Entry(Kind::SignedInteger, 0, static_cast<std::uint64_t>(value.asSigned())));
    else
        entries_.push_back(Entry(Kind::UnsignedInteger, 0, value.asUnsigned()));
}

void JsonTape::real(double value) {
    countValue();
    entries_.push_back(Entry(Kind::Real, 0, std::bit_cast<std::uint64_t>(value)));
}

void JsonTape::addString(Kind kind, std::string_view value) {
    // The event reader hands out views into the text for strings without
    // escapes; only decoded ones need a copy.
    const auto address = reinterpret_cast<std::uintptr_t>(value.data());
    const auto textStart = reinterpret_cast<std::uintptr_t>(text_.data());
    if (address >= textStart && address - textStart + value.size() <= text_.size()) {
        entries_.push_back(Entry(kind, value.size(), address - textStart));
        return;
    }
    Entry entry(kind, value.size(), strings_.size());
    entry.tag_ |= Entry::kDecodedFlag;
    strings_.append(value);
    entries_.push_back(entry);
}

}  // namespace corvane::plist

// A canonical text for a Value that Python's side of the oracle tests can
// compute too (see binary_oracle.py): exact for every type, reals and dates
// by their bits, strings and data as hex, dictionaries sorted by key.
#pragma once

#include "plist/Value.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>
#include <vector>

namespace corvane::plist::testing {

inline std::string hexOf(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 0xF]);
    }
    return s;
}

inline std::string bitsOf(double d) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(d)));
    return buffer;
}

inline std::string describe(const Value &v) {
    switch (v.type()) {
    case Type::Boolean: return v.boolean() ? "t" : "f";
    case Type::Integer: return "i:" + v.integer().toString();
    case Type::Real: return "r:" + bitsOf(v.real());
    case Type::String: return "s:" + hexOf(v.string());
    case Type::Data: return "x:" + hexOf(v.data().bytes);
    case Type::Uid: return "u:" + std::to_string(v.uid().value);
    case Type::Date: return "D:" + bitsOf(v.date().secondsSinceReferenceDate);
    case Type::Array: {
        std::string s = "[";
        for (std::size_t i = 0; i < v.array().size(); ++i) s += (i ? "," : "") + describe(v.array()[i]);
        return s + "]";
    }
    case Type::Dictionary: {
        std::vector<std::pair<std::string, std::string>> items;
        for (const auto &[key, value] : v.dictionary()) items.emplace_back(hexOf(key), describe(value));
        std::sort(items.begin(), items.end());
        std::string s = "{";
        for (std::size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i].first + "=" + items[i].second;
        return s + "}";
    }
    }
    return "?";
}

}  // namespace corvane::plist::testing

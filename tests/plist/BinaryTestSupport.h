// Test helpers for binary property lists: bytes from hex, and a bplist00
// file laid out from raw objects, for files no writer would make.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::plist::testing {

// "0A 01 ff" -> bytes.
inline std::string h(std::string_view hex) {
    std::string out;
    int pending = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (pending < 0) {
            pending = v;
        } else {
            out.push_back(static_cast<char>(pending * 16 + v));
            pending = -1;
        }
    }
    return out;
}

inline void appendBE(std::string &out, std::uint64_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<char>(v >> (8 * (width - 1 - i))));
}

inline std::string be64(std::uint64_t v) {
    std::string s;
    appendBE(s, v, 8);
    return s;
}

// A bplist00 file from raw object bytes, laid out one after another.
inline std::string bplist(const std::vector<std::string> &objects, unsigned refSize = 1, unsigned offsetSize = 1,
                   std::uint64_t top = 0) {
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto &object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets) appendBE(out, offset, offsetSize);
    out += std::string(6, '\0');
    out.push_back(static_cast<char>(offsetSize));
    out.push_back(static_cast<char>(refSize));
    out += be64(objects.size()) + be64(top) + be64(table);
    return out;
}

}  // namespace corvane::plist::testing

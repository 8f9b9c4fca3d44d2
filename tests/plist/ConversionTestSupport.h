// Test helpers for conversions that build no value tree: the targets to
// convert into, and the check that a conversion gives what reading the
// tree and writing it gives.
#pragma once

#include "plist/Codec.h"

#include <QtTest>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane::plist::testing {

struct Target {
    const char *name;
    Format format;
    JsonOptions json;
};

inline const Target kTextTargets[] = {
    {"xml", Format::Xml, {}},
    {"json", Format::Json, {false, false}},
    {"json pretty", Format::Json, {true, false}},
    {"json fallback", Format::Json, {false, true}},
    {"json pretty fallback", Format::Json, {true, true}},
};

struct Converted {
    std::optional<Error> error;
    std::string output;
    int pieces = 0;
};

// A conversion under test: bytes into a target, piece by piece into a sink.
using Converter = std::function<std::optional<Error>(std::string_view, const Target &, const ChunkSink &)>;

inline Converted convertWith(const Converter &converter, std::string_view bytes, const Target &target) {
    Converted result;
    result.error = converter(bytes, target, [&](std::string_view piece) {
        result.output += piece;
        ++result.pieces;
        return true;
    });
    return result;
}

// What the tree path gives: the output, or the error.
inline Result<std::string> throughTree(std::string_view bytes, const Target &target) {
    auto value = read(bytes);
    if (!value) return value.error();
    return write(value.value().value, target.format, target.json);
}

// For every target: the same bytes as the tree path, or a failure where it
// fails, with the same message (and the same place, except for binary
// input, which converted as it is read may meet another of several faults
// first).
inline void checkAgreesWithTree(const Converter &converter, std::string_view bytes, const std::string &what,
                                std::span<const Target> targets) {
    const bool samePlace = !bytes.starts_with("bplist");
    for (const Target &target : targets) {
        const Converted converted = convertWith(converter, bytes, target);
        const Result<std::string> expected = throughTree(bytes, target);
        const std::string where = what + " to " + target.name;
        if (expected.ok()) {
            QVERIFY2(!converted.error, (where + ": " + (converted.error ? converted.error->describe() : "")).c_str());
            QVERIFY2(converted.output == expected.value(), (where + ": the output differs").c_str());
        } else {
            QVERIFY2(converted.error.has_value(), (where + ": converted what the tree path refuses").c_str());
            const Error &error = *converted.error;
            QCOMPARE(QString::fromStdString(samePlace ? error.describe() : error.message),
                     QString::fromStdString(samePlace ? expected.error().describe() : expected.error().message));
        }
    }
}

}  // namespace corvane::plist::testing

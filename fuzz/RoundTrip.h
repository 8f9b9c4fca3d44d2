// Shared by the fuzz targets: a value that a reader produced must survive
// every writable format that can hold it, and writers must never crash on it.
#pragma once

#include "plist/Codec.h"
#include "plist/Utf8.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace corvane::plist::fuzzing {

[[noreturn]] inline void fail(const char *what, Format format) {
    std::fprintf(stderr, "%s (%s)\n", what, std::string(formatName(format)).c_str());
    std::abort();
}

// What XML text cannot carry exactly: characters XML 1.0 forbids or
// normalises (CR), dates with fractions of a second (written whole), outside
// four-digit years or at negative zero (the same instant as zero, which is
// what the text reads back as), NaN payloads, and dictionaries that read back
// as UIDs ({CF$UID = n}).
inline bool xmlCanHold(const Value &value) {
    switch (value.type()) {
    case Type::String: {
        const std::string &s = value.string();
        for (const char c : s)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') return false;
        // U+FFFE and U+FFFF are not XML characters.
        return s.find("\xEF\xBF\xBE") == std::string::npos && s.find("\xEF\xBF\xBF") == std::string::npos;
    }
    case Type::Real: return !std::isnan(value.real());
    case Type::Date: {
        const double s = value.date().secondsSinceReferenceDate;
        return std::isfinite(s) && s == std::floor(s) && std::fabs(s) < 6.0e10 && !(s == 0 && std::signbit(s));
    }
    case Type::Array:
        for (const Value &item : value.array())
            if (!xmlCanHold(item)) return false;
        return true;
    case Type::Dictionary:
        if (value.dictionary().size() == 1 && value.dictionary().contains("CF$UID")) return false;
        for (const auto &[key, item] : value.dictionary())
            if (!xmlCanHold(Value(key)) || !xmlCanHold(item)) return false;
        return true;
    default: return true;
    }
}

inline bool jsonCanHoldInside(const Value &value) {
    switch (value.type()) {
    case Type::Date:
    case Type::Data:
    case Type::Uid: return false;
    case Type::Real: return std::isfinite(value.real());
    case Type::Array:
        for (const Value &item : value.array())
            if (!jsonCanHoldInside(item)) return false;
        return true;
    case Type::Dictionary:
        for (const auto &[key, item] : value.dictionary())
            if (!jsonCanHoldInside(item)) return false;
        return true;
    default: return true;
    }
}

// OpenStep text holds strings, data, arrays and dictionaries, and nothing else.
inline bool openStepCanHold(const Value &value) {
    switch (value.type()) {
    case Type::String: return utf8::isValid(value.string());
    case Type::Data: return true;
    case Type::Array:
        for (const Value &item : value.array())
            if (!openStepCanHold(item)) return false;
        return true;
    case Type::Dictionary:
        for (const auto &[key, item] : value.dictionary())
            if (!utf8::isValid(key) || !openStepCanHold(item)) return false;
        return true;
    default: return false;
    }
}

inline bool jsonCanHold(const Value &value) {
    return (value.isArray() || value.isDictionary()) && jsonCanHoldInside(value);
}

// A writer is ready when it does not answer with its placeholder error.
inline bool landed(const Result<std::string> &written) {
    return written.ok() || written.error().message.find("not available yet") == std::string::npos;
}

inline void checkOne(const Value &value, Format format, bool mustHold, Result<Value> (*reader)(std::string_view)) {
    const auto written = write(value, format);
    if (!landed(written)) return;
    if (!written.ok()) {
        if (mustHold) fail("writer refused a value the format can hold", format);
        return;
    }
    const auto back = reader(written.value());
    if (!back.ok()) {
        if (back.error().message.find("not available yet") != std::string::npos) return;
        fail("reader refused what the writer wrote", format);
    }
    if (mustHold && !(back.value() == value)) fail("value changed on the round trip", format);
}

inline void checkRoundTrips(const Value &value) {
    checkOne(value, Format::Binary, true, readBinary);
    checkOne(value, Format::Xml, xmlCanHold(value), readXml);
    checkOne(value, Format::Json, jsonCanHold(value), readJson);
    checkOne(value, Format::OpenStep, openStepCanHold(value), readOpenStep);
    // The pretty JSON form too.
    if (jsonCanHold(value)) {
        const auto pretty = writeJson(value, {.pretty = true});
        if (!pretty.ok()) fail("pretty writer refused a value JSON can hold", Format::Json);
        const auto back = readJson(pretty.value());
        if (!back.ok() || !(back.value() == value)) fail("value changed through pretty JSON", Format::Json);
    }
}

}  // namespace corvane::plist::fuzzing

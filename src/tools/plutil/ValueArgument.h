// The value of -insert and -replace, given on the command line as a type
// flag and a text: -bool YES, -integer 42, -float 1.5, -string text,
// -date 2024-02-29T13:05:09Z, -data <base64>, -xml <plist>, -json <json>,
// and -array / -dictionary (empty, without a text).
#pragma once

#include "plist/Error.h"
#include "plist/Value.h"

#include <optional>
#include <string_view>

namespace corvane::plutil {

enum class ValueKind { Bool, Integer, Float, String, Date, Data, Xml, Json, Array, Dictionary };

// The kind a flag names ("-bool" ... "-dictionary"); nothing for other flags.
std::optional<ValueKind> valueKindForFlag(std::string_view flag);
// -array and -dictionary take no text.
bool valueKindTakesText(ValueKind kind);

// The value a text stands for. Refuses, with a reason, a text that is not
// wholly of its kind ("12abc" as an integer, "maybe" as a bool).
plist::Result<plist::Value> parseValueArgument(ValueKind kind, std::string_view text);

// The plist type a -expect name stands for ("bool", "integer", "float",
// "string", "date", "data", "array", "dictionary", "uid").
std::optional<plist::Type> typeNamed(std::string_view name);

}  // namespace corvane::plutil

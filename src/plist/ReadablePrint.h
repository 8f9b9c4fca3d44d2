// The -p print: a property list laid out for people to read, not for
// programs to parse (the layout may change).
//
//   {
//     "name" => "Corvane"
//     "sizes" => [
//       0 => 12
//       1 => 1.5
//     ]
//     "created" => 2024-02-29T13:05:09Z
//     "icon" => <89504e47 0d0a> (6 bytes)
//     "parent" => UID(3)
//   }
//
// Dictionary keys are sorted by their bytes, so the same property list always
// prints the same; array elements carry their index, which key paths use.
#pragma once

#include "Value.h"

#include <string>

namespace corvane::plist {

// The print of value, ending with a newline.
std::string printReadable(const plist::Value &value);

// The text of a real that reads back to the same double and never looks
// like an integer ("1.0", "0.1", "1e+300", "nan", "-inf").
std::string realText(double value);

// A string or key in double quotes, with \" \\ and control characters escaped.
std::string quotedText(std::string_view text);

}  // namespace corvane::plist

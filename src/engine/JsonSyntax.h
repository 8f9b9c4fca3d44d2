// Whether bytes are a JSON document at all, whatever the values in it. The
// codec's JSON reader refuses what a property list cannot hold (null, an
// integer beyond 64 bits, a number beyond double range, very deep nesting);
// such a file is still JSON, and sniffing says so, leaving the refusal to the
// conversion, which reports it.
#pragma once

#include <string_view>

namespace corvane {

// True when `bytes` are JSON (RFC 8259) whose top level is an array or an
// object, in UTF-8 (a byte-order mark allowed) or in UTF-16 with its
// byte-order mark. Nesting is checked without recursion, so any depth is fine.
bool isJsonDocument(std::string_view bytes);

}  // namespace corvane

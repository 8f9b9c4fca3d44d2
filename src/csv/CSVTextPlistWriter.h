// Parsed CSV straight into XML or JSON text, without the value tree.
//
// The codec's text writers walk any tree with ValueTree's interface; here
// they walk the parsed rows themselves (CSVTree in the .cpp), so the text is
// byte for byte what plist::writeXml and plist::writeJson give for the tree
// CSVParser builds from the same rows, with no heap object per cell.
#pragma once

#include "CSVBinaryPlistWriter.h"
#include "CSVRows.h"
#include "plist/Codec.h"
#include "plist/Error.h"
#include "plist/Format.h"

#include <optional>
#include <string>

namespace corvane::csv {

// Format::Xml, or Format::Json compact (JsonOptions{false, false}), as the
// conversion writes them; other formats fail. The text goes to `sink` in
// pieces of about 1 MiB as it is made, so it is never whole in memory: a
// 40 MB table is about 150 MB of XML. An error when a value cannot be
// written or the sink refuses a piece (what was handed over is then partial).
std::optional<plist::Error> writeTextPlist(const CSVRows &rows, CSVPlistShape shape, plist::Format format,
                                           const plist::ChunkSink &sink);

// The same text, whole, in memory.
plist::Result<std::string> writeTextPlist(const CSVRows &rows, CSVPlistShape shape, plist::Format format);

}  // namespace corvane::csv

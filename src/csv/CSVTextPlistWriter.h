// Parsed CSV straight into XML or JSON text, without the value tree.
//
// The codec's text writers walk any tree with ValueTree's interface; here
// they walk the parsed rows themselves (CSVTree in the .cpp), so the text is
// byte for byte what plist::writeXml and plist::writeJson give for the tree
// CSVParser builds from the same rows, with no heap object per cell.
#pragma once

#include "CSVBinaryPlistWriter.h"
#include "CSVRows.h"
#include "plist/Error.h"
#include "plist/Format.h"

#include <string>

namespace corvane::csv {

// Format::Xml, or Format::Json compact (JsonOptions{false, false}), as the
// conversion writes them; other formats fail.
plist::Result<std::string> writeTextPlist(const CSVRows &rows, CSVPlistShape shape, plist::Format format);

}  // namespace corvane::csv

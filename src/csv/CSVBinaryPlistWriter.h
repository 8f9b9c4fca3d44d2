// Parsed CSV straight into a binary property list, without the value tree.
//
// A 40 MB file holds millions of cells; as a tree of plist values each cell
// is a heap object, and building, writing and freeing the tree took most of a
// conversion's time. This writer reads the cells where the parse left them
// (one block of text) and gives the very bytes plist::writeBinary gives for
// the tree CSVParser builds from the same rows.
#pragma once

#include "CSVRows.h"
#include "plist/Error.h"

#include <functional>
#include <string>

namespace corvane::csv {

enum class CSVPlistShape {
    // CSVParser::convertParsedCSVArrayToArrayOfDictionaries: records keyed by
    // the first row.
    Records,
    // CSVParser::propertyListFromRows: an array of rows of strings.
    Rows,
};

// Asked every few thousand rows (and cells) while the list is made: once it
// answers true, the writing ends there with kBinaryWriteStoppedText as its error.
using BinaryWriteStopCheck = std::function<bool()>;
inline constexpr char kBinaryWriteStoppedText[] = "the writing was stopped";

plist::Result<std::string> writeBinaryPlist(const CSVRows &rows, CSVPlistShape shape,
                                            const BinaryWriteStopCheck &stopRequested = {});

}  // namespace corvane::csv

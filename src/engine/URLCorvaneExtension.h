// The four questions the rest of Corvane asks of a file URL: is it a
// property list, is it CSV/TSV text, and how to show it to a person.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace corvane::URLCorvaneExtension {

// The file's type (by name) conforms to property list, XML property list or
// binary property list. False when the type cannot be looked up (no such
// file, not a local file).
bool representsPlistFile(const QUrl &url);

// The file's type is comma-separated or tab-separated text (.csv, .tsv,
// .tab): both go through the CSV reader, which detects the delimiter.
bool representsCSVFile(const QUrl &url);

// The URL's path for messages; its full text when it has no path; empty
// when it has neither.
QString userInterfaceDisplayString(const QUrl &url);

// The path with the user's home folder shortened to "~". The home folder is
// found anywhere in the path, case-sensitively and regardless of component
// boundaries: with home /Users/someone, /Volumes/B/Users/someone/a shows as
// ~/a and /Users/someonex/a as ~x/a. Falls back to userInterfaceDisplayString.
QString formattedDisplayPathWithTilda(const QUrl &url);

// The same rule with the home folder given; no home (nullopt or empty)
// falls back to userInterfaceDisplayString.
QString formattedDisplayPathWithTilda(const QUrl &url, const std::optional<QString> &homeDirectory);

// The real user's home folder from the user database, or nullopt.
std::optional<QString> userHomeDirectory();

}  // namespace corvane::URLCorvaneExtension

// The four questions the rest of Corvane asks of a file URL: is it a
// property list, is it CSV/TSV text, and how to show it to a person.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace corvane::URLCorvaneExtension {

// Whether a decoded path holds a NUL or another control character (C0, DEL
// or C1). Such a path is never taken from a URL: a NUL cuts the path short
// where the system reads it ("/etc/passwd%00.csv" would open /etc/passwd,
// taken as CSV by its name), and the others hide what a path is from the
// person who reads it.
bool containsControlCharacters(QStringView path);

// The path of a local file URL, decoded; nullopt when the URL is not a
// local file or its path holds a control character. Every place that turns
// a URL from outside (the session bus, a drop) into a path goes through
// this, before any other check.
std::optional<QString> localFilePath(const QUrl &url);

// The file's type (by name) conforms to property list, XML property list or
// binary property list. False when the type cannot be looked up (no such
// file, not a local file, a path with a control character).
bool representsPlistFile(const QUrl &url);

// The file's type is comma-separated or tab-separated text (.csv, .tsv,
// .tab): both go through the CSV reader, which detects the delimiter. False
// for a path with a control character, as above.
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

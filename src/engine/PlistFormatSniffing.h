// Which serialisation a property-list file uses, found from its bytes with
// bounded work, on the calling thread or on a worker thread.
#pragma once

#include "engine/PlistFormatType.h"

#include <QObject>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

namespace corvane {

// A file up to this size is read and parsed whole: a damaged one is not
// recognised. A larger one is judged by its first kSniffHeadBytes (a binary
// list by its trailer too): XML whose first element is <plist>, <dict> or
// <array>; JSON that opens an array, or an object with a string key; a
// binary list whose trailer fits the file. Whatever is wrong further in is
// found when it is converted.
inline constexpr qint64 kWholeReadLimit = qint64(16) << 20;
inline constexpr qint64 kSniffHeadBytes = qint64(64) << 10;

// XML, binary or JSON (an array or object at the top level); anything else,
// including the old text form, unreadable files and paths with control
// characters, is PlistFormatTypeUnrecognized. Never PlistFormatTypeCSV.
// `cancelled`, when set, ends the sniff early (the answer is then
// Unrecognized and meaningless).
PlistFormatType sniffPlistFormat(const QUrl &url, const std::atomic<bool> *cancelled = nullptr);

// Sniffs on a worker thread (two at a time) and calls `done` with the format
// on the GUI thread, unless `receiver` is gone or `cancelled` was set by
// then: a sniff called off before it starts never reads the file, and one
// called off while it runs stops reading and delivers nothing. Needs the
// application object.
void sniffPlistFormatInBackground(const QUrl &url, std::shared_ptr<std::atomic<bool>> cancelled, QObject *receiver,
                                  std::function<void(PlistFormatType)> done);

// Tests: runs on the worker thread before each background sniff reads
// anything (to hold one there); empty for none.
void setBeforeBackgroundSniffForTesting(std::function<void(const QUrl &url)> hook);

// Tests and shutdown: waits up to `milliseconds` (-1: for good) until no
// background sniff runs or waits; true when none does.
bool waitForBackgroundSniffing(int milliseconds = -1);

}  // namespace corvane

#pragma once

// The viewer windows' choices that persist per user, in the application's
// settings store (organisation and application "Corvane"), read when a
// window opens and written when the user changes them.
namespace corvane::ViewerSettings {

bool wrapsLongLines();
void setWrapsLongLines(bool wraps);

} // namespace corvane::ViewerSettings

#pragma once

// The viewer windows' choices that persist per user, in the application's
// settings store (organisation and application "Corvane"), read when a
// window opens and written when the user changes them.
namespace corvane {

// What a viewer window shows: the file's text, or its property list as an outline.
enum class ViewerView { Text, Outline };

namespace ViewerSettings {

bool wrapsLongLines();
void setWrapsLongLines(bool wraps);

// The view the user last chose in a viewer, which every new viewer opens
// with; the text until the user has chosen.
ViewerView shownView();
void setShownView(ViewerView view);

} // namespace ViewerSettings

} // namespace corvane

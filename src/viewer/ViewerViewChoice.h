#pragma once

#include <QString>

namespace corvane {

// What a viewer window shows: the file's text, or its property list as an outline.
enum class ViewerView { Text, Outline };

// The view the user last chose in a viewer, which every new viewer opens
// with: kept in QSettings (organisation and application "Corvane"), where
// the preferences are, and stored at once.
namespace ViewerViewChoice {

inline const QString settingsKey = QStringLiteral("ViewerView");

// The text until the user has chosen, or when the stored value is unknown.
ViewerView remembered();
void remember(ViewerView view);

} // namespace ViewerViewChoice

} // namespace corvane

#pragma once

#include <QIcon>
#include <QString>

namespace corvane {

// Corvane's icon for its windows: the one installed in the icon theme (where
// `cmake --install` and the package put it), else the same picture drawn here,
// so a build run from its folder still has it.
namespace ApplicationIcon {

inline const QString themeIconName = QStringLiteral("com.corvane.Corvane");

// The installed icon when the theme has one that can be drawn, else builtInIcon().
QIcon icon();
// The icon drawn in code, at the usual sizes.
QIcon builtInIcon();

} // namespace ApplicationIcon

} // namespace corvane

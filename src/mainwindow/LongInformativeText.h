#pragma once

#include <QString>

class QMessageBox;

// Keeps an alert a bounded size whatever its informative text: the text is laid out
// at 350 logical pixels wide, and when it is 400 high or more it goes into a
// 350 by 400 scroll area below the message instead of the alert's own informative text.
namespace corvane::LongInformativeText {

inline constexpr int WrappingWidth = 350;
inline constexpr int HeightThreshold = 400;

// The height a default-font label needs to show the text wrapped at WrappingWidth.
int fittedHeight(const QString &text);
bool needsScrollView(const QString &text);

// Sets the text on the alert; call it after the alert's icon and texts are set, because
// QMessageBox rebuilds its layout when those change.
void setPotentiallyLongInformativeText(QMessageBox &alert, const QString &text);

} // namespace corvane::LongInformativeText

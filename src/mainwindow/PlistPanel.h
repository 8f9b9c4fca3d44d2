#pragma once

#include <QList>
#include <QUrl>

#include <functional>

class QFileDialog;
class QWidget;

// The add-files open panel: several files, no folders, only property lists and
// CSV/TSV files.
namespace corvane::PlistPanel {

// Makes the panel, set up but not shown (tests drive it directly).
QFileDialog *makePlistRetrieverOpenPanel(QWidget *window);

// With a window, the panel is window-modal on it and this returns at once; without
// one it runs application-modally and the completion has run when this returns.
// The completion runs exactly once, on the GUI thread, with the chosen file URLs in
// the panel's order, or an empty list when the user cancels.
void showPlistRetrieverOpenPanelAttachedToWindow(QWidget *window,
                                                 std::function<void(const QList<QUrl> &)> completion);

} // namespace corvane::PlistPanel

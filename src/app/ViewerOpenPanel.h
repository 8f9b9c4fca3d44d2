#pragma once

#include <QList>
#include <QUrl>

class QFileDialog;
class QWidget;

// The panel of File ▸ Open in Viewer…: several property-list files, chosen
// application-modally. JSON and CSV files are not offered.
namespace corvane::ViewerOpenPanel {

// Made and set up, not shown (tests look at it).
QFileDialog *makePlistViewerOpenPanel(QWidget *parent);

// Runs the panel; the chosen files in the panel's order, or nothing when cancelled.
QList<QUrl> runPlistViewerOpenPanel(QWidget *parent);

// The panel of File ▸ Compare With…: the one file to compare the window's
// with; nothing when cancelled.
QUrl runCompareOpenPanel(QWidget *parent);

} // namespace corvane::ViewerOpenPanel

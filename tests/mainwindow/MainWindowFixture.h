/*
 * Sets up one real main window per test, wired to a ScriptedAlertsAndPanels so every alert and
 * panel is answered from the test's script, and gives short paths into its controller, table and
 * model. Call isolatePreferences before any window reads settings, and open() before any accessor,
 * since each accessor goes through window, which is null until open() runs. Files made with
 * write() land in the temporary folder, which QTemporaryDir removes when the fixture is destroyed.
 * The point helpers turn a row into viewport coordinates for simulated clicks on the export-name
 * cell.
 */
#pragma once

#include "ScriptedAlertsAndPanels.h"

#include "mainwindow/CorvaneMainViewController.h"
#include "mainwindow/CorvaneMainWindow.h"
#include "mainwindow/CorvaneExportAsTableCellView.h"
#include "mainwindow/PlistConversionTableModel.h"
#include "mainwindow/PlistConversionTableView.h"

#include "engine/PlistConversionInfoObject.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A real main window, shown and active, answering alerts and panels by script, with
// a temporary folder for files and an isolated preferences store.
struct MainWindowFixture {
    // Scratch folder for every file a test writes; path() and url() resolve names relative to it.
    QTemporaryDir files;
    ScriptedAlertsAndPanels alerts;
    std::unique_ptr<corvane::CorvaneMainWindow> window;

    // Points native-format user-scope settings at folder and then empties the store under the
    // "Corvane" organization and application names, so no preference from a real user or from an
    // earlier run is seen.
    static void isolatePreferences(const QString &folder) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings(QStringLiteral("Corvane"), QStringLiteral("Corvane")).clear();
    }

    // Reports whether the window became active within QTest's default wait; callers wrap it in
    // QVERIFY.
    bool open() {
        window = std::make_unique<corvane::CorvaneMainWindow>();
        // The scripted alerts are installed before the window is shown, so no real dialog can
        // appear. alerts is declared before window, so the window is destroyed first and never
        // outlives the object it is given.
        controller()->setAlertsAndPanels(&alerts);
        window->show();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    }

    corvane::CorvaneMainViewController *controller() const { return window->mainViewController(); }
    corvane::PlistConversionTableView *table() const { return controller()->tableView(); }
    corvane::PlistConversionTableModel *model() const { return controller()->tableModel(); }
    // Cast to int so QCOMPARE matches plain integer literals.
    int rows() const { return static_cast<int>(controller()->plistFiles().size()); }
    // QList::value returns nullptr for a row out of range instead of asserting.
    corvane::PlistConversionInfoObject *item(int row) const { return controller()->plistFiles().value(row); }
    QStringList exportNames() const {
        QStringList names;
        for (const auto *each : controller()->plistFiles())
            names << each->filenameOnExport();
        return names;
    }

    QString path(const QString &relative) const { return files.filePath(relative); }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }

    // value is spliced into the string element as raw bytes, so callers pass plain text without
    // XML markup.
    static QByteArray xmlPlist(const QByteArray &value = "hello") {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n<dict>\n\t<key>greeting</key>\n\t<string>" +
               value + "</string>\n</dict>\n</plist>\n";
    }

    // Writes a small XML property list (or any text) at a path inside the folder.
    QUrl write(const QString &relative, const QByteArray &contents = xmlPlist()) const {
        const QString target = path(relative);
        // Creates missing parent folders, so a name such as "in/first.plist" needs no preparation.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        // If the file cannot be opened nothing is written, yet the URL is still returned.
        if (file.open(QIODevice::WriteOnly))
            file.write(contents);
        return QUrl::fromLocalFile(target);
    }

    // visualRect is in viewport coordinates, which is what the mouse helpers expect when clicking
    // on table()->viewport().
    QRect cellRect(int row, int column) const { return table()->visualRect(model()->index(row, column)); }
    QPoint nameFieldPoint(int row) const {
        // Column 1 is the export-as cell; the cell view splits its rectangle with the table's
        // metrics, and the center of the text-field part is the click target.
        return corvane::CorvaneExportAsTableCellView::textFieldRect(cellRect(row, 1), table()->exportCellMetrics()).center();
    }
    QPoint popUpPoint(int row) const {
        return corvane::CorvaneExportAsTableCellView::popUpButtonRect(cellRect(row, 1), table()->exportCellMetrics()).center();
    }

    // The export-name editor that is open now, if any.
    QLineEdit *nameEditor() const {
        // Editors are found by object name among the viewport's children; only a visible one
        // counts as open, otherwise nullptr.
        const auto editors = table()->viewport()->findChildren<QLineEdit *>(QStringLiteral("filenameOnExportTextField"));
        for (QLineEdit *editor : editors) {
            if (editor->isVisible())
                return editor;
        }
        return nullptr;
    }
};

// Renders the main window with a few queued files into a PNG, for the README.
//
//   QT_QPA_PLATFORM=offscreen build/bin/mainwindow_screenshot docs/screenshots/main-window.png
//
// A second argument scales the text (1.75 is a large system font); the screen's
// scale comes from QT_SCALE_FACTOR (1.5, 2), as on a high-density screen.
#include "mainwindow/CorvaneMainViewController.h"
#include "mainwindow/CorvaneMainWindow.h"
#include "mainwindow/PlistConversionTableView.h"

#include "engine/PlistConversionInfoObject.h"
#include "engine/PlistFormatSniffing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace corvane;

namespace {

void write(const QString &path, const QByteArray &contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

const QByteArray xmlPlist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict/>\n</plist>\n";
// An empty dictionary as a binary property list: header, one object, offset table, trailer.
const QByteArray binaryPlist = QByteArray("bplist00\xd0\x08", 10) + QByteArray(6, '\0') + QByteArray("\x01\x01", 2) +
                               QByteArray(7, '\0') + QByteArray("\x01", 1) + QByteArray(8, '\0') + QByteArray(7, '\0') +
                               QByteArray("\x09", 1);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main-window.png");
    const double textScale = argc > 2 ? QString::fromLocal8Bit(argv[2]).toDouble() : 1.0;
    if (textScale > 0 && textScale != 1.0) {
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * textScale);
        QApplication::setFont(font);
    }
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/Projects-XXXXXX"));
    const QString base = folder.path();
    write(base + QStringLiteral("/App/Info.plist"), xmlPlist);
    write(base + QStringLiteral("/App/Settings.bundle/Root.plist"), binaryPlist);
    write(base + QStringLiteral("/Data/catalogue.json.plist"), "{\"items\": []}");
    write(base + QStringLiteral("/Data/Price list 2024.csv"), "Name,Price\nTea,3.50\n");
    write(base + QStringLiteral("/Backup/Info.plist"), xmlPlist);

    CorvaneMainWindow window;
    // Wide enough for the text at its scale.
    window.resize(int(860 * std::max(1.0, textScale)), int(420 * std::max(1.0, textScale)));
    CorvaneMainViewController *controller = window.mainViewController();
    controller->addPlistFilesForURLs({QUrl::fromLocalFile(base + QStringLiteral("/App/Info.plist")),
                                      QUrl::fromLocalFile(base + QStringLiteral("/App/Settings.bundle/Root.plist")),
                                      QUrl::fromLocalFile(base + QStringLiteral("/Data/catalogue.json.plist")),
                                      QUrl::fromLocalFile(base + QStringLiteral("/Data/Price list 2024.csv"))});
    controller->plistFiles().at(1)->setExportFormatType(PlistFormatTypeXML);
    controller->plistFiles().at(2)->setExportFormatType(PlistFormatTypeBinary);
    controller->plistFiles().at(3)->setExportFormatType(PlistFormatTypeJSON);
    controller->plistFiles().at(3)->setFilenameOnExport(QStringLiteral("prices"));
    window.show();
    controller->tableView()->selectRow(1);
    // Every row's format known (they are found out on worker threads).
    waitForBackgroundSniffing(10000);
    QApplication::processEvents();
    if (!window.grab().save(output)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}

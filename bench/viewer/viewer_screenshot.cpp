// Renders a viewer window showing a property list into a PNG, for the README.
//
//   QT_QPA_PLATFORM=offscreen build/bin/viewer_screenshot docs/screenshots/viewer.png
#include "viewer/PlistPlainTextViewerWindow.h"
#include "viewer/PlistPlainTextViewerWindowController.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>

#include <cstdio>

using namespace corvane;

namespace {

// The sample is written to a real file below, so the controller loads it by URL the same way it
// loads any file; its accented names show how non-ASCII text renders.
const QByteArray samplePlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleDevelopmentRegion</key>
	<string>en</string>
	<key>CFBundleDisplayName</key>
	<string>Café Menu</string>
	<key>CFBundleIdentifier</key>
	<string>com.example.cafe-menu</string>
	<key>CFBundleShortVersionString</key>
	<string>2.4.1</string>
	<key>LSMinimumSystemVersion</key>
	<string>10.12</string>
	<key>NSHumanReadableCopyright</key>
	<string>© 2024 Example Café</string>
	<key>Specials</key>
	<array>
		<dict>
			<key>Name</key>
			<string>Crème brûlée</string>
			<key>Price</key>
			<real>6.5</real>
			<key>Vegetarian</key>
			<true/>
		</dict>
		<dict>
			<key>Name</key>
			<string>Smørrebrød</string>
			<key>Price</key>
			<real>9.25</real>
			<key>Vegetarian</key>
			<false/>
		</dict>
	</array>
	<key>Updated</key>
	<date>2024-05-17T08:30:00Z</date>
</dict>
</plist>
)";

} // namespace

// The PNG goes to the first argument, or to viewer.png in the working directory when none is
// given; every failure returns 1.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("viewer.png");
    // QTemporaryDir removes the folder and Info.plist when main returns, which is after the grab.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Info.plist"));
    QFile file(path);
    // A short write counts as failure, so a partial file is never loaded.
    if (!file.open(QIODevice::WriteOnly) || file.write(samplePlist) != samplePlist.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    file.close();

    PlistPlainTextViewerWindowController viewer(QUrl::fromLocalFile(path));
    viewer.window()->resize(560, 600);
    viewer.fontSizeSlider()->setValue(12);
    QEventLoop loaded;
    // loadDidFinish's flag becomes the loop's exit code, so exec returns 1 on success and 0 on
    // failure. Connecting before showWindow means the signal cannot be missed.
    QObject::connect(&viewer, &PlistPlainTextViewerWindowController::loadDidFinish, &loaded, &QEventLoop::exit);
    viewer.showWindow();
    if (loaded.exec() != 1) {
        std::fprintf(stderr, "the sample did not load\n");
        return 1;
    }
    // Runs pending events, such as layout and paint after the load, so the grab shows the finished
    // text.
    QApplication::processEvents();
    // grab renders the widget itself, so this also works on the offscreen platform; save picks the
    // image format from the file's suffix.
    if (!viewer.window()->grab().save(output)) {
        std::fprintf(stderr, "cannot save %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}

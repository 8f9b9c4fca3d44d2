#pragma once

#include "mainwindow/AlertsAndPanels.h"
#include "mainwindow/CorvaneMainViewController.h"
#include "engine/PlistConversionInfoObject.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

// Keeps the add-files sheet "attached" until the test lets it go, and answers
// everything else quietly.
class HeldOpenPanel : public corvane::AlertsAndPanels {
public:
    std::function<void(const QList<QUrl> &)> pendingCompletion;

    void beep() override {}
    void runModalAlert(const Alert &) override {}
    void beginOpenPanel(QWidget *, std::function<void(const QList<QUrl> &)> completion) override {
        pendingCompletion = std::move(completion);
    }
    void beginSavePanel(QWidget *, const SavePanel &, std::function<void(const std::optional<QUrl> &)> completion)
        override {
        completion(std::nullopt);
    }
    void revealInFileViewer(const QList<QUrl> &) override {}

    void cancel() {
        auto completion = std::move(pendingCompletion);
        pendingCompletion = nullptr;
        if (completion)
            completion({});
    }
};

// Preferences in a folder of the test's own, empty at the start of each test.
inline void isolateSettings(const QTemporaryDir &folder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings(QStringLiteral("Corvane"), QStringLiteral("Corvane")).clear();
}

inline QUrl makePlistFile(const QTemporaryDir &dir, const QString &name) {
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n");
    return QUrl::fromLocalFile(path);
}

inline QList<QUrl> queuedURLs(const corvane::CorvaneMainViewController *content) {
    QList<QUrl> urls;
    for (const corvane::PlistConversionInfoObject *item : content->plistFiles())
        urls << item->plistFileURL();
    return urls;
}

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
    QStringList questions;
    QStringList confirmButtonTitles;
    bool confirmationAnswer = false;

    void beep() override {}
    void runModalAlert(const Alert &) override {}
    // Questions are asked and answered as the test says.
    bool runModalConfirmation(const Alert &alert, const QString &confirmButtonTitle) override {
        questions << alert.messageText;
        confirmButtonTitles << confirmButtonTitle;
        return confirmationAnswer;
    }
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

// A stand-in for the property-list tool that never ends by itself: it notes
// its process id in `pidFolder` (one file per launch) and sleeps in a child.
// Returns the script's path.
inline QString writeEndlessTool(const QTemporaryDir &dir, const QString &pidFolder) {
    QDir().mkpath(pidFolder);
    const QString path = dir.filePath(QStringLiteral("endless-plutil"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const QByteArray folder = QFile::encodeName(pidFolder);
    file.write("#!/bin/sh\nsleep 120 &\necho $! > \"" + folder + "/child.$$\"\necho $$ > \"" + folder +
               "/tool.$$\"\nwait\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// The process ids an endless tool noted in `pidFolder`.
inline QList<qint64> notedProcessIds(const QString &pidFolder) {
    QList<qint64> pids;
    const QStringList names = QDir(pidFolder).entryList(QDir::Files);
    for (const QString &name : names) {
        QFile file(QDir(pidFolder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            pids << file.readAll().trimmed().toLongLong();
    }
    return pids;
}

// Alive, and not a zombie waiting for its reaper.
inline bool isProcessRunning(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype afterName = text.lastIndexOf(')');
    return afterName >= 0 && text.size() > afterName + 2 && text.at(afterName + 2) != 'Z';
}

inline QStringList folderEntries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

inline QList<QUrl> queuedURLs(const corvane::CorvaneMainViewController *content) {
    QList<QUrl> urls;
    for (const corvane::PlistConversionInfoObject *item : content->plistFiles())
        urls << item->plistFileURL();
    return urls;
}

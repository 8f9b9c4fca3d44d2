#pragma once

#include "mainwindow/AlertsAndPanels.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

// Answers the main window's alerts and panels the way a test says, and records what
// the window asked for.
class ScriptedAlertsAndPanels : public corvane::AlertsAndPanels {
public:
    int beeps = 0;
    QList<Alert> alerts;
    int openPanelsShown = 0;
    QList<SavePanel> savePanels;
    QList<QList<QUrl>> reveals;
    // Beeps heard before each alert, in order, to check that the beep comes first.
    QList<int> beepsBeforeAlert;

    // What the next panels answer.
    QList<QUrl> openPanelAnswer;
    std::optional<QUrl> savePanelAnswer;
    // The questions asked, and what the next ones answer.
    QList<Alert> confirmations;
    bool confirmationAnswer = true;
    // Runs while an alert is "on screen" (before it is dismissed), for tests that
    // check what happens meanwhile.
    std::function<void(const Alert &)> whileAlertIsShown;

    void beep() override { ++beeps; }
    void runModalAlert(const Alert &alert) override {
        beepsBeforeAlert.append(beeps);
        alerts.append(alert);
        if (whileAlertIsShown)
            whileAlertIsShown(alert);
    }
    bool runModalConfirmation(const Alert &alert, const QString &) override {
        confirmations.append(alert);
        if (whileAlertIsShown)
            whileAlertIsShown(alert);
        return confirmationAnswer;
    }
    void beginOpenPanel(QWidget *, std::function<void(const QList<QUrl> &)> completion) override {
        ++openPanelsShown;
        completion(openPanelAnswer);
    }
    void beginSavePanel(QWidget *, const SavePanel &panel,
                        std::function<void(const std::optional<QUrl> &)> completion) override {
        savePanels.append(panel);
        completion(savePanelAnswer);
    }
    void revealInFileViewer(const QList<QUrl> &urls) override { reveals.append(urls); }
};

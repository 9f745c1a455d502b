#pragma once

#include "app/cyclestate.h"

#include <QObject>

#include <functional>

class InspectionCycle;

// The operator's commands to the inspection cycle, in one place: the window's buttons call
// these and nothing else of the cycle. Each command checks what the cycle's rules ask (pages
// shown, NG alarm view, login) itself; questions and the password box are asked through the
// panel and answered later, so every command returns at once.
class CycleCommands : public QObject {
    Q_OBJECT
public:
    explicit CycleCommands(InspectionCycle *cycle, QObject *parent = nullptr);

    CycleState state() const;

    // Start detection, or (after login and confirmation) stop it.
    void startStop();
    // Re-sample every template (login, confirmation), then open the editor.
    void reTrain();
    // Run step `step` at once on the next pass (product 0, mould 1, ...).
    void manualTrigger(int step);
    // NG alarm view: detect the step that stopped the machine again.
    void redetect();
    // NG alarm view: the shown camera (or all cameras when all are shown) not detected this
    // time (login, confirmation), then re-detect.
    void dontDetect();
    // NG alarm view: the shown NG camera's frame becomes a template (login, confirmation), then
    // re-detect.
    void addAsTemplate();
    // The menu's settings and region-editor buttons: `open` runs once the login allows it.
    void openSettings(std::function<void()> open);
    void openRegionEditor(std::function<void()> open);
    // The region editor's return (editing screen only).
    void closeRegionEditor();
    // The screen's pages (settings, region editor, camera order, IO names) opened or closed:
    // while they are open the cycle refuses the commands that must wait for them.
    void setPagesOpen(bool open);
    // Shows camera c alone, or all cameras when c == the camera count.
    void showCamera(int c);
    void clearCounters();
    // Settings restored from a copy at the start (CycleState::settingsToConfirm): a setter
    // confirms them (login, a question naming the copy's time); clamping then follows the
    // verdicts again.
    void confirmRestoredSettings();
    // Switches to parameter group g (the program restarts).
    void switchGroup(int g);
    // The password box's text: true when it logs in. logout() drops the login at once.
    bool login(const QString &password);
    void logout();

signals:
    void sigStateChanged(const CycleState &state);

private:
    InspectionCycle *m_cycle;
};

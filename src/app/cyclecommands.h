#pragma once

#include "app/cyclestate.h"
#include "app/inspectionstation.h"
#include "app/regionsave.h"

#include <QObject>

#include <functional>
#include <memory>

class InspectionCycle;

// The operator's commands to the inspection cycle, in one place: the window's buttons call
// these and nothing else of the cycle. Each command checks what the cycle's rules ask (pages
// shown, NG alarm view, login) itself; questions and the password box are asked through the
// panel and answered later, so every command returns at once.
//
// Threads. The commands object lives on the window's (GUI) thread, the cycle on its own. A
// command is carried to the cycle's thread and applied there after the pass under way, in the
// order sent, once; what it checks it checks there, against the cycle as it is then. What a
// command hands back to the window (a page to open) runs on this object's thread. state() is
// the last state the cycle published (sigStateChanged), never a read of the running cycle.
// With the cycle on the caller's thread (tests), every command applies at once.
class CycleCommands : public QObject {
    Q_OBJECT
public:
    explicit CycleCommands(InspectionCycle *cycle, QObject *parent = nullptr);

    // The state the cycle published last.
    const CycleState &state() const { return m_state; }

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
    // The region editor's return (editing screen only); after a re-sampling it takes the new
    // templates.
    void closeRegionEditor();
    // The region editor's save: each request's edited set becomes its camera's running set
    // (saved, retrained, recorded) on the cycle's thread; done (on this object's thread) gets
    // what each save did. Training runs there, never on the window's thread.
    void saveRegions(const QVector<std::shared_ptr<const RegionSave::Request>> &requests,
                     std::function<void(const QVector<RegionSave::Saved> &)> done);
    // The region editor's pictures: template `slot` of a step (slot 0 when it is not valid) or
    // place `place` of the step's NG ring, copied on the cycle's thread; done on this thread.
    void fetchTemplate(int camera, int step, int slot, std::function<void(const InspectionStation::Picture &)> done);
    void fetchNgPicture(int camera, int step, int place, std::function<void(const InspectionStation::Picture &)> done);
    // Deletes template `slot` of a step (never slot 0), or every template of every camera and
    // step but slot 0; recorded. done gets whether it was done.
    void deleteTemplate(int camera, int step, int slot, std::function<void(bool)> done);
    void deleteAllTemplates(std::function<void(bool)> done);
    // The NG alarm view's picture source: `chosen` runs on this thread once the cycle allows
    // it (the templates after the login); leaving the live picture switches the alarm off.
    void chooseNgViewSource(int source, std::function<void()> chosen);
    // The editing screen's "Add As Temp" on latest NG picture `place` of `step` (the cycle asks
    // for the login and the confirmation).
    void addNgPictureAsTemplate(int camera, int step, int place);
    // After a re-sampling: the new templates are thrown away, the ones of before come back.
    void discardResample();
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
    // The password box's text; done (on this object's thread) says whether it logged in.
    // logout() drops the login.
    void login(const QString &password, std::function<void(bool loggedIn)> done = {});
    void logout();

signals:
    void sigStateChanged(const CycleState &state);

private:
    // f applied to the cycle on its thread.
    void post(std::function<void(InspectionCycle *)> f);

    InspectionCycle *m_cycle;
    CycleState m_state;
};

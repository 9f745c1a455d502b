/*
 * Passes window-side requests to the inspection cycle through runOn. Each call holds a QPointer,
 * so a call that arrives after the cycle is gone does nothing. Replies travel back through runOn
 * to this object, again guarded by a QPointer, so a reply for a destroyed CycleCommands is
 * dropped. A copy of the cycle state is refreshed from every published state and re-emitted.
 */
#include "cyclecommands.h"

#include "app/inspectioncycle.h"
#include "base/threadhop.h"

#include <QPointer>

CycleCommands::CycleCommands(InspectionCycle *cycle, QObject *parent)
    : QObject(parent), m_cycle(cycle), m_state(cycle->state())
{
    // Registration lets CycleState travel through a queued connection.
    qRegisterMetaType<CycleState>("CycleState");
    // Queued from the cycle's thread: the copy arrives whole, in publishing order.
    connect(m_cycle, &InspectionCycle::sigStateChanged, this, [this](const CycleState &s) {
        // Keeps the last state on this side, so readers here never touch the cycle's own state.
        m_state = s;
        emit sigStateChanged(s);
    });
}

void CycleCommands::post(std::function<void(InspectionCycle *)> f)
{
    // Checked when the call runs, not when it is posted: if the cycle has been deleted by then, f
    // is skipped.
    QPointer<InspectionCycle> cycle(m_cycle);
    runOn(m_cycle, [cycle, f = std::move(f)] {
        if (cycle)
            f(cycle.data());
    });
}

void CycleCommands::startStop() { post([](InspectionCycle *c) { c->SlotStartStop(); }); }
void CycleCommands::reTrain() { post([](InspectionCycle *c) { c->SlotReTrain(); }); }
void CycleCommands::manualTrigger(int step) { post([step](InspectionCycle *c) { c->SlotManualTrig(step); }); }

void CycleCommands::redetect()
{
    // Only the NG alarm view re-detects on the operator's word; elsewhere the machine's signals
    // start detection. Checked where it is applied: the stop may have ended meanwhile.
    post([](InspectionCycle *c) {
        if (c->state().screen == ScreenMode::NgAlarm)
            c->redetectByOperator();
    });
}

void CycleCommands::dontDetect()
{
    // Applied only if the NG alarm view is still shown when the call runs.
    post([](InspectionCycle *c) {
        if (c->state().screen == ScreenMode::NgAlarm)
            c->SlotNoCheckCur();
    });
}

void CycleCommands::addAsTemplate() { post([](InspectionCycle *c) { c->SlotAddTemp(); }); }

void CycleCommands::openSettings(std::function<void()> open)
{
    // The page opens on the window's thread.
    std::function<void()> onWindow = onThreadOf(this, std::move(open));
    // The cycle decides whether to open the page; onWindow then runs open on this object's thread.
    post([onWindow](InspectionCycle *c) { c->SlotSystemPara(onWindow); });
}

void CycleCommands::openRegionEditor(std::function<void()> open)
{
    std::function<void()> onWindow = onThreadOf(this, std::move(open));
    post([onWindow](InspectionCycle *c) { c->SlotAdjustArea(onWindow); });
}

void CycleCommands::saveRegions(const QVector<std::shared_ptr<const RegionSave::Request>> &requests,
                                std::function<void(const QVector<RegionSave::Saved> &)> done)
{
    // done runs only if this object still exists when the result is ready. It receives a copy of
    // saved on this object's thread.
    QPointer<CycleCommands> self(this);
    post([requests, done, self](InspectionCycle *c) {
        const QVector<RegionSave::Saved> saved = c->SlotSaveData(requests);
        if (done && self)
            runOn(self.data(), [done, saved] { done(saved); });
    });
}

void CycleCommands::fetchTemplate(int camera, int step, int slot,
                                  std::function<void(const InspectionStation::Picture &)> done)
{
    QPointer<CycleCommands> self(this);
    // Everything is captured by value, so the queued call does not depend on this call's arguments
    // staying alive.
    post([=](InspectionCycle *c) {
        const InspectionStation::Picture picture = c->editorTemplate(camera, step, slot);
        if (done && self)
            runOn(self.data(), [done, picture] { done(picture); });
    });
}

void CycleCommands::fetchNgPicture(int camera, int step, int place,
                                   std::function<void(const InspectionStation::Picture &)> done)
{
    QPointer<CycleCommands> self(this);
    post([=](InspectionCycle *c) {
        const InspectionStation::Picture picture = c->editorNgPicture(camera, step, place);
        if (done && self)
            runOn(self.data(), [done, picture] { done(picture); });
    });
}

void CycleCommands::deleteTemplate(int camera, int step, int slot, std::function<void(bool)> done)
{
    QPointer<CycleCommands> self(this);
    post([=](InspectionCycle *c) {
        // done receives whether the cycle deleted the template.
        const bool deleted = c->SlotTempDeleteCur(camera, step, slot);
        if (done && self)
            runOn(self.data(), [done, deleted] { done(deleted); });
    });
}

void CycleCommands::deleteAllTemplates(std::function<void(bool)> done)
{
    QPointer<CycleCommands> self(this);
    post([=](InspectionCycle *c) {
        const bool deleted = c->SlotTempDeleteAll();
        if (done && self)
            runOn(self.data(), [done, deleted] { done(deleted); });
    });
}

void CycleCommands::chooseNgViewSource(int source, std::function<void()> chosen)
{
    std::function<void()> onWindow = onThreadOf(this, std::move(chosen));
    post([source, onWindow](InspectionCycle *c) { c->SlotNgViewSource(source, onWindow); });
}

void CycleCommands::addNgPictureAsTemplate(int camera, int step, int place)
{
    // Nothing is reported back for this request.
    post([=](InspectionCycle *c) { c->addNgPictureAsTemplate(camera, step, place); });
}

void CycleCommands::closeRegionEditor() { post([](InspectionCycle *c) { c->SlotReturn(); }); }
void CycleCommands::discardResample() { post([](InspectionCycle *c) { c->SlotDiscardResample(); }); }
void CycleCommands::setPagesOpen(bool open) { post([open](InspectionCycle *c) { c->setPagesOpen(open); }); }
void CycleCommands::showCamera(int camera) { post([camera](InspectionCycle *c) { c->showCamera(camera); }); }
void CycleCommands::clearCounters() { post([](InspectionCycle *c) { c->SlotClearCount(); }); }
void CycleCommands::confirmRestoredSettings() { post([](InspectionCycle *c) { c->SlotConfirmRestoredSettings(); }); }
void CycleCommands::switchGroup(int g) { post([g](InspectionCycle *c) { c->SlotChangeParamGroup(g); }); }

void CycleCommands::login(const QString &password, std::function<void(bool)> done)
{
    QPointer<CycleCommands> self(this);
    post([password, done, self](InspectionCycle *c) {
        // The password is copied into the queued call; done receives whether it was accepted.
        const bool in = c->acceptPassword(password);
        if (done && self)
            runOn(self.data(), [done, in] { done(in); });
    });
}

void CycleCommands::logout() { post([](InspectionCycle *c) { c->TimerLogout(); }); }

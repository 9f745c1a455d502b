/*
 * Turns operator requests into OperatorAct values handed to the performer, after checking the
 * cycle state read through m_state and getting a login and a yes through OperatorSession. Each
 * action keeps the facts it was asked under (NG stop count, step, shown camera, screen) in a
 * predicate. The session calls that predicate again once the answer arrives, so an answer that
 * comes after the stop, step or screen changed does nothing. NG alarm view decisions go through
 * NgAlarmRules, and their refusals become panel messages.
 */
#include "operatoractions.h"

#include "app/operatorpanel.h"
#include "app/operatorsession.h"
#include "base/texts.h"
#include "engine/enginetexts.h"
#include "params/sysparam.h"

#include <QCoreApplication>

// Looks the source text up in the given translator context; an untranslated text comes back
// unchanged.
QString windowText(const char *chinese)
{
    return QCoreApplication::translate("MoJuWizard", chinese);
}

OperatorActions::OperatorActions(OperatorSession *session, OperatorPanel *panel, const SysParam *params,
                                 StateReader state, Performer perform)
    : m_session(session), m_panel(panel), m_params(params), m_state(std::move(state)), m_perform(std::move(perform))
{
}

// Copies the performer and the act into the closure, so the returned action does not capture this.
std::function<void()> OperatorActions::performs(OperatorAct act) const
{
    Performer perform = m_perform;
    return [perform, act] { perform(act); };
}

void OperatorActions::startStop()
{
    // The state is checked twice: here to refuse at once, and in stillValid when the answer comes,
    // because the login and the question leave time for the state to change.
    const CycleState asked = m_state();
    if (asked.pagesOpen || asked.screen == ScreenMode::NgAlarm)
        return;
    // Starting needs no login or question; only stopping is confirmed.
    if (asked.detection == DetectionState::Stopped) {
        m_perform({OperatorAct::Kind::StartDetection});
        return;
    }
    auto stillValid = [this] {
        const CycleState now = m_state();
        return now.detection != DetectionState::Stopped && now.screen != ScreenMode::NgAlarm && !now.pagesOpen;
    };
    // pswStopDetect decides whether stopping asks for a password even when passwords are otherwise
    // off (see OperatorSession::loginThen).
    m_session->confirmThen(windowText("确定要停止检测吗？"), m_params->pswStopDetect, stillValid,
                           performs({OperatorAct::Kind::StopDetection}));
}

void OperatorActions::resample()
{
    if (m_state().pagesOpen)
        return;
    // With ownPassword false the login is asked only when passwords are used and nobody is logged
    // in.
    m_session->confirmThen(Text(Texts::ResampleQuestion) + QLatin1Char('\n') + Text(Texts::ResampleReplaces), false,
                           [this] { return m_state().screen != ScreenMode::NgAlarm; },
                           performs({OperatorAct::Kind::Resample}));
}

NgAlarmRules::Facts OperatorActions::ngViewFacts(const CycleState &s) const
{
    NgAlarmRules::Facts f;
    f.shownCamera = s.shownCamera;
    f.cameraCount = s.cameraCount;
    // The shown camera is clamped into 0..cameraCount-1 before its verdict is looked up:
    // shownCamera 5 with 4 cameras reads entry 3. A missing entry counts as OK. With no cameras,
    // shownCameraOk keeps the Facts default.
    if (s.cameraCount > 0)
        f.shownCameraOk = s.cameraOk.value(qBound(0, s.shownCamera, s.cameraCount - 1), true);
    f.ngShown = s.ngShown;
    f.doorRule = m_params->safetyDoorClearsAlarm;
    f.doorReleased = s.doorReleased;
    f.maxTemplates = m_params->maxTemplates;
    return f;
}

void OperatorActions::showRefusal(NgAlarmRules::Refusal refusal)
{
    switch (refusal) {
    case NgAlarmRules::Refusal::OpenDoorFirst:
        m_panel->showMessage(Text(Texts::OpenDoorToLift));
        break;
    case NgAlarmRules::Refusal::SwitchToNgCamera:
        m_panel->showMessage(Text(Texts::SwitchToAlarmCamera));
        break;
    case NgAlarmRules::Refusal::OneTemplateOnly:
        m_panel->showMessage(Text(EngineTexts::MaxTemplatesOne));
        break;
    case NgAlarmRules::Refusal::None:
        break;
    }
}

void OperatorActions::dontDetect()
{
    const CycleState asked = m_state();
    const bool inNgView = asked.screen == ScreenMode::NgAlarm;
    const int serial = asked.ngStops;
    const int d = asked.currentDetect;
    // The screen, NG stop count and step are taken at the press. stillAsked compares them after
    // the login and again at the answer, so a new NG stop or another step in between cancels the
    // action. inNgView is compared as taken, so a press outside the NG view also works, as long as
    // that view does not come up.
    auto stillAsked = [this, inNgView, serial, d] {
        const CycleState now = m_state();
        return (now.screen == ScreenMode::NgAlarm) == inNgView && now.ngStops == serial && now.currentDetect == d;
    };
    m_session->loginThen(m_params->pswNoDetect, [this, stillAsked, d] {
        if (!stillAsked())
            return;
        // The target comes from the state after the login, not the state at the press, so a camera
        // switch made during the login counts.
        const NgAlarmRules::Target target = NgAlarmRules::dontDetect(ngViewFacts(m_state()));
        const int c = target.camera;
        // confirm is used rather than confirmThen because the login has just happened. The camera
        // is named one-based in the question: camera 0 is asked as camera 1.
        if (target.refusal != NgAlarmRules::Refusal::None)
            showRefusal(target.refusal);
        else if (target.allCameras)
            m_session->confirm(Text(Texts::NoDetectAllQuestion), stillAsked,
                               performs({OperatorAct::Kind::DontDetectAll, d}));
        else
            m_session->confirm(Text(Texts::NoDetectCameraQuestion).arg(c + 1), stillAsked,
                               performs({OperatorAct::Kind::DontDetectCamera, d, c}));
    });
}

void OperatorActions::addTemplate()
{
    const CycleState asked = m_state();
    if (asked.screen != ScreenMode::NgAlarm)
        return;
    const NgAlarmRules::Target target = NgAlarmRules::addTemplate(ngViewFacts(asked));
    // A refusal from NgAlarmRules is shown at once, before any login is asked.
    if (target.refusal != NgAlarmRules::Refusal::None) {
        showRefusal(target.refusal);
        return;
    }
    // The camera acted on is the one shown (within the cameras that exist, whatever the
    // selector was set to); the answer acts only while the same camera is shown.
    const int serial = asked.ngStops;
    const int d = asked.currentDetect;
    const int shown = asked.shownCamera;
    auto stillAsked = [this, serial, d, shown] {
        const CycleState now = m_state();
        return now.screen == ScreenMode::NgAlarm && now.ngStops == serial && now.currentDetect == d &&
               now.shownCamera == shown;
    };
    m_session->confirmThen(Text(Texts::AddTemplateQuestion), m_params->pswAddTemplate, stillAsked,
                           performs({OperatorAct::Kind::AddTemplate, d, target.camera}));
}

void OperatorActions::addNgPicture(int camera, int step, int place)
{
    const ScreenMode screen = m_state().screen;
    if (screen != ScreenMode::Editing && screen != ScreenMode::NgAlarm)
        return;
    // With at most one template slot there is nothing to add, so the press is refused before the
    // login, with the same message as the NG view's refusal.
    if (m_params->maxTemplates <= 1) {
        showRefusal(NgAlarmRules::Refusal::OneTemplateOnly);
        return;
    }
    // The screen asked on is kept, so leaving the editing screen or the NG view before the answer
    // drops the request.
    auto stillAsked = [this, screen] { return m_state().screen == screen; };
    // The brace order of OperatorAct puts step before camera; place is set afterwards.
    OperatorAct act{OperatorAct::Kind::AddNgPicture, step, camera};
    act.place = place;
    m_session->confirmThen(Text(Texts::AddTemplateQuestion), m_params->pswAddTemplate, stillAsked, performs(act));
}

void OperatorActions::openSettings(std::function<void()> open)
{
    if (m_state().pagesOpen)
        return;
    // An advanced login is dropped first, so the settings open at the user level at most. After
    // the drop, requireLogin asks nothing unless passwords are on and nobody is logged in.
    m_session->dropAdvanced();
    m_session->requireLogin([this, open] {
        const CycleState now = m_state();
        // At the press only open pages are refused, so a press in the NG alarm view is dropped
        // only here, after the login.
        if (now.screen != ScreenMode::NgAlarm && !now.pagesOpen)
            open();
    });
}

void OperatorActions::openEditor(std::function<void()> open)
{
    const CycleState asked = m_state();
    if (asked.pagesOpen || asked.screen == ScreenMode::NgAlarm)
        return;
    m_session->requireLogin([this, open] {
        const CycleState now = m_state();
        if (now.screen == ScreenMode::NgAlarm || now.pagesOpen)
            return;
        // EnterEditor is handed over before open() is called.
        m_perform({OperatorAct::Kind::EnterEditor});
        open();
    });
}

void OperatorActions::confirmRestoredSettings()
{
    const CycleState asked = m_state();
    if (!asked.settingsToConfirm)
        return;
    // An empty copy time is named in the question as unknown.
    const QString time = asked.restoredCopyTime.isEmpty() ? Text(Texts::CopyTimeUnknown) : asked.restoredCopyTime;
    // Logged in even without password protection: the answer vouches for the mould's settings.
    m_session->confirmThen(Text(Texts::RestoredSettingsQuestion).arg(time), true,
                           [this] { return m_state().settingsToConfirm; },
                           performs({OperatorAct::Kind::ConfirmRestoredSettings}));
}

void OperatorActions::editAfterResample()
{
    // A login is needed only when passwords are used and nobody is logged in; otherwise the editor
    // opens at once. The flag stays set until the password box ends in either way.
    m_editorLoginPending = m_params->isPswUsed && m_session->level() == OperatorSession::kNone;
    if (!m_editorLoginPending) {
        m_perform({OperatorAct::Kind::EditAfterResample});
        return;
    }
    // A cancelled box leaves detection running without the editor.
    m_session->askLogin(
        [this] {
            // Reached only after a right password; a wrong one asks again with the flag still set.
            m_editorLoginPending = false;
            m_perform({OperatorAct::Kind::EditAfterResample});
        },
        [this] {
            m_editorLoginPending = false;
            m_perform({OperatorAct::Kind::ResampleWithoutEditor});
        });
}

#pragma once

#include "app/cyclestate.h"
#include "app/ngalarmrules.h"

#include <QString>

#include <functional>

struct SysParam;
class OperatorPanel;
class OperatorSession;

// A text of the main window, translated in the window's context (the translator file's).
QString windowText(const char *chinese);

// What an operator's action, allowed and answered, asks the cycle to do.
struct OperatorAct {
    enum class Kind {
        StartDetection,
        StopDetection,
        Resample,               // every template goes and is sampled again from the next frames
        DontDetectAll,          // NG alarm view: no camera detects `step` this time
        DontDetectCamera,       // NG alarm view: `camera` does not detect `step` this time
        AddTemplate,            // NG alarm view: `camera`'s frame becomes a template of `step`
        EnterEditor,            // the region editor opens
        EditAfterResample,      // every template re-sampled (and logged in): the editor opens
        ResampleWithoutEditor,  // the login for that editor was cancelled
        ConfirmRestoredSettings,  // a setter confirmed the settings restored from a copy
        AddNgPicture,           // the region editor: NG picture `place` of `step` becomes a template
    };
    Kind kind;
    int step = 0;
    int camera = 0;
    int place = 0;
};

// The operator's actions that need a person at the panel: when each is allowed, the login, the
// question, and whether the answer still applies when it comes (the state it was asked in). It
// reads the cycle's state as a value and hands what is to be done back as an OperatorAct; the
// cycle carries it out. Answers come later (the panel never waits).
class OperatorActions {
public:
    using StateReader = std::function<CycleState()>;
    using Performer = std::function<void(const OperatorAct &)>;

    OperatorActions(OperatorSession *session, OperatorPanel *panel, const SysParam *params, StateReader state,
                    Performer perform);

    // Stopped: starts at once. Running: login, question, then stops, unless detection stopped,
    // the NG alarm view came up or pages opened meanwhile. Refused while pages or the NG alarm
    // view are up.
    void startStop();
    // Re-sample every template (question), unless the NG alarm view is up by then.
    void resample();
    // NG alarm view (or the step judged last elsewhere): the shown camera, or every camera when
    // all are shown, does not detect the step this time (login, question). The answer acts
    // only on the NG stop and the step it was asked on.
    void dontDetect();
    // NG alarm view: the shown NG camera's frame becomes a template of the stopped step (login,
    // question); the answer acts only while the same stop, step and camera are shown.
    void addTemplate();
    // The region editor (editing screen or NG alarm view): place `place` of the step's latest
    // NG pictures of `camera` becomes a template of `step` (refused with one template slot;
    // login, question); the answer acts only while the same screen is still up.
    void addNgPicture(int camera, int step, int place);
    // The menu's settings: an advanced login drops to the operator's level, then the login;
    // `open` runs unless the NG alarm view or pages are up by then.
    void openSettings(std::function<void()> open);
    // The menu's region editor: after the login the editor opens (EnterEditor, then `open`).
    void openEditor(std::function<void()> open);
    // Every template is re-sampled: the editor opens, after a login when one is needed.
    void editAfterResample();
    // Settings restored from a copy at the start: a setter confirms them (login, a question
    // naming the copy's time) and clamping follows the verdicts again.
    void confirmRestoredSettings();
    // The login for that editor is asked and not yet answered.
    bool editorLoginPending() const { return m_editorLoginPending; }

private:
    NgAlarmRules::Facts ngViewFacts(const CycleState &s) const;
    void showRefusal(NgAlarmRules::Refusal refusal);
    std::function<void()> performs(OperatorAct act) const;

    OperatorSession *m_session;
    OperatorPanel *m_panel;
    const SysParam *m_params;
    StateReader m_state;
    Performer m_perform;
    bool m_editorLoginPending = false;
};

/*
 * Turns the published CycleState into what the main window shows: state lines, colours, the cycle
 * time, counters, badges, the banner and the operator's next step. The constructor copies the
 * commands' current state, then follows sigStateChanged through setState. setState is the only
 * writer of m_state and emits changed only when the state differs. Every other method is a const
 * read of m_state, so views may call them in any order after changed. Texts come from Qt's
 * translator under two fixed contexts, or from Text lookups in the shared text tables.
 */
#include "cyclestatusmodel.h"

#include "app/cyclecommands.h"
#include "app/monitorstatus.h"
#include "base/texts.h"
#include "present/presenttexts.h"

#include <QCoreApplication>

namespace {

// The camera panel's texts, translated in the panel's context.
QString trPanel(const char *chinese)
{
    // The fixed context lets the camera panel's existing translations serve here. The Chinese
    // source is the lookup key and comes back unchanged when no translation is loaded.
    return QCoreApplication::translate("CameraWgt_DataWidget_Title", chinese);
}

QString trDock(const char *chinese)
{
    return QCoreApplication::translate("DottomDockWidget", chinese);
}

} // namespace

CycleStatusModel::CycleStatusModel(CycleCommands *commands, QObject *parent) : QObject(parent)
{
    // Without commands, m_state keeps its default value and no signal is connected.
    if (!commands)
        return;
    // The state is copied before connecting, so the texts are right before the first change
    // arrives.
    m_state = commands->state();
    connect(commands, &CycleCommands::sigStateChanged, this, &CycleStatusModel::setState);
}

void CycleStatusModel::setState(const CycleState &state)
{
    // A republished but equal state emits nothing, so listeners repaint only on a real change.
    if (state == m_state)
        return;
    m_state = state;
    emit changed();
}

QString CycleStatusModel::stateText() const
{
    // The detection state outranks the phase: re-sampling and stopped show their own text whatever
    // the phase is. Only Running falls through to the phase.
    switch (m_state.detection) {
    case DetectionState::Retraining:
        return trPanel("取样中");
    case DetectionState::Stopped:
        return trPanel("停止中");
    case DetectionState::Running:
        break;
    }
    switch (m_state.phase) {
    case DisplayPhase::Detecting:
        return trPanel("检测中");
    case DisplayPhase::Done:
        return trPanel("检测完");
    case DisplayPhase::Waiting:
        return trPanel("等待中");
    }
    return QString();
}

QColor CycleStatusModel::stateColor() const
{
    // Only the detection state sets the colour, so every phase of a running detection shows green.
    switch (m_state.detection) {
    case DetectionState::Retraining:
        return QColor(QStringLiteral("#00ffff"));
    case DetectionState::Stopped:
        return QColor(QStringLiteral("#FF0000"));
    case DetectionState::Running:
        break;
    }
    return QColor(QStringLiteral("#00FF00"));
}

QString CycleStatusModel::stepName(int step, bool multiSide) const
{
    // An out-of-range step gives an empty name, which leaves that slot of the camera line blank.
    if (multiSide) {
        switch (step) {
        case 0: return trPanel("左成品");
        case 1: return trPanel("左模腔");
        case 2: return trPanel("右成品");
        case 3: return trPanel("右模腔");
        default: return QString();
        }
    }
    switch (step) {
    case 0: return trPanel("成品");
    case 1: return trPanel("模腔");
    default: return QString();
    }
}

QString CycleStatusModel::countdownText() const
{
    // The first positive timer decides alone: at 0.02 or less the result is empty even when a
    // later timer runs. With three significant digits, 1.5 gives "1.5" and 12.345 gives "12.3".
    for (double c : m_state.countdown)
        if (c > 0)
            return c > 0.02 ? QString::number(c, 'g', 3) : QString();
    return QString();
}

QString CycleStatusModel::cameraLine(int camera, bool multiSide) const
{
    // The camera index is zero-based, so camera 0 reads as 1. The two-argument arg fills %2 and %3
    // in one pass, so a percent sign inside the step name or the state text is not taken as a
    // placeholder.
    QString text = trPanel("%1号相机 %2 %3").arg(camera + 1).arg(stepName(m_state.currentDetect, multiSide), stateText());
    const QString countdown = countdownText();
    if (!countdown.isEmpty())
        text += QLatin1Char(' ') + countdown;
    return text;
}

QString CycleStatusModel::cycleTimeText() const
{
    // Before the first whole cycle (after a start, a clear, an NG stop) there is no cycle time.
    if (m_state.cycleTimeTenths <= 0)
        return trDock("周期%1秒").arg(QStringLiteral(" --"));
    // Tenths become seconds with one decimal, in a field of width 4: 125 gives "12.5" and 45 gives
    // " 4.5".
    return trDock("周期%1秒").arg(double(m_state.cycleTimeTenths) / 10.0, 4, 'f', 1);
}

QString CycleStatusModel::startStopText() const
{
    return m_state.running() ? trDock("停止检测") : trDock("开始检测");
}

QString CycleStatusModel::countersText(int camera) const
{
    // The counter arrays are read only for indices 0 to 7; any other camera gives an empty text.
    if (camera < 0 || camera >= 8)
        return QString();
    return trPanel("NG数 ") + QString::number(m_state.counters.cameraNg[camera]) + QLatin1Char(' ') + trPanel("总数 ") +
           QString::number(m_state.counters.cameraTotal[camera]);
}

QStringList CycleStatusModel::banner() const
{
    using namespace MonitorStatus;
    // Lines are appended in urgency order, so the order of these checks is the order shown.
    const int bits = m_state.statusBits;
    QStringList lines;
    // An NG stop holds the machine as surely as a fault: first.
    if (m_state.screen == ScreenMode::NgAlarm)
        lines << Text(PresentTexts::BannerNgStop);
    // A re-sampling judges nothing; once its pictures are taken clamping waits for the choice.
    if (m_state.detection == DetectionState::Retraining)
        lines << Text(m_state.screen == ScreenMode::Editing ? PresentTexts::BannerResampleChoose
                                                            : PresentTexts::BannerResampling);
    if (bits & ParamsDamaged)
        lines << Text(PresentTexts::BannerParamsDamaged);  // says that detection stopped
    else if (detectionOff())
        lines << Text(PresentTexts::BannerDetectionStopped);
    if (bits & IoBoardSilent)
        lines << Text(Texts::IoBoardNotAnswering);
    if (bits & IoBoardNotApplying)
        lines << Text(Texts::IoBoardNotApplying);
    if ((bits & CameraLost) || !m_state.camerasOk)
        lines << Text(Texts::CameraUnavailable);
    if (bits & RecordsNotWriting)
        lines << Text(PresentTexts::BannerRecordsNotWriting);
    // The copy's time fills the text's placeholder; an empty time is replaced by the unknown-time
    // text.
    if (bits & ParamsRestored)
        lines << Text(PresentTexts::BannerParamsRestored)
                     .arg(m_state.restoredCopyTime.isEmpty() ? Text(Texts::CopyTimeUnknown) : m_state.restoredCopyTime);
    if (m_state.noInput)
        lines << Text(Texts::NoInputSignal);
    // Restored settings say their own hold.
    if ((bits & ClampingHeld) && !m_state.settingsToConfirm)
        lines << Text(PresentTexts::BannerClampingHeld);
    // The tables may hold CRLF breaks meant for dialogs. Replacing them makes each condition one
    // line, and simplified collapses the doubled spaces.
    for (QString &l : lines)
        l = l.replace(QLatin1String("\r\n"), QLatin1String(" ")).simplified();
    return lines;
}

QString CycleStatusModel::nextStep() const
{
    using namespace MonitorStatus;
    const int bits = m_state.statusBits;
    // Only the first condition that holds is returned, so this order ranks them and differs from
    // the banner: settings to confirm come before the board and the camera, and re-sampling comes
    // after them.
    if (m_state.screen == ScreenMode::NgAlarm)
        return Text(PresentTexts::NextNgStop);
    if (bits & ParamsDamaged)
        return Text(PresentTexts::NextParamsDamaged);
    if (m_state.settingsToConfirm)
        return Text(PresentTexts::NextConfirmSettings);
    if (bits & (IoBoardSilent | IoBoardNotApplying))
        return Text(PresentTexts::NextIoBoard);
    if ((bits & CameraLost) || !m_state.camerasOk)
        return Text(PresentTexts::NextCamera);
    if (m_state.detection == DetectionState::Retraining)
        return Text(m_state.screen == ScreenMode::Editing ? PresentTexts::NextResampleChoose : PresentTexts::NextResampling);
    if (detectionOff())
        return Text(PresentTexts::NextStart);
    if (m_state.noInput)
        return Text(PresentTexts::NextNoInput);
    if (bits & ClampingHeld)
        return Text(PresentTexts::NextClampingHeld);
    return QString();
}

CycleStatusModel::Badge CycleStatusModel::cameraBadge(int camera) const
{
    // Stopped, or re-sampling (nothing is judged): no verdict to show. Neither while clamping is
    // held after a start until the mould is judged: no green OK before the first verdict.
    if (detectionOff() || m_state.detection == DetectionState::Retraining)
        return Badge::Idle;
    // A held clamping hides only an OK verdict. An NG camera, or any camera on the NG alarm
    // screen, falls through and keeps its verdict.
    if ((m_state.statusBits & MonitorStatus::ClampingHeld) && cameraOk(camera) && m_state.screen != ScreenMode::NgAlarm)
        return Badge::Idle;
    // On the editing screen a cleared step is not shown as cleared; it reads as OK or NG by the
    // camera flag.
    if (m_state.screen != ScreenMode::Editing
        && (m_state.cleared(camera) || m_state.picture(camera, m_state.currentDetect) == PictureState::ClearedDontDetect))
        return Badge::Cleared;
    return cameraOk(camera) ? Badge::Ok : Badge::Ng;
}

QString CycleStatusModel::badgeText(Badge badge)
{
    switch (badge) {
    case Badge::Ok: return QStringLiteral("OK");
    case Badge::Ng: return QStringLiteral("NG");
    case Badge::Cleared: return Text(PresentTexts::ClearedShort);
    case Badge::Idle: break;
    }
    // Idle, and any value outside the enumerators, show a dash.
    return QStringLiteral("—");
}

QString CycleStatusModel::confirmSettingsText() const { return Text(PresentTexts::ConfirmRestoredSettings); }

bool CycleStatusModel::bannerIsFault() const
{
    using namespace MonitorStatus;
    // Every status bit except ClampingHeld counts as a fault, as do cameras not OK, no input and
    // the NG alarm screen. The re-sampling and detection-stopped banner lines alone leave the
    // result false.
    return (m_state.statusBits & ~ClampingHeld) != 0 || !m_state.camerasOk || m_state.noInput ||
           m_state.screen == ScreenMode::NgAlarm;
}

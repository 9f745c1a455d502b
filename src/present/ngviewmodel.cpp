/*
 * Works out what the NG alarm view shows: which panels are framed, its title and hints, and the
 * feedback lines. The inputs are CycleStatusModel's published state and the shared result pointers
 * each CameraPanelSource last published. stateChanged() runs on each status change and from
 * poll(). When a new stop begins (ngStops differs), it first snapshots the result pointers, then
 * rebuilds the feedback and emits changed(). poll() catches re-detections that leave the state
 * unchanged by comparing the held pointers with the last poll and with the stop's snapshot.
 * noteAddTemplate() takes a snapshot, so the next different result for that camera marks its
 * template as added.
 */
#include "ngviewmodel.h"

#include "base/language.h"
#include "base/systemlimits.h"
#include "present/camerapanelsource.h"
#include "present/cyclestatusmodel.h"
#include "present/presenttexts.h"

#include <QDateTime>
#include <QStringList>

NgViewModel::NgViewModel(CycleStatusModel *status, const QVector<CameraPanelSource *> &sources, QObject *parent)
    : QObject(parent), m_status(status), m_sources(sources)
{
    if (m_status)
        connect(m_status, &CycleStatusModel::changed, this, &NgViewModel::stateChanged);
    // Builds the feedback once at construction. Outside the NG view the text stays empty, so
    // nothing is emitted.
    stateChanged();
}

bool NgViewModel::active() const
{
    return m_status && m_status->state().screen == ScreenMode::NgAlarm;
}

bool NgViewModel::stoppedBy(const CycleState &s, int camera)
{
    // value(camera, true) counts a camera missing from cameraOk as OK.
    if (!s.cameraOk.value(camera, true))
        return true;
    // A stop restored after a restart has no results yet: its cameras are those it was kept with.
    for (int c = 0; c < s.cameraCount; ++c)
        if (!s.cameraOk.value(c, true))
            return false;
    // Reached only when no camera is judged NG, as after a restored stop. The cameras are then
    // those in the mask of the last log entry, if it is still open: mask 0b101 gives cameras 0 and
    // 2.
    return !s.stops.isEmpty() && s.stops.last().how == StopLog::Clear::Open &&
           (s.stops.last().cameraMask & (1 << camera)) != 0;
}

QVector<int> NgViewModel::ngCameras() const
{
    QVector<int> out;
    if (!active())
        return out;
    const CycleState &s = m_status->state();
    for (int c = 0; c < s.cameraCount; ++c)
        if (stoppedBy(s, c))
            out << c;
    return out;
}

NgViewModel::Frame NgViewModel::frame(int camera) const
{
    if (!m_status)
        return Frame::None;
    const CycleState &s = m_status->state();
    // While editing, or when stopped outside the NG view, no Cleared frame is shown. The nested
    // test can yield Ng only when the screen is the NG alarm.
    if (s.screen == ScreenMode::Editing || (!s.running() && s.screen != ScreenMode::NgAlarm))
        return s.screen == ScreenMode::NgAlarm && stoppedBy(s, camera) ? Frame::Ng : Frame::None;
    // Cleared wins over Ng for a camera that is both.
    if (s.cleared(camera) || s.picture(camera, s.currentDetect) == PictureState::ClearedDontDetect)
        return Frame::Cleared;
    if (s.screen == ScreenMode::NgAlarm && stoppedBy(s, camera))
        return Frame::Ng;
    return Frame::None;
}

QString NgViewModel::title() const
{
    const QVector<int> cameras = ngCameras();
    if (cameras.isEmpty())
        return Text(PresentTexts::NgViewNoCamera);
    QString list = QString::number(cameras.first() + 1);
    for (int i = 1; i < cameras.size(); ++i)
        list = Text(PresentTexts::CameraList).arg(list).arg(cameras[i] + 1);
    return Text(PresentTexts::NgViewTitle).arg(list);
}

QString NgViewModel::hint(int shownAlone) const
{
    return Text(shownAlone < 0 ? PresentTexts::NgHintAll : PresentTexts::NgHintAlone);
}

QString NgViewModel::feedback() const
{
    return m_feedback;
}

QString NgViewModel::stepName(int step) const
{
    // Step names use the longer scheme only when more than two steps are configured. Without a
    // status the name is the 1-based number.
    return m_status ? m_status->stepName(step, m_status->state().stepCount > 2) : QString::number(step + 1);
}

QStringList NgViewModel::todaysStops(qint64 nowMs) const
{
    QStringList rows;
    if (!m_status)
        return rows;
    const auto time = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss")); };
    // Each row is prepended, so the rows come out in the reverse of the order ofDay() returns.
    for (const StopLog::Entry &e : StopLog::ofDay(m_status->state().stops, nowMs)) {
        QStringList cameras;
        for (int c = 0; c < SystemLimits::kCameras; ++c)
            if (e.cameraMask & (1 << c))
                cameras << Text(PresentTexts::StopCamera).arg(c + 1);
        QString how;
        switch (e.how) {
        case StopLog::Clear::Open: how = Text(PresentTexts::StopStillOpen); break;
        case StopLog::Clear::Input: how = Text(PresentTexts::StopByInput); break;
        case StopLog::Clear::Redetect: how = Text(PresentTexts::StopByRedetect); break;
        case StopLog::Clear::DontDetect: how = Text(PresentTexts::StopByDontDetect); break;
        case StopLog::Clear::AddTemplate: how = Text(PresentTexts::StopByAddTemplate); break;
        case StopLog::Clear::Restart: how = Text(PresentTexts::StopByRestart); break;
        }
        // An open stop has no one who cleared it. Login level 2 or higher is a setter, 1 is an
        // operator, and anything lower is no login.
        const QString who = e.how == StopLog::Clear::Open ? QStringLiteral("—")
                            : e.loginLevel >= 2         ? Text(PresentTexts::StopWhoSetter)
                            : e.loginLevel == 1         ? Text(PresentTexts::StopWhoOperator)
                                                        : Text(PresentTexts::StopWhoNone);
        // A single multi-argument arg() fills %1 to %6 in one pass, so a '%' inside a step or
        // camera text is not taken as a placeholder.
        rows.prepend(Text(PresentTexts::StopRow)
                         .arg(time(e.beganMs), stepName(e.step), cameras.join(QStringLiteral(", ")),
                              e.how == StopLog::Clear::Open ? QStringLiteral("—") : time(e.clearedMs), how, who));
    }
    return rows;
}

QString NgViewModel::panelInfo(int camera) const
{
    if (!m_status)
        return QString();
    const CycleState &s = m_status->state();
    switch (frame(camera)) {
    case Frame::Cleared:
        return Text(PresentTexts::ClearedByOperator);
    case Frame::Ng:
        return Text(PresentTexts::PanelNgPicture).arg(stepName(s.currentDetect));
    case Frame::None:
        break;
    }
    // Frame::None falls through to the OK picture line.
    return Text(PresentTexts::PanelOkPicture).arg(stepName(s.currentDetect));
}

NgViewModel::Held NgViewModel::resultKeys() const
{
    Held keys;
    for (CameraPanelSource *source : m_sources)
        keys << (source ? source->results() : nullptr);
    return keys;
}

QString NgViewModel::stillNgLine() const
{
    // The first NG region of the first NG camera, as the re-detection left it. Results that
    // were only reset for the re-detection have no NG region: nothing to say yet.
    const int step = m_status->state().currentDetect;
    for (int c : ngCameras()) {
        CameraPanelSource *source = m_sources.value(c);
        if (!source)
            continue;
        // Returns on the first row that is not OK, in camera order and then row order.
        for (const ResultTableModel::Row &row : source->resultRows(step)) {
            if (row.ok)
                continue;
            // A value above the upper bound is shown against that bound, e.g. 12.5 with upper 10
            // gives "12.5 > 10". Any other NG value is shown against the lower bound.
            const bool above = row.value > row.upper;
            return Text(PresentTexts::NgStillNg)
                .arg(c + 1)
                .arg(row.number)
                .arg(QString::number(row.value, 'g', 10), above ? QStringLiteral(">") : QStringLiteral("<"),
                     QString::number(above ? row.upper : row.lower, 'g', 10));
        }
    }
    return QString();
}

void NgViewModel::noteAddTemplate(int camera)
{
    // Ignored outside the NG view, and for negative cameras.
    if (!active() || camera < 0)
        return;
    m_addAsked = camera;
    m_atAddAsked = resultKeys();
}

void NgViewModel::poll()
{
    if (!active())
        return;
    const Held keys = resultKeys();
    // No new results from any camera means no work and no changed().
    if (keys == m_lastKeys)
        return;
    m_lastKeys = keys;
    // Once the results differ from the stop's snapshot, m_redetected stays set until the next stop
    // resets it.
    if (keys != m_atStop)
        m_redetected = true;
    // Only after a "yes" does the cycle add the template and judge the camera again.
    if (m_addAsked >= 0 && keys.value(m_addAsked) != m_atAddAsked.value(m_addAsked)) {
        // A camera is listed once, however many times a template is added during the stop.
        if (!m_added.contains(m_addAsked))
            m_added << m_addAsked;
        m_addAsked = -1;
    }
    stateChanged();
}

void NgViewModel::stateChanged()
{
    QStringList lines;
    if (active()) {
        const CycleState &s = m_status->state();
        if (s.ngStops != m_stop) {
            // A new stop: what the cameras had published when it began is not a re-detection.
            m_stop = s.ngStops;
            // m_lastKeys is set too, so the next poll() does not mistake the stop's own results
            // for a re-detection.
            m_atStop = m_lastKeys = resultKeys();
            m_redetected = false;
            m_addAsked = -1;
            m_added.clear();
        }
        // Open now: released since the stop, and the door's input is low.
        if (s.doorReleased && !(s.inputs & (1 << kDoorInput)))
            lines << Text(PresentTexts::NgDoorOpen);
        for (int c = 0; c < s.cameraCount; ++c) {
            // A camera may get both lines, added template and not detected, when both conditions
            // hold.
            if (m_added.contains(c) || s.picture(c, s.currentDetect) == PictureState::ClearedAddTemplate)
                lines << Text(PresentTexts::NgTemplateAdded).arg(stepName(s.currentDetect)).arg(c + 1);
            if (s.cleared(c) || s.picture(c, s.currentDetect) == PictureState::ClearedDontDetect)
                lines << Text(PresentTexts::NgCameraNotDetected).arg(c + 1);
        }
        if (m_redetected) {
            const QString still = stillNgLine();
            // Until a re-detection produces an NG row, the line says only that re-detection is
            // running.
            lines << (still.isEmpty() ? Text(PresentTexts::NgRedetecting) : still);
        }
    }
    const QString text = lines.join(QLatin1Char('\n'));
    // Outside the view, changed() is emitted only when the text changed, e.g. when it empties on
    // leaving. Inside the view it is always emitted, so title and frames repaint on every state
    // change.
    if (text == m_feedback && !active())
        return;
    m_feedback = text;
    emit changed();
}

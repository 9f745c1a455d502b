#pragma once

#include "app/cyclestate.h"
#include "engine/detectionengine.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

class CameraPanelSource;
class CycleStatusModel;

// What the NG alarm view tells the operator, made from the published state and the cameras'
// published results: which cameras stopped the machine (framed red), what to do next, and what
// the last action did (door open, still NG after a re-detection with the region and its value,
// a template added, a camera not detected this time). A re-detection that is still NG publishes
// the same state as before, so poll() (the window's 100 ms task) looks for new results too.
class NgViewModel : public QObject {
    Q_OBJECT
public:
    // How a camera's panel is framed in the NG alarm view.
    enum class Frame { None, Ng, Cleared };

    NgViewModel(CycleStatusModel *status, const QVector<CameraPanelSource *> &sources, QObject *parent = nullptr);

    // The NG alarm view is shown.
    bool active() const;
    // The cameras the stop's step found NG, in camera order (empty outside the NG view).
    QVector<int> ngCameras() const;
    Frame frame(int camera) const;
    // The view's title: "NG alarm: camera 2" (or the cameras joined).
    QString title() const;
    // What to do now, for all cameras shown (shownAlone < 0) or one camera shown alone.
    QString hint(int shownAlone) const;
    // What the operator's last action did, one line each; empty when nothing happened yet.
    QString feedback() const;
    // The picture line of camera c's panel in the NG view (NG picture of the step, OK, cleared).
    QString panelInfo(int camera) const;

    // Today's NG stops (the day of `nowMs`), newest first: began, step, NG cameras, when and
    // how cleared, who. Empty when there was none.
    QStringList todaysStops(qint64 nowMs) const;

    // New results published by a camera since the last look: feedback follows (changed()).
    void poll();
    // The operator asked to add camera c's picture as a template: once the step has been
    // judged again (the cycle adds the template, then re-detects), the feedback says so.
    void noteAddTemplate(int camera);

signals:
    void changed();

private:
    // The safety door's input (bit of CycleState::inputs): high while the door is closed.
    static constexpr int kDoorInput = 1;

    void stateChanged();
    // Camera c stopped the machine: judged NG, or (a stop restored after a restart, nothing
    // judged yet) one of the cameras the stop was kept with.
    static bool stoppedBy(const CycleState &s, int camera);
    // The results each camera published last. Held, not only compared by address: a results
    // copy let go could be followed by a new one at the same address.
    using Held = QVector<std::shared_ptr<const DetectionEngine::Results>>;
    Held resultKeys() const;
    QString stillNgLine() const;
    QString stepName(int step) const;

    CycleStatusModel *m_status;
    QVector<CameraPanelSource *> m_sources;
    int m_stop = -1;                   // the NG stop (CycleState::ngStops) followed
    Held m_atStop;    // the results each camera had published when it began
    Held m_lastKeys;  // the results seen by the last poll
    bool m_redetected = false;         // a camera judged the step again during this stop
    int m_addAsked = -1;               // the camera whose picture the operator asked to add
    Held m_atAddAsked;                 // the results when that was asked
    QVector<int> m_added;              // cameras whose template was added during this stop
    QString m_feedback;
};

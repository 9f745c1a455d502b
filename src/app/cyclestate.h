#pragma once

#include "app/productioncounters.h"
#include "app/stoplog.h"

#include <QMetaType>
#include <QString>
#include <QVector>

#include <cstring>

// Where detection stands.
enum class DetectionState { Running = 1, Retraining = 2, Stopped = 3 };

// What the window shows: live monitoring, a verdict for two seconds, the NG alarm view waiting
// for the operator, or the region editor.
enum class ScreenMode { Monitoring = 0, ResultShown = 1, NgAlarm = 2, Editing = 3 };

// The phase text of a running detection: a capture delay counts down, a step was judged, idle.
enum class DisplayPhase { Detecting = 1, Done = 2, Waiting = 3 };

// Result-picture bookkeeping of one camera and step. The states from ClearedDontDetect to
// RedetectedOk choose the note written on the stored NG picture.
enum class PictureState {
    None = 0,
    Pending = 1,
    OkToSave = 2,
    NgTaken = 3,
    ClearedDontDetect = 4,
    ClearedAddTemplate = 5,
    ClearedReserved = 6,  // a third clearing note; nothing sets it today
    Redetecting = 7,
    RedetectedOk = 8,
    NgToSave = 9,
    BothToSave = 10,
};

// The inspection cycle as the screens see it: a value, published whenever it changes. Nothing
// in it is a reference into the cycle, so a copy stays valid on any thread.
struct CycleState {
    DetectionState detection = DetectionState::Running;
    ScreenMode screen = ScreenMode::Monitoring;
    DisplayPhase phase = DisplayPhase::Waiting;
    int cameraCount = 0;
    int stepCount = 2;
    int currentDetect = 0;  // the step judged next (or re-detected in the NG alarm view)
    int side = 1;           // two-colour / turntable: 1 first side, 0 second
    int shownCamera = 0;    // == cameraCount: all cameras shown
    int shownStep = 0;      // the step whose verdict is shown
    int loginLevel = 0;     // 0 none, 1 user, 2 advanced
    int statusBits = 0;     // MonitorStatus bits: what holds the machine
    bool camerasOk = true;  // every camera answers
    bool noInput = false;   // the no-input watchdog cut clamping
    bool verdictsSuspended = false;
    bool manualRun = false;      // the step judged last was started by hand
    bool manualPending = false;  // a step started by hand waits for its frame
    bool pagesOpen = false;      // settings pages, region editor, camera-order or IO-name pages on screen
    int ngStops = 0;             // counts NG stops: a new stop tells itself from the one before
    bool ngShown = false;        // the verdict shown found an NG camera (not after a restored stop)
    bool doorReleased = false;   // the safety door opened since the NG stop
    bool settingsToConfirm = false;  // settings restored from a copy: clamping held until a setter confirms
    QString restoredCopyTime;        // when that copy was written ("yyyy-MM-dd hh:mm:ss"; empty: unknown)
    qint64 cycleTimeTenths = 0;  // the last cycle, in 0.1 s
    int outputs = 0;        // output word as wanted (bit i = output i + 1 on)
    int inputs = 0;         // input word as the board reports it
    QVector<bool> cameraOk;          // per camera: the last judged step was OK
    QVector<double> countdown;       // per step timer: seconds until the capture (0: not running)
    QVector<int> pendingCameras;     // product side, mould side: cameras whose step is awaited
    QVector<PictureState> pictures;  // camera * 8 + step
    // Per camera: bit s set while step s stands cleared by the operator ("Don't Detect"), until
    // the next cycle starts; such a verdict is the operator's, not an OK.
    QVector<int> clearedSteps;
    ProductionCounters counters;

    bool running() const { return detection != DetectionState::Stopped; }
    PictureState picture(int camera, int step) const { return pictures.value(camera * 8 + step); }
    bool cleared(int camera) const { return clearedSteps.value(camera) != 0; }

    QVector<StopLog::Entry> stops;  // the NG stops kept (the day's and perhaps the day before's)

    bool operator==(const CycleState &o) const
    {
        return detection == o.detection && screen == o.screen && phase == o.phase
            && cameraCount == o.cameraCount && stepCount == o.stepCount && currentDetect == o.currentDetect
            && side == o.side && shownCamera == o.shownCamera && shownStep == o.shownStep
            && loginLevel == o.loginLevel && statusBits == o.statusBits && camerasOk == o.camerasOk
            && noInput == o.noInput && verdictsSuspended == o.verdictsSuspended && manualRun == o.manualRun && manualPending == o.manualPending
            && pagesOpen == o.pagesOpen && ngStops == o.ngStops && ngShown == o.ngShown
            && doorReleased == o.doorReleased && settingsToConfirm == o.settingsToConfirm
            && restoredCopyTime == o.restoredCopyTime
            && pendingCameras == o.pendingCameras && cycleTimeTenths == o.cycleTimeTenths
            && outputs == o.outputs && inputs == o.inputs && cameraOk == o.cameraOk && countdown == o.countdown
            && pictures == o.pictures && clearedSteps == o.clearedSteps && stops == o.stops && std::memcmp(&counters, &o.counters, sizeof counters) == 0;
    }
    bool operator!=(const CycleState &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(CycleState)

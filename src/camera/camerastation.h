#pragma once

#include "camera/framepool.h"
#include "camera/camerainterface.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

struct SysParam;

// The camera-facing side of one camera view, free of widgets: the frame poll into the capture
// buffer, the setting pushes, the one-second health timer with loss and reconnection, white
// balance and the software trigger. The view (CammerWidget) paints it and forwards its edits.
class CameraStation : public QObject {
    Q_OBJECT
public:
    using RecordCallback = std::function<void(const QString &line)>;

    // Takes ownership of the opened camera; c is the view's number.
    CameraStation(int c, CameraInterface *camera, QObject *parent = nullptr);
    ~CameraStation() override;

    int number() const { return m_number; }
    CameraInterface *camera() const { return m_camera.get(); }

    // Where the pushes read their values; by default the parameter store's records.
    void setParamSources(SysParam *active, SysParam *edit);
    void setRecordCallback(RecordCallback record) { m_record = std::move(record); }
    // Health timer period (1000 ms; tests may shorten it).
    void setHealthInterval(int ms) { m_healthTimer.setInterval(ms); }

    // The view is built: push every setting (which starts acquisition) and start the
    // health timer.
    void start();

    // One poll of the main loop. liveSource false while the region editor shows another
    // source than the live image. Returns grabFrame's result.
    bool pollFrame(bool liveSource = true);

    void applyCameraSettings();
    void pushExposure(bool fromEdit);
    void pushGain(bool fromEdit);
    void pushSharpness(bool fromEdit);
    void pushContrast(bool fromEdit);
    void pushGamma(bool fromEdit);
    void pushMirror(bool fromEdit);
    void pushWideDynamicRange(bool fromEdit);
    void pushExternalTrigger(bool fromEdit);
    void pushRestoreDefaults();       // readDefaults into editParams
    void pushFrameRate();             // always from activeParams
    void closeCamera();
    void pushWhiteBalance();
    void softTrigger();               // only while acquiring
    // The wizard's automatic exposure: starts the device's adjustment, ends it after the wait
    // (2000 ms) and stores the exposure reached (ms) in editParams; sigAutoExposureDone tells
    // whether a value came back.
    void startAutoExposure();
    void setAutoExposureWait(int ms) { m_autoExposureWaitMs = ms; }

    // Camera-facing state of the view.
    bool cameraOpened = false;
    bool acquiring = false;
    bool cameraOnline = true;
    int lossCount = 1;
    int framesPerSecond = 0;
    int cameraSlot = 0;
    bool thermal = false;
    bool simulated = false;
    int frameCounter = 0;             // frames the poll received
    qint64 displayTime = 0;           // ms since the epoch of the displayed frame, 0 = none
    CaptureBuffer captureBuffer;      // frameBytes; the detection run reads it
    std::vector<uchar> displayBuffer; // what the view paints

signals:
    void sigRepaint();
    void sigCameraLost(int c);
    void sigCameraReconnected(int c);
    void sigAutoExposureDone(bool stored);

public slots:
    void TimerFPS();

private:
    SysParam *params(bool fromEdit) const;
    void record(const QString &line);

    int m_number;
    std::unique_ptr<CameraInterface> m_camera;
    SysParam *m_active = nullptr;
    SysParam *m_edit = nullptr;
    bool m_ownSources = false;
    RecordCallback m_record;
    QTimer m_healthTimer;
    int m_autoExposureWaitMs = 2000;
};

#pragma once

#include <atomic>

#include "frame/framepool.h"
#include "camera/camerainterface.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

struct SysParam;
class CameraDeviceThread;
class ThermalReadings;

// The camera-facing side of one camera view, free of widgets: the frame poll into the capture
// buffer, the setting pushes, the one-second health timer with loss and reconnection, white
// balance and the software trigger. The view (CammerWidget) paints it and forwards its edits.
//
// Threads. Everything here is called on the station's thread (in the program the inspection
// cycle's, where the station is moved once built) and never waits on the device: every camera
// call that may (setting pushes, stop and start, frame rate, mirror, defaults, white balance,
// automatic exposure, close, reconnection with its discovery, thermal reads) is posted to the
// station's device thread, which runs them in order and skips each single call once the camera
// was closed or lost. The station's thread reads only the frame buffer (under the camera's
// mutex) and the camera's frame counter and online flag. What comes back from the device
// (reconnection, values read back, the exposure reached) is handed back to the station's
// thread, and record lines are always written there. Other threads (the screen) take the
// newest frame with captureBuffer.shared() and read the counters below; the screen's setting
// pushes are carried to the station's thread (StationCameraPusher).
class CameraStation : public QObject {
    Q_OBJECT
public:
    using RecordCallback = std::function<void(const QString &line)>;

    // Takes ownership of the opened camera; c is the view's number.
    CameraStation(int c, CameraInterface *camera, QObject *parent = nullptr);
    // Drops queued device calls, closes a camera still open and ends the device thread (each
    // wait bounded); a device call that never returns leaves its camera behind, never a
    // dangling pointer.
    ~CameraStation() override;

    int number() const { return m_number; }
    CameraInterface *camera() const { return m_camera; }

    // Where the pushes read their values; by default the parameter store's records.
    void setParamSources(SysParam *active, SysParam *edit);
    void setRecordCallback(RecordCallback record) { m_record = std::move(record); }
    // The language of the record lines (0 until set).
    void setLanguage(int language) { m_language = language; }
    // Health timer period (1000 ms; tests may shorten it).
    void setHealthInterval(int ms) { m_healthTimer.setInterval(ms); }

    // The view is built: push every setting (which starts acquisition) and start the
    // health timer.
    void start();

    // One poll of the main loop. liveSource false while the region editor shows another
    // source than the live image. Returns grabFrame's result.
    bool pollFrame(bool liveSource = true);

    // Setting pushes: the values are taken now, the device calls run on the device thread.
    void applyCameraSettings();
    void pushExposure(bool fromEdit);
    void pushGain(bool fromEdit);
    void pushSharpness(bool fromEdit);
    void pushContrast(bool fromEdit);
    void pushGamma(bool fromEdit);
    void pushMirror(bool fromEdit);
    void pushWideDynamicRange(bool fromEdit);
    void pushExternalTrigger(bool fromEdit);
    // readDefaults into editParams: the device's answer is written there on the station's thread,
    // then sigDefaultsRead tells whether the device was reached.
    void pushRestoreDefaults();
    void pushFrameRate();             // always from activeParams
    // Stops and closes the device. Waits (bounded) for the device thread, so at program end
    // the device is really closed before the process goes on.
    void closeCamera();
    // The same in two halves, so that several cameras close side by side: the close is posted
    // (once), then waited for.
    void requestClose();
    bool waitClosed();
    void pushWhiteBalance();
    void softTrigger();               // only while acquiring
    // The wizard's automatic exposure: starts the device's adjustment, ends it after the wait
    // (2000 ms) and stores the exposure reached (ms) in editParams; sigAutoExposureDone tells
    // whether a value came back.
    void startAutoExposure();
    void setAutoExposureWait(int ms) { m_autoExposureWaitMs = ms; }

    // Thermal cameras: the regions to measure; the detection engine reads their temperatures
    // through thermalSource(), which answers from the values the device thread last read.
    void setThermalRegions(const QVector<ThermalRegion> &regions);
    // What the detection engine asks for temperatures: the camera itself, or for a thermal
    // camera its readings.
    CameraInterface *thermalSource() const;

    // The device thread (tests wait on it; the cycle never does).
    CameraDeviceThread *deviceThread() const { return m_thread.get(); }
    // How long closeCamera and the destructor wait for the device thread.
    void setCloseWait(int ms) { m_closeWaitMs = ms; }

    // Camera-facing state of the view (the station's thread). acquiring and cameraOpened follow the
    // commands as posted: the device thread carries them out in that order.
    bool cameraOpened = false;
    bool acquiring = false;
    bool cameraOnline = true;
    int lossCount = 1;
    int framesPerSecond = 0;
    int cameraSlot = 0;
    bool thermal = false;
    bool simulated = false;
    int frameCounter = 0;             // frames the poll received
    // The capture buffer holds a frame of the camera, not the blank it starts with (any thread).
    std::atomic<bool> frameCaptured{false};
    qint64 displayTime = 0;           // ms since the epoch of the displayed frame, 0 = none
    CaptureBuffer captureBuffer;      // frameBytes; the detection run reads it
    cv::Mat displayFrame;             // the frame shown live: the capture buffer's, shared (no copy)

signals:
    void sigRepaint();
    void sigCameraLost(int c);
    void sigCameraReconnected(int c);
    void sigAutoExposureDone(bool stored);
    void sigDefaultsRead(bool read);

public slots:
    void TimerFPS();

private:
    struct Device;
    struct Settings;

    SysParam *params(bool fromEdit) const;
    void record(const QString &line);
    // A simulated camera that has loaded a stored picture.
    bool simulatedPicture() const;
    // Posts one device call guarded by the opened check.
    void postCall(std::function<void(CameraInterface *)> call);
    void postSettings(const Settings &s);
    void postReconnect();
    void onReconnectResult(bool ok);

    int m_number;
    CameraInterface *m_camera = nullptr;
    QString m_serial;
    std::shared_ptr<Device> m_device;
    std::unique_ptr<CameraDeviceThread> m_thread;
    std::unique_ptr<ThermalReadings> m_thermal;
    SysParam *m_active = nullptr;
    SysParam *m_edit = nullptr;
    RecordCallback m_record;
    int m_language = 0;
    QTimer m_healthTimer;
    int m_autoExposureWaitMs = 2000;
    int m_closeWaitMs = 3000;
    bool m_reconnectInFlight = false;
    bool m_closeTimedOut = false;
    bool m_closeRequested = false;
};

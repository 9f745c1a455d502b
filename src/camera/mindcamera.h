/*
 * Declares the MVCAMSDK camera backend on CameraInterface. Beyond the common setters it adds auto
 * exposure, one-shot white balance, mirroring, contrast and wide dynamic range. The static
 * callbacks are handed to the SDK and get the camera back from their context pointer. Each camera
 * keeps its device record, the SDK capability block and two frame buffers.
 */
#pragma once

#include "camera/camerainterface.h"

#include <mvcamsdk.h>

#include <vector>

// Area-scan cameras over the MVCAMSDK SDK.
class MindCamera : public CameraInterface {
    Q_OBJECT
public:
    static constexpr const char *IID = "mindcamera_IID";
    // Size of the process-wide record table that enumeration fills; larger counts are clamped to
    // it.
    static constexpr int kMaxDevices = 12;

    explicit MindCamera(const CameraDescriptor &descriptor = CameraDescriptor(),
                        QObject *parent = nullptr);
    ~MindCamera() override;

    bool open() override;
    void close() override;
    bool startGrabbing() override;
    void stopGrabbing() override;
    bool reconnect() override;
    QJsonObject autoExposure(bool start) override;
    void setExposure(int ms) override;
    void setGain(int step) override;
    void setSharpness(int step) override;
    void setContrast(int step) override;
    void setGamma(int step) override;
    void setWideDynamicRange(bool on) override;
    void whiteBalanceOnce() override;
    void setMirror(bool horizontal, bool vertical) override;
    void setFrameRate(int speed) override;
    void setExternalTrigger(bool on) override;
    QString interfaceId() const override { return QString::fromLatin1(IID); }
    // The serial comes from the descriptor, so it stays the one create() was given, even after
    // reconnect().
    QString serialNumber() const override { return descriptor().serialText(); }
    void readDefaults(SysParam *record, int c) override;
    QList<CameraDescriptor> enumerate() override;
    CameraInterface *create(const CameraDescriptor &descriptor) override;
    int cameraKind() const override { return 1; }

    bool isColorCapable() const { return m_colorCapable; }

private:
    static void frameCallback(CameraHandle h, unsigned char *raw, MindFrameHead *head, void *ctx);
    static void connectionCallback(CameraHandle h, unsigned int status, void *ctx);
    void onFrame(const unsigned char *raw, MindFrameHead *head);
    void applyResolutionAndFormat();
    // Integer division, so a range narrower than the step count gives 0, e.g. 0..50 over 100
    // steps.
    static int stepOf(const MindRange &range, int steps) { return (range.max - range.min) / steps; }

    MindDeviceInfo m_record{};
    CameraHandle m_handle = 0;
    MindCapability m_cap{};
    bool m_colorCapable = false;
    std::vector<unsigned char> m_processed;  // CameraImageProcess output (RGB8 or Mono8)
    std::vector<unsigned char> m_packed;     // B,G,R,0 expansion
};

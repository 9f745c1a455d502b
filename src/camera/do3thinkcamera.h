/*
 * Declares the area-scan camera backend that plugs the DVPCamera SDK into CameraInterface. The
 * static streamCallback and eventCallback fit the SDK's C callback form, and onFrame takes a frame
 * header with its pixel data. The class keeps the SDK handle, a device record, a region, a byte
 * buffer and the skip state that frameSkip() reads back.
 */
#pragma once

#include "camera/camerainterface.h"

#include <dvpcamera.h>

#include <vector>

// Area-scan cameras over the DVPCamera SDK. The frame rate is lowered by keeping one frame of
// every (speed + 1) instead of slowing the device.
class Do3thinkCamera : public CameraInterface {
    Q_OBJECT
public:
    static constexpr const char *IID = "do3thinkcamera_IID";
    static constexpr unsigned kMaxDevices = 16;

    explicit Do3thinkCamera(const CameraDescriptor &descriptor = CameraDescriptor(),
                            QObject *parent = nullptr);
    ~Do3thinkCamera() override;

    bool open() override;
    void close() override;
    bool startGrabbing() override;
    void stopGrabbing() override;
    bool reconnect() override;
    void setExposure(int ms) override;
    void setGain(int step) override;
    void setSharpness(int step) override;
    void setContrast(int step) override;
    void setGamma(int step) override;
    void setWideDynamicRange(bool on) override;
    void setFrameRate(int speed) override;
    void setExternalTrigger(bool on) override;
    QString interfaceId() const override { return QString::fromLatin1(IID); }
    // The serial comes from the descriptor the camera was built with.
    QString serialNumber() const override { return descriptor().serialText(); }
    void readDefaults(SysParam *record, int c) override;
    QList<CameraDescriptor> enumerate() override;
    CameraInterface *create(const CameraDescriptor &descriptor) override;
    // Returns 1, the same kind that HikCamera and MindCamera report.
    int cameraKind() const override { return 1; }

    int frameSkip() const { return m_frameSkip; }

private:
    // These are static so they can be passed to the C SDK as plain function pointers, which means
    // the instance must come back through the ctx argument.
    static int streamCallback(dvpHandle h, int event, void *ctx, DvpFrame *frame, void *data);
    static int eventCallback(dvpHandle h, int event, void *ctx, int param);
    void onFrame(const DvpFrame *frame, const unsigned char *data);
    void applyFormat();

    DvpCameraInfo m_record{};
    dvpHandle m_handle = 0;
    bool m_opened = false;
    DvpRegion m_roi{};
    // frameSkip() returns this value, which is kept apart from m_skipCount, the running count.
    int m_frameSkip = 0;
    int m_skipCount = 0;  // touched only by the stream callback
    std::vector<unsigned char> m_packed;
};

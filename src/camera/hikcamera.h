#pragma once

#include "camera/camerainterface.h"

#include <mvcameracontrol.h>

#include <vector>

// GigE Vision and USB3 Vision area-scan cameras over the MVCameraControl SDK (whose stand-in
// runs on Aravis, so any GenICam camera works). Settings are GenICam feature names.
class HikCamera : public CameraInterface {
    Q_OBJECT
public:
    static constexpr const char *IID = "hikcamera_IID";
    // Frame-rate factors of the maximum rate, by cameraSpeed clamped to 0..5.
    static constexpr double kFrameRateFactors[6] = {1.0, 0.66, 0.5, 0.33, 0.25, 0.125};

    explicit HikCamera(const CameraDescriptor &descriptor = CameraDescriptor(),
                       QObject *parent = nullptr);
    ~HikCamera() override;

    bool open() override;
    void close() override;
    bool startGrabbing() override;
    void stopGrabbing() override;
    bool reconnect() override;
    void setExposure(int ms) override;
    void setGain(int step) override;
    void setSharpness(int step) override;
    void setGamma(int step) override;
    void setFrameRate(int speed) override;
    void setExternalTrigger(bool on) override;
    QString interfaceId() const override { return QString::fromLatin1(IID); }
    QString serialNumber() const override { return m_serial; }
    void readDefaults(SysParam *record, int c) override;
    QList<CameraDescriptor> enumerate() override;
    CameraInterface *create(const CameraDescriptor &descriptor) override;
    int cameraKind() const override { return 1; }

    bool isColorCapable() const { return m_colorCapable; }
    // The SDK handle (tests read features back through it).
    void *handle() const { return m_handle; }

    // The manufacturer filter of the enumeration.
    static bool acceptsManufacturer(const char *manufacturer);
    // The SDK's frame callback with the camera as user pointer (the benchmark drives it).
    static void imageCallback(unsigned char *data, MvFrameInfo *info, void *user);

private:
    static void exceptionCallback(unsigned int message, void *user);
    void onFrame(const unsigned char *data, const MvFrameInfo *info);
    // The frame through the SDK's RGB8 conversion into m_rgb (refused when it does not fit);
    // length receives the converted bytes. Called with m_mutex held.
    bool convertToRgb(const unsigned char *data, const MvFrameInfo *info, unsigned &length);
    bool tryOpen(const MvDeviceInfo &device);
    void destroyHandle();

    void *m_handle = nullptr;
    MvDeviceInfo m_device{};
    bool m_hasDevice = false;
    QString m_serial;
    bool m_colorCapable = false;
    std::vector<unsigned char> m_rgb;     // the SDK's RGB8 conversion output
};

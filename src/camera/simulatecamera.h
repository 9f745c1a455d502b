#pragma once

#include "camera/camerainterface.h"

// Stands in for real cameras when none opened: replays the stored template images of
// cammer15 (camera 0) and cammer25 (camera 1) on every software trigger, so detection,
// templates and records work without hardware.
class SimulateCamera : public CameraInterface {
    Q_OBJECT
public:
    static constexpr const char *IID = "simulatecamera_IID";

    explicit SimulateCamera(const CameraDescriptor &descriptor = CameraDescriptor(),
                            QObject *parent = nullptr);

    bool open() override;
    bool startGrabbing() override { return true; }
    bool reconnect() override { return false; }
    void setColorMode(bool colour) override;
    bool takeFrameCount(int &) override { return true; }
    void softTrigger() override;
    QString interfaceId() const override { return QString::fromLatin1(IID); }
    QString serialNumber() const override { return QString(); }
    using CameraInterface::grabFrame;
    bool grabFrame(uchar *destination, size_t capacity) override;
    QList<CameraDescriptor> enumerate() override;
    CameraInterface *create(const CameraDescriptor &descriptor) override;
    int cameraKind() const override { return 0; }
    bool isOnline() const override { return true; }

    // The folder holding the cammer<n>5 picture folders (the working directory), handed on to
    // the cameras create() makes; empty reads relative to the current directory.
    void setFolder(const QString &folder) { m_folder = folder; }
    QString folder() const { return m_folder; }

    // Path of the image the next softTrigger loads, in folder().
    QString nextImagePath() const;
    int imageCounter() const { return m_counter; }

private:
    QString m_folder;
    int m_counter = 0;
};

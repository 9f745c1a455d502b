#pragma once

#include "camera/camerainterface.h"

#include <atomic>
#include <cstdint>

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
    // The pictures handed out since the last call (each copy grabFrame made is one shown
    // frame); always true: a simulated camera is never lost.
    bool takeFrameCount(int &count) override;
    void softTrigger() override;
    QString interfaceId() const override { return QString::fromLatin1(IID); }
    QString serialNumber() const override { return QString(); }
    using CameraInterface::grabFrame;
    // Copies the current picture (counted as a delivered frame once a picture was loaded) and
    // answers false: the picture is the same until the next software trigger.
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
    // A stored picture was loaded (by a software trigger): until then the frame is blank.
    bool hasPicture() const { return m_hasPicture.load(); }

private:
    QString m_folder;
    int m_counter = 0;
    std::atomic<bool> m_hasPicture{false};  // the frame holds a loaded picture
    std::atomic<uint64_t> m_delivered{0};  // pictures copied out by grabFrame
    uint64_t m_deliveredAtLastTake = 0;
};

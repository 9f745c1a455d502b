#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class CameraRegistry;
class CameraStation;

// The logic behind the camera-order dialog and the hardware page, free of widgets.
class CameraOrder {
public:
    using MessageCallback = std::function<void(const QString &text)>;  // shared message box
    using RecordCallback = std::function<void(const QString &line)>;

    // The first slot chosen by two cameras, or -1 when every camera has its own slot.
    static int duplicateSlot(const QList<CameraStation *> &stations);

    // The confirm button: refuses duplicate slots with "%1 repeating, please revise!" (nothing
    // saved, returns false); otherwise saves the binding through registry and returns true.
    // The new order takes effect at the next start: the caller then offers the power-off
    // (MonitorCore).
    static bool confirm(CameraRegistry &registry, const QList<CameraStation *> &stations,
                        const MessageCallback &message);

    // Rows of conf.txt for the hardware page: name and value separated by a tab, "_" shown as
    // a blank; the value of the row "Count" is the number of cameras, 0 in simulation. Only a
    // regular file of at most kMaxConfBytes is read.
    static constexpr qint64 kMaxConfBytes = 64 * 1024;
    static QList<QPair<QString, QString>> hardwareRows(const QString &confPath, int cameraCount,
                                                       bool simulated);
};

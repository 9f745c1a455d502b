#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class CameraStation;

// The logic behind the camera-order dialog and the hardware page, free of widgets.
class CameraOrder {
public:
    using AskCallback = std::function<bool(const QString &text)>;      // yes = true
    using MessageCallback = std::function<void(const QString &text)>;  // shared message box
    using RecordCallback = std::function<void(const QString &line)>;

    // The first slot chosen by two cameras, or -1 when every camera has its own slot.
    static int duplicateSlot(const QList<CameraStation *> &stations);

    // The confirm button: refuses duplicate slots with "%1 repeating, please revise!" (nothing
    // saved, returns false); otherwise saves the binding and runs the power-off procedure:
    // "Be sure to turn off the power?" -> save the running parameters, record, sync, then
    // "Whether to restart the system?" -> restart (yes) or power off (no), both through the
    // platform layer.
    static bool confirm(const QList<CameraStation *> &stations, const AskCallback &ask,
                        const MessageCallback &message, const RecordCallback &record);

    // Rows of conf.txt for the hardware page: name and value separated by a tab, "_" shown as
    // a blank; the value of the row "Count" is the number of cameras, 0 in simulation.
    static QList<QPair<QString, QString>> hardwareRows(const QString &confPath, int cameraCount,
                                                       bool simulated);
};

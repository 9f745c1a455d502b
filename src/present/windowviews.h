#pragma once

#include "present/windowsettings.h"

#include <QVector>

#include <memory>
#include <vector>

class CameraInspectionStation;
class CameraPanelSource;
class ControlPort;
class CycleCommands;
class CycleStatusModel;
class IoLampsModel;
class NgViewModel;
class MonitorCore;
struct IoNames;
struct SysParam;

// What the main window shows and commands, in one bundle the program builds and hands to the
// window: the cycle's command door, one status model that follows the published state (every
// widget reads this one), a panel source per camera, the IO lamps and the running settings as
// a value. The window reaches nothing else of the core. Build it after MonitorCore::build();
// it must outlive the window it is handed to.
class WindowViews {
public:
    struct Parts {
        CycleCommands *commands = nullptr;            // null: the state is set on status() only
        QVector<CameraInspectionStation *> stations;  // camera order; a null station: a dark panel
        const ControlPort *port = nullptr;            // the lamps' port (null: the lamps stay dark)
        const SysParam *params = nullptr;             // null: default settings, every panel shown
        const IoNames *ioNames = nullptr;             // the lamps' labels
    };

    // Nothing attached: no commands, no cameras; the state is set on status().
    WindowViews();
    explicit WindowViews(const Parts &parts);
    // The views of a built monitor.
    explicit WindowViews(MonitorCore *core);
    ~WindowViews();
    WindowViews(const WindowViews &) = delete;
    WindowViews &operator=(const WindowViews &) = delete;

    CycleCommands *commands() const { return m_commands; }
    CycleStatusModel *status() const { return m_status.get(); }
    int cameraCount() const { return m_cameras.size(); }
    // Camera c's panel source (null for a null station or c out of range).
    CameraPanelSource *camera(int c) const { return m_cameras.value(c); }
    const QVector<CameraPanelSource *> &cameras() const { return m_cameras; }
    IoLampsModel *lamps() const { return m_lamps.get(); }
    // The NG alarm view's cameras, hints and feedback.
    NgViewModel *ngView() const { return m_ngView.get(); }
    const WindowSettings &settings() const { return m_settings; }
    // The running parameters (null when the views were built without them); read, never written.
    const SysParam *params() const { return m_params; }

    // The parts of a built monitor.
    static Parts partsOf(MonitorCore *core);

private:
    CycleCommands *m_commands;
    std::unique_ptr<CycleStatusModel> m_status;
    std::vector<std::unique_ptr<CameraPanelSource>> m_owned;
    QVector<CameraPanelSource *> m_cameras;
    std::unique_ptr<IoLampsModel> m_lamps;
    std::unique_ptr<NgViewModel> m_ngView;
    WindowSettings m_settings;
    const SysParam *m_params = nullptr;
};

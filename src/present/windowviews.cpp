/*
 * Builds the bundle a window reads, either from Parts or from a MonitorCore by way of partsOf. It
 * creates the status model, one panel source per non-null station, the IO lamps and the NG view,
 * and it takes the settings from the parameters when they are present.
 */
#include "windowviews.h"

#include "app/monitorcore.h"
#include "params/parammanager.h"
#include "present/camerapanelsource.h"
#include "present/cyclestatusmodel.h"
#include "present/iolampsmodel.h"
#include "present/ngviewmodel.h"

WindowViews::WindowViews() : WindowViews(Parts{}) {}

WindowViews::WindowViews(const Parts &parts)
    : m_commands(parts.commands),
      m_status(std::make_unique<CycleStatusModel>(parts.commands)),
      m_lamps(std::make_unique<IoLampsModel>(parts.port, parts.params, parts.ioNames))
{
    // A null station leaves a null entry, so camera(c) keeps the stations' index order; m_owned
    // owns each source, and m_cameras only points to them.
    for (CameraInspectionStation *station : parts.stations) {
        CameraPanelSource *source = nullptr;
        if (station) {
            m_owned.push_back(std::make_unique<CameraPanelSource>(station));
            source = m_owned.back().get();
        }
        m_cameras << source;
    }
    // Built after the loop and the status model because it is handed both.
    m_ngView = std::make_unique<NgViewModel>(m_status.get(), m_cameras);
    m_params = parts.params;
    if (parts.params)
        m_settings = WindowSettings::from(*parts.params);
}

WindowViews::WindowViews(MonitorCore *core) : WindowViews(partsOf(core)) {}

WindowViews::~WindowViews() = default;

WindowViews::Parts WindowViews::partsOf(MonitorCore *core)
{
    Parts parts;
    parts.commands = core->commands();
    for (int c = 0; c < core->cameraCount(); ++c)
        parts.stations << core->station(c);
    parts.port = core->port();
    if (ParameterManager *pm = core->parameters()) {
        parts.params = pm->activeParams;
        parts.ioNames = &pm->ioNames;
    }
    return parts;
}

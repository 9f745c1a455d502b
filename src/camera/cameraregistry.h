#pragma once

#include "camera/camerainterface.h"

#include <QList>
#include <map>
#include <QString>

#include <functional>
#include <memory>

class CameraStation;
class ParameterManager;
struct SysParam;

// The registry of the camera backends: discovery at start-up, the binding order of
// the bound serial numbers, creation of up to eight cameras (or two simulated ones), which
// start-up question the cameras found call for, and saving the serial binding. The registry
// asks nobody and restarts nothing: its owner asks the operator and acts on the answer.
class CameraRegistry {
public:
    using BackendFactory = std::function<CameraInterface *()>;
    // Adds one line to the operation record.
    using RecordCallback = std::function<void(const QString &line)>;

    // The question the cameras found at start-up call for.
    enum class StartupQuestion {
        None,
        NoCamera,     // none opened, simulated cameras run: clear the bound serials? (no restart)
        CountChanged  // serials are bound and another number of devices was found: clear the
                      // bound serials, close the databases and restart the computer?
    };

    // store: the parameter store whose PARAM.db receives the serial binding (it must outlive
    // the registry; nullptr: the binding is not written).
    explicit CameraRegistry(ParameterManager *store);
    ~CameraRegistry();
    CameraRegistry(const CameraRegistry &) = delete;
    CameraRegistry &operator=(const CameraRegistry &) = delete;

    // The real backends in discovery order. Thermal backends go in front when they exist.
    static QList<BackendFactory> defaultBackends();
    // Replaces the backends used by discoverCameras (tests, and later issues adding backends).
    void setBackends(const QList<BackendFactory> &backends);

    void setRecordCallback(RecordCallback record) { m_record = std::move(record); }
    // The working directory the simulated cameras replay their pictures from.
    void setSimulationFolder(const QString &folder) { m_simulationFolder = folder; }
    // The language of the record lines and of the camera-order messages (0 until set).
    void setLanguage(int language) { m_language = language; }
    int language() const { return m_language; }

    // Builds the descriptor list: every backend's devices in backend order, then ordered by
    // the bound serials (cameraSerial slots 0, 1, ... first, then unbound in discovery order).
    void discoverCameras();
    // Orders descriptors by the bound serials (slot 7 down to 0 moved to the front).
    static void orderByBinding(QList<CameraDescriptor> &list, const char (*serials)[100]);

    // Prototype lookup by interface id, create, setColorMode, open. nullptr when there is no
    // such backend or open fails.
    CameraInterface *createCamera(const CameraDescriptor &descriptor, bool colour);

    // Creates up to eight cameras in binding order without gaps (a camera that fails to open
    // is skipped; the colour setting is that of the number the next camera takes). No camera:
    // two simulated cameras in grey mode. The caller owns the cameras.
    QList<CameraInterface *> createCameras(const SysParam &params);

    // Which start-up question applies after createCameras: NoCamera in simulation (unless the
    // bound serials are the simulated cameras' own: a demo set up so), otherwise CountChanged
    // when boundCameraCount > 0 differs from the number of devices discovered.
    StartupQuestion startupQuestion(const SysParam &params) const;
    // The question's text in the current language (empty for None).
    static QString questionText(StartupQuestion question, int language);

    // Binds (clear false) or unbinds (clear true) the serial numbers of the stations' cameras
    // and writes the rows "serialNB0".."serialNB7" of PARAM.db, where the parameter store
    // reads them at the next start. Records "Save SN %1: %2" per camera.
    bool saveCameraSerials(bool clear, const QList<CameraStation *> &stations);

    bool simulated() const { return m_simulated; }
    const QList<CameraDescriptor> &descriptors() const { return m_descriptors; }
    CameraInterface *prototype(const QString &interfaceId) const;


private:
    // A stored serial of this length or shorter is no binding (the parameter store's rule).
    static constexpr int kShortestSerial = 8;

    bool boundToSimulatedCameras(const SysParam &params) const;

    ParameterManager *m_store;
    int m_language = 0;
    QString m_simulationFolder;
    QList<BackendFactory> m_backends;
    bool m_backendsSet = false;
    std::map<QString, std::unique_ptr<CameraInterface>> m_prototypes;
    QList<CameraDescriptor> m_descriptors;
    int m_discoveredCount = 0;
    bool m_simulated = false;
    RecordCallback m_record;
};

#pragma once

#include "camera/camerainterface.h"

#include <QList>
#include <map>
#include <QString>

#include <functional>
#include <memory>

class CameraStation;
struct SysParam;

// Process-wide registry of the camera backends: discovery at start-up, the binding order of
// the bound serial numbers, creation of up to eight cameras (or two simulated ones), the two
// start-up questions, and saving the serial binding.
class CameraRegistry {
public:
    using BackendFactory = std::function<CameraInterface *()>;
    // Asks the operator a yes/no question; true = yes. Answered by the window later; until
    // one is set, questions are answered no (the safe default).
    using QuestionCallback = std::function<bool(const QString &text)>;
    // Adds one line to the operation record.
    using RecordCallback = std::function<void(const QString &line)>;

    static CameraRegistry &instance();

    // The real backends in discovery order. Thermal backends go in front when they exist.
    static QList<BackendFactory> defaultBackends();
    // Replaces the backends used by discoverCameras (tests, and later issues adding backends).
    void setBackends(const QList<BackendFactory> &backends);

    void setQuestionCallback(QuestionCallback ask) { m_ask = std::move(ask); }
    void setRecordCallback(RecordCallback record) { m_record = std::move(record); }
    // Called before the restart of the count-changed question: closes the parameter and
    // operation-record databases. Default: closes the parameter store.
    void setCloseDatabasesCallback(std::function<void()> close) { m_closeDatabases = std::move(close); }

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

    // The start-up questions once the window is built (no camera / count changed). Returns
    // true when a restart was requested.
    bool askStartupQuestions(const SysParam &params, const QList<CameraStation *> &stations);

    // Binds (clear false) or unbinds (clear true) the serial numbers of the stations' cameras
    // and writes the rows "serialNB0".."serialNB7" of PARAM.db, where the parameter store
    // reads them at the next start. Records "Save SN %1: %2" per camera.
    bool saveCameraSerials(bool clear, const QList<CameraStation *> &stations);

    bool simulated() const { return m_simulated; }
    const QList<CameraDescriptor> &descriptors() const { return m_descriptors; }
    CameraInterface *prototype(const QString &interfaceId) const;

    // Test support: forgets prototypes and descriptors (prototypes are deleted).
    void reset();

private:
    CameraRegistry() = default;

    QList<BackendFactory> m_backends;
    bool m_backendsSet = false;
    std::map<QString, std::unique_ptr<CameraInterface>> m_prototypes;
    QList<CameraDescriptor> m_descriptors;
    int m_discoveredCount = 0;
    bool m_simulated = false;
    QuestionCallback m_ask;
    RecordCallback m_record;
    std::function<void()> m_closeDatabases;
};

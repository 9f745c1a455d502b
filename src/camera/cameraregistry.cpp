/*
 * Discovers cameras through one prototype per backend, orders them by the bound serials, opens
 * them and persists the binding. discoverCameras asks each backend factory for a prototype,
 * collects its descriptors, keeps the prototype in m_prototypes under its interface id, then
 * reorders by cameraSerial. createCameras opens descriptors through the matching prototype and
 * falls back to a simulated backend when none opens. startupQuestion reads m_simulated and
 * m_discoveredCount from those two steps, so it only means something after both have run.
 * saveCameraSerials rewrites cameraSerial and the serialNB rows of the parameter database.
 */
#include "camera/cameraregistry.h"

#include "camera/camerastation.h"
#include "camera/cameratexts.h"
#include "camera/do3thinkcamera.h"
#include "camera/hikcamera.h"
#include "camera/mindcamera.h"
#include "camera/simulatecamera.h"
#include "params/parammanager.h"

#include <QSqlError>
#include <QSqlQuery>
#include <glog/logging.h>

#include <cstring>
#include <map>

CameraRegistry::CameraRegistry(ParameterManager *store) : m_store(store) {}

CameraRegistry::~CameraRegistry() = default;

QList<CameraRegistry::BackendFactory> CameraRegistry::defaultBackends()
{
    return {[] { return new HikCamera; }, [] { return new MindCamera; },
            [] { return new Do3thinkCamera; }};
}

void CameraRegistry::setBackends(const QList<BackendFactory> &backends)
{
    // Once set, even an empty list replaces the defaults, and discovery then finds no devices.
    m_backends = backends;
    m_backendsSet = true;
}

CameraInterface *CameraRegistry::prototype(const QString &interfaceId) const
{
    const auto it = m_prototypes.find(interfaceId);
    // The prototype stays owned by the registry; the pointer remains valid until a prototype with
    // the same id replaces it.
    return it == m_prototypes.end() ? nullptr : it->second.get();
}

void CameraRegistry::orderByBinding(QList<CameraDescriptor> &list, const char (*serials)[100])
{
    // Each pass moves the matches for one slot to the front, and slot 0 goes last so it ends up
    // first. Example: with A, B, C, slot 1 = A and slot 0 = C, the result is C, A, B; the unbound
    // B keeps its place after them.
    for (int s = 7; s >= 0; --s) {
        const char *bound = serials[s];
        if (std::strcmp(bound, "0") == 0 || bound[0] == 0)
            continue;  // "0" (or nothing) matches no real device
        // Walk from the start; moved descriptors land in front and are not visited again.
        QList<CameraDescriptor> matched;
        for (int i = 0; i < list.size();) {
            // The comparison is bounded by the descriptor's 64-byte serial field.
            if (std::strncmp(list[i].serial, bound, sizeof list[i].serial) == 0) {
                matched.append(list.takeAt(i));
            } else {
                ++i;
            }
        }
        // Prepending in reverse keeps the matched descriptors in their discovery order.
        for (int k = matched.size() - 1; k >= 0; --k)
            list.prepend(matched[k]);
    }
}

void CameraRegistry::discoverCameras()
{
    // Prototypes from an earlier discovery stay in the map until a backend with the same id
    // replaces them.
    m_descriptors.clear();
    m_simulated = false;
    const QList<BackendFactory> backends = m_backendsSet ? m_backends : defaultBackends();
    for (const BackendFactory &make : backends) {
        std::unique_ptr<CameraInterface> proto(make());
        if (!proto)
            continue;
        m_descriptors.append(proto->enumerate());
        const QString id = proto->interfaceId();
        // If two backends report the same id, the later prototype replaces the earlier one, while
        // both sets of descriptors stay in the list.
        m_prototypes[id] = std::move(proto);
    }
    // The count is taken before simulation can replace m_descriptors; startupQuestion compares it
    // with boundCameraCount.
    m_discoveredCount = m_descriptors.size();
    if (m_descriptors.isEmpty())
        return;
    orderByBinding(m_descriptors, cameraSerial);
}

CameraInterface *CameraRegistry::createCamera(const CameraDescriptor &descriptor, bool colour)
{
    CameraInterface *proto = prototype(descriptor.interfaceId);
    if (!proto)
        return nullptr;
    CameraInterface *camera = proto->create(descriptor);
    if (!camera)
        return nullptr;
    // The colour mode is set before open, because the mode fixes the frame size open allocates.
    camera->setColorMode(colour);
    if (!camera->open()) {
        // A camera that fails to open is deleted here, so the caller only ever owns opened
        // cameras.
        delete camera;
        return nullptr;
    }
    return camera;
}

QList<CameraInterface *> CameraRegistry::createCameras(const SysParam &params)
{
    QList<CameraInterface *> cameras;
    const int n = std::min(8, int(m_descriptors.size()));
    for (int k = 0; k < n; ++k) {
        // m is the number of cameras opened so far: if descriptor 0 fails to open, descriptor 1
        // takes colorCamera[0].
        const int m = cameras.size();
        if (CameraInterface *camera = createCamera(m_descriptors[k], params.colorCamera[m] != 0))
            cameras.append(camera);
    }
    if (!cameras.isEmpty())
        return cameras;

    // The descriptor list becomes the simulated one, so boundToSimulatedCameras later compares the
    // bound serials against these.
    m_simulated = true;
    auto proto = std::make_unique<SimulateCamera>();
    proto->setFolder(m_simulationFolder);
    m_descriptors = proto->enumerate();
    m_prototypes[proto->interfaceId()] = std::move(proto);
    for (const CameraDescriptor &d : m_descriptors)
        if (CameraInterface *camera = createCamera(d, false))
            cameras.append(camera);
    return cameras;
}

CameraRegistry::StartupQuestion CameraRegistry::startupQuestion(const SysParam &params) const
{
    if (m_simulated)
        return boundToSimulatedCameras(params) ? StartupQuestion::None : StartupQuestion::NoCamera;
    // A boundCameraCount of 0 means nothing is bound, so any number of devices is accepted.
    if (params.boundCameraCount > 0 && m_discoveredCount != params.boundCameraCount)
        return StartupQuestion::CountChanged;
    return StartupQuestion::None;
}

bool CameraRegistry::boundToSimulatedCameras(const SysParam &params) const
{
    // The serials the parameter store counts as bound (longer than kShortestSerial) must all be
    // those of the simulated cameras: then the simulation is the set-up chosen (a demo), not a
    // machine that lost its cameras.
    if (params.boundCameraCount <= 0)
        return false;
    // Entries of kShortestSerial bytes or fewer are skipped; if every entry is that short, the
    // result is true whenever boundCameraCount > 0.
    for (const auto &entry : cameraSerial) {
        const QByteArray bound(entry);
        if (bound.size() <= kShortestSerial)
            continue;
        bool simulated = false;
        for (const CameraDescriptor &d : m_descriptors)
            simulated = simulated || bound == QByteArray(d.serial);
        if (!simulated)
            return false;
    }
    return true;
}

QString CameraRegistry::questionText(StartupQuestion question, int language)
{
    switch (question) {
    case StartupQuestion::NoCamera:
        return Text(CameraTexts::NoCameraQuestion, language);
    case StartupQuestion::CountChanged:
        return Text(CameraTexts::CountChangedQuestion, language);
    case StartupQuestion::None:
        break;
    }
    return QString();
}

bool CameraRegistry::saveCameraSerials(bool clear, const QList<CameraStation *> &stations)
{
    // Every slot is first reset to "0", so slots with no station stay unbound, and clear leaves
    // all eight that way.
    for (auto &entry : cameraSerial) {
        std::memset(entry, 0, sizeof entry);
        entry[0] = '0';
    }
    if (!clear) {
        for (CameraStation *station : stations) {
            const int slot = station ? station->cameraSlot : -1;
            if (slot < 0 || slot > 7 || !station->camera())
                continue;
            // The serial is cut to 63 bytes; an empty serial is stored as "0" so the slot still
            // reads as unbound.
            const QByteArray serial = station->camera()->serialNumber().toLatin1().left(63);
            std::memset(cameraSerial[slot], 0, sizeof cameraSerial[slot]);
            std::memcpy(cameraSerial[slot], serial.constData(), size_t(serial.size()));
            if (serial.isEmpty())
                cameraSerial[slot][0] = '0';
        }
    }

    bool ok = true;
    ParameterManager *pm = m_store;
    if (pm && pm->paramDb.isOpen()) {
        QSqlQuery query(pm->paramDb);
        for (int s = 0; s < 8; ++s) {
            const QString name = QStringLiteral("serialNB%1").arg(s);
            const QString value = QString::fromLatin1(cameraSerial[s]);
            query.prepare(QStringLiteral("update sysparam set value=? where name=?"));
            query.addBindValue(value);
            query.addBindValue(name);
            // An update that changes no row means the name is missing, so it is inserted instead.
            bool done = query.exec() && query.numRowsAffected() > 0;
            if (!done) {
                query.prepare(QStringLiteral("insert into sysparam(name, value) values(?, ?)"));
                query.addBindValue(name);
                query.addBindValue(value);
                done = query.exec();
            }
            if (!done) {
                ok = false;
                LOG(WARNING) << "saving " << name.toStdString()
                             << " failed: " << query.lastError().text().toStdString();
            }
        }
        // The binding is part of PARAM.db: the last good copy follows it.
        if (ok)
            pm->updateLastGoodCopy();
    } else {
        ok = false;
        LOG(WARNING) << "saving the camera serials: PARAM.db is not open";
    }

    // One record line for each of the first min(stations, 8) slots, numbered from 1, showing that
    // slot's stored serial.
    for (int s = 0; s < stations.size() && s < 8; ++s)
        if (m_record)
            m_record(Text(CameraTexts::SaveSerial, m_language).arg(s + 1).arg(QString::fromLatin1(cameraSerial[s])));
    return ok;
}

#pragma once

#include "camera/camerainterface.h"

#include <QMap>
#include <QMutex>
#include <QPair>

// The region temperatures of a thermal camera as its device thread last read them. The
// detection engine asks it like a camera (queryThermal) and gets the stored value at once,
// without waiting on the device; every region asked for (or set with setRegions) is read
// again by the next refresh on the device thread. A region never read yet answers 0.
class ThermalReadings : public CameraInterface {
    Q_OBJECT
public:
    explicit ThermalReadings(const QString &interfaceId = QString()) : m_interfaceId(interfaceId) {}

    double queryThermal(const QJsonObject &query) override;
    QString interfaceId() const override { return m_interfaceId; }
    int cameraKind() const override { return 2; }

    // The regions the detection set measures (step, region index).
    void setRegions(const QVector<ThermalRegion> &regions);
    // Device thread: asks the camera for every known region and keeps the answers.
    void refresh(CameraInterface *camera);

private:
    using Key = QPair<int, int>;  // step, region
    static Key keyOf(const QJsonObject &query);

    QString m_interfaceId;
    mutable QMutex m_mutex;
    QMap<Key, double> m_values;   // guarded by m_mutex; a key without a reading holds 0
};

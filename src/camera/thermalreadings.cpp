/*
 * Caches thermal region readings keyed by (step, region). Lookups answer the stored value under
 * m_mutex, and setRegions prunes the key set. refresh re-reads every key from the device, so a key
 * first seen by queryThermal gets a real value only after the next refresh.
 */
#include "camera/thermalreadings.h"

#include <QMutexLocker>

ThermalReadings::Key ThermalReadings::keyOf(const QJsonObject &query)
{
    return Key(query.value(QStringLiteral("detect")).toInt(), query.value(QStringLiteral("funcNO")).toInt());
}

double ThermalReadings::queryThermal(const QJsonObject &query)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_values.find(keyOf(query));
    if (it == m_values.end())
        it = m_values.insert(keyOf(query), 0.0);  // read from the next refresh on
    return it.value();
}

void ThermalReadings::setRegions(const QVector<ThermalRegion> &regions)
{
    QMutexLocker lock(&m_mutex);
    QMap<Key, double> kept;
    for (const ThermalRegion &r : regions)
        kept.insert(Key(r.step, r.roi), m_values.value(Key(r.step, r.roi), 0.0));
    m_values = kept;
}

void ThermalReadings::refresh(CameraInterface *camera)
{
    if (!camera)
        return;
    QList<Key> keys;
    {
        QMutexLocker lock(&m_mutex);
        keys = m_values.keys();
    }
    // The device is asked without the lock held: the engine's lookups never wait on it.
    for (const Key &k : keys) {
        QJsonObject query;
        query.insert(QStringLiteral("detect"), k.first);
        query.insert(QStringLiteral("funcNO"), k.second);
        const double value = camera->queryThermal(query);
        QMutexLocker lock(&m_mutex);
        m_values.insert(k, value);
    }
}

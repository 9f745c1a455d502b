#include "resultimagestore.h"

#include <glog/logging.h>

#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>

#include <cstring>

ResultImageStore::ResultImageStore(const QString &dir, const QVector<QSize> &frameSizes, int ngLimit,
                                   int okLimit, QMutex *mutex, int detections)
    : m_dir(dir),
      m_sizes(frameSizes.mid(0, 8)),
      m_detections(qBound(1, detections, int(kDetections))),
      m_ngLimit(qBound(0, ngLimit, 500)),
      m_okLimit(qBound(0, okLimit, 500)),
      m_mutex(mutex)
{
    m_slots.resize(m_sizes.size() * kDetections * 2);
    for (const QSize &size : qAsConst(m_sizes))
        m_work.append(QImage(size, QImage::Format_RGB32));
    for (int c = 0; c < m_sizes.size(); ++c) {
        for (int d = 0; d < m_detections; ++d) {
            for (int k = 0; k < 2; ++k) {
                Slot &s = m_slots[slotIndex(c, d, k)];
                s.size = m_sizes[c];
                s.pixels = QByteArray(m_sizes[c].width() * m_sizes[c].height() * 4, '\0');
            }
        }
    }
}

QString ResultImageStore::resultFolder(int camera, int detection, int kind) const
{
    const QString format = kind == NgKind ? QStringLiteral("%1//camera%2//detect%3//NG")
                                          : QStringLiteral("%1//camera%2//detect%3//OK");
    return QDir::cleanPath(QDir(m_dir).absoluteFilePath(
        format.arg(QStringLiteral("./alarmimage")).arg(camera + 1).arg(detection + 1)));
}

QString ResultImageStore::testImageFolder(int camera, int detection) const
{
    return QDir::cleanPath(QDir(m_dir).absoluteFilePath(
        QStringLiteral("%1//cammer%2%3").arg(QStringLiteral("./originalimage")).arg(camera + 1).arg(detection + 1)));
}

void ResultImageStore::createFolders()
{
    for (int c = 0; c < m_sizes.size(); ++c) {
        for (int d = 0; d < kDetections; ++d) {
            for (int k = 0; k < 2; ++k) {
                QDir folder(resultFolder(c, d, k));
                folder.mkpath(QStringLiteral("."));
                // Pictures are written under a temporary name and renamed when complete; a
                // killed run can leave such a temporary file behind.
                const QStringList stale = folder.entryList({QStringLiteral("*.jpg.*")}, QDir::Files);
                for (const QString &name : stale)
                    folder.remove(name);
            }
            QDir().mkpath(testImageFolder(c, d));
        }
    }
}

bool ResultImageStore::validIndex(int camera, int detection, int kind) const
{
    return camera >= 0 && camera < m_sizes.size() && detection >= 0 && detection < m_detections
           && (kind == NgKind || kind == OkKind);
}

bool ResultImageStore::fillSlot(int camera, int detection, int kind, const QImage &picture)
{
    if (!validIndex(camera, detection, kind) || picture.size() != m_sizes[camera])
        return false;
    const QImage rgb = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    const int rowBytes = rgb.width() * 4;
    QMutexLocker lock(m_mutex);
    Slot &s = m_slots[slotIndex(camera, detection, kind)];
    char *out = s.pixels.data();
    if (rgb.bytesPerLine() == rowBytes) {
        std::memcpy(out, rgb.constBits(), size_t(s.pixels.size()));
    } else {
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(out + y * rowBytes, rgb.constScanLine(y), rowBytes);
    }
    return true;
}

QImage ResultImageStore::slotImage(int camera, int detection, int kind) const
{
    QImage image;
    copySlot(camera, detection, kind, image);
    return image;
}

bool ResultImageStore::copySlot(int camera, int detection, int kind, QImage &out) const
{
    if (!validIndex(camera, detection, kind))
        return false;
    const QSize size = m_sizes[camera];
    if (out.size() != size || out.format() != QImage::Format_RGB32)
        out = QImage(size, QImage::Format_RGB32);
    const int rowBytes = size.width() * 4;
    QMutexLocker lock(m_mutex);
    const Slot &s = m_slots[slotIndex(camera, detection, kind)];
    if (out.bytesPerLine() == rowBytes) {
        std::memcpy(out.bits(), s.pixels.constData(), size_t(s.pixels.size()));
    } else {
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(out.scanLine(y), s.pixels.constData() + y * rowBytes, rowBytes);
    }
    return true;
}

void ResultImageStore::markPending(int camera, int detection, bool ng, bool ok)
{
    if (!validIndex(camera, detection, NgKind))
        return;
    QMutexLocker lock(m_mutex);
    if (ng)
        m_slots[slotIndex(camera, detection, NgKind)].pending = true;
    if (ok)
        m_slots[slotIndex(camera, detection, OkKind)].pending = true;
}

void ResultImageStore::noteNgRegion(int camera, int detection, int regionNo)
{
    if (!validIndex(camera, detection, NgKind))
        return;
    QMutexLocker lock(m_mutex);
    if (m_firstNg[camera][detection] == 0)
        m_firstNg[camera][detection] = regionNo;
}

int ResultImageStore::firstNgRegion(int camera, int detection) const
{
    if (!validIndex(camera, detection, NgKind))
        return 0;
    QMutexLocker lock(m_mutex);
    return m_firstNg[camera][detection];
}

bool ResultImageStore::isPending(int camera, int detection, int kind) const
{
    if (!validIndex(camera, detection, kind))
        return false;
    QMutexLocker lock(m_mutex);
    return m_slots[slotIndex(camera, detection, kind)].pending;
}

ResultImageStore::Slot *ResultImageStore::slotLocked(int camera, int detection, int kind)
{
    return validIndex(camera, detection, kind) ? &m_slots[slotIndex(camera, detection, kind)] : nullptr;
}

bool ResultImageStore::saveTestImage(int camera, int detection, const uchar *data, int width,
                                     int height, bool colour, const QDateTime &time) const
{
    if (camera < 0 || camera >= 8 || detection < 0 || detection >= kDetections || !data)
        return false;
    QImage image;
    if (colour) {
        image = QImage(data, width, height, width * 4, QImage::Format_RGB32);
    } else {
        image = QImage(data, width, height, width, QImage::Format_Indexed8);
        QVector<QRgb> grey(256);
        for (int g = 0; g < 256; ++g)
            grey[g] = qRgb(g, g, g);
        image.setColorTable(grey);
    }
    const QString path = QStringLiteral("%1/template%2.bmp")
                             .arg(testImageFolder(camera, detection), time.toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "BMP") || !file.commit()) {
        LOG(WARNING) << "test image not written: " << path.toStdString();
        return false;
    }
    return true;
}

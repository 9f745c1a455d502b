/*
 * Writes the result pictures that the store's slots mark as pending to JPEG files, from a
 * background thread that runs one pass and then sleeps 100 ms until stopped. Each pass walks every
 * camera and detection, copies a pending slot's content under the store mutex and clears its flag,
 * then paints and writes the picture without the lock. Before each write the target folder is made
 * again if it is missing and pruned so the new file keeps it at its limit. Files are named by the
 * clock time and the first NG region, which is reset once both slots of a detection have been
 * handled.
 */
#include "savefialimagethread.h"

#include "resultimagestore.h"

#include <glog/logging.h>

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>


SaveFialImageThread::SaveFialImageThread(ResultImageStore *store, int detectionsPerCamera)
    : m_store(store),
      m_detections(qBound(1, detectionsPerCamera, store->detectionCount())),
      m_clock([] { return QDateTime::currentDateTime(); }),
      m_sleep([](int ms) { QThread::msleep(ms); })
{
    // One reusable image per camera at that camera's frame size; render() paints into it on every
    // write.
    for (int c = 0; c < store->cameraCount(); ++c)
        m_images.append(QImage(store->frameSize(c), QImage::Format_RGB32));
    m_contents.resize(store->cameraCount());
}

void SaveFialImageThread::run()
{
    while (!m_stop) {
        savePass();
        m_sleep(100);
    }
}

QString SaveFialImageThread::fileName(const QDateTime &time, int regionNo)
{
    const QString stamp = time.toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss"));
    return regionNo > 0 ? QStringLiteral("%1_%2").arg(regionNo).arg(stamp) : stamp;
}

void SaveFialImageThread::prune(const QString &folder, int limit)
{
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time);
    // QDir::Time sorts newest first, so indices from limit - 1 onward are the oldest. Example:
    // limit 3 with 5 files removes indices 2, 3 and 4, leaving 2, and the new picture makes 3.
    // With fewer than limit files, or limit below 1, nothing is removed.
    if (limit < 1 || files.size() < limit)
        return;
    for (int i = limit - 1; i < files.size(); ++i) {
        if (!QFile::remove(files[i].absoluteFilePath()))
            LOG(WARNING) << "old picture not deleted: " << files[i].absoluteFilePath().toStdString();
    }
}

bool SaveFialImageThread::writeJpeg(const QImage &image, const QString &path)
{
    // QSaveFile writes "<path>.XXXXXX" and renames it over path on commit, so a picture listed
    // as "*.jpg" is always complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, "JPG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

int SaveFialImageThread::savePass()
{
    int written = 0;
    QMutex *mutex = m_store->mutex();
    m_store->retryUnmadeFolders();
    for (int i = 0; i < m_store->cameraCount() && !m_stop; ++i) {
        QImage &image = m_images[i];
        for (int k = 0; k < m_detections; ++k) {
            // Both flags and the region number are read under one lock, so the two slots of a
            // detection are judged by the same state.
            bool ngPending, okPending;
            int regionNo;
            {
                QMutexLocker lock(mutex);
                ngPending = m_store->slotLocked(i, k, ResultImageStore::NgKind)->pending;
                okPending = m_store->slotLocked(i, k, ResultImageStore::OkKind)->pending;
                regionNo = m_store->firstNgRegionLocked(i, k);
            }
            // j == 0 is handled as the NG slot. An OK picture also goes to the NG folder when an
            // NG picture was pending for the same detection at the start of this pass.
            for (int j = 0; j < 2; ++j) {
                {
                    QMutexLocker lock(mutex);
                    ResultImageStore::Slot *slot = m_store->slotLocked(i, k, j);
                    if (!slot->pending)
                        continue;
                    ResultImageStore::copyContentLocked(slot->content, m_contents[i]);
                    slot->pending = false;
                }
                const bool toNg = j == 0 || ngPending;
                const int limit = toNg ? m_store->ngImageLimit() : m_store->okImageLimit();
                const QString folder = m_store->resultFolder(i, k, toNg ? ResultImageStore::NgKind
                                                                         : ResultImageStore::OkKind);
                // With a limit of 0, nothing is written, but the slot has already been cleared and
                // the frame is still released below.
                if (limit > 0) {
                    ResultImageStore::render(m_contents[i], m_store->frameSize(i), image);
                    // A folder deleted while running is made again before the picture goes in.
                    const bool folderThere = m_store->ensureFolder(folder);
                    if (folderThere)
                        prune(folder, limit);
                    const QString path = QStringLiteral("%1/%2.jpg")
                                             .arg(QFileInfo(folder).absoluteFilePath(), fileName(m_clock(), regionNo));
                    // When the folder cannot be made, the write is skipped and reported to the
                    // store as failed.
                    const bool ok = folderThere && writeJpeg(image, path);
                    m_store->noteWrite(folder, ok);
                    if (ok) {
                        ++written;
                        ++m_written;
                    } else {
                        LOG(WARNING) << "result picture not written: " << path.toStdString();
                    }
                }
                // Let go of the frame: its buffer goes back to the camera or the slot.
                m_contents[i].step.frame = QImage();
                // The OK picture of an NG-then-OK pair goes into the same folder and needs a
                // later time stamp.
                m_sleep(j == 0 && ngPending && okPending ? 1000 : 200);
            }
            if (ngPending) {
                QMutexLocker lock(mutex);
                m_store->firstNgRegionLocked(i, k) = 0;
            }
        }
    }
    return written;
}

#pragma once

// The result picture folders and the slot table through which the GUI thread hands finished
// pictures to SaveFialImageThread.
//
//   ./alarmimage/camera<c>/detect<d>/NG and .../OK   result pictures (JPEG), c, d from 1
//   ./originalimage/cammer<c><d>                     raw test images (BMP)
//
// Slots exist for cameras 0..cameraCount-1, detections 0..7 and kinds 0 (NG) and 1 (OK), each
// exactly the size of that camera's frame (32-bit RGB), allocated once. imageStoreMutex guards
// every pending flag, every pixel buffer and every firstNgRegion value; no file operation runs
// while it is held.
//
// The cycle (GUI thread): SaveFailImage fills a slot (ResultImagePainter), then the verdict marks
// it with markPending(); the saver writes it and clears the flag.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QVector>

class ResultImageStore {
public:
    enum Kind { NgKind = 0, OkKind = 1 };
    static constexpr int kDetections = 8;

    // dir: working directory. frameSizes: one per camera. Limits as maxNgImages and maxOkImages
    // at start-up (0..500; 0 = that kind is not recorded). mutex: imageStoreMutex.
    // detections: detections with slots (detectionsPerCamera; the folders exist for all 8).
    ResultImageStore(const QString &dir, const QVector<QSize> &frameSizes, int ngLimit, int okLimit,
                     QMutex *mutex, int detections = kDetections);

    // Creates every missing result and test-image folder and removes temporary files a killed
    // run left behind.
    void createFolders();
    QString resultFolder(int camera, int detection, int kind) const;
    QString testImageFolder(int camera, int detection) const;

    int cameraCount() const { return m_sizes.size(); }
    int detectionCount() const { return m_detections; }
    QSize frameSize(int camera) const { return m_sizes.value(camera); }
    int ngImageLimit() const { return m_ngLimit; }
    int okImageLimit() const { return m_okLimit; }
    QMutex *mutex() const { return m_mutex; }

    // Producers, GUI thread. picture is converted to the slot's 32-bit layout when needed and
    // must have the camera's frame size. Returns false for a bad index or size.
    bool fillSlot(int camera, int detection, int kind, const QImage &picture);
    // A copy of a slot's picture.
    QImage slotImage(int camera, int detection, int kind) const;
    // The same into out (reallocated only when its size or format differs).
    bool copySlot(int camera, int detection, int kind, QImage &out) const;
    // The GUI thread's work picture of a camera, reused for every annotated picture.
    QImage &workImage(int camera) { return m_work[camera]; }
    // Marks the NG slot, the OK slot or both of (camera, detection) for the saver.
    void markPending(int camera, int detection, bool ng, bool ok);
    // Sets firstNgRegion of (camera, detection) to regionNo (1-based) when it is 0.
    void noteNgRegion(int camera, int detection, int regionNo);
    int firstNgRegion(int camera, int detection) const;
    bool isPending(int camera, int detection, int kind) const;

    // Saver side, called with mutex() held.
    struct Slot {
        QByteArray pixels;  // width x height x 4
        QSize size;
        bool pending = false;
    };
    Slot *slotLocked(int camera, int detection, int kind);
    int &firstNgRegionLocked(int camera, int detection) { return m_firstNg[camera][detection]; }

    // Writes a raw frame as a test image "template<yyyyMMdd-hhmmss-zzz>.bmp" (GUI thread, at once):
    // 32-bit RGB for a colour camera, 8-bit indexed grey otherwise. data holds width x height
    // pixels of 4 (colour) or 1 byte.
    bool saveTestImage(int camera, int detection, const uchar *data, int width, int height,
                       bool colour, const QDateTime &time) const;

private:
    bool validIndex(int camera, int detection, int kind) const;
    int slotIndex(int camera, int detection, int kind) const { return (camera * kDetections + detection) * 2 + kind; }

    QString m_dir;
    QVector<QSize> m_sizes;
    int m_detections;
    int m_ngLimit;
    int m_okLimit;
    QMutex *m_mutex;
    QVector<Slot> m_slots;
    QVector<QImage> m_work;
    int m_firstNg[8][kDetections] = {};
};

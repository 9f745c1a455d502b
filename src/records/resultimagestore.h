#pragma once

#include "base/systemlimits.h"

// The result picture folders and the slot table through which the cycle's thread hands finished
// pictures to SaveFialImageThread.
//
//   ./alarmimage/camera<c>/detect<d>/NG and .../OK   result pictures (JPEG), c, d from 1
//   ./originalimage/cammer<c><d>                     raw test images (BMP)
//
// Slots exist for cameras 0..cameraCount-1, detections 0..7 and kinds 0 (NG) and 1 (OK). A slot
// holds what its picture is made of, not the painted picture: the frame (a shared frame as it
// came, which its producer no longer writes; any other frame copied into the slot's own buffer,
// kept and reused), the step's regions with copies of their shapes, the texts, and the
// alarm-clear notes written onto it since. The saver paints the picture when it writes it. imageStoreMutex guards every pending
// flag, every slot and every firstNgRegion value; no painting and no file operation runs while
// it is held.
//
// The cycle (its thread): SaveFailImage fills a slot (ResultImagePainter), then the verdict marks
// it with markPending(); the saver paints and writes it and clears the flag.

#include "resultimagepainter.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class ResultImageStore {
public:
    enum Kind { NgKind = 0, OkKind = 1 };
    static constexpr int kDetections = SystemLimits::kSteps;

    // dir: working directory. frameSizes: one per camera. Limits as maxNgImages and maxOkImages
    // at start-up (0..500; 0 = that kind is not recorded). mutex: imageStoreMutex.
    // detections: detections with slots (detectionsPerCamera; the folders exist for all 8).
    ResultImageStore(const QString &dir, const QVector<QSize> &frameSizes, int ngLimit, int okLimit,
                     QMutex *mutex, int detections = kDetections);

    // The language of the notes written on the pictures and of writeProblem() and takeNotices()
    // (0 until the owner sets it).
    void setLanguage(int language) { m_language = language; }
    int language() const { return m_language; }

    // The cycle's two calls (the cycle's thread).
    // Hands the step to slot (camera, step, kind) and records the first failing region for the
    // file name; the saver paints the picture. Does not mark the slot.
    bool SaveFailImage(int camera, int step, int kind, const StepAnnotation &annotation);
    // Notes the alarm-clear text of imageState for slot (camera, step, kind), drawn over its
    // picture when it is painted, and advances the state (4, 5, 6 -> 9; 7 -> 8; 8 -> 10; others
    // unchanged, nothing noted). Returns whether a note was applied.
    bool UpdateFailImage(int camera, int step, int kind, int &imageState);

    // Creates every missing result and test-image folder and removes temporary files a killed
    // run left behind. A folder that cannot be made counts as failing (writeProblem()).
    void createFolders();

    // Folder health, any thread (a lock of its own, never imageStoreMutex). A folder missing
    // at a write (deleted while running) is made again and that is noted; a folder that cannot
    // be made or written counts as failing until a picture is written into it.
    bool ensureFolder(const QString &folder) const;
    void noteWrite(const QString &folder, bool ok) const;
    // Tries again to make the folders that could not be made (the saver, every pass).
    void retryUnmadeFolders() const;
    // Empty while every folder takes its pictures; otherwise a text in the store's language
    // naming a failing folder.
    QString writeProblem() const;
    // Lines for the operation record (folders made again); takes them.
    QStringList takeNotices();
    QString resultFolder(int camera, int detection, int kind) const;
    QString testImageFolder(int camera, int detection) const;

    int cameraCount() const { return m_sizes.size(); }
    int detectionCount() const { return m_detections; }
    QSize frameSize(int camera) const { return m_sizes.value(camera); }
    int ngImageLimit() const { return m_ngLimit; }
    int okImageLimit() const { return m_okLimit; }
    QMutex *mutex() const { return m_mutex; }

    // What a slot holds: the frame and, for an annotated picture, everything the painter draws
    // on it. The frame is the slot's own copy; regions and shapes are shared read-only values.
    struct Content {
        StepAnnotation step;         // step.frame: shared or own copy (grey, indexed or 32-bit),
                                     // null before the first fill; regions are shared values
        bool annotated = false;      // paint the annotation of kind over the frame
        int kind = 0;
        QString doorText;            // the door note, empty when the step was not door-started
        QStringList notes;           // alarm-clear notes, drawn in order over the picture
    };

    // Producers, the cycle's thread. picture must have the camera's frame size; the slot keeps a copy
    // and shows it as it is (no annotation). Returns false for a bad index or size.
    bool fillSlot(int camera, int detection, int kind, const QImage &picture);
    // Hands an annotated step to the slot: keeps a shared frame or copies any other into the
    // slot's buffer, and drops the notes of the earlier picture. Returns false for a bad
    // index or size.
    bool fillAnnotated(int camera, int detection, int kind, const StepAnnotation &step);
    // Adds an alarm-clear note to the slot's picture. Returns false for a bad index.
    bool addNote(int camera, int detection, int kind, const QString &note);
    // The slot's picture as the saver writes it (painted on the calling thread).
    QImage slotImage(int camera, int detection, int kind) const;
    // The same into out (reallocated only when its size or format differs).
    bool copySlot(int camera, int detection, int kind, QImage &out) const;
    // Marks the NG slot, the OK slot or both of (camera, detection) for the saver.
    void markPending(int camera, int detection, bool ng, bool ok);
    // Sets firstNgRegion of (camera, detection) to regionNo (1-based) when it is 0.
    void noteNgRegion(int camera, int detection, int regionNo);
    int firstNgRegion(int camera, int detection) const;
    bool isPending(int camera, int detection, int kind) const;

    // Saver side, called with mutex() held.
    struct Slot {
        Content content;
        QSize size;
        bool pending = false;
    };
    Slot *slotLocked(int camera, int detection, int kind);
    // Copies a slot's content into out with mutex() held; the frame and the rest are shared
    // (implicitly shared values), nothing is deep-copied under the lock.
    static void copyContentLocked(const Content &from, Content &out);
    // Paints content into picture (32-bit RGB, reused) as the result picture of the slot.
    static void render(const Content &content, const QSize &size, QImage &picture);
    // Copies frame's pixels into out, reusing out's buffer when size and format match.
    static void copyFrame(const QImage &frame, QImage &out);
    int &firstNgRegionLocked(int camera, int detection) { return m_firstNg[camera][detection]; }

    // Writes a raw frame as a test image "template<yyyyMMdd-hhmmss-zzz>.bmp" (the cycle's thread, at once):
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
    int m_language = 0;
    QVector<Slot> m_slots;
    int m_firstNg[SystemLimits::kCameras][kDetections] = {};

    mutable QMutex m_healthMutex;
    mutable QStringList m_failingFolders;  // sorted: the last write into them failed
    mutable QStringList m_unmadeFolders;   // sorted: could not be made
    mutable QStringList m_notices;
};

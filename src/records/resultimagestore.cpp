/*
 * Holds, for each camera, detection and kind (NG or OK), what a result picture is made of. The
 * pixels are painted only later, when the picture is read. Producers fill slots and add notes
 * under the shared store mutex. The saver copies a slot's content while holding that mutex, which
 * shares implicit buffers instead of copying them, and paints after releasing it. Folder creation
 * and write outcomes are tracked separately under the health lock as sorted unmade and failing
 * lists that writeProblem reports. Raw test frames are written straight to BMP files.
 */
#include "resultimagestore.h"

#include "recordstexts.h"

#include <glog/logging.h>

#include <QFileInfo>

#include <QFile>
#include <QMutexLocker>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

// Only the first 8 frame sizes are kept, and the limits are clamped: an ngLimit of 800 becomes 500
// and -3 becomes 0. Detections are clamped to 1..kDetections.
ResultImageStore::ResultImageStore(const QString &dir, const QVector<QSize> &frameSizes, int ngLimit,
                                   int okLimit, QMutex *mutex, int detections)
    : m_dir(dir),
      m_sizes(frameSizes.mid(0, 8)),
      m_detections(qBound(1, detections, int(kDetections))),
      m_ngLimit(qBound(0, ngLimit, 500)),
      m_okLimit(qBound(0, okLimit, 500)),
      m_mutex(mutex)
{
    // The table always has kDetections entries per camera, whatever m_detections is, so slotIndex
    // stays fixed: camera 1, detection 2, OK lands at (kDetections + 2) * 2 + 1. Slots at
    // detections from m_detections upward keep an empty size.
    m_slots.resize(m_sizes.size() * kDetections * 2);
    for (int c = 0; c < m_sizes.size(); ++c) {
        for (int d = 0; d < m_detections; ++d) {
            for (int k = 0; k < 2; ++k)
                m_slots[slotIndex(c, d, k)].size = m_sizes[c];
        }
    }
}

QString ResultImageStore::resultFolder(int camera, int detection, int kind) const
{
    // Any kind other than NgKind gives the OK folder; the doubled slashes are collapsed by
    // cleanPath, and camera and detection appear 1-based.
    const QString format = kind == NgKind ? QStringLiteral("%1//camera%2//detect%3//NG")
                                          : QStringLiteral("%1//camera%2//detect%3//OK");
    return QDir::cleanPath(QDir(m_dir).absoluteFilePath(
        format.arg(QStringLiteral("./alarmimage")).arg(camera + 1).arg(detection + 1)));
}

QString ResultImageStore::testImageFolder(int camera, int detection) const
{
    // Camera and detection digits are joined with no separator, so camera 0, detection 2 gives
    // originalimage/cammer13 under m_dir.
    return QDir::cleanPath(QDir(m_dir).absoluteFilePath(
        QStringLiteral("%1//cammer%2%3").arg(QStringLiteral("./originalimage")).arg(camera + 1).arg(detection + 1)));
}

void ResultImageStore::createFolders()
{
    for (int c = 0; c < m_sizes.size(); ++c) {
        // Runs over all kDetections, not m_detections, so folders exist for detections that have
        // no slot.
        for (int d = 0; d < kDetections; ++d) {
            for (int k = 0; k < 2; ++k) {
                QDir folder(resultFolder(c, d, k));
                if (!folder.mkpath(QStringLiteral("."))) {
                    LOG(ERROR) << "result folder cannot be made: " << folder.path().toStdString();
                    // Only folders the saver writes into count.
                    if (d < m_detections && (k == NgKind ? m_ngLimit : m_okLimit) > 0) {
                        // The list stays sorted and free of duplicates, so writeProblem names the
                        // same first folder each time.
                        QMutexLocker lock(&m_healthMutex);
                        if (!m_unmadeFolders.contains(folder.path())) {
                            m_unmadeFolders << folder.path();
                            m_unmadeFolders.sort();
                        }
                    }
                    // Only the stale cleanup of this folder is skipped; the test-image folder
                    // below is still attempted.
                    continue;
                }
                // Pictures are written under a temporary name and renamed when complete; a
                // killed run can leave such a temporary file behind.
                const QStringList stale = folder.entryList({QStringLiteral("*.jpg.*")}, QDir::Files);
                for (const QString &name : stale)
                    folder.remove(name);
            }
            // A failure here is not recorded; ensureFolder makes the folder again at the first
            // test-image write.
            QDir().mkpath(testImageFolder(c, d));
        }
    }
}

bool ResultImageStore::ensureFolder(const QString &folder) const
{
    // An existing directory costs no lock; the health lock is taken only after mkpath succeeds, so
    // file-system work never runs under it.
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder)) {
        LOG(ERROR) << "picture folder cannot be made: " << folder.toStdString();
        return false;
    }
    LOG(WARNING) << "picture folder made again: " << folder.toStdString();
    QMutexLocker lock(&m_healthMutex);
    m_notices << Text(RecordsTexts::StoreRecreated, m_language).arg(folder);
    m_unmadeFolders.removeAll(folder);
    return true;
}

void ResultImageStore::retryUnmadeFolders() const
{
    // The list is copied under the lock and mkpath runs outside it, relocking per success, so slow
    // folder creation never blocks noteWrite or writeProblem.
    QStringList folders;
    {
        QMutexLocker lock(&m_healthMutex);
        if (m_unmadeFolders.isEmpty())
            return;
        folders = m_unmadeFolders;
    }
    for (const QString &folder : qAsConst(folders)) {
        if (!QDir().mkpath(folder))
            continue;
        LOG(WARNING) << "picture folder made: " << folder.toStdString();
        QMutexLocker lock(&m_healthMutex);
        m_unmadeFolders.removeAll(folder);
        m_notices << Text(RecordsTexts::StoreRecreated, m_language).arg(folder);
    }
}

void ResultImageStore::noteWrite(const QString &folder, bool ok) const
{
    QMutexLocker lock(&m_healthMutex);
    // Binary search over the sorted list. Inserting at the lower bound keeps it sorted and unique:
    // with [a, c], a failed write to b goes between them. A success removes the folder; a repeat
    // of the same outcome changes nothing.
    const auto at = std::lower_bound(m_failingFolders.begin(), m_failingFolders.end(), folder);
    const bool listed = at != m_failingFolders.end() && *at == folder;
    if (ok && listed)
        m_failingFolders.erase(at);
    else if (!ok && !listed)
        m_failingFolders.insert(at, folder);
}

QString ResultImageStore::writeProblem() const
{
    QMutexLocker lock(&m_healthMutex);
    // Folders that could not be made take precedence over folders whose last write failed; the
    // first in sort order is named.
    if (!m_unmadeFolders.isEmpty())
        return Text(RecordsTexts::PicturesCannotWrite, m_language).arg(m_unmadeFolders.first());
    if (!m_failingFolders.isEmpty())
        return Text(RecordsTexts::PicturesCannotWrite, m_language).arg(m_failingFolders.first());
    return QString();
}

QStringList ResultImageStore::takeNotices()
{
    QMutexLocker lock(&m_healthMutex);
    QStringList lines;
    // Swapping empties the member and hands back every queued line in one locked step.
    lines.swap(m_notices);
    return lines;
}

bool ResultImageStore::validIndex(int camera, int detection, int kind) const
{
    // Kind must be exactly 0 or 1, and detection must be below m_detections, not kDetections.
    return camera >= 0 && camera < m_sizes.size() && detection >= 0 && detection < m_detections
           && (kind == NgKind || kind == OkKind);
}

void ResultImageStore::copyFrame(const QImage &frame, QImage &out)
{
    // out's buffer is reused only when it is out's alone (not shared with the saver's copy of
    // the slot, not a shared frame): writing into it must not copy it first.
    if (out.isNull() || out.size() != frame.size() || out.format() != frame.format() || !out.isDetached())
        out = QImage(frame.size(), frame.format());
    // Indexed pixels are colour-table indices, so the table must travel with them.
    if (frame.format() == QImage::Format_Indexed8)
        out.setColorTable(frame.colorTable());
    // A 32-bit frame of width 1000 gives 4000, which equals bytesPerLine, so one memcpy suffices.
    // An 8-bit frame of width 1001 gives 1001, but its lines are padded to 1004 bytes, so it is
    // copied row by row.
    const int rowBytes = frame.width() * frame.depth() / 8;
    uchar *bits = out.bits();  // never shared: no copy on write
    const int outLine = out.bytesPerLine();
    if (frame.bytesPerLine() == rowBytes && outLine == rowBytes) {
        std::memcpy(bits, frame.constBits(), size_t(rowBytes) * size_t(frame.height()));
    } else {
        for (int y = 0; y < frame.height(); ++y)
            std::memcpy(bits + size_t(y) * size_t(outLine), frame.constScanLine(y), size_t(rowBytes));
    }
}

bool ResultImageStore::fillSlot(int camera, int detection, int kind, const QImage &picture)
{
    if (!validIndex(camera, detection, kind) || picture.size() != m_sizes[camera])
        return false;
    // The conversion runs before the lock is taken, keeping the mutex held only for the copy.
    const QImage rgb = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    QMutexLocker lock(m_mutex);
    Content &c = m_slots[slotIndex(camera, detection, kind)].content;
    // Dropping a shared frame first makes copyFrame allocate a buffer of the slot's own instead of
    // writing into the producer's buffer.
    if (c.step.frameShared)
        c.step.frame = QImage();
    copyFrame(rgb, c.step.frame);
    c.step.frameShared = false;
    // An unannotated slot is shown as its frame alone; the regions and notes of the earlier
    // picture are dropped.
    c.annotated = false;
    c.kind = kind;
    c.doorText.clear();
    c.step.regions.clear();
    c.notes.clear();
    return true;
}

bool ResultImageStore::SaveFailImage(int camera, int step, int kind, const StepAnnotation &annotation)
{
    if (camera < 0 || camera >= cameraCount() || annotation.frame.size() != frameSize(camera))
        return false;
    if (!fillAnnotated(camera, step, kind, annotation))
        return false;
    // noteNgRegion keeps only the first nonzero value, so a later step's failing region does not
    // replace an earlier one.
    const int firstNg = ResultImagePainter::firstFailingRegion(annotation);
    if (firstNg > 0)
        noteNgRegion(camera, step, firstNg);
    return true;
}

bool ResultImageStore::UpdateFailImage(int camera, int step, int kind, int &imageState)
{
    // States without a note text give an empty note: false is returned and imageState is left as
    // it was. The state advances only after the note is stored.
    const QString note = ResultImagePainter::noteText(imageState, m_language);
    if (note.isEmpty() || camera < 0 || camera >= cameraCount())
        return false;
    if (!addNote(camera, step, kind, note))
        return false;
    imageState = ResultImagePainter::nextState(imageState);
    return true;
}

bool ResultImageStore::fillAnnotated(int camera, int detection, int kind, const StepAnnotation &step)
{
    if (!validIndex(camera, detection, kind) || step.frame.size() != m_sizes[camera])
        return false;
    // The regions draw copies of their shapes, so the saver may paint them at any later time.
    // A shared frame is kept as it is (its producer writes elsewhere); any other is copied.
    const QString door = step.doorTriggered ? ResultImagePainter::doorText(m_language) : QString();
    QMutexLocker lock(m_mutex);
    Content &c = m_slots[slotIndex(camera, detection, kind)].content;
    if (step.frameShared) {
        // Assigning a shared frame only adds a reference; no pixels are copied.
        c.step.frame = step.frame;
    } else {
        if (c.step.frameShared)
            c.step.frame = QImage();
        copyFrame(step.frame, c.step.frame);
    }
    c.step.frameShared = step.frameShared;
    c.step.doorTriggered = step.doorTriggered;
    c.step.regions = step.regions;
    c.step.showAllParams = step.showAllParams;
    c.step.alarmArea = step.alarmArea;
    c.annotated = true;
    c.kind = kind;
    c.doorText = door;
    // Notes belong to one picture; a new fill starts with none.
    c.notes.clear();
    return true;
}

bool ResultImageStore::addNote(int camera, int detection, int kind, const QString &note)
{
    if (!validIndex(camera, detection, kind))
        return false;
    QMutexLocker lock(m_mutex);
    // Notes accumulate in call order; the slot is not marked pending here.
    m_slots[slotIndex(camera, detection, kind)].content.notes.append(note);
    return true;
}

void ResultImageStore::copyContentLocked(const Content &from, Content &out)
{
    // The frame is shared, not copied: nobody writes into a slot's frame while another copy of
    // it lives (copyFrame allocates anew then).
    out.step.frame = from.step.frame;
    out.step.frameShared = from.step.frameShared;
    out.step.doorTriggered = from.step.doorTriggered;
    out.step.regions = from.step.regions;
    out.step.showAllParams = from.step.showAllParams;
    out.step.alarmArea = from.step.alarmArea;
    out.annotated = from.annotated;
    out.kind = from.kind;
    out.doorText = from.doorText;
    out.notes = from.notes;
}

void ResultImageStore::render(const Content &content, const QSize &size, QImage &picture)
{
    // Three cases: a never-filled slot renders black at the slot size, an annotated one is painted
    // by the painter, and any other frame is widened. Notes are drawn over all three.
    if (content.step.frame.isNull()) {
        // Never filled: black, as an empty slot always was.
        if (picture.size() != size || picture.format() != QImage::Format_RGB32)
            picture = QImage(size, QImage::Format_RGB32);
        picture.fill(0);
    } else if (content.annotated) {
        ResultImagePainter::paintSlot(picture, content.step, content.kind, content.doorText);
    } else {
        ResultImagePainter::widen(content.step.frame, picture);
    }
    ResultImagePainter::drawNotes(picture, content.notes);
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
    // The content is copied under the lock and rendered after it is released, so painting never
    // holds m_mutex.
    Content content;
    {
        QMutexLocker lock(m_mutex);
        copyContentLocked(m_slots[slotIndex(camera, detection, kind)].content, content);
    }
    render(content, m_sizes[camera], out);
    return true;
}

void ResultImageStore::markPending(int camera, int detection, bool ng, bool ok)
{
    // NgKind is passed only to check camera and detection. Flags are only ever set here; clearing
    // them is left to the saver through slotLocked.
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
    // Zero means no failing region has been recorded yet.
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
    // The pointer refers into m_slots and is valid only while mutex() is held; a bad index gives
    // nullptr.
    return validIndex(camera, detection, kind) ? &m_slots[slotIndex(camera, detection, kind)] : nullptr;
}

bool ResultImageStore::saveTestImage(int camera, int detection, const uchar *data, int width,
                                     int height, bool colour, const QDateTime &time) const
{
    // Bounds are 8 cameras and kDetections, not the configured counts, so any camera up to 8 can
    // write test images.
    if (camera < 0 || camera >= 8 || detection < 0 || detection >= kDetections || !data)
        return false;
    QImage image;
    if (colour) {
        // The QImage wraps data without copying it, with a stride of width * 4, or width for grey.
        // data must stay valid until the save below finishes.
        image = QImage(data, width, height, width * 4, QImage::Format_RGB32);
    } else {
        image = QImage(data, width, height, width, QImage::Format_Indexed8);
        QVector<QRgb> grey(256);
        for (int g = 0; g < 256; ++g)
            grey[g] = qRgb(g, g, g);
        image.setColorTable(grey);
    }
    const QString folder = testImageFolder(camera, detection);
    // The name carries the time to the millisecond; two saves within the same millisecond map to
    // the same path.
    const QString path = QStringLiteral("%1/template%2.bmp")
                             .arg(folder, time.toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
    QSaveFile file(path);
    // Evaluation stops at the first failure. The folder is ensured first, then the file is opened,
    // encoded and committed. Any failure marks the folder failing, and QSaveFile leaves an earlier
    // file of that name untouched.
    if (!ensureFolder(folder) || !file.open(QIODevice::WriteOnly) || !image.save(&file, "BMP") || !file.commit()) {
        LOG(WARNING) << "test image not written: " << path.toStdString();
        noteWrite(folder, false);
        return false;
    }
    // A successful write clears the folder from the failing list.
    noteWrite(folder, true);
    return true;
}

/*
 * Keeps, per step, m_slots template images (an empty Mat is an invalid slot), an optional ignore
 * image and a three-place NG ring, and mirrors templates and ignore images to BMP files in a
 * per-camera, per-step folder. load fills the steps from disk first. After that, resample,
 * addTemplate, deleteTemplate and deleteAll change memory and files together, and each calls
 * recount so that templateCount follows the non-empty slots. load and deleteAll put a synthetic
 * image into an empty slot 0, and deleteTemplate refuses slot 0. Ignore edits reach disk only
 * through saveIgnore.
 */
#include "templatelibrary.h"

#include "bmpfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <glog/logging.h>

#include <algorithm>

// A maxTemplates below 1 still gives one slot; every slot starts as an empty Mat with no pixels.
TemplateLibrary::TemplateLibrary(int cameraIndex, int width, int height, bool colour,
                                 int maxTemplates, const QString &workDir)
    : m_camera(cameraIndex), m_width(width), m_height(height), m_colour(colour),
      m_slots(std::max(1, maxTemplates)), m_dir(workDir)
{
    for (auto &library : m_templates)
        library.resize(size_t(m_slots));
}

QString TemplateLibrary::folder(int step) const
{
    // Camera 0, step 2 gives the folder "cammer13" under the working directory.
    return QDir(m_dir).filePath(QStringLiteral("cammer%1%2").arg(m_camera + 1).arg(step + 1));
}

QString TemplateLibrary::templatePath(int step, int slot) const
{
    return QDir(folder(step)).filePath(QStringLiteral("template%1.bmp").arg(slot));
}

QString TemplateLibrary::ignorePath(int step) const
{
    return QDir(folder(step)).filePath(QStringLiteral("ignorepoint.bmp"));
}

cv::Mat TemplateLibrary::syntheticTemplate() const
{
    cv::Mat image(m_height, m_width, frameType(), cv::Scalar::all(0));
    // For 640 x 480 the white block spans x 160..480 and y 120..360; the intersection keeps the
    // rectangle inside tiny frames.
    const int x0 = m_width / 4, x1 = (m_width / 4) * 3;
    const int y0 = m_height / 4, y1 = (m_height / 4) * 3;
    const cv::Scalar white = m_colour ? cv::Scalar(255, 255, 255, 0) : cv::Scalar(255);
    image(cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1) & cv::Rect(0, 0, m_width, m_height))
        .setTo(white);
    return image;
}

void TemplateLibrary::recount(int step)
{
    m_count[step] = int(std::count_if(m_templates[step].begin(), m_templates[step].end(),
                                      [](const cv::Mat &m) { return !m.empty(); }));
}

// Resets the templates, the ignore images and the shown slot of every step; the NG ring and its
// counters are left as they are.
void TemplateLibrary::load(int steps)
{
    const int wantedDepth = m_colour ? 32 : 8;
    for (int s = 0; s < kSteps; ++s) {
        for (cv::Mat &slot : m_templates[s])
            slot.release();
        m_ignore[s].release();
        m_shown[s] = 0;
        if (s >= steps) {
            m_count[s] = 0;
            continue;
        }
        for (int i = 0; i < m_slots; ++i) {
            const QString path = templatePath(s, i);
            if (!QFileInfo::exists(path))
                continue;
            cv::Mat image;
            int depth = 0;
            // A file is kept only with the camera's size and bit depth (32 for colour, 8 for
            // grey); otherwise the slot stays invalid and a warning is logged.
            if (BmpFile::read(path, image, &depth) && image.cols == m_width &&
                image.rows == m_height && depth == wantedDepth)
                m_templates[s][size_t(i)] = image;
            else
                LOG(WARNING) << "template " << path.toStdString() << " does not fit the camera";
        }
        // Slot 0 is never left empty for a loaded step.
        if (m_templates[s][0].empty())
            m_templates[s][0] = syntheticTemplate();
        recount(s);

        cv::Mat ignore;
        int depth = 0;
        // An ignore file with no non-zero pixel is not kept, since an empty Mat already stands for
        // all zero.
        if (BmpFile::read(ignorePath(s), ignore, &depth) && depth == 8 && ignore.cols == m_width &&
            ignore.rows == m_height && cv::countNonZero(ignore) > 0)
            m_ignore[s] = ignore;
    }
}

bool TemplateLibrary::isValid(int step, int slot) const
{
    return stepOk(step) && slotOk(slot) && !m_templates[step][size_t(slot)].empty();
}

const cv::Mat &TemplateLibrary::image(int step, int slot) const
{
    if (!stepOk(step) || !slotOk(slot))
        return m_empty;
    return m_templates[step][size_t(slot)];
}

int TemplateLibrary::templateCount(int step) const
{
    return stepOk(step) ? m_count[step] : 0;
}

int TemplateLibrary::shownTemplate(int step) const
{
    return stepOk(step) ? m_shown[step] : 0;
}

void TemplateLibrary::setShownTemplate(int step, int slot)
{
    if (stepOk(step) && slotOk(slot))
        m_shown[step] = slot;
}

bool TemplateLibrary::resample(int step, const cv::Mat &frame)
{
    if (!stepOk(step) || frame.cols != m_width || frame.rows != m_height ||
        frame.type() != frameType())
        return false;
    // Memory is updated even if the write below fails; the return value reports only the write.
    frame.copyTo(m_templates[step][0]);
    recount(step);
    QDir().mkpath(folder(step));
    return BmpFile::write(templatePath(step, 0), m_templates[step][0]);
}

// Chooses the file to overwrite when all slots are valid: the oldest by modification time, ties
// broken by name. With template0 oldest, then template3, then template1, pick is 1 and slot 3 is
// returned.
int TemplateLibrary::slotFromFiles(int step) const
{
    static const QRegularExpression number(QStringLiteral("^template(\\d+)\\.bmp$"));
    QFileInfoList files = QDir(folder(step)).entryInfoList(
        QStringList{QStringLiteral("template*.bmp")}, QDir::Files);
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime ta = a.lastModified(), tb = b.lastModified();
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    // Only names with a slot number take part; the first is skipped when it is template0.
    QFileInfoList numbered;
    for (const QFileInfo &f : files)
        if (number.match(f.fileName()).hasMatch())
            numbered.append(f);
    int pick = 0;
    if (!numbered.isEmpty() && numbered.first().fileName() == QLatin1String("template0.bmp"))
        pick = 1;
    if (pick >= numbered.size())
        return m_slots - 1;  // no file to replace: the last slot takes the image
    const QFileInfo chosen = numbered.at(pick);
    bool ok = false;
    const int slot = number.match(chosen.fileName()).captured(1).toInt(&ok);
    // A number that does not parse, or a slot beyond the slot count, deletes that file and hands
    // over the last slot.
    if (!ok || slot >= m_slots) {
        QFile::remove(chosen.filePath());
        return m_slots - 1;
    }
    return slot;
}

int TemplateLibrary::addTemplate(int step, const cv::Mat &image)
{
    // With one slot, only resample can change the library.
    if (m_slots <= 1)
        return AddRefusedSingleSlot;
    if (!stepOk(step) || image.cols != m_width || image.rows != m_height ||
        image.type() != frameType())
        return AddBadImage;
    int slot = -1;
    for (int i = 0; i < m_slots; ++i) {
        if (m_templates[step][size_t(i)].empty()) {
            slot = i;
            break;
        }
    }
    if (slot < 0)
        slot = slotFromFiles(step);
    // copyTo reuses the slot's buffer when its size and type already match.
    image.copyTo(m_templates[step][size_t(slot)]);
    recount(step);
    QDir().mkpath(folder(step));
    // The image stays in memory even when the file cannot be written.
    if (!BmpFile::write(templatePath(step, slot), m_templates[step][size_t(slot)]))
        return AddWriteFailed;
    return slot;
}

bool TemplateLibrary::deleteTemplate(int step, int slot)
{
    // The first template stays (re-sampling replaces it); an empty slot has nothing to delete.
    if (!stepOk(step) || !slotOk(slot) || slot == 0 || m_templates[step][size_t(slot)].empty())
        return false;
    m_templates[step][size_t(slot)].release();
    recount(step);
    QFile::remove(templatePath(step, slot));
    return true;
}

// Gives every step, loaded or not, a count of 1 with slot 0 kept in memory, while the "template*"
// pattern also removes template0.bmp from disk.
void TemplateLibrary::deleteAll()
{
    for (int s = 0; s < kSteps; ++s) {
        for (int i = 1; i < m_slots; ++i)
            m_templates[s][size_t(i)].release();
        if (m_templates[s][0].empty())
            m_templates[s][0] = syntheticTemplate();
        m_count[s] = 1;
        m_shown[s] = 0;
        QDir dir(folder(s));
        const QStringList files =
            dir.entryList(QStringList{QStringLiteral("template*")}, QDir::Files);
        for (const QString &name : files)
            dir.remove(name);
    }
}

const cv::Mat &TemplateLibrary::ignoreImage(int step) const
{
    return stepOk(step) ? m_ignore[step] : m_empty;
}

cv::Mat &TemplateLibrary::editIgnoreImage(int step)
{
    // An out-of-range step is clamped to the first or last step instead of being refused; edits
    // reach disk only through saveIgnore.
    cv::Mat &image = m_ignore[std::clamp(step, 0, kSteps - 1)];
    if (image.empty())
        image = cv::Mat(m_height, m_width, CV_8UC1, cv::Scalar(0));
    return image;
}

void TemplateLibrary::clearIgnore(int step, const QRect &rect)
{
    if (!stepOk(step))
        return;
    if (!m_ignore[step].empty()) {
        // The rectangle is clipped to the frame, so parts outside the image are ignored.
        const cv::Rect r = cv::Rect(rect.x(), rect.y(), rect.width(), rect.height()) &
                           cv::Rect(0, 0, m_width, m_height);
        if (r.area() > 0)
            m_ignore[step](r).setTo(0);
    }
    // Saves even when nothing changed; an empty ignore image is written as a zero file.
    saveIgnore(step);
}

void TemplateLibrary::clearIgnoreAll(int step)
{
    if (!stepOk(step))
        return;
    m_ignore[step].release();
    saveIgnore(step);
}

bool TemplateLibrary::saveIgnore(int step) const
{
    if (!stepOk(step))
        return false;
    QDir().mkpath(folder(step));
    // A zero file on disk makes load keep the step's ignore image empty.
    if (m_ignore[step].empty())
        return BmpFile::write(ignorePath(step),
                              cv::Mat(m_height, m_width, CV_8UC1, cv::Scalar(0)));
    return BmpFile::write(ignorePath(step), m_ignore[step]);
}

void TemplateLibrary::storeNgPicture(int step, const cv::Mat &frame)
{
    if (!stepOk(step) || frame.empty())
        return;
    // The place is the counter mod 3: counter 4 writes place 1, and the oldest of the three
    // pictures is overwritten.
    frame.copyTo(m_ng[step][m_ngCounter[step] % kNgRing]);
    ++m_ngCounter[step];
}

cv::Mat TemplateLibrary::ngPicture(int step, int place) const
{
    if (!stepOk(step) || place < 0 || place >= kNgRing || m_ng[step][place].empty())
        return cv::Mat(m_height, m_width, frameType(), cv::Scalar::all(0));
    return m_ng[step][place];
}

int TemplateLibrary::ngCounter(int step) const
{
    return stepOk(step) ? m_ngCounter[step] : 0;
}

// Counts total() x elemSize() of each non-empty buffer: a 640 x 480 colour template is 1,228,800
// bytes.
size_t TemplateLibrary::pixelBytes() const
{
    size_t bytes = 0;
    auto add = [&bytes](const cv::Mat &m) {
        if (!m.empty())
            bytes += m.total() * m.elemSize();
    };
    for (int s = 0; s < kSteps; ++s) {
        for (const cv::Mat &m : m_templates[s])
            add(m);
        add(m_ignore[s]);
        for (const cv::Mat &m : m_ng[s])
            add(m);
    }
    return bytes;
}

/*
 * Lists the picture files of one browser choice and loads the one a row points to. folder() turns
 * source, camera and detection into a directory under the working directory. build() checks that
 * the directory exists and passes it to templateRows or recordRows, which each list it with one
 * glob and sort by their own rule. load() later reads the path a row kept and reports gone when
 * the file is missing or cannot be read. Nothing is cached between calls, so every build() lists
 * the folder afresh.
 */
#include "imagepicklist.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// Returned by reference from goneText(), so the caller picks the language when it shows the text.
const LangText kGoneText = {{"图片已不在磁盘上", "Picture no longer on disk", "圖片已不在磁碟上",
                             "画像はディスク上にありません"}};

const QString kTemplatePattern = QStringLiteral("template*.bmp");
const QString kRecordPattern = QStringLiteral("*.jpg");

// The slot number of "template<n>.bmp", or -1 for any other name.
int slotNumber(const QString &name)
{
    // Static, so the pattern is compiled once. Because it is case-insensitive, "Template3.BMP"
    // gives slot 3 just as "template3.bmp" does.
    static const QRegularExpression number(QStringLiteral("^template(\\d+)\\.bmp$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = number.match(name);
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    // toInt fails on a digit run too long for an int. Such a name returns -1 and sorts with the
    // unnumbered names.
    const int slot = m.captured(1).toInt(&ok);
    return ok ? slot : -1;
}

QFileInfoList files(const QString &folder, const QString &pattern)
{
    // Unsorted here: every source sorts by its own rule below.
    return QDir(folder).entryInfoList(QStringList{pattern}, QDir::Files, QDir::Unsorted);
}

QVector<ImagePickList::Row> templateRows(const QString &folder)
{
    QFileInfoList list = files(folder, kTemplatePattern);
    // Sorts by number, not text: template1, template10, templateA and template2 come out as
    // template1, template2, template10, templateA.
    std::sort(list.begin(), list.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const int sa = slotNumber(a.fileName()), sb = slotNumber(b.fileName());
        // Exactly one of the two is unnumbered, so a goes first only when b is the unnumbered one.
        if ((sa < 0) != (sb < 0))
            return sb < 0;  // numbered names first
        if (sa != sb)
            return sa < sb;
        // Equal slots, such as template3.bmp and template03.bmp, or two unnumbered names, fall
        // back to the plain name so the order is fixed.
        return a.fileName() < b.fileName();
    });
    QVector<ImagePickList::Row> rows;
    rows.reserve(list.size());
    // The row text is the file name, a blank and the last-modified time in kTemplateTimeFormat.
    // The path is absolute, so the row still resolves after the folder changes.
    for (const QFileInfo &f : list)
        rows.append({f.fileName() + QLatin1Char(' ') +
                         f.lastModified().toString(QLatin1String(ImagePickList::kTemplateTimeFormat)),
                     f.absoluteFilePath()});
    return rows;
}

QVector<ImagePickList::Row> recordRows(const QString &folder)
{
    // The modification time is read once per file: reading it converts to local time, far
    // too slow to repeat in the comparisons of a sort over a full folder.
    struct Entry {
        qint64 modified;
        QString name;
        QString path;
    };
    const QFileInfoList list = files(folder, kRecordPattern);
    std::vector<Entry> entries;
    entries.reserve(size_t(list.size()));
    for (const QFileInfo &f : list)
        entries.push_back({f.lastModified().toMSecsSinceEpoch(), f.fileName(), f.absoluteFilePath()});
    // Newest first. Equal milliseconds put the greater name first, e.g. b.jpg before a.jpg, so two
    // listings of an unchanged folder agree.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.modified != b.modified)
            return a.modified > b.modified;
        return a.name > b.name;
    });
    QVector<ImagePickList::Row> rows;
    rows.reserve(int(entries.size()));
    // The entries are dropped after this loop, so their strings are moved, not copied.
    for (Entry &e : entries)
        rows.append({std::move(e.name), std::move(e.path)});
    return rows;
}

} // namespace

// Ids are 0-based here and 1-based in the names: camera 0, detection 1 gives "cammer12" for
// templates and "alarmimage/camera1/detect2/OK" for OK records.
QString ImagePickList::folder(const QString &workDir, int source, int camera, int detection)
{
    // Negative ids give an empty folder, which build() turns into no rows.
    if (camera < 0 || detection < 0)
        return {};
    const QDir dir(workDir);
    switch (source) {
    case kSourceTemplates:
        return dir.filePath(QStringLiteral("cammer%1%2").arg(camera + 1).arg(detection + 1));
    case kSourceRecordOk:
        return dir.filePath(QStringLiteral("alarmimage/camera%1/detect%2/OK").arg(camera + 1).arg(detection + 1));
    case kSourceRecordNg:
        return dir.filePath(QStringLiteral("alarmimage/camera%1/detect%2/NG").arg(camera + 1).arg(detection + 1));
    // Live, latest NG and unknown sources list nothing.
    default:
        return {};
    }
}

QVector<ImagePickList::Row> ImagePickList::build(const QString &workDir, int source, int camera, int detection)
{
    const QString dir = folder(workDir, source, camera, detection);
    // An empty folder name, or a path that is not an existing directory, yields no rows instead of
    // an error.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return {};
    // Only the two record sources reach here besides templates, because folder() returned empty
    // for all others.
    return source == kSourceTemplates ? templateRows(dir) : recordRows(dir);
}

ImagePickList::Picture ImagePickList::load(const QString &path)
{
    Picture picture;
    // The default Picture already has gone set and a null image, so a missing path needs no
    // further work.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return picture;
    QImageReader reader(path);
    picture.image = reader.read();
    // The file existed but could not be decoded, or was removed between the check and the read:
    // gone as well.
    picture.gone = picture.image.isNull();
    return picture;
}

const LangText &ImagePickList::goneText()
{
    return kGoneText;
}

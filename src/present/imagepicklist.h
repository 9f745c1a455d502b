#pragma once

#include "base/language.h"

#include <QImage>
#include <QString>
#include <QVector>

// The file list of the image browser: which pictures a choice of source, camera and detection
// offers, one row per file, and the picture a chosen row stands for.
//
// Folders (working directory, %1 = camera + 1, %2 = detection + 1):
//   source 0 templates   cammer%1%2/template*.bmp                 slot order (below)
//   source 3 OK record   alarmimage/camera%1/detect%2/OK/*.jpg    newest first
//   source 4 NG record   alarmimage/camera%1/detect%2/NG/*.jpg    newest first
//   source 1 (live) and 2 (latest NG) list nothing.
//
// Every row carries the absolute path of the file it was listed from. A chosen row is resolved
// through that path and never through a fresh listing: the saver writes and prunes the record
// folders while the list is shown, so the n-th file of a new listing is often another picture
// than the n-th row the operator tapped. A pruned file loads as gone.
//
// Plain file reads, no state: any thread.
class ImagePickList {
public:
    // The picture sources of the browser's source buttons.
    static constexpr int kSourceTemplates = 0;
    static constexpr int kSourceLive = 1;
    static constexpr int kSourceLatestNg = 2;
    static constexpr int kSourceRecordOk = 3;
    static constexpr int kSourceRecordNg = 4;
    static constexpr int kSourceCount = 5;

    // The time stamp of a template row.
    static constexpr const char *kTemplateTimeFormat = "yyyy-MM-dd hh.mm.ss";

    struct Row {
        QString text;  // what the list shows
        QString path;  // the absolute path of the file the row stands for
    };

    struct Picture {
        QImage image;      // null when gone
        bool gone = true;  // the file has disappeared or cannot be read
    };

    // The rows of a choice; camera and detection are 0-based. Templates: file name, a blank and
    // the file's last-modified time (kTemplateTimeFormat), ordered by slot number (template0,
    // template1, …, template10; names without a number after those, by name). Records: file
    // name, newest first by modification time (equal times: the greater name first). Sources 1
    // and 2, negative ids, an unknown source and a missing folder give no rows.
    static QVector<Row> build(const QString &workDir, int source, int camera, int detection);

    // The folder listed for a choice (empty for sources that list nothing).
    static QString folder(const QString &workDir, int source, int camera, int detection);

    // The picture of a row's path; gone when the file has disappeared or cannot be read.
    static Picture load(const QString &path);

    // "Picture no longer on disk", for the place where a gone picture would have been shown.
    static const LangText &goneText();
};

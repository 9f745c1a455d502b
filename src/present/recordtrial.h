#pragma once

// "Try on the record": the edited regions of one camera's step judged over the pictures that
// step already left behind, before the setter saves them.
//
// The pictures are the step's OK and NG result pictures ("alarmimage/camera<c>/detect<d>/OK"
// and ".../NG", c and d from 1) and the latest NG pictures of the camera's ring (in memory).
// Each picture is judged under the running set and under the edited set; the rows list the
// pictures whose verdict changes first.
//
// How a picture becomes the engine's frame: a result picture was painted over the frame the
// run used, that is the corrected frame (registration and positioning already applied), and so
// is a ring picture. The picture is therefore judged as it stands, without alignment: aligning
// it again would correct twice. A stored picture is decoded in the camera's format: grey
// cameras as the JPEG's luminance (the picture was the grey frame widened to g * 0x010101, so
// its luminance is the frame's grey), colour cameras as 32-bit (b, g, r, 0) like a captured
// frame. The region outlines the saver paints lie on the regions' own border pixels, where the
// run would find them as defects: the pixels of the running set's outlines (the set that painted
// the pictures) are taken back from the nearest pixel off the outline before the run. The rest
// of the annotation (labels above the regions, the result word, found boxes of NG pictures) is
// left as it is and seen alike under both sets. Temperatures are not in a picture: temperature
// regions do not take part in the verdicts here.
//
// Work: the pictures are shared out to worker threads of the global thread pool (one per core);
// each worker trains its own two engines (running and edited) of the step from the camera's
// templates and ignore images, read from the working directory by a TemplateLibrary of the
// trial's own: the station's objects are never touched. Under the edited set only the regions
// that differ from the running set are judged again when the step's ignore areas are the same
// and the brightness match is off; every other region's result is the one the running set gave
// it (a region's result depends only on itself, the step's permission map and templates).
//
// progress() and finished() arrive on the thread the object lives in (the GUI thread); nothing
// there waits for the workers. Destroying the object cancels the trial; the workers end after
// their current picture and nothing is delivered any more.

#include "engine/detectionengine.h"
#include "engine/detectionset.h"
#include "params/sysparam.h"

#include <QMetaType>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVector>

#include <opencv2/core.hpp>

#include <memory>

class RecordTrial : public QObject {
    Q_OBJECT
public:
    // The record folders of a step, under the working directory (%1 camera + 1, %2 step + 1).
    static constexpr const char *kNgFolder = "alarmimage/camera%1/detect%2/NG";
    static constexpr const char *kOkFolder = "alarmimage/camera%1/detect%2/OK";
    // A stored picture larger than this is not read (a 20-megapixel frame as JPEG stays far below).
    static constexpr qint64 kMaxPictureBytes = qint64(64) << 20;

    // A stored file (path) or a picture in memory (image, e.g. a deep copy of an NG ring place;
    // path empty). An image in memory is a frame as the run used it (CV_8UC1, or CV_8UC4 for a
    // colour camera).
    struct Picture {
        QString name;
        QString path;
        cv::Mat image;
    };

    struct Input {
        int camera = 0;   // 0-based
        int step = 0;     // 0-based
        QSize frame;      // the camera's frame size
        bool colour = false;
        SysParam params{};                             // a copy of the running parameters
        std::shared_ptr<const DetectionSet> running;   // the running set (a copy nobody changes)
        std::shared_ptr<const DetectionSet> edited;    // the edited set (likewise)
        QString workDir;                               // templates, ignore images, record folders
        QVector<Picture> pictures;
    };

    struct Row {
        QString name;
        QString path;
        bool runningOk = true;
        bool editedOk = true;
        bool changed = false;
        // 1-based number of the first failing region under the edited set, or under the running
        // set when the edited set passes the picture; 0 when both pass it.
        int firstNgRegion = 0;
        int index = -1;   // the picture's place in Input::pictures (for judgeOne)
    };

    struct Outcome {
        QVector<Row> rows;       // verdict changed first, then the rest, each in input order
        int skippedSize = 0;     // pictures of another size than the camera's frame
        int gone = 0;            // files that had gone when they were read
        int unreadable = 0;      // files that are there but are no picture that can be decoded
        bool cancelled = false;  // rows hold the pictures judged before the cancel
    };

    explicit RecordTrial(QObject *parent = nullptr);
    ~RecordTrial() override;

    // The stored pictures of a step: the NG record, then the OK record, each newest first.
    static QVector<Picture> recordPictures(const QString &workDir, int camera, int step);

    // Starts the trial on worker threads; false (and nothing happens) while one runs, or when
    // the input lacks a set or a frame size.
    bool start(const Input &input);
    // The workers stop after their current picture; finished() follows with cancelled set.
    void cancel();
    bool isRunning() const { return m_running; }

    // Judges one picture again and returns the whole results of the step (roiOK, blobBoxes,
    // resultImage), for painting it with its NG spots; null when the picture cannot be read or
    // has another size. Any thread; it trains an engine of its own.
    static std::shared_ptr<const DetectionEngine::Results> judgeOne(const Input &input, int index,
                                                                    bool edited);

    // A picture decoded into the camera's frame format (before the outlines are taken out):
    // empty when it cannot be read; *status receives why.
    enum class Load { Ok, Gone, Unreadable, OtherSize };
    static cv::Mat loadFrame(const Input &input, const Picture &picture, Load *status);

signals:
    void progress(int done, int total);
    void finished(const RecordTrial::Outcome &outcome);

private:
    struct Job;
    void deliverProgress(int done, int total);
    void deliverFinished(const Outcome &outcome);

    std::shared_ptr<Job> m_job;
    bool m_running = false;
};

Q_DECLARE_METATYPE(RecordTrial::Outcome)

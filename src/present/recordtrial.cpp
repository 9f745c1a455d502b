#include "recordtrial.h"

#include "base/boundedfile.h"
#include "engine/judgedfunctions.h"
#include "engine/templatelibrary.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

namespace {

int regionCount(const DetectionSet &set, int step)
{
    return std::min(set.roiCount[step], int(set.rois[step].size()));
}

bool sameRegion(const DetectionSet &a, int k, const DetectionSet &b, int j, int step)
{
    return a.function[step][k] == b.function[step][j] && a.paramA[step][k] == b.paramA[step][j] &&
           a.paramB[step][k] == b.paramB[step][j] && a.paramC[step][k] == b.paramC[step][j] &&
           a.rois[step][size_t(k)]->sameAs(*b.rois[step][size_t(j)]);
}

void appendRegion(DetectionSet &to, const DetectionSet &from, int step, int k)
{
    const int m = int(to.rois[step].size());
    to.rois[step].emplace_back(from.rois[step][size_t(k)]->clone());
    to.masks[step][m] = from.masks[step][k].clone();
    to.function[step][m] = from.function[step][k];
    to.paramA[step][m] = from.paramA[step][k];
    to.paramB[step][m] = from.paramB[step][k];
    to.paramC[step][m] = from.paramC[step][k];
    to.shapeType[step][m] = from.shapeType[step][k];
    to.roiCount[step] = m + 1;
}

// The parameters the trial runs with: the camera judged even while its detection is switched
// off (the setter tries regions), temperature alarms kept out of the step result (a picture
// carries no temperatures).
SysParam trialParams(const RecordTrial::Input &input)
{
    SysParam p = input.params;
    if (input.camera >= 0 && input.camera < SystemLimits::kCameras)
        p.cameraEnable[input.camera] = 1;
    p.tempAlarmNoStop = 1;
    return p;
}

std::unique_ptr<TemplateLibrary> loadLibrary(const RecordTrial::Input &input, const SysParam &p)
{
    auto library = std::make_unique<TemplateLibrary>(input.camera, input.frame.width(),
                                                     input.frame.height(), input.colour,
                                                     p.maxTemplates, input.workDir);
    library->load(input.step + 1);
    return library;
}

// Runs the step with OpenCV's nested parallel loops kept on this thread: the workers already
// use every core.
void runStep(DetectionEngine &engine, int step, const cv::Mat &frame)
{
    cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range &) { engine.run(step, frame); });
}

// The region outlines painted over a stored picture: the saver draws every region of the step
// with its own draw() (a 3-pixel pen centred on the region's border), so the outline lies on the
// border pixels the region judges, where the opening of the run keeps it. Those pixels (grown by
// one for the JPEG's ringing) are taken back from the nearest pixel off the outline: pairs of
// (pixel, source pixel) as indices into the frame, made once from the running set, which is the
// set that painted the pictures.
using Fill = std::vector<std::pair<int, int>>;
constexpr int kOutlineGrowth = 1;

Fill outlineFill(const DetectionSet &set, int step, const QSize &frame)
{
    QImage outline(frame, QImage::Format_RGB32);
    outline.fill(Qt::black);
    {
        QPainter painter(&outline);
        for (int k = 0; k < regionCount(set, step); ++k) {
            painter.setPen(QPen(Qt::white, 1));
            painter.setBrush(Qt::NoBrush);
            set.rois[step][size_t(k)]->draw(painter);
        }
    }
    const int w = frame.width(), h = frame.height();
    cv::Mat mask(h, w, CV_8UC1);
    for (int y = 0; y < h; ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(outline.constScanLine(y));
        uchar *out = mask.ptr<uchar>(y);
        for (int x = 0; x < w; ++x)
            out[x] = (in[x] & 0xFFFFFFu) ? 255 : 0;
    }
    Fill fill;
    if (cv::countNonZero(mask) == 0)
        return fill;
    const int size = 2 * kOutlineGrowth + 1;
    cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(size, size)));
    // Nearest pixel off the outline: the label of the nearest zero pixel.
    cv::Mat distance, labels;
    cv::distanceTransform(mask, distance, labels, cv::DIST_L2, cv::DIST_MASK_5, cv::DIST_LABEL_PIXEL);
    std::vector<int> where(size_t(w) * size_t(h) + 1, -1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!mask.at<uchar>(y, x))
                where[size_t(labels.at<int>(y, x))] = y * w + x;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask.at<uchar>(y, x)) {
                const int from = where[size_t(labels.at<int>(y, x))];
                if (from >= 0)
                    fill.emplace_back(y * w + x, from);
            }
    return fill;
}

void applyFill(cv::Mat &frame, const Fill &fill)
{
    if (fill.empty() || !frame.isContinuous())
        return;
    if (frame.type() == CV_8UC1) {
        uchar *p = frame.data;
        for (const auto &f : fill)
            p[f.first] = p[f.second];
    } else if (frame.type() == CV_8UC4) {
        uint32_t *p = reinterpret_cast<uint32_t *>(frame.data);
        for (const auto &f : fill)
            p[f.first] = p[f.second];
    }
}

// A picture as the engine judges it: a stored picture decoded and its outlines taken out; a
// picture in memory as it is.
cv::Mat judgedFrame(const RecordTrial::Input &input, const RecordTrial::Picture &picture,
                    const Fill &fill, RecordTrial::Load *status)
{
    cv::Mat frame = RecordTrial::loadFrame(input, picture, status);
    if (!frame.empty() && !picture.path.isEmpty())
        applyFill(frame, fill);
    return frame;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// What every worker shares (read only once built): the template library, the two sets and how
// the edited set's regions are judged.

namespace {

struct Plan {
    int step = 0;
    SysParam params{};
    std::unique_ptr<TemplateLibrary> library;
    DetectionSet running;
    DetectionSet edited;
    // The regions of the edited set that are judged again (with the step's ignore areas), and
    // per edited region where its result comes from.
    DetectionSet again;
    enum Source { NotJudged, FromRunning, FromAgain };
    struct Origin {
        Source source = NotJudged;
        int index = -1;
    };
    QVector<Origin> editedOrigin;
    bool againNeeded = false;
    Fill fill;

    explicit Plan(const RecordTrial::Input &input)
        : step(input.step), params(trialParams(input)), library(loadLibrary(input, params)),
          running(input.camera), edited(input.camera), again(input.camera)
    {
        running.copyFrom(*input.running);
        edited.copyFrom(*input.edited);
        fill = outlineFill(running, step, input.frame);
        build();
    }

    QVector<int> ignoreAreas(const DetectionSet &set) const
    {
        QVector<int> out;
        for (int k = 0; k < regionCount(set, step); ++k)
            if (set.function[step][k] == DetectionSet::FnIgnore)
                out.append(k);
        return out;
    }

    void build()
    {
        const int count = regionCount(edited, step);
        editedOrigin.fill(Origin(), count);
        // A region's result depends on the region, the step's permission map (ignore image and
        // ignore areas) and the templates; with the brightness match on also on the template
        // norm, which follows the defect and similarity regions of the set.
        const QVector<int> ignoreRunning = ignoreAreas(running);
        const QVector<int> ignoreEdited = ignoreAreas(edited);
        bool reuse = !params.matchTemplateBrightness && ignoreRunning.size() == ignoreEdited.size();
        for (int i = 0; reuse && i < ignoreEdited.size(); ++i)
            reuse = edited.rois[step][size_t(ignoreEdited[i])]->sameAs(
                *running.rois[step][size_t(ignoreRunning[i])]);

        for (int k : ignoreEdited)
            appendRegion(again, edited, step, k);
        for (int k = 0; k < count; ++k) {
            if (!isJudgedFunction(edited.function[step][k]))
                continue;
            Origin &o = editedOrigin[k];
            if (reuse) {
                for (int j = 0; j < regionCount(running, step); ++j)
                    if (sameRegion(edited, k, running, j, step)) {
                        o.source = FromRunning;
                        o.index = j;
                        break;
                    }
            }
            if (o.source == NotJudged) {
                o.source = FromAgain;
                o.index = int(again.rois[step].size());
                appendRegion(again, edited, step, k);
                againNeeded = true;
            }
        }
    }
};

// A region passes when it is not judged, or is a temperature region (no temperature in a
// picture), or could be evaluated and is OK. geometry: the region's error code.
bool regionPasses(int function, int geometry, bool roiOk)
{
    if (!isJudgedFunction(function) || function == DetectionSet::FnTemperature)
        return true;
    return geometry == DetectionEngine::ErrorNone && roiOk;
}

QVector<int> geometryCodes(const DetectionEngine &engine, const DetectionSet &set, int step)
{
    QVector<int> codes(regionCount(set, step), DetectionEngine::ErrorNone);
    for (int k = 0; k < codes.size(); ++k) {
        cv::Rect r;
        cv::Mat mask;
        codes[k] = engine.regionGeometry(set, step, k, r, mask);
    }
    return codes;
}

// One worker's engines, trained from the plan.
struct Judge {
    const Plan &plan;
    std::unique_ptr<DetectionEngine> running;
    std::unique_ptr<DetectionEngine> again;
    QVector<int> runningCodes;
    QVector<int> editedCodes;

    explicit Judge(const Plan &p) : plan(p)
    {
        // The engine reads the set and never writes it; the plan's sets stay as built.
        running = std::make_unique<DetectionEngine>(const_cast<DetectionSet *>(&p.running),
                                                    p.library.get(), &p.params);
        running->train(p.step);
        runningCodes = geometryCodes(*running, p.running, p.step);
        // A region's error code needs only a trained engine of the frame size.
        editedCodes = geometryCodes(*running, p.edited, p.step);
        if (p.againNeeded) {
            again = std::make_unique<DetectionEngine>(const_cast<DetectionSet *>(&p.again),
                                                      p.library.get(), &p.params);
            again->train(p.step);
        }
    }

    // Judges a frame: the verdicts and the first failing regions (1-based, 0 none).
    void judge(const cv::Mat &frame, bool &runningOk, bool &editedOk, int &firstRunning,
               int &firstEdited)
    {
        const int s = plan.step;
        runStep(*running, s, frame);
        if (again)
            runStep(*again, s, frame);
        const DetectionEngine::Results &r = running->results();
        runningOk = true;
        firstRunning = 0;
        for (int k = 0; k < runningCodes.size(); ++k)
            if (!regionPasses(plan.running.function[s][k], runningCodes[k], r.roiOK[s][k] != 0)) {
                runningOk = false;
                if (!firstRunning)
                    firstRunning = k + 1;
            }
        editedOk = true;
        firstEdited = 0;
        for (int k = 0; k < editedCodes.size(); ++k) {
            const Plan::Origin &o = plan.editedOrigin[k];
            bool ok = true;
            if (o.source == Plan::FromRunning)
                ok = r.roiOK[s][o.index] != 0;
            else if (o.source == Plan::FromAgain)
                ok = again->results().roiOK[s][o.index] != 0;
            if (!regionPasses(plan.edited.function[s][k], editedCodes[k], ok)) {
                editedOk = false;
                if (!firstEdited)
                    firstEdited = k + 1;
            }
        }
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

struct RecordTrial::Job {
    Input input;
    std::unique_ptr<Plan> plan;
    std::atomic<bool> cancel{false};
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<int> live{0};

    enum State { Waiting, Judged, Skipped, Gone, Unreadable };
    struct Entry {
        State state = Waiting;
        Row row;
    };
    std::vector<Entry> entries;   // one per picture, each written by the worker that took it

    // The object the results go to; cleared when it is destroyed.
    QMutex ownerLock;
    RecordTrial *owner = nullptr;

    void post(const std::function<void(RecordTrial *)> &call)
    {
        QMutexLocker lock(&ownerLock);
        if (!owner)
            return;
        RecordTrial *to = owner;
        QMetaObject::invokeMethod(to, [to, call] { call(to); }, Qt::QueuedConnection);
    }

    Outcome outcome() const
    {
        Outcome out;
        out.cancelled = cancel.load();
        QVector<Row> same;
        for (const Entry &entry : entries) {
            switch (entry.state) {
            case Judged: (entry.row.changed ? out.rows : same).append(entry.row); break;
            case Skipped: ++out.skippedSize; break;
            case Gone: ++out.gone; break;
            case Unreadable: ++out.unreadable; break;
            case Waiting: break;
            }
        }
        out.rows += same;
        return out;
    }

    void work()
    {
        {
            Judge judge(*plan);
            const int total = int(entries.size());
            for (int i = next++; i < total && !cancel; i = next++) {
                Entry &entry = entries[size_t(i)];
                const Picture &picture = input.pictures.at(i);
                Load status = Load::Ok;
                const cv::Mat frame = judgedFrame(input, picture, plan->fill, &status);
                switch (status) {
                case Load::Gone: entry.state = Gone; break;
                case Load::Unreadable: entry.state = Unreadable; break;
                case Load::OtherSize: entry.state = Skipped; break;
                case Load::Ok: {
                    Row &row = entry.row;
                    int firstRunning = 0, firstEdited = 0;
                    judge.judge(frame, row.runningOk, row.editedOk, firstRunning, firstEdited);
                    row.name = picture.name;
                    row.path = picture.path;
                    row.index = i;
                    row.changed = row.runningOk != row.editedOk;
                    row.firstNgRegion = !row.editedOk ? firstEdited : firstRunning;
                    entry.state = Judged;
                    break;
                }
                }
                const int finished = ++done;
                post([finished, total](RecordTrial *t) { t->deliverProgress(finished, total); });
            }
        }
        finish();
    }

    void finish()
    {
        if (--live != 0)
            return;
        // Every worker has ended: the entries are complete and no longer written.
        const Outcome out = outcome();
        post([out](RecordTrial *t) { t->deliverFinished(out); });
    }
};

RecordTrial::RecordTrial(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<RecordTrial::Outcome>("RecordTrial::Outcome");
}

RecordTrial::~RecordTrial()
{
    if (m_job) {
        m_job->cancel = true;
        QMutexLocker lock(&m_job->ownerLock);
        m_job->owner = nullptr;
    }
}

QVector<RecordTrial::Picture> RecordTrial::recordPictures(const QString &workDir, int camera, int step)
{
    QVector<Picture> out;
    for (const char *pattern : {kNgFolder, kOkFolder}) {
        const QDir dir(QDir(workDir).filePath(QString::fromLatin1(pattern).arg(camera + 1).arg(step + 1)));
        const QFileInfoList files =
            dir.entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time);
        for (const QFileInfo &f : files)
            out.append({f.fileName(), f.absoluteFilePath(), cv::Mat()});
    }
    return out;
}

bool RecordTrial::start(const Input &input)
{
    if (m_running || !input.running || !input.edited || input.frame.width() <= 0 ||
        input.frame.height() <= 0 || input.step < 0 || input.step >= SystemLimits::kSteps)
        return false;
    auto job = std::make_shared<Job>();
    job->input = input;
    job->entries.resize(size_t(input.pictures.size()));
    job->owner = this;
    if (m_job) {
        QMutexLocker lock(&m_job->ownerLock);
        m_job->owner = nullptr;
    }
    m_job = job;
    m_running = true;

    const int workers = std::max(1, std::min(QThread::idealThreadCount(), int(input.pictures.size())));
    job->live = workers;
    // The first worker reads the templates and builds the plan, then lets the others join.
    QThreadPool::globalInstance()->start([job, workers] {
        if (!job->cancel)
            job->plan = std::make_unique<Plan>(job->input);
        if (job->cancel) {
            job->live = 1;
            job->finish();
            return;
        }
        for (int w = 1; w < workers; ++w)
            QThreadPool::globalInstance()->start([job] { job->work(); });
        job->work();
    });
    return true;
}

void RecordTrial::cancel()
{
    if (m_job && m_running)
        m_job->cancel = true;
}

void RecordTrial::deliverProgress(int done, int total)
{
    if (m_running)
        emit progress(done, total);
}

void RecordTrial::deliverFinished(const Outcome &outcome)
{
    m_running = false;
    emit finished(outcome);
}

cv::Mat RecordTrial::loadFrame(const Input &input, const Picture &picture, Load *status)
{
    *status = Load::Unreadable;
    cv::Mat frame;
    if (picture.path.isEmpty()) {
        // A frame in memory as the run used it.
        if (picture.image.type() == CV_8UC1 || picture.image.type() == CV_8UC4)
            frame = picture.image;
        else if (picture.image.type() == CV_8UC3)
            cv::cvtColor(picture.image, frame, cv::COLOR_BGR2BGRA);
        else
            return cv::Mat();
    } else {
        QByteArray bytes;
        QString problem;
        if (!readBoundedFile(picture.path, kMaxPictureBytes, &bytes, &problem)) {
            if (problem.isEmpty())
                *status = Load::Gone;
            return cv::Mat();
        }
        const cv::Mat data(1, bytes.size(), CV_8UC1, bytes.data());
        const int flags = (input.colour ? cv::IMREAD_COLOR : cv::IMREAD_GRAYSCALE) |
                          cv::IMREAD_IGNORE_ORIENTATION;
        try {
            frame = cv::imdecode(data, flags);
        } catch (const cv::Exception &) {
            frame.release();
        }
        if (frame.empty())
            return cv::Mat();
        if (input.colour) {
            // 32-bit like a captured colour frame: bytes b, g, r, 0.
            cv::Mat bgra(frame.size(), CV_8UC4);
            const int fromTo[] = {0, 0, 1, 1, 2, 2, 3, 3};
            const cv::Mat zero = cv::Mat::zeros(frame.size(), CV_8UC1);
            const cv::Mat sources[] = {frame, zero};
            cv::mixChannels(sources, 2, &bgra, 1, fromTo, 4);
            frame = bgra;
        }
    }
    if (frame.cols != input.frame.width() || frame.rows != input.frame.height()) {
        *status = Load::OtherSize;
        return cv::Mat();
    }
    *status = Load::Ok;
    return frame;
}

std::shared_ptr<const DetectionEngine::Results> RecordTrial::judgeOne(const Input &input, int index,
                                                                      bool edited)
{
    const std::shared_ptr<const DetectionSet> &chosen = edited ? input.edited : input.running;
    if (!chosen || index < 0 || index >= input.pictures.size() || input.step < 0 ||
        input.step >= SystemLimits::kSteps)
        return nullptr;
    if (!input.running)
        return nullptr;
    Load status = Load::Ok;
    const cv::Mat frame = judgedFrame(input, input.pictures.at(index),
                                      outlineFill(*input.running, input.step, input.frame), &status);
    if (status != Load::Ok)
        return nullptr;
    const SysParam p = trialParams(input);
    const std::unique_ptr<TemplateLibrary> library = loadLibrary(input, p);
    DetectionSet set(input.camera);
    set.copyFrom(*chosen);
    DetectionEngine engine(&set, library.get(), &p);
    engine.train(input.step);
    runStep(engine, input.step, frame);
    // The result image keeps its buffer when the engine goes.
    return std::make_shared<DetectionEngine::Results>(engine.results());
}

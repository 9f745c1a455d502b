/*
 * Builds and runs one camera's inspection station. The constructor connects a camera station, a
 * detection set read from the parameter database, a template library, and a detection engine with
 * its alignment. It then trains every step and publishes the first copies. runStep takes the frame
 * from the camera station's capture buffer, runs the engine on it and publishes a copy of the
 * results. Other threads read that copy and the published set through atomic shared_ptr loads,
 * never the engine's own state. Every template change retrains the affected steps so the engine
 * matches the library. Engine records wait in m_held until deliverRecords passes them on.
 */
#include "camerainspectionstation.h"

#include <algorithm>

#include "base/language.h"
#include "camera/camerainterface.h"
#include "camera/camerastation.h"
#include "engine/alignment/enginealignment.h"
#include "engine/bmpfile.h"
#include "engine/detectionengine.h"
#include "engine/detectionset.h"
#include "engine/templatelibrary.h"
#include "params/parammanager.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <glog/logging.h>

// The order matters: the set and the templates must exist before the engine, which takes raw
// pointers to both. The alignment is handed to the engine before the training loop, because train
// also prepares each step's alignment.
CameraInspectionStation::CameraInspectionStation(int c, CameraInterface *camera, SysParam *params,
                                                 QSqlDatabase paramDb, const QString &workDir, int steps)
    : m_c(c), m_steps(steps), m_paramDb(paramDb), m_params(params)
{
    m_station = std::make_unique<CameraStation>(c, camera);
    m_station->setParamSources(params, ParameterManager::instance()->editParams);
    m_station->setLanguage(screenLanguage());
    const int width = camera->width();
    const int height = camera->height();
    const bool colour = camera->isColorMode();
    m_set = std::make_unique<DetectionSet>(c);
    QStringList warnings;
    m_set->load(paramDb, width, height, &warnings, screenLanguage());
    for (const QString &w : warnings)
        LOG(WARNING) << "camera " << c + 1 << ": " << w.toStdString();
    m_templates = std::make_unique<TemplateLibrary>(c, width, height, colour, params->maxTemplates, workDir);
    m_templates->load(steps);
    m_engine = std::make_unique<DetectionEngine>(m_set.get(), m_templates.get(), params);
    // Temperatures come from what the camera's device thread last read, never from a device
    // call on this thread.
    CameraInterface *readings = m_station->thermalSource();
    // The query carries the step under "detect" and the region under "funcNO". The raw pointer
    // captured here stays valid because m_engine is declared after m_station, so the engine is
    // destroyed first.
    m_engine->setTemperatureQuery([readings](int step, int roi) {
        QJsonObject query;
        query.insert(QStringLiteral("detect"), step);
        query.insert(QStringLiteral("funcNO"), roi);
        return readings->queryThermal(query);
    });
    // Records the engine reports accumulate in m_held until deliverRecords empties it.
    m_engine->setRecorder(&m_held);
    m_alignment = std::make_unique<alignment::EngineAlignment>(m_set.get(), m_templates.get(), params);
    m_engine->setAlignment(m_alignment.get());
    for (int s = 0; s < steps; ++s)
        m_engine->train(s);  // also prepares the alignment of the step
    // Publishing here means shownResults and publishedSet are never null after construction.
    publishResults();
    publishSet();
}

void CameraInspectionStation::publishSet()
{
    // Each call swaps in a fresh copy. A reader still holding the previous shared_ptr keeps its
    // own unchanged snapshot.
    auto copy = std::make_shared<DetectionSet>(m_set->cameraIndex);
    copy->copyFrom(*m_set);
    std::atomic_store(&m_publishedSet, std::shared_ptr<const DetectionSet>(std::move(copy)));
}

std::shared_ptr<const DetectionSet> CameraInspectionStation::publishedSet() const
{
    return std::atomic_load(&m_publishedSet);
}

// A step out of range gives an empty Picture. The images are cloned, so the caller's copy stays
// the same after later library changes.
InspectionStation::Picture CameraInspectionStation::templatePicture(int step, int slot) const
{
    Picture p;
    if (step < 0 || step >= m_steps)
        return p;
    for (int i = 0; i < m_templates->slotCount(); ++i)
        if (m_templates->isValid(step, i))
            p.validSlots << i;
    p.count = p.validSlots.size();
    // If the requested slot is not among the valid ones, slot 0 is shown. For example, with valid
    // slots {1, 3}, a request for 2 shows 0.
    p.slot = p.validSlots.contains(slot) ? slot : 0;
    p.image = m_templates->image(step, p.slot).clone();
    p.permission = m_engine->permissionMap(step).clone();
    return p;
}

InspectionStation::Picture CameraInspectionStation::ngPicture(int step, int place) const
{
    Picture p;
    if (step < 0 || step >= m_steps)
        return p;
    // The counter can exceed the ring, so the count is capped at kNgRing. A place outside the
    // range is clamped: with a count of 5, place 9 shows 4 and place -1 shows 0.
    p.count = std::min(m_templates->ngCounter(step), TemplateLibrary::kNgRing);
    if (p.count == 0)
        return p;
    p.slot = std::clamp(place, 0, p.count - 1);
    p.image = m_templates->ngPicture(step, p.slot).clone();
    return p;
}

bool CameraInspectionStation::deleteTemplate(int step, int slot)
{
    if (step < 0 || step >= m_steps || !m_templates->deleteTemplate(step, slot))
        return false;
    // Retrains only after the library reports that the deletion succeeded.
    m_engine->train(step);
    return true;
}

// An empty picture (bad step or no NG pictures) gives -1. The step is retrained only when the
// library accepts the picture (slot >= 0).
int CameraInspectionStation::addNgPicture(int step, int place)
{
    const Picture picture = ngPicture(step, place);
    if (picture.image.empty())
        return -1;
    const int slot = m_templates->addTemplate(step, picture.image);
    if (slot >= 0)
        m_engine->train(step);
    return slot;
}

RegionSave::Outcome CameraInspectionStation::saveRegions(const RegionSave::Request &request)
{
    RegionSave::Services services;
    services.db = m_paramDb;
    services.pictures = m_templates.get();
    services.afterSave = m_afterParamSave;
    // Steps at or beyond this camera's step count are skipped, so a request may name more steps
    // than the station has.
    services.retrain = [this](const RegionSave::Retrain &retrain) {
        // Training prepares the step's registration and positioning too.
        for (int s : retrain.steps)
            if (s < m_steps)
                m_engine->train(s);
    };
    const RegionSave::Outcome outcome = RegionSave::apply(*m_set, request, *m_params, services);
    // Only an applied save republishes, so readers see the new regions.
    if (outcome.applied)
        publishSet();
    return outcome;
}

CameraInspectionStation::~CameraInspectionStation() = default;

// Takes the first frameBytes of the capture buffer and reshapes them into height rows. Colour uses
// 4 channels per element, mono uses 1. For example, frameBytes 307200 with height 480 gives 480
// mono rows of 640. An empty buffer, a zero height or a buffer shorter than one frame returns an
// empty Mat, which callers treat as "no frame".
cv::Mat CameraInspectionStation::capturedFrame() const
{
    CameraInterface *cam = m_station->camera();
    const cv::Mat bytes = m_station->captureBuffer.shared();
    const int frameBytes = cam->frameBytes();
    if (bytes.empty() || cam->height() <= 0 || frameBytes <= 0 || bytes.total() < size_t(frameBytes))
        return cv::Mat();
    // Shares the buffer: a reader that keeps it keeps this frame; the next poll writes elsewhere.
    return bytes.colRange(0, frameBytes).reshape(cam->isColorMode() ? 4 : 1, cam->height());
}

const cv::Mat &CameraInspectionStation::testedFrame() const
{
    return m_engine->correctedFrame();
}

bool CameraInspectionStation::grabFrame() { return m_station->pollFrame(true); }
bool CameraInspectionStation::connected() const { return m_station->cameraOnline; }
bool CameraInspectionStation::isOpen() const { return m_station->cameraOpened; }
// Once the camera has run for a while (after start-up or a loss): one white balance of a
// colour camera, carried out on the camera's device thread.
void CameraInspectionStation::maintenance() { m_station->pushWhiteBalance(); }
bool CameraInspectionStation::acquiring() const { return m_station->acquiring; }
void CameraInspectionStation::softTrigger() { m_station->softTrigger(); }

// The simulated picture must advance before the capture is read. Temperatures are cleared first so
// the previous run's readings are not reported. With no frame, the step is marked OK and the
// engine does not run; the other result fields keep their earlier values.
void CameraInspectionStation::runStep(int step)
{
    m_lastStep = step;
    nextSimulatedPicture();
    m_engine->results().stepTemperatures.clear();
    const cv::Mat frame = capturedFrame();
    if (frame.empty())
        m_engine->results().stepOK = 1;
    else
        m_engine->processCapture(step, frame);
    publishResults();
}

// A plain cv::Mat copy would share the engine's pixels, so the image is copied into a FramePool
// buffer. commit then makes that buffer current. When the engine has no result image, the
// published copy has none either.
void CameraInspectionStation::publishResults()
{
    const DetectionEngine::Results &r = m_engine->results();
    auto shown = std::make_shared<DetectionEngine::Results>(r);
    // The engine draws the next run into the same picture: the screen gets a copy of its own,
    // in a buffer nobody holds any more.
    if (!r.resultImage.empty()) {
        cv::Mat &picture = m_shownImages.writable(r.resultImage.rows, r.resultImage.cols, r.resultImage.type());
        r.resultImage.copyTo(picture);
        m_shownImages.commit();
        shown->resultImage = m_shownImages.current();
    }
    std::atomic_store(&m_shown, std::shared_ptr<const DetectionEngine::Results>(std::move(shown)));
}

std::shared_ptr<const DetectionEngine::Results> CameraInspectionStation::shownResults() const
{
    return std::atomic_load(&m_shown);
}

bool CameraInspectionStation::ok() const { return m_engine->results().stepOK != 0; }
bool CameraInspectionStation::imageOk() const { return m_engine->results().okNonTemperature != 0; }
bool CameraInspectionStation::tempOk() const { return m_engine->results().okTemperature != 0; }

int CameraInspectionStation::regionCount(int step) const
{
    // An out-of-range step gives 0. roiCount is capped at kMaxRois, so a stored count larger than
    // the arrays can never be used as a loop bound.
    return step >= 0 && step < DetectionSet::kSteps ? std::min(int(m_set->roiCount[step]), DetectionSet::kMaxRois) : 0;
}

bool CameraInspectionStation::regionOk(int step, int region) const
{
    return m_engine->results().roiOK[step][region] != 0;
}

int CameraInspectionStation::regionOutput(int step, int region) const
{
    (void)step;
    // The step is not used: the output number depends only on the region index.
    return m_set->outputNo[region];
}

// The engine keeps temperatures as ints; they are widened to double here.
QVector<double> CameraInspectionStation::measuredTemperatures() const
{
    QVector<double> out;
    for (int t : m_engine->results().stepTemperatures)
        out << t;
    return out;
}

// Marks every step and region OK with value 0, then publishes so the screen shows the cleared
// state too.
void CameraInspectionStation::resetResults()
{
    DetectionEngine::Results &r = m_engine->results();
    r.stepOK = r.okNonTemperature = r.okTemperature = 1;
    for (int s = 0; s < DetectionEngine::kSteps; ++s)
        for (int k = 0; k < DetectionEngine::kMaxRois; ++k) {
            r.roiOK[s][k] = 1;
            r.roiValue[s][k] = 0;
        }
    publishResults();
}

// Does nothing for a real camera.
void CameraInspectionStation::nextSimulatedPicture()
{
    // The simulated camera steps to its next stored picture for every inspection and every
    // sampled template, as a real camera delivers a new frame for each.
    if (m_station->simulated) {
        m_station->camera()->softTrigger();
        m_station->pollFrame(true);
    }
}

void CameraInspectionStation::sampleTemplate(int step)
{
    nextSimulatedPicture();
    // Advances a simulated camera first, so each sample is a new picture.
    saveReTrainImage(step);
}

void CameraInspectionStation::saveReTrainImage(int step)
{
    const cv::Mat frame = capturedFrame();
    // Retrains only when the library accepted the resampled frame.
    if (!frame.empty() && m_templates->resample(step, frame))
        m_engine->train(step);
}

namespace {

// The template files of one step's folder (slots and the ignore image).
const QStringList kTemplateFiles{QStringLiteral("template*.bmp"), QStringLiteral("ignorepoint.bmp")};
// Where a step's templates are kept during a re-sampling, inside its folder.
const char *const kKeptFolder = "kept";

// Only files matching kTemplateFiles are removed. The kept subfolder is not a file, so it is left
// alone.
void removeFiles(const QDir &dir)
{
    for (const QString &name : dir.entryList(kTemplateFiles, QDir::Files))
        QFile::remove(dir.filePath(name));
}

bool copyFiles(const QDir &from, const QDir &to)
{
    bool ok = true;
    for (const QString &name : from.entryList(kTemplateFiles, QDir::Files))
        ok = QFile::copy(from.filePath(name), to.filePath(name)) && ok;
    return ok;
}

} // namespace

// The old kept folder is removed first, because QFile::copy would fail on names already there. A
// failure is only logged, so a later restore may bring back a partial set.
void CameraInspectionStation::keepTemplates()
{
    for (int s = 0; s < m_steps; ++s) {
        const QDir folder(m_templates->folder(s));
        QDir kept(folder.filePath(QLatin1String(kKeptFolder)));
        kept.removeRecursively();
        if (!folder.mkpath(QLatin1String(kKeptFolder)) || !copyFiles(folder, kept))
            LOG(WARNING) << "camera " << m_c + 1 << ": the templates of step " << s + 1 << " could not be kept aside";
    }
}

void CameraInspectionStation::dropKeptTemplates()
{
    for (int s = 0; s < m_steps; ++s)
        QDir(QDir(m_templates->folder(s)).filePath(QLatin1String(kKeptFolder))).removeRecursively();
}

// Steps without a kept folder are left as they are. Elsewhere, the folder's template files are
// removed before copying, so templates added since keepTemplates disappear. If no step copied
// anything, it returns false without reloading; otherwise every step is reloaded, retrained and
// published.
bool CameraInspectionStation::restoreKeptTemplates()
{
    bool any = false;
    for (int s = 0; s < m_steps; ++s) {
        const QDir folder(m_templates->folder(s));
        QDir kept(folder.filePath(QLatin1String(kKeptFolder)));
        if (!kept.exists())
            continue;
        removeFiles(folder);
        any = copyFiles(kept, folder) || any;
        kept.removeRecursively();
    }
    if (!any)
        return false;
    m_templates->load(m_steps);
    for (int s = 0; s < m_steps; ++s)
        m_engine->train(s);
    publishResults();
    return true;
}

void CameraInspectionStation::deleteAllTemplates()
{
    m_templates->deleteAll();
    for (int s = 0; s < m_steps; ++s) {
        m_templates->clearIgnoreAll(s);
        m_templates->saveIgnore(s);
    }
}

void CameraInspectionStation::reloadTemplates(int step)
{
    // Reloads every step's files but retrains only the given step.
    m_templates->load(m_steps);
    m_engine->train(step);
}

int CameraInspectionStation::addTemplate(int step)
{
    // Prefers the aligned frame of the last run. It falls back to the raw capture when no run has
    // produced one.
    const cv::Mat &tested = m_engine->correctedFrame();
    const cv::Mat frame = tested.empty() ? capturedFrame() : tested;
    if (frame.empty())
        return -1;
    const int slot = m_templates->addTemplate(step, frame);
    if (slot >= 0)
        m_engine->train(step);
    return slot;
}

bool CameraInspectionStation::saveFrame(const QString &path) const
{
    const cv::Mat frame = capturedFrame();
    // False both when there is no frame and when the write fails.
    return !frame.empty() && BmpFile::write(path, frame);
}

void CameraInspectionStation::storeNgImage(int step)
{
    const cv::Mat &frame = m_engine->correctedFrame();
    // Stores the aligned frame when there is one, otherwise the raw capture.
    m_templates->storeNgPicture(step, frame.empty() ? capturedFrame() : frame);
}

void CameraInspectionStation::setRecordSinks(std::function<void(const DetectionRecord &)> records,
                                             std::function<void(const QString &)> lines)
{
    m_recordSink = std::move(records);
    m_lineSink = std::move(lines);
}

void CameraInspectionStation::deliverRecords()
{
    // Records are cleared even when no sink is set, so they are dropped rather than kept for
    // later.
    for (const DetectionRecord &r : m_held.records)
        if (m_recordSink)
            m_recordSink(r);
    for (const QString &line : m_held.lines)
        if (m_lineSink)
            m_lineSink(line);
    m_held.records.clear();
    m_held.lines.clear();
}

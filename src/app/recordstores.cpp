/*
 * Builds the statistics, the picture store with its saving thread, and the temperature history for
 * the cycle, then links them together in start(). The CycleRecords overrides turn cycle events
 * into staging calls on these stores: verdict counts, picture saves and updates, hand-offs and the
 * cycle-start stamp. The destructor stops the saver and unlinks the history and statistics from
 * each other before the members are destroyed.
 */
#include "recordstores.h"

#include "app/camerainspectionstation.h"
#include "engine/detectionengine.h"
#include "params/sysparam.h"
#include "records/resultimagepainter.h"
#include "records/resultimagestore.h"
#include "records/resultstatistics.h"
#include "records/savefialimagethread.h"
#include "records/stepannotationbuilder.h"
#include "records/temperaturechartdata.h"

#include <QDateTime>
#include <QSize>

RecordStores::RecordStores(const QString &dir, const QVector<CameraInspectionStation *> &stations,
                           const SysParam *params, int detections, QMutex *imageStoreMutex, int language)
    : m_dir(dir), m_stations(stations), m_params(params), m_detections(detections),
      m_history(std::make_unique<TemperatureChartData>(dir))
{
    // At least one camera, so an empty station list still yields usable statistics.
    m_stats = std::make_unique<ResultStatistics>(dir, std::max(1, int(stations.size())), detections);
    m_stats->setLanguage(language);
    QVector<QSize> sizes;
    for (CameraInspectionStation *st : stations) {
        // Each station's captured frame gives the size of its camera's pictures, in station order.
        const cv::Mat frame = st->capturedFrame();
        sizes << QSize(frame.cols, frame.rows);
    }
    m_store = std::make_unique<ResultImageStore>(dir, sizes, params->maxNgImages, params->maxOkImages,
                                                 imageStoreMutex, detections);
    m_store->setLanguage(language);
    m_saver = std::make_unique<SaveFialImageThread>(m_store.get(), detections);
}

RecordStores::~RecordStores()
{
    // The saver gets at most 5000 ms to finish.
    if (m_saver && m_saver->isRunning()) {
        m_saver->requestStop();
        m_saver->wait(5000);
    }
    // Members die in reverse order, so the statistics go before the history. The cross pointers
    // are cleared first so neither store is left holding a pointer to the other.
    m_history->setStatistics(nullptr);
    m_stats->setRecorder(nullptr);
}

void RecordStores::start(std::function<void(const QString &)> messages)
{
    // The history is opened before it is linked to the statistics. The saver starts last, once the
    // folders exist.
    m_history->openHistory();
    m_stats->setRecorder(m_history.get());
    m_history->setStatistics(m_stats.get());
    m_stats->setMessageSink(std::move(messages));
    m_stats->openStatistics();
    m_stats->rollDayIfNeeded();
    m_store->createFolders();
    m_saver->start();
}

QString RecordStores::writeProblem() const
{
    QStringList lines;
    const QString stats = m_stats->writeProblem();
    if (!stats.isEmpty())
        lines << stats;
    const QString pictures = m_store->writeProblem();
    if (!pictures.isEmpty())
        lines << pictures;
    return lines.join(QLatin1Char('\n'));
}

QStringList RecordStores::takeNotices()
{
    // Statistics notices come first, then picture-store notices.
    return m_stats->takeNotices() + m_store->takeNotices();
}

void RecordStores::rollDayIfNeeded()
{
    m_stats->rollDayIfNeeded();
}

void RecordStores::pushHistoryRecord(int camera, int step)
{
    (void)step;
    // Only a negative camera marks a cycle start. The history and every station's engine get the
    // same timestamp.
    if (camera < 0) {
        const QDateTime now = QDateTime::currentDateTime();
        m_history->stageCycleStart(now);
        for (CameraInspectionStation *st : m_stations)
            st->engine()->setCycleStart(now);
    }
}

void RecordStores::detectionRecorded(const DetectionRecord &record)
{
    m_history->stageCamera(record.camera);
    m_history->stageDetection(record.step, record.detectStart);
    m_history->completeRecord(record.stepOK, record.entries, record.roiOK);
}

void RecordStores::savePicture(int camera, int step, int kind, bool doorTriggered)
{
    // An out-of-range camera is ignored and nothing is saved.
    if (camera < 0 || camera >= m_stations.size())
        return;
    CameraInspectionStation *st = m_stations[camera];
    const StepAnnotation annotation =
        StepAnnotationBuilder::build(*st->detectionSet(), st->engine()->results(), step,
                                     st->testedFrame(), doorTriggered, *m_params, true);
    m_store->SaveFailImage(camera, step, kind, annotation);
}

void RecordStores::saveFailImage(int camera, int step, bool doorTriggered)
{
    // Kind 0 is the fail picture; saveOkImage passes 1.
    savePicture(camera, step, 0, doorTriggered);
}

void RecordStores::saveOkImage(int camera, int step)
{
    savePicture(camera, step, 1, false);
}

void RecordStores::updateFailImage(int camera, int step, PictureState &state)
{
    // The picture store keeps the states as their numbers. Without a stored picture (limit 0,
    // never written) the state still moves on.
    int number = int(state);
    // Example: if the store reports failure and leaves number unchanged, the state advances via
    // nextPictureState. If the store wrote a new number, that number is kept.
    if (!m_store->UpdateFailImage(camera, step, 0, number) && number == int(state))
        number = int(nextPictureState(state));
    state = PictureState(number);
}

void RecordStores::recordStatistics(int camera, int step, bool ok)
{
    // The verdict is stored as 1 (OK) or 0 (NG) under the current hour.
    m_stats->recordVerdict(m_stats->currentHour(), ok ? 1 : 0, camera, step);
}

void RecordStores::handOffImages(int camera, int step, bool saveOk, bool saveNg)
{
    // markPending takes the NG flag before the OK flag.
    m_store->markPending(camera, step, saveNg, saveOk);
}

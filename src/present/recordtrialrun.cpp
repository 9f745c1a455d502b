/*
 * Runs a record trial for the region editor's page, from the editor's current camera and step to
 * rows and a summary the page shows. start() checks that a trial can run, copies the sets,
 * parameters and record file list into m_input, then collects the camera's latest NG ring pictures
 * one answer at a time through m_fetch before launch() hands everything to RecordTrial. finished()
 * turns the outcome into display rows, and editorChanged() keeps them marked current or out of
 * date, or drops them when the editor moves away. show() judges and paints one row's picture on a
 * worker thread. Counters (m_gatherId, m_showId) and m_dropNextOutcome make late answers from
 * superseded work do nothing.
 */
#include "recordtrialrun.h"

#include "app/cyclecommands.h"
#include "base/language.h"
#include "engine/templatelibrary.h"
#include "params/sysparam.h"
#include "present/cameraviewpainter.h"
#include "present/regioneditor.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// The texts of the four refusals of start(), one per Refusal value other than None.
const LangText kNoSingleCamera = {{"请先选择一个相机再试验", "Choose one camera first, then try",
                                   "請先選擇一個相機再試驗", "先にカメラを1台選んでから試してください"}};
const LangText kThermal = {{"热像相机的区域不能在图片上试验", "Thermal camera areas cannot be tried on pictures",
                            "熱像相機的區域不能在圖片上試驗", "サーモカメラの領域は画像で試せません"}};
const LangText kSaving = {{"正在保存，完成后再试验", "Saving: try again when it is done",
                           "正在儲存，完成後再試驗", "保存中です。終わってから試してください"}};
const LangText kRunning = {{"试验正在进行", "A trial is already running", "試驗正在進行", "試行中です"}};
const LangText kOk = {{"OK", "OK", "OK", "OK"}};
const LangText kNg = {{"NG", "NG", "NG", "NG"}};
const LangText kRingName = {{"最近NG %1", "Latest NG %1", "最近NG %1", "最新NG %1"}};
const LangText kSummary = {{"变化 %1 / %2 · 尺寸不同 %3 · 已删除 %4 · 无法读取 %5",
                            "Changed %1 of %2 · other size %3 · gone %4 · unreadable %5",
                            "變化 %1 / %2 · 尺寸不同 %3 · 已刪除 %4 · 無法讀取 %5",
                            "変化 %1 / %2 · サイズ違い %3 · 消失 %4 · 読めない %5"}};
const LangText kCancelled = {{"已取消", "cancelled", "已取消", "中止"}};
const LangText kOutOfDate = {{"区域已改动：请重新试验", "Areas changed since: try again",
                              "區域已改動：請重新試驗", "領域が変更されました：再試行してください"}};
const LangText kTrying = {{"试验中 %1 / %2", "Trying %1 of %2", "試驗中 %1 / %2", "試行中 %1 / %2"}};
const LangText kGathering = {{"正在收集图片…", "Gathering the pictures…", "正在收集圖片…", "画像を集めています…"}};

// The found boxes are drawn this wide (frame pixels), the pen of the view's outlines.
constexpr int kBoxPen = 2;
// Joins the states (cancelled, out of date) to the counts: a line of their own.
const QString kSeparator = QStringLiteral("\n");

// Both row columns use this, so a verdict reads the same under either set.
QString verdictWord(bool ok) { return Text(ok ? kOk : kNg); }

} // namespace

RecordTrialRun::RecordTrialRun(RegionEditor *editor, CycleCommands *commands, const QString &workDir,
                               QObject *parent)
    : QObject(parent), m_editor(editor), m_commands(commands), m_workDir(workDir),
      m_trial(new RecordTrial(this))
{
    // With no commands m_fetch stays empty unless setRingFetch() fills it, and start() then skips
    // the ring.
    if (commands) {
        // The fetch outlives no check: a QPointer turns a call after the commands object is gone
        // into nothing instead of a call on a dead object.
        QPointer<CycleCommands> door(commands);
        m_fetch = [door](int camera, int step, int place,
                         std::function<void(const InspectionStation::Picture &)> done) {
            if (door)
                door->fetchNgPicture(camera, step, place, std::move(done));
        };
    }
    connect(m_trial, &RecordTrial::progress, this, [this](int done, int total) {
        // Progress of a trial that drop() cancelled must not overwrite the cleared counts.
        if (m_dropNextOutcome)
            return;
        m_done = done;
        m_total = total;
        emit changed();
    });
    connect(m_trial, &RecordTrial::finished, this, &RecordTrialRun::finished);
    // Every editor change is checked against the tried camera, step and sets.
    connect(m_editor, &RegionEditor::changed, this, &RecordTrialRun::editorChanged);
}

RecordTrialRun::~RecordTrialRun() = default;

QString RecordTrialRun::refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::NoSingleCamera: return Text(kNoSingleCamera);
    case Refusal::Thermal: return Text(kThermal);
    case Refusal::Saving: return Text(kSaving);
    case Refusal::Running: return Text(kRunning);
    case Refusal::None: break;
    }
    return QString();
}

bool RecordTrialRun::isRunning() const { return m_gathering || m_trial->isRunning(); }

bool RecordTrialRun::editorOpen() const { return m_editor->isOpen(); }

bool RecordTrialRun::start(QString *why)
{
    const RegionEditSession *session = m_editor->isOpen() ? m_editor->current() : nullptr;
    Refusal refusal = Refusal::None;
    // Running is tested first, so a second start() while one runs says so even if the editor has
    // since lost its session.
    if (isRunning())
        refusal = Refusal::Running;
    else if (!session)
        refusal = Refusal::NoSingleCamera;
    else if (session->thermal())
        refusal = Refusal::Thermal;
    else if (m_editor->busy())
        refusal = Refusal::Saving;
    if (refusal != Refusal::None) {
        if (why)
            *why = refusalText(refusal);
        return false;
    }

    RecordTrial::Input in;
    in.camera = m_editor->camera();
    in.step = m_editor->step();
    in.frame = session->frameSize();
    in.params = m_editor->params();
    // The camera index is bounds-checked before it picks from the parameters' colour switches;
    // outside the range the picture is treated as grey.
    in.colour = in.camera >= 0 && in.camera < SystemLimits::kCameras && in.params.colorCamera[in.camera] != 0;
    in.running = session->baseSet();
    // Masks are never written in place: the copy may share them.
    auto edited = std::make_shared<DetectionSet>(session->edited().cameraIndex);
    edited->copyFrom(session->edited(), DetectionSet::MaskCopy::Share);
    in.edited = std::move(edited);
    in.workDir = m_workDir;
    // The stored pictures are listed now, so files written later are not part of this trial.
    in.pictures = RecordTrial::recordPictures(m_workDir, in.camera, in.step);
    m_input = in;

    // A new trial: the rows of the last one go, and so does a picture being prepared.
    clearRows();
    m_ring.clear();
    m_gathering = true;
    // Raising the id makes any ring answer still on its way from an earlier gathering find a
    // different id and be ignored.
    ++m_gatherId;
    if (m_fetch)
        gatherRing(0, 1);
    else
        launch();
    emit changed();
    return true;
}

// Asks for ring place `place` of `count`; place 0 tells how many there are.
void RecordTrialRun::gatherRing(int place, int count)
{
    // The chain of answers ends here: once every place has been asked for, the trial starts.
    if (place >= count) {
        launch();
        return;
    }
    const quint64 id = m_gatherId;
    QPointer<RecordTrialRun> self(this);
    m_fetch(m_input.camera, m_input.step, place, [self, id, place, count](const InspectionStation::Picture &p) {
        if (!self || !self->m_gathering || self->m_gatherId != id)
            return;  // cancelled or superseded meanwhile
        int total = count;
        // Only the answer for place 0 says how many places there are. For example gatherRing(0, 1)
        // gets count 3, so total becomes 3 and places 1 and 2 are asked next, then gatherRing(3,
        // 3) launches. A count of 0 launches after place 0 without keeping its picture.
        if (place == 0)
            total = std::clamp(p.count, 0, TemplateLibrary::kNgRing);
        // The clone gives the trial a frame of its own, independent of the ring place the answer
        // came from.
        if (!p.image.empty() && place < total)
            self->m_ring.append({Text(kRingName).arg(place + 1), QString(), p.image.clone()});
        self->gatherRing(place + 1, total);
    });
}

void RecordTrialRun::launch()
{
    m_gathering = false;
    // The latest NG pictures first: they are the newest.
    m_input.pictures = m_ring + m_input.pictures;
    m_ring.clear();
    // Setting the total here lets the page show "0 of n" before the first progress signal.
    m_total = m_input.pictures.size();
    m_dropNextOutcome = false;
    if (!m_trial->start(m_input)) {
        // Cannot happen after the checks of start(); the page shows an empty outcome.
        m_hasOutcome = true;
        m_outcome = RecordTrial::Outcome();
        m_outcome.cancelled = true;
    }
    emit changed();
}

void RecordTrialRun::cancel()
{
    // No RecordTrial runs yet while gathering, so no finished() will follow: the cancelled outcome
    // is made here.
    if (m_gathering) {
        m_gathering = false;
        ++m_gatherId;
        m_ring.clear();
        m_hasOutcome = true;
        m_outcome = RecordTrial::Outcome();
        m_outcome.cancelled = true;
        emit changed();
        return;
    }
    // RecordTrial delivers finished() with cancelled set, and the rows judged so far arrive there.
    m_trial->cancel();
}

void RecordTrialRun::finished(const RecordTrial::Outcome &outcome)
{
    // This outcome belongs to a trial that drop() cancelled; its rows were already cleared and
    // must stay cleared.
    if (m_dropNextOutcome) {
        m_dropNextOutcome = false;
        emit changed();
        return;
    }
    m_outcome = outcome;
    m_hasOutcome = true;
    m_rows.clear();
    // The page compares this counter to refill its list only when the rows really changed.
    ++m_rowsGeneration;
    m_rows.reserve(outcome.rows.size());
    for (const RecordTrial::Row &r : outcome.rows) {
        Row row;
        row.name = r.name;
        row.running = verdictWord(r.runningOk);
        row.edited = verdictWord(r.editedOk);
        row.runningOk = r.runningOk;
        row.editedOk = r.editedOk;
        row.changed = r.changed;
        row.picture = r.index;
        m_rows.append(row);
    }
    // The setter may have edited while the trial ran.
    m_outOfDate = !sameSets();
    emit changed();
}

bool RecordTrialRun::onTriedStep() const
{
    return m_editor->isOpen() && m_editor->current() && m_editor->camera() == m_input.camera &&
           m_editor->step() == m_input.step;
}

bool RecordTrialRun::sameSets() const
{
    const RegionEditSession *session = m_editor->isOpen() ? m_editor->current() : nullptr;
    if (!session || !m_input.edited || !m_input.running)
        return false;
    // The running set is compared too: after a save the editor's base differs from the set the
    // pictures were judged under.
    return session->edited().equals(*m_input.edited) && session->base().equals(*m_input.running);
}

void RecordTrialRun::drop()
{
    if (m_gathering) {
        m_gathering = false;
        ++m_gatherId;
        m_ring.clear();
    }
    if (m_trial->isRunning()) {
        // The trial cannot be stopped at once; the flag makes its coming finished() and progress
        // signals be ignored.
        m_dropNextOutcome = true;
        m_trial->cancel();
    }
    clearRows();
    emit changed();
}

void RecordTrialRun::editorChanged()
{
    // With nothing held (no rows, no trial, no picture on its way), an editor change concerns no
    // trial.
    const bool held = m_hasOutcome || isRunning() || m_preparing;
    if (!held)
        return;
    if (!onTriedStep()) {
        drop();
        return;
    }
    // While gathering or judging there are no rows yet to mark; finished() compares the sets
    // itself.
    if (!m_hasOutcome)
        return;
    const bool outOfDate = !sameSets();
    if (outOfDate != m_outOfDate) {
        m_outOfDate = outOfDate;
        // Only the change to out of date cancels the picture on its way; coming back to the tried
        // sets shows nothing again until the next tap.
        if (outOfDate) {
            // A picture being prepared was judged with the sets tried: it is not shown.
            ++m_showId;
            m_preparing = false;
        }
        emit changed();
    }
}

QString RecordTrialRun::summary() const
{
    // The states are checked in this order: gathering, then judging, then the last outcome.
    if (m_gathering)
        return Text(kGathering);
    // A trial being dropped falls through to the outcome, which clearRows() has already emptied.
    if (m_trial->isRunning() && !m_dropNextOutcome)
        return Text(kTrying).arg(m_done).arg(m_total);
    if (!m_hasOutcome)
        return QString();
    int changedRows = 0;
    for (const Row &row : m_rows)
        changedRows += row.changed ? 1 : 0;
    // Example: 2 changed rows out of 14, with 1 picture of another size, read "Changed 2 of 14 ·
    // other size 1 · gone 0 · unreadable 0".
    QString text = Text(kSummary)
                       .arg(changedRows)
                       .arg(m_rows.size())
                       .arg(m_outcome.skippedSize)
                       .arg(m_outcome.gone)
                       .arg(m_outcome.unreadable);
    if (m_outcome.cancelled)
        text += kSeparator + Text(kCancelled);
    if (m_outOfDate)
        text += kSeparator + Text(kOutOfDate);
    return text;
}

QColor RecordTrialRun::ngColour() { return QColor(Qt::red); }

QImage RecordTrialRun::paint(const cv::Mat &frame, const DetectionSet &set, int step,
                             const DetectionEngine::Results &results, const SysParam &params)
{
    // An empty frame or a step outside the set gives a null image, which show() then does not pass
    // on.
    if (frame.empty() || step < 0 || step >= DetectionSet::kSteps)
        return QImage();
    const QSize size(frame.cols, frame.rows);
    QImage out(size, QImage::Format_RGB32);
    // The black fill is the background wherever the scene painter leaves the picture uncovered.
    out.fill(Qt::black);
    // The NG alarm view's painting of a judged frame: outlines by verdict, the found pixels of
    // failing regions, the frame of an NG camera.
    CameraViewScene scene;
    scene.pictureSource = CameraViewScene::SourceLive;
    scene.screenMode = ScreenMode::NgAlarm;
    scene.currentDetect = step;
    scene.editedStep = step;
    scene.frame = frame;
    scene.running = &set;
    scene.results = &results;
    scene.blinkPhase = 1;
    // The camera and the panel frame follow the step's verdict, so an NG picture gets the NG
    // frame.
    scene.cameraOk = results.stepOK != 0;
    scene.panelFrame = results.stepOK ? CameraViewScene::FrameNone : CameraViewScene::FrameNg;
    scene.setSystemValues(params);
    CameraViewPainter painter;
    QPainter p(&out);
    painter.paint(p, size, scene);
    // The found boxes of the failing regions.
    p.setPen(QPen(ngColour(), kBoxPen));
    p.setBrush(Qt::NoBrush);
    // Regions are walked only up to kMaxRois, however many the set holds.
    const int count = std::min(int(set.rois[step].size()), int(DetectionSet::kMaxRois));
    for (int k = 0; k < count; ++k) {
        if (results.roiOK[step][k] != 0)
            continue;
        const DetectionEngine::BlobBoxes &boxes = results.blobBoxes[step][k];
        for (int b = 0; b < boxes.count; ++b) {
            const auto &box = boxes.boxes[b];
            // The width and height are the differences of the box edges, e.g. left 10 and right 30
            // give a width of 20.
            p.drawRect(QRect(box.left, box.top, box.right - box.left, box.bottom - box.top));
        }
    }
    return out;
}

bool RecordTrialRun::show(int row)
{
    // The picture of an out-of-date row would show the sets the editor no longer holds.
    if (row < 0 || row >= m_rows.size() || m_outOfDate || !onTriedStep())
        return false;
    // Each tap gets a new id; an answer whose id is no longer current is thrown away.
    const quint64 id = ++m_showId;
    m_shownRow = row;
    m_preparing = true;
    // The worker gets its own copy of the input, so a new trial started meanwhile does not change
    // what it reads.
    const RecordTrial::Input input = m_input;
    const int index = m_rows.at(row).picture;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, id, row] {
        const QImage picture = watcher->result();
        // The watcher is parented to this object and freed after each answer, even one that is
        // thrown away.
        watcher->deleteLater();
        if (id != m_showId)
            return;  // a later tap, a new trial, an edit or another camera or step came first
        m_preparing = false;
        // The state is checked again on arrival, because the editor may have moved or changed
        // while the worker ran.
        if (!picture.isNull() && onTriedStep() && !m_outOfDate && m_editor->showTrialPicture(picture))
            emit shown(row);
        emit changed();
    });
    watcher->setFuture(QtConcurrent::run([input, index]() -> QImage {
        // Only the edited set is used: the view shows what saving the edits would give.
        const auto results = RecordTrial::judgeOne(input, index, true);
        if (!results)
            return QImage();
        RecordTrial::Load status = RecordTrial::Load::Ok;
        // judgeOne returns the results but not the frame, so the picture is decoded again to paint
        // under them.
        const cv::Mat frame = RecordTrial::loadFrame(input, input.pictures.at(index), &status);
        if (status != RecordTrial::Load::Ok)
            return QImage();
        return paint(frame, *input.edited, input.step, *results, input.params);
    }));
    emit changed();
    return true;
}

void RecordTrialRun::clearRows()
{
    m_rows.clear();
    ++m_rowsGeneration;
    m_hasOutcome = false;
    m_outcome = RecordTrial::Outcome();
    m_outOfDate = false;
    m_done = 0;
    m_total = 0;
    // Raising the id makes a show() answer still on its way find a different id, so its picture is
    // not shown.
    ++m_showId;  // a picture being prepared is dropped
    m_preparing = false;
    m_shownRow = -1;
}

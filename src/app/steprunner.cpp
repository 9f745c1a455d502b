/*
 * Runs one detection step on the given cameras and gathers the outcome. begin() sets each camera's
 * bit and pushes its history record, the stations then run, and finish() reads each station's
 * results and drives the outputs. When allowed and given two or more cameras, the first camera
 * runs on the calling thread and the rest on a private pool. Every begin() and finish() stays on
 * the calling thread in camera order, so Outcome is written by one thread only. While re-sampling,
 * sample() replaces detection.
 */
#include "steprunner.h"

#include "app/cyclerecords.h"
#include "app/inspectionstation.h"
#include "app/machineoutputs.h"
#include "app/picturebook.h"
#include "app/templateupkeep.h"
#include "app/verdictrules.h"
#include "base/systemlimits.h"
#include "params/sysparam.h"

#include <QFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Detection threads beside the cycle's own.
constexpr int kMaxDetectThreads = SystemLimits::kCameras - 1;
} // namespace

StepRunner::StepRunner(const Parts &parts) : m_parts(parts)
{
    // At least one thread and at most kMaxDetectThreads; an expiry of -1 keeps idle threads alive
    // between steps.
    m_pool.setMaxThreadCount(std::max(1, std::min(kMaxDetectThreads, QThread::idealThreadCount())));
    m_pool.setExpiryTimeout(-1);
}

StepRunner::Outcome StepRunner::run(const QVector<int> &cameras, const Run &run)
{
    Outcome outcome;
    // Every camera is marked taken, even those the loop below never reaches.
    if (run.resampling) {
        // Camera by camera; once every template is sampled the rest waits for the editor.
        for (int c : cameras)
            outcome.taken |= 1 << c;
        for (int c : cameras)
            if (!sample(c, run, outcome))
                break;
        return outcome;
    }
    if (!m_parts.parallel || cameras.size() < 2) {
        for (int c : cameras) {
            begin(c, run, outcome);
            m_parts.stations[c]->runStep(run.step);
            finish(c, run, outcome);
        }
        return outcome;
    }
    // All history records are pushed before any detection starts.
    for (int c : cameras)
        begin(c, run, outcome);
    QVector<QFuture<void>> others;
    for (int i = 1; i < cameras.size(); ++i) {
        InspectionStation *st = m_parts.stations[cameras[i]];
        const int step = run.step;
        // The task captures only the station and step, so it never touches outcome.
        others << QtConcurrent::run(&m_pool, [st, step] { st->runStep(step); });
    }
    if (!cameras.isEmpty())
        m_parts.stations[cameras[0]]->runStep(run.step);
    // Every pool run ends before any finish(), which keeps finish() in camera order.
    for (QFuture<void> &f : others)
        f.waitForFinished();
    for (int c : cameras)
        finish(c, run, outcome);
    return outcome;
}

void StepRunner::begin(int camera, const Run &run, Outcome &outcome)
{
    // One bit per camera index; for example, cameras 0 and 2 give 0b101.
    outcome.taken |= 1 << camera;
    if (m_parts.records)
        m_parts.records->pushHistoryRecord(camera, run.step);
}

bool StepRunner::sample(int camera, const Run &run, Outcome &outcome)
{
    // While on hold nothing is sampled, allSampled is left as it is, and the loop goes on through
    // every camera.
    if (run.resampleOnHold)
        return true;
    outcome.allSampled = m_parts.templates->sampled(m_parts.stations[camera], run.step, run.enabledSteps);
    return !outcome.allSampled;
}

void StepRunner::finish(int camera, const Run &run, Outcome &outcome)
{
    const SysParam &p = *m_parts.params;
    InspectionStation *st = m_parts.stations[camera];
    st->deliverRecords();
    outcome.measured += st->measuredTemperatures();
    if (!st->ok()) {
        // The low bit of the step gives the side: even steps are side 0, odd steps side 1.
        const int side = run.step & 1;
        for (const OutputChange &c : VerdictRules::cameraNgCuts(p, side, run.recheckBudget))
            m_parts.outputs->set(c.output, c.on);
        if (p.ejectorPulseOnProdNg && side == VerdictRules::kProductSide) {
            for (int r = 0; r < st->regionCount(run.step); ++r) {
                const int choice = st->regionOutput(run.step, r);
                // Choices outside 0 to kRegionOutputChoices-1 are dropped.
                if (!st->regionOk(run.step, r) && choice >= 0 && choice < SystemLimits::kRegionOutputChoices)
                    outcome.ngChoices << choice;
            }
        }
        // Stored only while the picture is still pending and no re-detection is left.
        if (m_parts.pictures->at(camera, run.step) == PictureState::Pending && run.recheckBudget == 0)
            st->storeNgImage(run.step);
    }
    // Published per camera, so its cuts go out before the next camera is finished.
    m_parts.outputs->publish();
}

/*
 * Keeps a camera-by-step grid of PictureState and moves each entry on as steps are judged,
 * reporting to CycleRecords when there is one. judged picks the action per camera from the entry's
 * current state. judgedPending settles a first verdict. handOff passes staged pictures to the
 * saver and resets them to None. judging turns the settings into the Judging flags these calls
 * use.
 */
#include "picturebook.h"

#include "app/cyclerecords.h"
#include "params/sysparam.h"

void PictureBook::setStep(int step, int cameraCount, PictureState state)
{
    // Stops at the smaller of cameraCount and kCameras.
    for (int i = 0; i < cameraCount && i < SystemLimits::kCameras; ++i)
        m_states[i][step] = state;
}

void PictureBook::moveNg(int camera, int step, PictureState to)
{
    if (m_states[camera][step] == PictureState::NgTaken)
        m_states[camera][step] = to;
}

void PictureBook::judgedPending(int camera, int step, bool ok, const Judging &how)
{
    PictureState &state = m_states[camera][step];
    // A deferred NG leaves the entry Pending and counts nothing, so the later judgement counts it
    // exactly once.
    if (!ok && how.deferNg)
        return;  // judged again after the re-detection
    // Every judged inspection is counted, whatever the picture limits.
    if (how.statistics && m_records)
        m_records->recordStatistics(camera, step, ok);
    // Example: with maxNgImages 0, keepNg is false, so an NG becomes None and no picture is saved,
    // though the verdict was still counted above.
    if (!(ok ? how.keepOk : how.keepNg)) {
        state = PictureState::None;
    } else if (ok) {
        state = PictureState::OkToSave;
        if (m_records)
            m_records->saveOkImage(camera, step);
    } else {
        // In pulse mode an NG is staged for the next handOff. Otherwise it waits as NgTaken until
        // the operator moves it through moveNg.
        state = how.pulseMode ? PictureState::NgToSave : PictureState::NgTaken;
        if (m_records)
            m_records->saveFailImage(camera, step, how.doorTriggered);
    }
}

void PictureBook::judged(int step, const QVector<bool> &cameraOk, const Judging &how)
{
    for (int i = 0; i < cameraOk.size() && i < SystemLimits::kCameras; ++i) {
        const bool ok = cameraOk[i];
        PictureState &state = m_states[i][step];
        // Any state not listed here (None, staged or taken) stays as it is.
        switch (state) {
        case PictureState::Pending:
            judgedPending(i, step, ok, how);
            break;
        case PictureState::ClearedDontDetect:
        case PictureState::ClearedAddTemplate:
        case PictureState::ClearedReserved:
            // updateFailImage takes the state by reference and may move it.
            if (m_records)
                m_records->updateFailImage(i, step, state);
            break;
        case PictureState::Redetecting:
            if (!ok) {
                state = PictureState::NgTaken;
            } else if (m_records) {
                // With records present, the state moves only through these two updateFailImage
                // calls around the OK save.
                m_records->updateFailImage(i, step, state);  // re-detected OK
                m_records->saveOkImage(i, step);
                m_records->updateFailImage(i, step, state);  // both pictures to save
            } else {
                // Without records, the state jumps straight to RedetectedOk.
                state = PictureState::RedetectedOk;
            }
            break;
        default:
            break;
        }
    }
}

void PictureBook::handOff(int cameraCount, int stepCount)
{
    for (int i = 0; i < cameraCount && i < SystemLimits::kCameras; ++i) {
        for (int s = 0; s < stepCount && s < SystemLimits::kSteps; ++s) {
            PictureState &state = m_states[i][s];
            const bool saveOk = state == PictureState::OkToSave || state == PictureState::BothToSave;
            const bool saveNg = state == PictureState::NgToSave || state == PictureState::BothToSave;
            // Only OkToSave, NgToSave and BothToSave are handed off; every other state stays in
            // the grid.
            if (!saveOk && !saveNg)
                continue;
            if (m_records)
                m_records->handOffImages(i, s, saveOk, saveNg);
            state = PictureState::None;
        }
    }
}

QVector<PictureState> PictureBook::all(int cameraCount) const
{
    QVector<PictureState> states;
    // Entries are ordered camera-major, with all kSteps steps per camera. Cameras beyond kCameras
    // are skipped.
    states.reserve(cameraCount * SystemLimits::kSteps);
    for (int c = 0; c < cameraCount && c < SystemLimits::kCameras; ++c)
        for (int d = 0; d < SystemLimits::kSteps; ++d)
            states << m_states[c][d];
    return states;
}

PictureBook::Judging PictureBook::judging(const SysParam &p, int side, bool deferNg, bool doorTriggered)
{
    constexpr int kProductSide = 0;
    Judging how;
    how.statistics = p.useStatistics;
    how.keepOk = p.maxOkImages > 0;
    how.keepNg = p.maxNgImages > 0;
    // Example: on side 1 with only ejectorPulseOnProdNg set, pulseMode is false; okNgPulseOutputs
    // alone sets it for either side.
    how.pulseMode = p.okNgPulseOutputs || (side == kProductSide && p.ejectorPulseOnProdNg);
    how.deferNg = deferNg;
    how.doorTriggered = doorTriggered;
    return how;
}

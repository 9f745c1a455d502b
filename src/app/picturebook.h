#pragma once

#include "app/cyclestate.h"
#include "base/systemlimits.h"

#include <QVector>

struct SysParam;
class CycleRecords;

// The result pictures of the running cycle, per camera and step: which picture is pending,
// staged, taken or cleared by the operator (PictureState), and what a judged step does with
// them in the record stores (statistics, the NG / OK picture, the clearing note, the hand-off
// to the saving thread).
class PictureBook {
public:
    explicit PictureBook(CycleRecords *records) : m_records(records) {}

    PictureState at(int camera, int step) const { return m_states[camera][step]; }
    void set(int camera, int step, PictureState state) { m_states[camera][step] = state; }
    // Every camera's picture of `step`.
    void setStep(int step, int cameraCount, PictureState state);
    // The NG picture taken of a camera's step moves on (cleared, re-detecting); other states
    // stay.
    void moveNg(int camera, int step, PictureState to);

    // How a judged step treats its pictures.
    struct Judging {
        bool statistics = false;   // every judged inspection is counted
        bool keepOk = false;       // OK pictures are kept (maxOkImages > 0)
        bool keepNg = false;       // NG pictures are kept (maxNgImages > 0)
        bool pulseMode = false;    // no stop: an NG picture is saved at once
        bool deferNg = false;      // re-detections are left: an NG is judged again later
        bool doorTriggered = false;
    };
    // How the settings treat the pictures of a step judged on `side` (0 product, 1 mould).
    static Judging judging(const SysParam &p, int side, bool deferNg, bool doorTriggered);
    // Step `step` was judged with these per-camera results.
    void judged(int step, const QVector<bool> &cameraOk, const Judging &how);
    // The staged pictures go to the saving thread.
    void handOff(int cameraCount, int stepCount);

    // camera * kSteps + step, for the published state.
    QVector<PictureState> all(int cameraCount) const;

private:
    void judgedPending(int camera, int step, bool ok, const Judging &how);

    CycleRecords *m_records;  // may be null: the states still move on
    PictureState m_states[SystemLimits::kCameras][SystemLimits::kSteps] = {};
};

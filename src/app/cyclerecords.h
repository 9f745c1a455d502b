#pragma once

#include "app/cyclestate.h"

// What the inspection cycle hands to the record stores: the statistics day, the history
// recorder, the result pictures. Each call only queues or stages; nothing here blocks the
// cycle. The default does nothing (a monitor without records, and tests that do not look).
class CycleRecords {
public:
    virtual ~CycleRecords() = default;

    virtual void rollDayIfNeeded() {}
    // One time-stamped record per cycle start (camera -1) and per detection.
    virtual void pushHistoryRecord(int camera, int step) { (void)camera; (void)step; }
    // The annotated NG / OK picture of a camera's step into its slot (doorTriggered: the step
    // ran on the safety-door signal, noted on the picture).
    virtual void saveFailImage(int camera, int step, bool doorTriggered)
    {
        (void)camera; (void)step; (void)doorTriggered;
    }
    virtual void saveOkImage(int camera, int step) { (void)camera; (void)step; }
    // Writes the alarm-clear note of the picture state onto the stored NG picture and moves
    // the state on: cleared (4, 5, 6) -> NG picture to save; re-detecting -> re-detected OK;
    // re-detected OK -> both pictures to save.
    virtual void updateFailImage(int camera, int step, PictureState &state)
    {
        (void)camera; (void)step;
        state = nextPictureState(state);
    }
    static PictureState nextPictureState(PictureState state)
    {
        switch (state) {
        case PictureState::ClearedDontDetect:
        case PictureState::ClearedAddTemplate:
        case PictureState::ClearedReserved:
            return PictureState::NgToSave;
        case PictureState::Redetecting: return PictureState::RedetectedOk;
        case PictureState::RedetectedOk: return PictureState::BothToSave;
        default: return state;
        }
    }
    // One inspection for the statistics (hour of now, result, camera, step).
    virtual void recordStatistics(int camera, int step, bool ok) { (void)camera; (void)step; (void)ok; }
    // Hands the picture slots to the saving thread.
    virtual void handOffImages(int camera, int step, bool saveOk, bool saveNg)
    {
        (void)camera; (void)step; (void)saveOk; (void)saveNg;
    }
};

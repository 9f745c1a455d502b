#pragma once

// What the inspection cycle hands to the record stores: the statistics day, the history
// recorder, the result pictures. Each call only queues or stages; nothing here blocks the
// cycle. The default does nothing (a monitor without records, and tests that do not look).
class CycleRecords {
public:
    virtual ~CycleRecords() = default;

    virtual void rollDayIfNeeded() {}
    // One time-stamped record per cycle start (camera -1) and per detection.
    virtual void pushHistoryRecord(int camera, int step) { (void)camera; (void)step; }
    // The annotated NG picture of a camera's step (state 3 or 9 of the image bookkeeping).
    virtual void saveFailImage(int camera, int step) { (void)camera; (void)step; }
    // Refreshes the note on a stored NG picture after the alarm was cleared.
    virtual void updateFailImage(int camera, int step, bool ok) { (void)camera; (void)step; (void)ok; }
    virtual void saveOkImage(int camera, int step) { (void)camera; (void)step; }
    // One inspection for the statistics (hour of now, result, camera, step).
    virtual void recordStatistics(int camera, int step, bool ok) { (void)camera; (void)step; (void)ok; }
    // Hands the picture slots to the saving thread.
    virtual void handOffImages(int camera, int step, bool saveOk, bool saveNg)
    {
        (void)camera; (void)step; (void)saveOk; (void)saveNg;
    }
};

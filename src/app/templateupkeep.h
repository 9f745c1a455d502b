#pragma once

#include <QVector>

class InspectionStation;

// The templates of every camera as the cycle keeps them up: re-sampling every template from
// the next frames, the automatic update after a good mould, and the reloads that wait for the
// end of the result display. `enabled` lists, per step, whether the step is detected.
class TemplateUpkeep {
public:
    explicit TemplateUpkeep(const QVector<InspectionStation *> &stations) : m_stations(stations) {}

    // Every template goes (kept aside until the re-sampling is taken or discarded); every
    // enabled step of every camera awaits its next frame.
    void startResample(const QVector<bool> &enabled);
    // The new templates are taken: the kept ones go.
    void takeResample();
    // The new templates are thrown away: the kept ones come back. False when none did.
    bool discardResample();
    // A camera's step ran while re-sampling: its frame becomes the template if one was awaited.
    // True once no enabled step of any camera awaits one.
    bool sampled(InspectionStation *st, int step, const QVector<bool> &enabled);

    // After a good mould with the automatic update: every camera's frame of `step` becomes a
    // template, loaded when the result display ends.
    void autoUpdate(int step);
    // Leaving the region editor: every enabled step reloads when the result display ends.
    void reloadAllLater() { m_reloadAll = true; }
    bool reloadAllPending() const { return m_reloadAll; }
    // The result display ended: the reloads asked for run.
    void reloadDue(const QVector<bool> &enabled);

private:
    QVector<InspectionStation *> m_stations;
    bool m_reloadAll = false;
    int m_reloadStep = -1;  // the step the automatic update wrote (-1: none)
};

/*
 * Works on every inspection station together. startResample sets each station's needTemplate
 * flags, and sampled clears them step by step until no enabled step is awaited. After that,
 * takeResample or discardResample settles the templates kept aside. autoUpdate and reloadAllLater
 * only record work, and reloadDue performs it later.
 */
#include "templateupkeep.h"

#include "app/inspectionstation.h"

namespace {
// A step past the end of the vector counts as not enabled, because value() returns the default.
bool isEnabled(const QVector<bool> &enabled, int step) { return enabled.value(step, false); }
} // namespace

void TemplateUpkeep::startResample(const QVector<bool> &enabled)
{
    for (InspectionStation *st : m_stations) {
        st->keepTemplates();
        st->deleteAllTemplates();
        for (int s = 0; s < enabled.size(); ++s)
            st->needTemplate[s] = enabled[s];
    }
}

void TemplateUpkeep::takeResample()
{
    for (InspectionStation *st : m_stations)
        st->dropKeptTemplates();
}

bool TemplateUpkeep::discardResample()
{
    bool any = false;
    for (InspectionStation *st : m_stations) {
        for (bool &need : st->needTemplate)
            need = false;
        // The restore call is written before ||, so it runs on every station and is not skipped
        // once one has returned true.
        any = st->restoreKeptTemplates() || any;
    }
    return any;
}

bool TemplateUpkeep::sampled(InspectionStation *st, int step, const QVector<bool> &enabled)
{
    if (st->needTemplate[step]) {
        if (isEnabled(enabled, step))
            st->sampleTemplate(step);
        // The flag is cleared even for a disabled step.
        st->needTemplate[step] = false;
    }
    st->resetResults();
    for (InspectionStation *other : m_stations)
        for (int s = 0; s < enabled.size(); ++s)
            if (other->needTemplate[s] && enabled[s])
                return false;
    return true;
}

void TemplateUpkeep::autoUpdate(int step)
{
    // If any station is not OK, the whole update is skipped and no reload is recorded.
    for (InspectionStation *st : m_stations)
        if (!st->ok())
            return;
    for (InspectionStation *st : m_stations)
        st->saveReTrainImage(step);
    m_reloadStep = step;
}

void TemplateUpkeep::reloadDue(const QVector<bool> &enabled)
{
    if (m_reloadAll) {
        m_reloadAll = false;
        for (InspectionStation *st : m_stations)
            for (int s = 0; s < enabled.size(); ++s)
                if (enabled[s])
                    st->reloadTemplates(s);
    }
    if (m_reloadStep >= 0) {
        const int step = m_reloadStep;
        m_reloadStep = -1;
        for (InspectionStation *st : m_stations)
            st->reloadTemplates(step);
    }
}

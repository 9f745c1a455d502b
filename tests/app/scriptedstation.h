/*
 * Stands in for a camera station with scripted verdicts. runStep logs "run N", remembers the step
 * and takes that step's next queued StepResult, or a default all-OK one. The verdict and region
 * calls then answer from that result, and only for the step last run. Template, image and
 * maintenance calls just log a text or bump a counter for the test to check.
 */
#pragma once

// A camera station whose verdicts come from a script, for the cycle scenarios: each run of a
// step takes the next queued result (OK when the queue is empty).
#include "app/inspectionstation.h"

#include <QList>
#include <QStringList>

struct StepResult {
    bool ok = true;
    bool imageOk = true;
    bool tempOk = true;
    QList<int> failedRegionOutputs;  // output choice of every failed region
    QVector<double> temperatures;

    // A plain NG verdict: the image fails and the temperature passes.
    static StepResult Ng() { return {false, false, true, {}, {}}; }
    // The temperature fails; the overall verdict fails only when `stops` is true.
    static StepResult TempNg(bool stops) { return {!stops, true, false, {}, {}}; }
};

class ScriptedStation : public InspectionStation {
public:
    // One queue per step index, 0 to 7.
    QList<StepResult> queue[8];
    QStringList log;              // "run 1", "ring 1", "template 1", ...
    bool isConnected = true;
    int maintenanceCalls = 0;
    int softTriggers = 0;

    int runs(int step) const { return log.count(QStringLiteral("run %1").arg(step)); }

    bool grabFrame() override { return true; }
    bool connected() const override { return isConnected; }
    bool isOpen() const override { return isConnected; }
    void maintenance() override { ++maintenanceCalls; }
    bool acquiring() const override { return true; }
    void softTrigger() override { ++softTriggers; }

    void runStep(int step) override
    {
        log << QStringLiteral("run %1").arg(step);
        m_step = step;
        m_result = queue[step].isEmpty() ? StepResult() : queue[step].takeFirst();
    }
    bool ok() const override { return m_result.ok; }
    bool imageOk() const override { return m_result.imageOk; }
    bool tempOk() const override { return m_result.tempOk; }
    int regionCount(int step) const override
    {
        // The failed regions come first, then one passing region: failedRegionOutputs {3, 5} gives
        // 3 regions, where regions 0 and 1 fail with outputs 3 and 5 and region 2 passes.
        return step == m_step ? m_result.failedRegionOutputs.size() + 1 : 0;
    }
    bool regionOk(int step, int region) const override
    {
        return step != m_step || region >= m_result.failedRegionOutputs.size();
    }
    int regionOutput(int step, int region) const override
    {
        return step == m_step && region < m_result.failedRegionOutputs.size()
                   ? m_result.failedRegionOutputs[region]
                   : 0;
    }
    QVector<double> measuredTemperatures() const override { return m_result.temperatures; }
    // This keeps m_step, so the step last run then reports one passing region.
    void resetResults() override { m_result = StepResult(); }
    void saveReTrainImage(int step) override { log << QStringLiteral("template %1").arg(step); }
    void deleteAllTemplates() override { log << QStringLiteral("delete templates"); }
    void reloadTemplates(int step) override { log << QStringLiteral("reload %1").arg(step); }
    int addTemplate(int step) override
    {
        log << QStringLiteral("add template %1").arg(step);
        return 1;
    }
    bool saveFrame(const QString &) const override { return true; }
    void storeNgImage(int step) override { log << QStringLiteral("ring %1").arg(step); }

private:
    // -1 until the first run, so every region query answers no regions.
    int m_step = -1;
    StepResult m_result;
};

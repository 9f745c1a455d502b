#pragma once
// The running cycle as a scenario test reaches it: the cycle runs on its own thread, so every
// call here is carried there and waited for (MonitorCore::inCycle). Reads see the cycle as it
// is between two passes.
#include "app/inspectioncycle.h"
#include "app/monitorcore.h"

class CycleProbe {
    template <typename F>
    auto get(F f) const -> decltype(f(nullptr))
    {
        decltype(f(nullptr)) out{};
        m_core->inCycle([&] { out = f(m_core->cycle()); });
        return out;
    }
    template <typename F>
    void run(F f) const
    {
        m_core->inCycle([&] { f(m_core->cycle()); });
    }

public:
    explicit CycleProbe(MonitorCore *core) : m_core(core) {}

    CycleState state() const { return get([](InspectionCycle *c) { return c->state(); }); }
    int statusBits() const { return get([](InspectionCycle *c) { return c->statusBits(); }); }
    ProductionCounters counters() const { return get([](InspectionCycle *c) { return c->counters(); }); }
    bool stepTimerActive(int t) const { return get([t](InspectionCycle *c) { return c->stepTimerActive(t); }); }
    int stepCount() const { return m_core->cycle()->stepCount(); }  // fixed at construction
    InspectionCycle *object() const { return m_core->cycle(); }

    bool acceptPassword(const QString &p) const { return get([p](InspectionCycle *c) { return c->acceptPassword(p); }); }
    void SlotClearCount() const { run([](InspectionCycle *c) { c->SlotClearCount(); }); }
    void SlotStartStop() const { run([](InspectionCycle *c) { c->SlotStartStop(); }); }
    void SlotManualTrig(int step) const { run([step](InspectionCycle *c) { c->SlotManualTrig(step); }); }
    void SlotChangeParamGroup(int g) const { run([g](InspectionCycle *c) { c->SlotChangeParamGroup(g); }); }

    // Lets `->` read like the cycle's own calls.
    const CycleProbe *operator->() const { return this; }

private:
    MonitorCore *m_core;
};

// Cost of the thread-safe parameter snapshot compared with a plain record copy.
#include "params/parammanager.h"

#include <benchmark/benchmark.h>

static void BM_PlainRecordCopy(benchmark::State &state)
{
    // The source record is built once, outside the timed loop, so each iteration times only the
    // copy.
    const SysParam source = initialSysParam();
    for (auto _ : state) {
        SysParam copy = source;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_PlainRecordCopy);

static void BM_SnapshotRead(benchmark::State &state)
{
    ParameterManager *pm = ParameterManager::instance();
    // Static, so the record outlives this function while the manager still holds its address in
    // activeParams.
    static SysParam record = initialSysParam();
    pm->activeParams = &record;
    // One publish before the loop, so the iterations time only snapshot reads.
    pm->publish();
    for (auto _ : state) {
        auto s = pm->snapshot();
        benchmark::DoNotOptimize(s->trigInDelay[0]);
    }
}
BENCHMARK(BM_SnapshotRead);

static void BM_SnapshotPublish(benchmark::State &state)
{
    ParameterManager *pm = ParameterManager::instance();
    static SysParam record = initialSysParam();
    // Each iteration publishes the same unchanged record.
    pm->activeParams = &record;
    for (auto _ : state)
        pm->publish();
}
BENCHMARK(BM_SnapshotPublish);

BENCHMARK_MAIN();

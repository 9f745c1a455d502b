// imagepick_bench: the image browser's listing of a folder, run on the GUI thread at every
// choice, against a plain listing of the same names measured in the same run.
//   BM_PlainNameListing   baseline: QDir::entryList of the "*.jpg" names, unsorted
//   BM_RecordRows         ImagePickList::build of an NG record folder (names, modification
//                         times, newest first, absolute paths)
//   BM_TemplateRows       ImagePickList::build of a template folder (slot order, time texts)
// The record folder holds kRecordFiles small JPEG files (the largest folder the settings allow),
// the template folder kTemplateFiles BMP files; both in a temporary folder.
#include "present/imagepicklist.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kRecordFiles = 500;
constexpr int kTemplateFiles = 20;

struct Folders {
    QTemporaryDir dir;
    QString ng;
    Folders()
    {
        ng = QDir(dir.path()).filePath(QStringLiteral("alarmimage/camera1/detect1/NG"));
        const QString templates = QDir(dir.path()).filePath(QStringLiteral("cammer11"));
        QDir().mkpath(ng);
        QDir().mkpath(templates);
        const QDateTime start(QDate(2024, 5, 1), QTime(8, 0, 0));
        for (int i = 0; i < kRecordFiles; ++i)
            touch(ng + QLatin1Char('/') + start.addSecs(i * 37).toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss")) +
                      QStringLiteral(".jpg"),
                  start.addSecs((i * 7919) % kRecordFiles));
        for (int i = 0; i < kTemplateFiles; ++i)
            touch(templates + QStringLiteral("/template%1.bmp").arg(i), start.addSecs(i));
    }
    static void touch(const QString &path, const QDateTime &modified)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        f.setFileTime(modified, QFileDevice::FileModificationTime);
    }
};

Folders &folders()
{
    static Folders f;
    return f;
}

void BM_PlainNameListing(benchmark::State &state)
{
    const QString ng = folders().ng;
    for (auto _ : state) {
        QStringList names = QDir(ng).entryList(QStringList{QStringLiteral("*.jpg")}, QDir::Files, QDir::Unsorted);
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_PlainNameListing)->Unit(benchmark::kMicrosecond);

void BM_RecordRows(benchmark::State &state)
{
    const QString dir = folders().dir.path();
    for (auto _ : state) {
        auto rows = ImagePickList::build(dir, ImagePickList::kSourceRecordNg, 0, 0);
        if (rows.size() != kRecordFiles)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_RecordRows)->Unit(benchmark::kMicrosecond);

void BM_TemplateRows(benchmark::State &state)
{
    const QString dir = folders().dir.path();
    for (auto _ : state) {
        auto rows = ImagePickList::build(dir, ImagePickList::kSourceTemplates, 0, 0);
        if (rows.size() != kTemplateFiles)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_TemplateRows)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

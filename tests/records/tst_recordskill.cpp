// Kills a writer of records (SIGKILL) in the middle of its run of cycles, several times over
// the same folder, and checks what a restart finds: the databases open and pass SQLite's
// integrity check, no committed row is lost, the counters continue from the stored rows, and
// every listed picture is a complete JPEG.

#include "records/resultimagestore.h"
#include "records/resultstatistics.h"
#include "recordstestutil.h"

#include <QDirIterator>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Rows and verdicts reported by the writer's last complete line.
bool lastReport(const QByteArray &output, int &rows, int &verdicts)
{
    const QList<QByteArray> lines = output.split('\n');
    for (int i = lines.size() - 1; i >= 0; --i) {
        const QList<QByteArray> parts = lines[i].trimmed().split(' ');
        if (parts.size() == 3 && parts[0] == "committed" && i < lines.size() - 1) {
            rows = parts[1].toInt();
            verdicts = parts[2].toInt();
            return true;
        }
    }
    return false;
}

int storedRows(const QString &dir)
{
    int n = 0;
    QStringList files{dir + "/ResStatistics.db"};
    for (const QString &f : QDir(dir + "/ResStatistics").entryList({"*.db"}, QDir::Files))
        files << dir + "/ResStatistics/" + f;
    for (const QString &f : files) {
        const auto rows = queryRows(f, "select count(*) from res_report");
        n += rows.isEmpty() ? 0 : rows.first().first().toInt();
    }
    return n;
}

bool completeJpeg(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    return data.size() > 4 && data.startsWith("\xff\xd8") && data.endsWith("\xff\xd9");
}

} // namespace

class RecordsKillTest : public QObject {
    Q_OBJECT

private slots:
    void killedWriterLosesNothingCommitted()
    {
        QTemporaryDir dir;
        const QString writer = QCoreApplication::applicationDirPath() + "/records-writer";
        QVERIFY(QFile::exists(writer));
        int reportedRows = 0, reportedVerdicts = 0, leftovers = 0, pictures = 0;
        const int rounds = 4;
        for (int round = 0; round < rounds; ++round) {
            QProcess p;
            p.setProgram(writer);
            p.setArguments({dir.path()});
            p.start();
            QVERIFY(p.waitForStarted(10000));
            // Let it run for a while, then kill it wherever it is.
            const int wantCycles = 10 + int(QRandomGenerator::global()->bounded(30));
            QByteArray output;
            QElapsedTimer timer;
            timer.start();
            int rows = 0, verdicts = 0;
            while (timer.elapsed() < 60000) {
                p.waitForReadyRead(200);
                output += p.readAllStandardOutput();
                if (lastReport(output, rows, verdicts) && rows >= wantCycles * 4)
                    break;
            }
            QVERIFY2(p.state() == QProcess::Running, "the writer ended on its own");
            p.kill();  // SIGKILL
            QVERIFY(p.waitForFinished(10000));
            output += p.readAllStandardOutput();
            QVERIFY(lastReport(output, rows, verdicts));
            reportedRows += rows;
            reportedVerdicts += verdicts;

            // What a restart finds.
            const int stored = storedRows(dir.path());
            QVERIFY2(stored >= reportedRows, qPrintable(QString("%1 rows stored, %2 committed").arg(stored).arg(reportedRows)));
            QVERIFY(stored <= reportedRows + 4 * (round + 1));
            const auto check = queryRows(dir.filePath("ResStatistics.db"), "pragma integrity_check");
            QCOMPARE(check.value(0).value(0).toString(), QStringLiteral("ok"));
            {
                ResultStatistics statistics(dir.path(), 2, 2);
                QVERIFY(statistics.openStatistics());
                const int counted = statistics.tree().okTotal + statistics.tree().ngTotal;
                // Counters continue over the kills: never below what was reported, and a kill
                // between a row and its verdict leaves at most one verdict behind per round.
                QVERIFY2(counted >= reportedVerdicts, qPrintable(QString("%1 counted, %2 reported").arg(counted).arg(reportedVerdicts)));
                QVERIFY(counted <= stored && counted >= stored - (round + 1));
            }
            QDirIterator it(dir.filePath("alarmimage"), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.endsWith(".jpg")) {
                    QVERIFY2(completeJpeg(path), qPrintable(path));
                    ++pictures;
                } else {
                    ++leftovers;  // a picture being written when the kill came
                }
            }
        }
        QVERIFY(pictures > 0);
        // The next start removes the temporary files of interrupted pictures.
        QMutex mutex;
        ResultImageStore store(dir.path(), {QSize(640, 480), QSize(640, 480)}, 6, 6, &mutex);
        store.createFolders();
        QDirIterator after(dir.filePath("alarmimage"), {"*.jpg.*"}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(!after.hasNext());
        qInfo("%d kills: %d rows committed and found, %d verdicts, %d listed pictures checked complete, "
              "%d interrupted temporary pictures (never listed)",
              rounds, reportedRows, reportedVerdicts, pictures, leftovers);
    }
};

QTEST_GUILESS_MAIN(RecordsKillTest)
#include "tst_recordskill.moc"

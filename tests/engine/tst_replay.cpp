// tools/replay over a demo working directory: verdicts and values per image, JSON lines, and
// the refusals of bad arguments.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the replay executable as a child process against a demo working directory that it builds
// once in initTestCase.
class TestReplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void judgesDemoImages_data();
    void judgesDemoImages();
    void textOutput();
    void refusesBadArguments_data();
    void refusesBadArguments();

private:
    // Starts replay with args and waits up to 60 seconds. It returns -1 on a timeout and otherwise
    // the exit code, copying standard output when stdoutText is given.
    int run(const QStringList &args, QByteArray *stdoutText = nullptr);
    QString replay;
    // The temporary directory holds the demo working directory that every test uses.
    QTemporaryDir dir;
};

int TestReplay::run(const QStringList &args, QByteArray *stdoutText)
{
    QProcess p;
    p.start(replay, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (stdoutText)
        *stdoutText = p.readAllStandardOutput();
    return p.exitCode();
}

void TestReplay::initTestCase()
{
    // MM_BIN_DIR must name the directory holding the built replay executable.
    replay = QDir(qEnvironmentVariable("MM_BIN_DIR")).filePath("replay");
    QVERIFY2(QFileInfo(replay).isExecutable(), qPrintable(replay));
    // --make-demo must exit with 0 and write the demo files into the temporary directory, this
    // template among them.
    QCOMPARE(run({"--make-demo", dir.path()}), 0);
    QVERIFY(QFileInfo::exists(dir.filePath("cammer12/template2.bmp")));
}

void TestReplay::judgesDemoImages_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("stepOK");
    QTest::addColumn<QVector<int>>("roiOK");
    // roiOK holds the expected ok value of each ROI of step 1, in order.
    QTest::newRow("clean") << "clean-1.png" << 1 << QVector<int>{1, 1, 1, 1};
    QTest::newRow("part left in the cavity") << "part-left.png" << 0 << QVector<int>{0, 1, 1, 1};
    QTest::newRow("insert missing") << "insert-missing.png" << 0 << QVector<int>{0, 0, 1, 1};
    QTest::newRow("white speck") << "white-speck.png" << 0 << QVector<int>{1, 1, 0, 1};
}

void TestReplay::judgesDemoImages()
{
    QFETCH(QString, image);
    QFETCH(int, stepOK);
    QFETCH(QVector<int>, roiOK);
    QByteArray text;
    // Two images: the second line must judge the same as the first (a clean image).
    QCOMPARE(run({"--workdir", dir.path(), "--camera", "0", "--step", "1", "--json",
                  dir.filePath("images/" + image), dir.filePath("images/clean-2.png")},
                 &text),
             0);
    // With --json, each image gives exactly one line, and each line is one JSON object.
    const QList<QByteArray> lines = text.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith("{\"image\":"));
    const QJsonObject o = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(o.value("image").toString(), dir.filePath("images/" + image));
    QCOMPARE(o.value("stepOK").toInt(), stepOK);
    QVERIFY(o.value("ms").toDouble() > 0);
    const QJsonArray rois = o.value("rois").toArray();
    QCOMPARE(rois.size(), roiOK.size());
    // The expected function code of each ROI, in order.
    const int functions[] = {0, 1, 7, 2};
    for (int k = 0; k < rois.size(); ++k) {
        QCOMPARE(rois[k].toObject().value("function").toInt(), functions[k]);
        QCOMPARE(rois[k].toObject().value("ok").toInt(), roiOK[k]);
    }
    if (image == "insert-missing.png")
        QCOMPARE(rois[1].toObject().value("value").toInt(), 0);
    QCOMPARE(QJsonDocument::fromJson(lines[1]).object().value("stepOK").toInt(), 1);
}

void TestReplay::textOutput()
{
    // Without --json the output is text: a verdict containing ": NG" and one line per ROI naming
    // its function and value.
    QByteArray text;
    QCOMPARE(run({"--workdir", dir.path(), "--camera", "0", "--step", "1",
                  dir.filePath("images/part-left.png")},
                 &text),
             0);
    QVERIFY(text.contains(": NG"));
    QVERIFY(text.contains("ROI 0  Defect  value"));
    QVERIFY(text.contains("ROI 1  Spot Det  value"));
}

void TestReplay::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no PARAM.db") << QStringList{"--workdir", "/nonexistent-mm", "--camera", "0",
                                                "--step", "1", "x.png"} << 2;
    QTest::newRow("camera out of range") << QStringList{"--workdir", "DIR", "--camera", "8",
                                                        "--step", "1", "x.png"} << 2;
    QTest::newRow("no image") << QStringList{"--workdir", "DIR", "--camera", "0", "--step", "1"} << 2;
    QTest::newRow("unreadable image") << QStringList{"--workdir", "DIR", "--camera", "0", "--step",
                                                     "1", "DIR/none.png"} << 1;
}

void TestReplay::refusesBadArguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    // DIR is replaced by the temporary directory's path before the run.
    for (QString &a : args)
        a.replace("DIR", dir.path());
    QCOMPARE(run(args), exitCode);
}

QTEST_GUILESS_MAIN(TestReplay)
#include "tst_replay.moc"

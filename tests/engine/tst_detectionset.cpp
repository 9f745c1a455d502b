// Detection set: the cammer table (load rules, save/insert/delete), copy and compare, step
// copies, and the region operations of the editor.

#include "engine/circle.h"
#include "engine/clustomrect.h"
#include "engine/detectionset.h"
#include "engine/enginetexts.h"
#include "engine/repolygon.h"
#include "engine/templatelibrary.h"
#include "params/sysparam.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Tests the per-camera detection set against a temporary SQLite database holding one `cammer0`
// table of name/value rows. Each test gets a fresh database from `init`, fills rows through `exec`
// or builds regions through `addShape`/`addPolygon`, and then checks the in-memory arrays
// (`roiCount`, `paramA..C`, `function`, `outputNo`, `stepReserved`). Some tests also read the
// saved rows back through `value`. `cleanup` closes and removes the connection, so tests share no
// state.
const int W = 640;
const int H = 480;

// Defect and ignore functions are on and every other function is off, so a new region defaults to
// defect. Its parameters then come from `filterSize` 4 and `alarmArea` 77, which is why 4 and 77
// show up in the expected A/B/C triples below.
SysParam params()
{
    SysParam p = initialSysParam();
    p.defectEnable = 1;
    p.spotEnable = 0;
    p.ignoreAreaEnable = 1;
    p.manualLocateEnable = 0;
    p.blackAreaEnable = 0;
    p.whiteAreaEnable = 0;
    p.similarityEnable = 0;
    p.whiteNumberEnable = 0;
    p.temperatureEnable = 0;
    p.angleCorrection = 0;
    p.filterSize = 4;
    p.alarmArea = 77;
    return p;
}

// Corners are passed as given, even reversed; every use here hands the new shape straight to
// `addShape` or `copyArea`.
ClustomRect *rect(int l, int t, int r, int b)
{
    auto *shape = new ClustomRect;
    shape->setCoords(l, t, r, b);
    return shape;
}

} // namespace

class TestDetectionSet : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadRules();
    void badCountWarns_data();
    void badCountWarns();
    void saveWritesRowsAndDeletesSurplus();
    void saveLoadRoundTripAndCompare();
    void copyParaPerMachine_data();
    void copyParaPerMachine();
    void firstRegionFunction_data();
    void firstRegionFunction();
    void fullStepRefusesAdditions();
    void polygonVertices();
    void copyAreaMovesCloneToPoint();
    void deleteShiftsAndClearsIgnore();
    void changeFunctionCycle_data();
    void changeFunctionCycle();
    void setParamHalves_data();
    void setParamHalves();
    void thermalRegionsOfFirstTwoSteps();

private:
    // Connection named "dbIn" on PARAM.db inside `dir`; rebuilt for every test.
    QSqlDatabase db;
    QTemporaryDir *dir = nullptr;
    void exec(const QString &sql, const QVariantList &values = {});
    QString value(const QString &name);
};

// Runs before each test, so every test starts with an empty `cammer0` table in a new temporary
// directory.
void TestDetectionSet::init()
{
    dir = new QTemporaryDir;
    db = QSqlDatabase::addDatabase("QSQLITE", "dbIn");
    db.setDatabaseName(dir->filePath("PARAM.db"));
    QVERIFY(db.open());
    exec("create table cammer0(name varchar(64), value varchar(1024))");
}

void TestDetectionSet::cleanup()
{
    db.close();
    // The handle is reset before `removeDatabase`, because Qt warns and keeps the connection if a
    // `QSqlDatabase` copy is still alive.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("dbIn");
    delete dir;
}

// Values are bound in order to the `?` placeholders; a prepare or exec failure is reported with
// the SQL text.
void TestDetectionSet::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    QVERIFY(q.prepare(sql));
    for (const QVariant &v : values)
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(sql));
}

QString TestDetectionSet::value(const QString &name)
{
    QSqlQuery q(db);
    q.prepare("select value from cammer0 where name=?");
    q.addBindValue(name);
    q.exec();
    return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// The detect row of a step starts with the region count and continues with up to eight reserved
// values. Going by the rows below, each ROI row holds A, B, C, function, shape type, output
// number, point count and then coordinates.
void TestDetectionSet::loadRules()
{
    exec("insert into cammer0 values('detect0', '3')");
    exec("insert into cammer0 values('ROI0-0', '25 30 40 0 1 0 0 10 10 200 150')");
    exec("insert into cammer0 values('ROI0-1', '1 2 3 6 4 12 0 100 100 1310820')");
    // ROI0-2 is missing: defaults.
    exec("insert into cammer0 values('detect1', '1 1 2 3 4 5 6 7 8')");
    exec("insert into cammer0 values('ROI1-0', '7 8 9 1 2 5 3 10 10 100 10 50 90 ')");

    DetectionSet set(0);
    set.stepReserved[0][4] = 42;  // a short detect row keeps what it does not hold
    QStringList warnings;
    QVERIFY(set.load(db, W, H, &warnings));
    QVERIFY(warnings.isEmpty());
    QCOMPARE(set.roiCount[0], 3);
    QCOMPARE(set.stepReserved[0][4], 42);
    QCOMPARE(set.rois[0].size(), size_t(3));
    // Filter size 25 kept although the slider stops at 10.
    QCOMPARE(set.paramA[0][0], 25);
    QCOMPARE(set.function[0][0], 0);
    QCOMPARE(QRect(set.roi(0, 0)->topLeft(), set.roi(0, 0)->bottomRight()),
             QRect(QPoint(10, 10), QPoint(200, 150)));
    // Mask width is right minus left plus one: 200 - 10 + 1 = 191.
    QCOMPARE(set.mask(0, 0).cols, 191);
    QCOMPARE(set.roi(0, 1)->shapeType(), 4);
    QCOMPARE(static_cast<Circle *>(set.roi(0, 1))->rn, 20);
    // Missing row: defect rectangle (50,50)-(100,100) with 3, 25, 100.
    QCOMPARE(set.paramA[0][2], 3);
    QCOMPARE(set.paramB[0][2], 25);
    QCOMPARE(set.paramC[0][2], 100);
    QCOMPARE(QRect(set.roi(0, 2)->topLeft(), set.roi(0, 2)->bottomRight()),
             QRect(QPoint(50, 50), QPoint(100, 100)));
    // Output number 12 of ROI0-1 becomes 0; ROI1-0 overwrites index 0 with 5.
    QCOMPARE(set.outputNo[1], 0);
    QCOMPARE(set.outputNo[0], 5);
    // detect1 holds count 1 and then reserved values 1..8, so reserved index 7 reads 8.
    QCOMPARE(set.stepReserved[1][7], 8);
    // ROI1-0 is shape type 2 with point count 3, so it loads as a polygon; the trailing space in
    // its row is accepted.
    QCOMPARE(static_cast<RePolygon *>(set.roi(1, 0))->pointCount(), 3);
    // Steps without a detect row got one.
    QCOMPARE(value("detect5"), QStringLiteral("0"));
}

void TestDetectionSet::badCountWarns_data()
{
    QTest::addColumn<QString>("count");
    QTest::newRow("above 50") << "51";
    QTest::newRow("negative") << "-1";
}

// A count outside 0..50 rejects the whole step, which is left empty, and produces one warning.
void TestDetectionSet::badCountWarns()
{
    QFETCH(QString, count);
    exec("insert into cammer0 values('detect2', ?)", {count});
    DetectionSet set(0);
    QStringList warnings;
    set.load(db, W, H, &warnings, 1);
    QCOMPARE(warnings, QStringList{"Camera parameter file error!"});
    QCOMPARE(set.roiCount[2], 0);
    QVERIFY(set.rois[2].empty());
}

// Deleting region 2 and then adding a polygon reuses index 2. Its saved row ends with shape type
// 2, output 0, count 3 and the three vertex pairs.
void TestDetectionSet::saveWritesRowsAndDeletesSurplus()
{
    exec("insert into cammer0 values('detect0', '3 0 0 0 0 0 0 0 0')");
    for (int k = 0; k < 3; ++k)
        exec("insert into cammer0 values(?, '3 25 100 0 1 0 0 10 10 40 40')",
             {QStringLiteral("ROI0-%1").arg(k)});
    DetectionSet set(0);
    set.load(db, W, H);
    SysParam p = params();
    QVERIFY(set.deleteRoi(0, 2, nullptr));
    QCOMPARE(set.addPolygon(0, {{10, 10}, {100, 10}, {60, 90}}, p, false), DetectionSet::Added);
    set.stepReserved[3][0] = -7;
    QVERIFY(set.save(db));
    QCOMPARE(value("detect0"), QStringLiteral("3 0 0 0 0 0 0 0 0"));
    // A step with no regions still gets a detect row: count 0 and then the eight reserved values.
    QCOMPARE(value("detect3"), QStringLiteral("0 -7 0 0 0 0 0 0 0"));
    QCOMPARE(value("ROI0-2"), QStringLiteral("3 25 100 0 2 0 3 10 10 100 10 60 90 "));
    // After the region count drops from 3 to 1, save must remove the ROI0-1 and ROI0-2 rows it
    // wrote before.
    set.setParam(0, 0, DetectionSet::ParamA, 1, false);
    set.deleteRoi(0, 2, nullptr);
    set.deleteRoi(0, 1, nullptr);
    QVERIFY(set.save(db));
    QCOMPARE(value("ROI0-0"), QStringLiteral("1 25 100 0 1 0 0 10 10 40 40"));
    QCOMPARE(value("ROI0-1"), QStringLiteral("<none>"));
    QCOMPARE(value("ROI0-2"), QStringLiteral("<none>"));
}

void TestDetectionSet::saveLoadRoundTripAndCompare()
{
    SysParam p = params();
    DetectionSet set(0);
    set.addShape(0, rect(10, 10, 60, 60), p, false);
    auto *c = new Circle;
    c->setCircle(300, 200, 80, 30);
    set.addShape(0, c, p, false);
    set.addPolygon(1, {{10, 10}, {200, 30}, {90, 200}}, p, false);
    set.setOutputNo(0, 1, 6);
    set.stepReserved[0][2] = 9;
    QVERIFY(set.save(db));

    DetectionSet loaded(0);
    QVERIFY(loaded.load(db, W, H));
    // Added shapes come back selected, so the originals are deselected first; otherwise selection
    // state could differ on the two sides of `equals`.
    for (int s = 0; s < DetectionSet::kSteps; ++s)
        for (auto &shape : set.rois[s])
            shape->setSelected(false);
    QVERIFY(loaded.equals(set));

    DetectionSet copy(0);
    copy.copyFrom(loaded);
    QVERIFY(copy.equals(loaded));
    // The copy rebuilds masks as well as shapes; the pixel counts of the circle mask must match.
    QCOMPARE(cv::countNonZero(copy.mask(0, 1)), cv::countNonZero(loaded.mask(0, 1)));
    // The next three checks show that `equals` sees a moved region, a changed reserved value and a
    // changed output number.
    copy.moveRoi(0, 1, 5, 0, W, H);
    QVERIFY(!copy.equals(loaded));
    copy.copyFrom(loaded);
    copy.stepReserved[7][7] = 1;
    QVERIFY(!copy.equals(loaded));
    copy.copyFrom(loaded);
    copy.outputNo[1] = 0;
    QVERIFY(!copy.equals(loaded));
}

// The counts encode the copy targets. "standard" copies step 0 into step 1 only when product
// detection is on. Two-colour and turntable copy step 0 into step 2 and step 1 into step 3.
// `moldSyncProd` 0 copies nothing.
void TestDetectionSet::copyParaPerMachine_data()
{
    QTest::addColumn<int>("machineType");
    QTest::addColumn<int>("prodDetect");
    QTest::addColumn<int>("sync");
    QTest::addColumn<QVector<int>>("counts");  // roiCount of steps 0..3 afterwards
    QTest::newRow("standard") << 0 << 1 << 1 << QVector<int>{2, 2, 0, 0};
    QTest::newRow("standard, product off") << 0 << 0 << 1 << QVector<int>{2, 1, 0, 0};
    QTest::newRow("two-colour") << 1 << 1 << 1 << QVector<int>{2, 1, 2, 1};
    QTest::newRow("turntable") << 2 << 0 << 1 << QVector<int>{2, 1, 2, 1};
    QTest::newRow("switch off") << 1 << 1 << 0 << QVector<int>{2, 1, 0, 0};
}

void TestDetectionSet::copyParaPerMachine()
{
    QFETCH(int, machineType);
    QFETCH(int, prodDetect);
    QFETCH(int, sync);
    QFETCH(QVector<int>, counts);
    SysParam p = params();
    p.machineType = machineType;
    p.prodDetectEnable = prodDetect;
    p.moldSyncProd = sync;
    DetectionSet set(0);
    set.addShape(0, rect(10, 10, 60, 60), p, false);
    set.addShape(0, rect(100, 10, 160, 60), p, false);
    set.paramB[0][1] = 99;
    set.outputNo[1] = 4;
    set.addShape(1, rect(300, 300, 400, 400), p, false);
    set.stepReserved[0][0] = 5;
    set.CopyPara(p);
    for (int s = 0; s < 4; ++s)
        QCOMPARE(set.roiCount[s], counts[s]);
    // A copied region is an unselected clone carrying its parameters and output number, while the
    // step's reserved values stay at 0.
    if (counts[1] == 2) {
        QVERIFY(set.roi(1, 1)->sameAs(*set.roi(0, 1)));
        QVERIFY(!set.roi(1, 1)->isSelected());
        QCOMPARE(set.paramB[1][1], 99);
        QCOMPARE(set.stepReserved[1][0], 0);  // reserved values are not copied
        QCOMPARE(set.outputNo[1], 4);
        QCOMPARE(set.mask(1, 1).size(), set.mask(0, 1).size());
    }
    if (counts[2] == 2)
        QVERIFY(set.roi(3, 0)->sameAs(*set.roi(1, 0)));
}

// Expected function is the first enabled one in the order spot 1, black 4, white 5, similarity 6,
// white count 7. Temperature 9 counts only when the region is added as thermal; otherwise the
// region falls back to defect 0 with 4, 25, 77 from `params()`.
void TestDetectionSet::firstRegionFunction_data()
{
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<bool>("thermal");
    QTest::addColumn<int>("function");
    QTest::addColumn<QVector<int>>("abc");
    QTest::newRow("defect") << "" << false << 0 << QVector<int>{4, 25, 77};
    QTest::newRow("spot first") << "spot,black" << false << 1 << QVector<int>{12800, 80, 500};
    QTest::newRow("black") << "black,white" << false << 4 << QVector<int>{0, 50, 100};
    QTest::newRow("white") << "white,similarity" << false << 5 << QVector<int>{0, 200, 100};
    QTest::newRow("similarity") << "similarity,count" << false << 6 << QVector<int>{0, 80, 0};
    QTest::newRow("white count") << "count" << false << 7 << QVector<int>{5, 128, 1};
    QTest::newRow("temperature on thermal") << "temperature" << true << 9
                                            << QVector<int>{90, 65616, 1310840};
    QTest::newRow("temperature on area camera") << "temperature" << false << 0
                                                << QVector<int>{4, 25, 77};
}

void TestDetectionSet::firstRegionFunction()
{
    QFETCH(QString, enabled);
    QFETCH(bool, thermal);
    QFETCH(int, function);
    QFETCH(QVector<int>, abc);
    SysParam p = params();
    p.spotEnable = enabled.contains("spot");
    p.blackAreaEnable = enabled.contains("black");
    // A bare "white" check would also match "black,white", so white area is set only by "white,"
    // or by exactly "white".
    p.whiteAreaEnable = enabled.contains("white,") || enabled == "white";
    p.similarityEnable = enabled.contains("similarity");
    p.whiteNumberEnable = enabled.contains("count");
    p.temperatureEnable = enabled.contains("temperature");
    DetectionSet set(0);
    // The corners are passed reversed, (60,60)-(10,10); `addShape` orders them.
    QCOMPARE(set.addShape(2, rect(60, 60, 10, 10), p, thermal), DetectionSet::Added);
    QCOMPARE(set.function[2][0], function);
    QCOMPARE((QVector<int>{set.paramA[2][0], set.paramB[2][0], set.paramC[2][0]}), abc);
    // Corners ordered; the region is selected.
    QCOMPARE(set.roi(2, 0)->topLeft(), QPoint(10, 10));
    QVERIFY(set.roi(2, 0)->isSelected());
    // The next region copies the function and parameters of the one before it.
    set.paramB[2][0] = 33;
    set.addShape(2, rect(100, 100, 150, 150), p, thermal);
    QCOMPARE(set.function[2][1], function);
    QCOMPARE(set.paramB[2][1], 33);
    QVERIFY(!set.roi(2, 0)->isSelected());
    QCOMPARE(set.selectedIndex(2), 1);
    QCOMPARE(set.roiCount[2], 2);
}

// 50 regions fill a step; all three add paths then report `RefusedFull` and leave the count at 50.
void TestDetectionSet::fullStepRefusesAdditions()
{
    SysParam p = params();
    DetectionSet set(0);
    for (int k = 0; k < 50; ++k)
        QCOMPARE(set.addShape(0, rect(10 + k, 10, 20 + k, 20), p, false), DetectionSet::Added);
    QCOMPARE(set.addPolygon(0, {{10, 10}, {50, 10}, {30, 40}}, p, false), DetectionSet::RefusedFull);
    QCOMPARE(set.copyArea(0, QPoint(300, 300), W, H), DetectionSet::RefusedFull);
    QCOMPARE(set.addShape(0, rect(1, 1, 5, 5), p, false), DetectionSet::RefusedFull);
    QCOMPARE(set.roiCount[0], 50);
    QCOMPARE(Text(EngineTexts::AreaLimitReached, 1),
             QStringLiteral("The total number of area is limited, \r\n you could delete some and then add!"));
}

void TestDetectionSet::polygonVertices()
{
    SysParam p = params();
    DetectionSet set(0);
    // Two points cannot make a polygon, so nothing is added and the count stays 0.
    QCOMPARE(set.addPolygon(0, {{10, 10}, {50, 10}}, p, false), DetectionSet::IgnoredTooFew);
    QCOMPARE(set.roiCount[0], 0);
    QVector<QPoint> many;
    for (int i = 0; i < 9000; ++i)
        many.append(QPoint(10 + i % 300, 10 + i / 300));
    QCOMPARE(set.addPolygon(0, many, p, false), DetectionSet::Added);
    // 9000 vertices are stored as 8095; shape type 2 marks a polygon.
    QCOMPARE(static_cast<RePolygon *>(set.roi(0, 0))->pointCount(), 8095);
    QCOMPARE(set.shapeType[0][0], 2);
}

void TestDetectionSet::copyAreaMovesCloneToPoint()
{
    SysParam p = params();
    DetectionSet set(0);
    set.addShape(0, rect(100, 100, 200, 160), p, false);  // centre (150, 130)
    set.paramA[0][0] = 7;
    set.outputNo[0] = 3;
    set.addShape(0, rect(400, 400, 420, 420), p, false);
    // With two regions the selection is on index 1, and `selectNext` wraps it to 0.
    set.selectNext(0);  // back to region 0
    QCOMPARE(set.selectedIndex(0), 0);
    // The clone is centred on the given point. Centre (150,130) moved to (350,230) is an offset of
    // (200,100), so (100,100)-(200,160) becomes (300,200)-(400,260). The clone takes the source's
    // A value and output number and becomes the selected region.
    QCOMPARE(set.copyArea(0, QPoint(350, 230), W, H), DetectionSet::Added);
    QCOMPARE(QRect(set.roi(0, 2)->topLeft(), set.roi(0, 2)->bottomRight()),
             QRect(QPoint(300, 200), QPoint(400, 260)));
    QCOMPARE(set.paramA[0][2], 7);
    QCOMPARE(set.outputNo[2], 3);
    QCOMPARE(set.selectedIndex(0), 2);
    // Near the corner the clone keeps its size and is pushed inside.
    QCOMPARE(set.copyArea(0, QPoint(630, 470), W, H), DetectionSet::Added);
    QCOMPARE(QRect(set.roi(0, 3)->topLeft(), set.roi(0, 3)->bottomRight()),
             QRect(QPoint(537, 417), QPoint(637, 477)));
    QCOMPARE(set.mask(0, 3).cols, 101);
}

void TestDetectionSet::deleteShiftsAndClearsIgnore()
{
    QTemporaryDir work;
    TemplateLibrary pictures(0, W, H, false, 5, work.path());
    pictures.load(2);
    // An all-white ignore image makes the cleared area of a deleted region visible as zeros.
    pictures.editIgnoreImage(0).setTo(255);
    SysParam p = params();
    DetectionSet set(0);
    for (int k = 0; k < 5; ++k) {
        set.addShape(0, rect(10 + 100 * k, 10, 60 + 100 * k, 60), p, false);
        set.outputNo[k] = k + 1;
        set.paramC[0][k] = 100 + k;
    }
    // Deleting index 3 shifts index 4 down, so its output number 5, C value 104 and left edge 410
    // now sit at index 3. Pixels under the deleted rectangle (310..360) are cleared in the ignore
    // image, and the image file stays on disk.
    QVERIFY(set.deleteRoi(0, 3, &pictures));
    QCOMPARE(set.roiCount[0], 4);
    QCOMPARE(set.outputNo[3], 5);
    QCOMPARE(set.paramC[0][3], 104);
    QCOMPARE(set.roi(0, 3)->left(), 410);
    const cv::Mat &ignore = pictures.ignoreImage(0);
    QCOMPARE(ignore.at<uchar>(30, 330), uchar(0));    // inside the deleted rectangle
    QCOMPARE(ignore.at<uchar>(30, 230), uchar(255));  // elsewhere
    QVERIFY(QFile::exists(pictures.ignorePath(0)));

    // `deleteAll` empties the in-memory ignore image, and a fresh library loaded from the same
    // directory finds none either.
    set.deleteAll(0, &pictures);
    QCOMPARE(set.roiCount[0], 0);
    QVERIFY(pictures.ignoreImage(0).empty());
    TemplateLibrary reloaded(0, W, H, false, 5, work.path());
    reloaded.load(2);
    QVERIFY(reloaded.ignoreImage(0).empty());
}

// `changeFunction` moves to the next enabled function after `from` and wraps after the last. On a
// non-thermal region it passes over 8 and 9 (10 needs the angle switch). The new function's
// default A/B/C are written, except that black, per the last row, keeps the current A of -5.
void TestDetectionSet::changeFunctionCycle_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<bool>("thermal");
    QTest::addColumn<int>("to");
    QTest::addColumn<QVector<int>>("abc");
    QTest::newRow("defect to ignore") << 0 << "defect,ignore" << false << 2 << QVector<int>{4, 25, 77};
    QTest::newRow("ignore wraps to defect") << 2 << "defect,ignore" << false << 0 << QVector<int>{4, 25, 77};
    QTest::newRow("white count change defaults") << 6 << "defect,count" << false << 7
                                                 << QVector<int>{1, 128, 100};
    QTest::newRow("skips 8 and temperature without thermal")
        << 7 << "defect,temperature,angle" << false << 10 << QVector<int>{1, 1, 1};
    QTest::newRow("temperature on thermal") << 7 << "defect,temperature" << true << 9
                                            << QVector<int>{90, 65616, 1310840};
    QTest::newRow("black keeps A") << 3 << "black" << false << 4 << QVector<int>{-5, 50, 100};
}

void TestDetectionSet::changeFunctionCycle()
{
    QFETCH(int, from);
    QFETCH(QString, enabled);
    QFETCH(bool, thermal);
    QFETCH(int, to);
    QFETCH(QVector<int>, abc);
    SysParam p = params();
    p.defectEnable = enabled.contains("defect");
    p.ignoreAreaEnable = enabled.contains("ignore");
    p.whiteNumberEnable = enabled.contains("count");
    p.temperatureEnable = enabled.contains("temperature");
    p.angleCorrection = enabled.contains("angle");
    p.blackAreaEnable = enabled.contains("black");
    DetectionSet set(0);
    set.addShape(0, rect(10, 10, 60, 60), p, thermal);
    set.function[0][0] = from;
    set.paramA[0][0] = -5;
    QCOMPARE(set.changeFunction(0, 0, p, thermal), to);
    QCOMPARE((QVector<int>{set.paramA[0][0], set.paramB[0][0], set.paramC[0][0]}), abc);
}

// Going by the rows, spot A is split into bytes: 0x3200 with low byte 40 gives 0x3228, and with
// high byte 200 gives 0xC800. Temperature B and C are split into 16-bit halves: a low half of -40
// gives 0x1FFD8, a high half of 3 gives 0x30050, and a high half of -20 gives 0xFFEC0078. `whole`
// marks the cases that replace the full value and make `setParam` return true.
void TestDetectionSet::setParamHalves_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("high");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("whole");
    // Start values: A = 12800 (0x3200), B = 65616 (0x10050), C = 1310840 (0x140078).
    QTest::newRow("spot min grey") << 1 << 0 << false << 40 << 0x3228 << false;
    QTest::newRow("spot max grey") << 1 << 0 << true << 200 << 0xC800 << false;
    QTest::newRow("spot area whole") << 1 << 1 << false << 1234 << 1234 << true;
    QTest::newRow("temperature low limit") << 9 << 1 << false << -40 << int(0x1FFD8) << false;
    QTest::newRow("temperature type") << 9 << 1 << true << 3 << int(0x30050) << false;
    QTest::newRow("reflection negative") << 9 << 2 << true << -20 << int(0xFFEC0078) << false;
    QTest::newRow("defect whole") << 0 << 2 << true << 300 << 300 << true;
}

void TestDetectionSet::setParamHalves()
{
    QFETCH(int, function);
    QFETCH(int, which);
    QFETCH(bool, high);
    QFETCH(int, value);
    QFETCH(int, expected);
    QFETCH(bool, whole);
    SysParam p = params();
    DetectionSet set(0);
    set.addShape(0, rect(10, 10, 60, 60), p, false);
    set.function[0][0] = function;
    set.paramA[0][0] = 12800;
    set.paramB[0][0] = 65616;
    set.paramC[0][0] = 1310840;
    QCOMPARE(set.setParam(0, 0, which, value, high), whole);
    const int got = which == 0 ? set.paramA[0][0] : which == 1 ? set.paramB[0][0] : set.paramC[0][0];
    QCOMPARE(got, expected);
    // The output number applies in step 0 only.
    QVERIFY(set.setOutputNo(0, 0, 8));
    QVERIFY(!set.setOutputNo(0, 0, 9));
    set.addShape(1, rect(10, 10, 60, 60), p, false);
    QVERIFY(!set.setOutputNo(1, 0, 2));
    QCOMPARE(set.outputNo[0], 8);
}

// Three steps each get two thermal regions, and the first region of each is reset to defect.
// `thermalRegions` then returns just the temperature regions of steps 0 and 1 (one each) with
// their rectangle and B value; step 2 is left out.
void TestDetectionSet::thermalRegionsOfFirstTwoSteps()
{
    SysParam p = params();
    p.temperatureEnable = 1;
    DetectionSet set(0);
    for (int s = 0; s < 3; ++s) {
        set.addShape(s, rect(10, 10, 60, 60), p, true);
        set.addShape(s, rect(100, 10, 160, 60), p, true);
        set.function[s][0] = 0;
    }
    const QVector<ThermalRegion> regions = set.thermalRegions();
    QCOMPARE(regions.size(), 2);
    QCOMPARE(regions[1].step, 1);
    QCOMPARE(regions[1].roi, 1);
    QCOMPARE(regions[1].rect, QRect(QPoint(100, 10), QPoint(160, 60)));
    QCOMPARE(regions[1].paramB, 65616);
}

QTEST_GUILESS_MAIN(TestDetectionSet)
#include "tst_detectionset.moc"

/*
 * Tests RegionEditSession against a running detection set for camera 0 that is rebuilt and saved
 * to a fresh PARAM.db before each test. A small script language, run by run(), drives the
 * session's drawing, selection, move, resize, copy, delete, function and parameter tools. After
 * each script the test checks the result names and the edited copy through describe().
 * fingerprint() proves that editing and discarding leave the running set byte for byte as it was.
 * The apply tests check the saved rows, the log records, the retrain and save callbacks, the
 * copying of the product step, the refusal of a stale save and the clearing of ignored points
 * under a deleted area.
 */
#include "base/language.h"
#include "common/testworkdir.h"
#include "engine/circle.h"
#include "engine/clustomrect.h"
#include "engine/detectionset.h"
#include "engine/repolygon.h"
#include "engine/templatelibrary.h"
#include "params/parammanager.h"
#include "present/regioneditsession.h"

#include <QtTest>

#include <memory>

namespace {

// Image size used by the session, by reloads and by the ignore pictures; the clamping examples
// below assume a 3-pixel margin inside it, so 637 is W - 3 and 477 is H - 3.
constexpr int W = 640;
constexpr int H = 480;
// Named Qt SQL connection, added in init() and removed in cleanup(), so each test opens its own
// PARAM.db copy.
const char *const kConnection = "sessionParams";

// Turns a result into the text the data rows expect; "?" only comes back for a value outside the
// listed enumerators.
const char *resultName(RegionEditSession::Result r)
{
    switch (r) {
    case RegionEditSession::Result::Done: return "Done";
    case RegionEditSession::Result::RefusedFull: return "RefusedFull";
    case RegionEditSession::Result::TooSmall: return "TooSmall";
    case RegionEditSession::Result::TooFew: return "TooFew";
    case RegionEditSession::Result::NoSelection: return "NoSelection";
    case RegionEditSession::Result::Refused: return "Refused";
    }
    return "?";
}

// Parses every word from index from onward as "x,y"; a missing or non-numeric part becomes 0,
// because value() yields an empty string and toInt() gives 0 for it.
QVector<QPoint> points(const QStringList &words, int from)
{
    QVector<QPoint> v;
    for (int i = from; i < words.size(); ++i) {
        const QStringList xy = words[i].split(QLatin1Char(','));
        v << QPoint(xy.value(0).toInt(), xy.value(1).toInt());
    }
    return v;
}

// Runs "op args; op args; ..." on the session; returns the name of the last result.
QString run(RegionEditSession &s, const QString &script)
{
    // Starts as "Done", so an empty script, or one made only of select, step or deleteall, reports
    // "Done".
    QString last = "Done";
    // SkipEmptyParts lets a script end with ';' or hold ";;" without running an empty command.
    for (const QString &command : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // simplified() collapses runs of spaces, so the split by one space gives clean words.
        const QStringList w = command.simplified().split(QLatin1Char(' '));
        // n(i) reads word i as an integer and gives 0 when the word is missing.
        auto n = [&](int i) { return w.value(i).toInt(); };
        RegionEditSession::Result r = RegionEditSession::Result::Done;
        const QString op = w.value(0);
        // For resize, word 1 is the handle and words 2 and 3 are the from and to points, e.g.
        // "resize 7 150,120 700,130" gives handle 7, (150,120) and (700,130).
        if (op == "rect") r = s.drawRectangle(QPoint(n(1), n(2)), QPoint(n(3), n(4)));
        else if (op == "circle") r = s.drawCircle(QPoint(n(1), n(2)), QPoint(n(3), n(4)));
        else if (op == "poly") r = s.drawPolygon(points(w, 1));
        else if (op == "hand") r = s.drawPolygon(points(w, 1), true);
        else if (op == "select") s.select(n(1));
        else if (op == "at") last = QString::number(s.selectAt(QPoint(n(1), n(2))));
        else if (op == "move") r = s.moveSelected(n(1), n(2));
        else if (op == "moveall") r = s.moveAll(n(1), n(2));
        else if (op == "resize") r = s.resizeSelected(n(1), points(w, 2).value(0), points(w, 2).value(1));
        else if (op == "nudge") r = s.nudgeSelected(n(1), n(2));
        else if (op == "copy") r = s.copySelectedTo(QPoint(n(1), n(2)));
        else if (op == "delete") r = s.deleteSelected();
        else if (op == "deleteall") s.deleteAll();
        else if (op == "func") last = QString::number(s.changeFunction());
        else if (op == "param") r = s.setParam(n(1), n(2), n(3) != 0);
        else if (op == "output") r = s.setOutput(n(1));
        else if (op == "step") s.setStep(n(1));
        else qFatal("unknown op %s", qPrintable(op));
        // at and func report the number they return (the picked index or the new function), not a
        // Result, so their text is kept as it is.
        if (op != "at" && op != "func")
            last = QLatin1String(resultName(r));
    }
    return last;
}

// "type left top right bottom function A B C" of region k.
QString describe(const DetectionSet &set, int step, int k)
{
    // A null region, for instance a probe index at or past the region count, prints as "none".
    const ROIInterface *r = set.roi(step, k);
    if (!r)
        return "none";
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
        .arg(r->shapeType())
        .arg(r->left())
        .arg(r->top())
        .arg(r->right())
        .arg(r->bottom())
        .arg(set.function[step][k])
        .arg(set.paramA[step][k])
        .arg(set.paramB[step][k])
        .arg(set.paramC[step][k]);
}

// Everything stored or held of a set: its rows, its masks and the selection flags.
QByteArray fingerprint(const DetectionSet &set)
{
    QByteArray bytes;
    // Walks every step and every shape held in rois, not just roiCount, so a shape held but not
    // counted still changes the fingerprint.
    for (int s = 0; s < DetectionSet::kSteps; ++s) {
        bytes += set.detectRowText(s).toUtf8() + '\n';
        for (int k = 0; k < int(set.rois[s].size()); ++k) {
            // The " sel" suffix makes a change in selection alone count as a change to the set.
            bytes += set.roiRowText(s, k).toUtf8() + (set.rois[s][size_t(k)]->isSelected() ? " sel\n" : "\n");
            const cv::Mat &m = set.mask(s, k);
            if (!m.empty())
                bytes += QByteArray(reinterpret_cast<const char *>(m.data), int(m.total()));
        }
    }
    // Ends with the raw outputNo array, so a changed output number also shows up.
    bytes += QByteArray(reinterpret_cast<const char *>(set.outputNo), sizeof set.outputNo);
    return bytes;
}

// The rows a save writes for a set.
QStringList rows(const DetectionSet &set)
{
    QStringList out;
    for (int s = 0; s < DetectionSet::kSteps; ++s) {
        out << set.detectRowText(s);
        // Uses roiCount, the number of rows a save writes, unlike fingerprint() which walks every
        // held shape.
        for (int k = 0; k < set.roiCount[s]; ++k)
            out << set.roiRowText(s, k);
    }
    return out;
}

} // namespace

class TestRegionEditSession : public QObject {
    Q_OBJECT

    std::unique_ptr<TestWorkDir> m_dir;
    QSqlDatabase m_db;
    // Reset to fresh defaults in init(), so a switch set by one test does not carry over to the
    // next.
    SysParam m_params = initialSysParam();
    std::unique_ptr<DetectionSet> m_running;

    QSqlDatabase db() const { return QSqlDatabase::database(QLatin1String(kConnection)); }

    // Camera 1 with a rectangle, a circle and a triangle in step 0, saved to PARAM.db.
    void buildRunningSet()
    {
        // The shapes give these bounds: rectangle 50,50 to 150,120; circle centre 330,230 radius
        // 30, bounded by 300,200 to 359,259; triangle bounded by 400,50 to 499,149.
        m_running = std::make_unique<DetectionSet>(0);
        auto *rect = new ClustomRect;
        rect->setCoords(50, 50, 150, 120);
        QCOMPARE(int(m_running->addShape(0, rect, m_params, false)), int(DetectionSet::Added));
        auto *circle = new Circle;
        circle->setCircle(330, 230, 30, 0);
        QCOMPARE(int(m_running->addShape(0, circle, m_params, false)), int(DetectionSet::Added));
        QCOMPARE(int(m_running->addPolygon(0, {{400, 50}, {500, 60}, {450, 150}}, m_params, false)),
                 int(DetectionSet::Added));
        // Clears every selection so each session starts with none; the rows "move without
        // selection" and "delete without selection" rely on it.
        for (auto &shape : m_running->rois[0])
            shape->setSelected(false);
        QVERIFY(m_running->save(db()));
    }

    // The set as a new start reads it from PARAM.db.
    std::unique_ptr<DetectionSet> reloaded() const
    {
        // A new set for camera 0 reads PARAM.db itself, so comparing it with the running set shows
        // what was really written.
        auto set = std::make_unique<DetectionSet>(0);
        set->load(db(), W, H);
        return set;
    }

private slots:
    void init()
    {
        // Language 1 is the one the expected record texts below are written in.
        ParameterManager::instance()->setLanguage(1);
        // A global setting read by the code under test, set before the running set is built; the
        // apply tests expect a retrain of steps 0 and 1.
        detectionsPerCamera = 2;
        m_dir = std::make_unique<TestWorkDir>();
        QVERIFY(m_dir->isValid());
        // Copies the working files, PARAM.db among them, into the temporary directory, so a save
        // never touches shared files.
        m_dir->installWorkingCopies();
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
        m_db.setDatabaseName(m_dir->path("PARAM.db"));
        QVERIFY(m_db.open());
        m_params = initialSysParam();
        // These switches and values give the defaults the data rows expect; a new region's A and C
        // equal filterSize 3 and alarmArea 100.
        m_params.defectEnable = 1;
        m_params.filterSize = 3;
        m_params.alarmArea = 100;
        m_params.prodDetectEnable = 1;
        m_params.detectEnable[0] = 1;
        m_params.detectEnable[1] = 1;
        buildRunningSet();
    }

    void cleanup()
    {
        // The set and the database go before the directory, so the working files are no longer in
        // use when it is removed.
        m_running.reset();
        m_db.close();
        // Dropping the last handle before removeDatabase() avoids Qt's warning that the connection
        // is still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(kConnection));
        m_dir.reset();
    }

    // Each row gives the enabled switches, a script, its last result, the region count, the index
    // probed, the expected description of that region and the expected selection, where -1 means
    // none.
    void toolsChangeTheCopy_data()
    {
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("probe");
        QTest::addColumn<QString>("region");
        QTest::addColumn<int>("selected");
        // Regions as "type left top right bottom function A B C".
        QTest::newRow("rectangle") << "" << "rect 10 10 100 80" << "Done" << 4 << 3 << "1 10 10 100 80 0 3 25 100" << 3;
        // Corners are put in order, so dragging from 100,80 to 10,10 gives the same box as the
        // forward drag.
        QTest::newRow("rectangle dragged backwards")
            << "" << "rect 100 80 10 10" << "Done" << 4 << 3 << "1 10 10 100 80 0 3 25 100" << 3;
        // Each edge is clamped to the 3-pixel margin: -50 becomes 3 and 700 becomes 637.
        QTest::newRow("rectangle beyond the image is clamped")
            << "" << "rect -50 -50 700 500" << "Done" << 4 << 3 << "1 3 3 637 477 0 3 25 100" << 3;
        // Width 19 - 10 = 9 is under the minimum, so nothing is added: the count stays 3 and index
        // 3 is empty.
        QTest::newRow("rectangle under 11 pixels is dropped")
            << "" << "rect 10 10 19 100" << "TooSmall" << 3 << 3 << "none" << -1;
        // The circle's box is 60 square from 100,100 (right 159), although the drag spans 60 by
        // 80.
        QTest::newRow("circle") << "" << "circle 100 100 160 180" << "Done" << 4 << 3 << "4 100 100 159 159 0 3 25 100"
                                << 3;
        // -10,-10 clamps to 3,3 and y 700 to 477; a polygon's right and bottom are one below its
        // largest vertex, giving 199 and 476.
        QTest::newRow("polygon vertices clamped")
            << "" << "poly -10,-10 200,5 100,700" << "Done" << 4 << 3 << "2 3 3 199 476 0 3 25 100" << 3;
        QTest::newRow("polygon of two vertices") << "" << "poly 10,10 50,50" << "TooFew" << 3 << 3 << "none" << -1;
        QTest::newRow("free-hand stroke of five points")
            << "" << "hand 10,10 20,10 30,20 20,30 10,20" << "TooSmall" << 3 << 3 << "none" << -1;
        // The point lies only inside the circle, so index 1 is picked and returned.
        QTest::newRow("select by pointer, cycling") << "" << "at 330 230" << "1" << 3 << 1 << "4 300 200 359 259 0 3 25 100"
                                                    << 1;
        QTest::newRow("move") << "" << "select 0; move 10 5" << "Done" << 3 << 0 << "1 60 55 160 125 0 3 25 100" << 0;
        // Left clamps from -50 to 3 and right becomes 103, keeping the width of 100.
        QTest::newRow("move to the edge keeps the size")
            << "" << "select 0; move -100 0" << "Done" << 3 << 0 << "1 3 50 103 120 0 3 25 100" << 0;
        // 400 + 500 would pass the edge, so the triangle stops with right 636 and left 537,
        // keeping its 99 width.
        QTest::newRow("polygon moved to the edge keeps its shape")
            << "" << "select 2; move 500 0" << "Done" << 3 << 2 << "2 537 50 636 149 0 3 25 100" << 2;
        QTest::newRow("move without selection") << "" << "move 5 5" << "NoSelection" << 3 << 0
                                                << "1 50 50 150 120 0 3 25 100" << -1;
        QTest::newRow("resize beyond the image is clamped")
            << "" << "select 0; resize 7 150,120 700,130" << "Done" << 3 << 0 << "1 50 50 637 130 0 3 25 100" << 0;
        // Dragging the bottom-right corner past the top-left one swaps the edges, giving 20,20 to
        // 50,50.
        QTest::newRow("resize past the opposite corner") << "" << "select 0; resize 7 150,120 20,20" << "Done" << 3 << 0
                                                         << "1 20 20 50 50 0 3 25 100" << 0;
        // Nudging handle 0 by 1 moves the left edge from 50 to 49 and leaves the other edges in
        // place.
        QTest::newRow("nudge the top-left corner") << "" << "select 0; nudge 0 1" << "Done" << 3 << 0
                                                   << "1 49 50 150 120 0 3 25 100" << 0;
        // Every region shifts by 600 and is clamped; the circle ends at 578 to 637, still 59 wide,
        // and the selection stays empty.
        QTest::newRow("move all") << "" << "moveall 600 0" << "Done" << 3 << 1 << "4 578 200 637 259 0 3 25 100" << -1;
        // The 100 by 70 copy is centred on 600,400, giving 550 to 650, then pushed back inside to
        // 537 to 637, with y 365 to 435.
        QTest::newRow("copy to a point near the edge")
            << "" << "select 0; copy 600 400" << "Done" << 4 << 3 << "1 537 365 637 435 0 3 25 100" << 3;
        // Removing index 1 moves the triangle down to index 1.
        QTest::newRow("delete") << "" << "select 1; delete" << "Done" << 2 << 1 << "2 400 50 499 149 0 3 25 100" << -1;
        QTest::newRow("delete without selection") << "" << "delete" << "NoSelection" << 3 << 1
                                                  << "4 300 200 359 259 0 3 25 100" << -1;
        QTest::newRow("delete all") << "" << "deleteall" << "Done" << 0 << 0 << "none" << -1;
        // With spot detection enabled, func moves the rectangle to function 1 and loads that
        // function's own defaults.
        QTest::newRow("next enabled function with its defaults")
            << "spot" << "select 0; func" << "1" << 3 << 0 << "1 50 50 150 120 1 12800 80 500" << 0;
        // param 1 sets B (the second value) to 200; the trailing 0 goes to setParam's third
        // argument as false.
        QTest::newRow("parameter B") << "" << "select 0; param 1 200 0" << "Done" << 3 << 0 << "1 50 50 150 120 0 3 200 100"
                                     << 0;
        // Step 1 starts empty here, so the drawn rectangle is its only region and keeps output 0
        // after the refusal.
        QTest::newRow("output outside step 0 refused")
            << "" << "step 1; rect 10 10 100 100; output 3" << "Refused" << 1 << 0 << "1 10 10 100 100 0 3 25 100" << 0;
    }

    void toolsChangeTheCopy()
    {
        QFETCH(QString, switches);
        QFETCH(QString, script);
        QFETCH(QString, last);
        QFETCH(int, count);
        QFETCH(int, probe);
        QFETCH(QString, region);
        QFETCH(int, selected);
        // Switches add to the defaults init() set up, before the session copies the parameters.
        m_params.spotEnable = switches.contains("spot");
        const QByteArray before = fingerprint(*m_running);
        // The session edits a copy of step 0; the final fingerprint check proves no tool wrote
        // into the running set.
        RegionEditSession session(*m_running, 0, QSize(W, H), m_params, false);
        QCOMPARE(run(session, script), last);
        QCOMPARE(session.regionCount(), count);
        QCOMPARE(describe(session.edited(), session.step(), probe), region);
        QCOMPARE(session.selected(), selected);
        // Every region left after the script must stay inside the 3-pixel margin, and its mask
        // must be as wide as its box.
        for (int k = 0; k < session.regionCount(); ++k) {
            const ROIInterface *r = session.edited().roi(session.step(), k);
            QVERIFY2(r->left() >= 3 && r->top() >= 3 && r->right() <= W - 3 && r->bottom() <= H - 3,
                     qPrintable(describe(session.edited(), session.step(), k)));
            QCOMPARE(session.edited().mask(session.step(), k).cols, r->width());
        }
        QCOMPARE(fingerprint(*m_running), before);
    }

    void stepHoldsAtMostFiftyRegions()
    {
        RegionEditSession session(*m_running, 0, QSize(W, H), m_params, false);
        // Adds rectangles 20 by 40 from the three existing regions up to kMaxRois; the check that
        // follows fixes that limit at 50.
        for (int i = session.regionCount(); i < DetectionSet::kMaxRois; ++i)
            QCOMPARE(run(session, QStringLiteral("rect %1 300 %2 340").arg(10 + i * 10).arg(30 + i * 10)), "Done");
        QCOMPARE(session.regionCount(), 50);
        QCOMPARE(run(session, "rect 10 10 100 100"), "RefusedFull");
        QCOMPARE(run(session, "poly 10,10 60,10 30,60"), "RefusedFull");
        // A copy is refused as well, since it would add a 51st region.
        QCOMPARE(run(session, "select 0; copy 300 300"), "RefusedFull");
        QCOMPARE(session.regionCount(), 50);
        const RegionEditSession::ApplyResult r = session.apply({db(), nullptr, nullptr, nullptr});
        QVERIFY(r.saved);
        // One record for each of the 47 added rectangles.
        QCOMPARE(r.records.size(), 47);
        QCOMPARE(reloaded()->roiCount[0], 50);
    }

    void discardLeavesTheRunningSetUntouched()
    {
        const QByteArray before = fingerprint(*m_running);
        // Raw file bytes, so any write to PARAM.db, even of equal rows, would show.
        const QByteArray stored = m_dir->readFile("PARAM.db");
        auto pictures = std::make_unique<TemplateLibrary>(0, W, H, false, 3, m_dir->path());
        pictures->load(2);
        // Marks every ignore point so a wrongful clearing would lower the count checked at the
        // end.
        pictures->editIgnoreImage(0).setTo(255);
        QVERIFY(pictures->saveIgnore(0));
        RegionEditSession session(*m_running, 0, QSize(W, H), m_params, false);
        // Edits both steps with several tools, so the discard has to undo work in more than one
        // step.
        run(session, "rect 10 10 100 80; select 0; move 30 30; select 1; delete; select 0; param 2 7 0; "
                     "resize 7 150,120 300,300; step 1; circle 100 100 200 200");
        QVERIFY(session.isDirty());
        QCOMPARE(fingerprint(*m_running), before);
        session.discard();
        QVERIFY(!session.isDirty());
        QCOMPARE(fingerprint(*m_running), before);
        // After discard the edited copy matches the running set again.
        QVERIFY(session.edited().equals(*m_running));
        // Nothing was written: no rows, no ignored points cleared.
        QCOMPARE(session.apply({db(), pictures.get(), nullptr, nullptr}).applied, false);
        QCOMPARE(m_dir->readFile("PARAM.db"), stored);
        QCOMPARE(cv::countNonZero(pictures->ignoreImage(0)), W * H);
    }

    void applySavesRecordsAndRetrains_data()
    {
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<bool>("alignment");
        // Every product-step record starts with this text; the step-1 row below uses the "Cavity"
        // prefix instead.
        const QString prefix = "Detection Product of camera 1 ";
        QTest::newRow("added rectangle")
            << "" << "rect 10 10 100 80"
            << QStringList{prefix + "Added rectangular  area 4, function is Defect Detection,the sensitivity is 25,, "
                                    "the filter size is 3, the alarm area is 100"}
            << false;
        QTest::newRow("sensitivity") << "" << "select 0; param 1 40 0"
                                     << QStringList{prefix + "Changed the rectangular  area 1, The function is Defect "
                                                             "detection, Changing the sensitivity  from 25 to 40"}
                                     << false;
        QTest::newRow("moved") << "" << "select 0; move 10 0"
                               << QStringList{prefix + "Changed the rectangular  area 1, The function is Defect "
                                                       "detection,Detection position has been modified"}
                               << false;
        QTest::newRow("function changed")
            << "spot" << "select 0; func"
            << QStringList{prefix + "Changed the rectangular  area 1, Changing the function from Defectto Spot "
                                    "detection , Changing the minimum gradation from 3 to 0，Changing the maximum "
                                    "gradation from 0 to 50，Changing the minimum area from 25 to 80, Changing the "
                                    "maximum area from 100 to 500"}
            << false;
        // Deleting region 2 moves the triangle to index 1; regions are compared by position, so
        // area 2 reads as moved and area 3 as deleted.
        QTest::newRow("deletion compares by index")
            << "" << "select 1; delete"
            << QStringList{prefix + "Changed the Polygon area 2, The function is Defect detection,Detection position "
                                    "has been modified",
                           prefix + "Deleted Polygon area 3, function is Defect Detection,the sensitivity is 25,, the "
                                    "filter size is 3, the alarm area is 100"}
            << false;
        // Turning a region into target positioning is the one row expecting the retrain to prepare
        // alignment.
        QTest::newRow("positioning area") << "locate" << "select 2; func"
                                          << QStringList{prefix + "Changed the Polygon area 3, Changing the function "
                                                                  "from Defectto Target positioning , Changing the "
                                                                  "search speed from 25 to 10, Changing the "
                                                                  "positioning accuracy from 100 to 10, Changing the "
                                                                  "least match from 3 to 10"}
                                          << true;
        QTest::newRow("mould step") << "" << "step 1; circle 100 100 200 200"
                                    << QStringList{"Detection Cavity of camera 1 Added circle area 1, function is "
                                                   "Defect Detection,the sensitivity is 25,, the filter size is 3, the "
                                                   "alarm area is 100"}
                                    << false;
    }

    void applySavesRecordsAndRetrains()
    {
        QFETCH(QString, switches);
        QFETCH(QString, script);
        QFETCH(QStringList, records);
        QFETCH(bool, alignment);
        m_params.spotEnable = switches.contains("spot");
        m_params.manualLocateEnable = switches.contains("locate");
        RegionEditSession session(*m_running, 0, QSize(W, H), m_params, false);
        run(session, script);
        QVERIFY(session.isDirty());
        QVector<RegionEditSession::RetrainRequest> retrains;
        int saves = 0;
        // The apply options give the database, no picture library, a retrain callback that
        // collects requests and a save callback that counts calls.
        const RegionEditSession::ApplyResult r = session.apply(
            {db(), nullptr, [&](const RegionEditSession::RetrainRequest &q) { retrains << q; }, [&] { ++saves; }});
        QVERIFY(r.applied);
        QVERIFY(r.saved);
        QCOMPARE(saves, 1);
        QCOMPARE(r.records, records);
        QCOMPARE(retrains.size(), 1);
        QCOMPARE(retrains[0].camera, 0);
        // Steps 0 and 1 are retrained together, even when only one step was edited.
        QCOMPARE(retrains[0].steps, (QVector<int>{0, 1}));
        QCOMPARE(retrains[0].prepareAlignment, alignment);
        QVERIFY(!session.isDirty());
        QVERIFY(session.edited().equals(*m_running));
        // The saved rows, read back through a new set, match the running set's rows.
        QCOMPARE(rows(*reloaded()), rows(*m_running));
        // A second apply has nothing to do.
        QCOMPARE(session.apply({db(), nullptr, nullptr, nullptr}).applied, false);
    }

    void applyWithTwoSameParametersCopiesTheProductStep()
    {
        // With this switch the saved step 1 becomes a copy of the product step.
        m_params.moldSyncProd = 1;
        RegionEditSession session(*m_running, 0, QSize(W, H), m_params, false);
        run(session, "rect 10 10 100 80");
        QVERIFY(session.apply({db(), nullptr, nullptr, nullptr}).saved);
        const auto stored = reloaded();
        // The three original regions and the new rectangle all appear in step 1.
        QCOMPARE(stored->roiCount[1], 4);
        for (int k = 0; k < 4; ++k) {
            QVERIFY(stored->roi(1, k)->sameAs(*stored->roi(0, k)));
            QCOMPARE(stored->function[1][k], stored->function[0][k]);
        }
        QVERIFY(session.edited().equals(*m_running));
    }

    // The editor's copy was made from a snapshot; another save changed the running set since.
    // The save is refused whole: the running set, PARAM.db and the ignored points stay as
    // they are, nothing is retrained and no record is written.
    void aStaleSaveChangesNothing()
    {
        auto pictures = std::make_unique<TemplateLibrary>(0, W, H, false, 3, m_dir->path());
        pictures->load(2);
        pictures->editIgnoreImage(0).setTo(255);
        QVERIFY(pictures->saveIgnore(0));
        auto snapshot = std::make_shared<DetectionSet>(0);
        snapshot->copyFrom(*m_running);
        // Built from a shared snapshot, so the session's request records the state it started
        // from.
        RegionEditSession session(std::shared_ptr<const DetectionSet>(snapshot), 0, QSize(W, H), m_params, false);
        run(session, "select 0; delete; rect 10 10 100 80");
        const std::shared_ptr<RegionSave::Request> request = session.request();
        QVERIFY(request);
        QVERIFY(!request->records.isEmpty());

        // Meanwhile the running set changed (and was saved) elsewhere.
        m_running->paramA[0][1] = m_running->paramA[0][1] + 1;
        QVERIFY(m_running->save(db()));
        const QByteArray running = fingerprint(*m_running);
        const QByteArray stored = m_dir->readFile("PARAM.db");

        int retrains = 0;
        int saves = 0;
        // Applied directly against the changed running set; the stale check must reject the whole
        // request before any write or callback.
        const RegionSave::Outcome r = RegionSave::apply(
            *m_running, *request, m_params,
            {db(), pictures.get(), [&](const RegionSave::Retrain &) { ++retrains; }, [&] { ++saves; }});
        QVERIFY(r.stale);
        QVERIFY(!r.applied);
        QVERIFY(!r.saved);
        QCOMPARE(retrains, 0);
        QCOMPARE(saves, 0);
        QCOMPARE(fingerprint(*m_running), running);
        QCOMPARE(m_dir->readFile("PARAM.db"), stored);
        QCOMPARE(cv::countNonZero(pictures->ignoreImage(0)), W * H);
    }

    void ignoredPointsUnderADeletedAreaClearOnApply()
    {
        auto pictures = std::make_unique<TemplateLibrary>(0, W, H, false, 3, m_dir->path());
        pictures->load(2);
        pictures->editIgnoreImage(0).setTo(255);
        QVERIFY(pictures->saveIgnore(0));
        RegionEditSession session(*m_running, 0, QSize(W, H), m_params, false);
        // Deletes the rectangle whose box is 50,50 to 150,120.
        run(session, "select 0; delete");
        // Only apply clears points; deleting in the session leaves the picture library untouched.
        QCOMPARE(cv::countNonZero(pictures->ignoreImage(0)), W * H);
        QVERIFY(session.apply({db(), pictures.get(), nullptr, nullptr}).saved);
        const cv::Mat &ignore = pictures->ignoreImage(0);
        // The inclusive box is 101 by 71 pixels (150 - 50 + 1, 120 - 50 + 1), and all of it is
        // cleared while everything else stays set.
        QCOMPARE(cv::countNonZero(ignore(cv::Rect(50, 50, 101, 71))), 0);
        QCOMPARE(cv::countNonZero(ignore), W * H - 101 * 71);
        // On disk too: a fresh library reads the cleared image.
        TemplateLibrary again(0, W, H, false, 3, m_dir->path());
        again.load(2);
        QCOMPARE(cv::countNonZero(again.ignoreImage(0)), W * H - 101 * 71);
    }
};

QTEST_GUILESS_MAIN(TestRegionEditSession)
#include "tst_regioneditsession.moc"

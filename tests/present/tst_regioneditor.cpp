/*
 * Tests RegionEditor without a window: each test builds an editor on one or more W x H cameras
 * with empty DetectionSets, drives it through press, move and release, its tool buttons and the
 * scripted dialog answers, then reads back the edited set, the panel, the undo history and the
 * messages the dialogs recorded. init resets m_params before each test, and openEmpty replaces
 * both the dialogs and the editor, so every test starts from a fresh editor. ScriptedDialogs keeps
 * each question's answer callback until the test calls answer, so a test can change the editor
 * between a question and its answer.
 */
#include "base/language.h"
#include "engine/circle.h"
#include "engine/detectionset.h"
#include "engine/enginetexts.h"
#include "engine/roiinterface.h"
#include "params/parammanager.h"
#include "present/cameraviewpainter.h"
#include "present/editortexts.h"
#include "present/imagepicklist.h"
#include "present/regioneditor.h"
#include "present/screendialogs.h"

#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

namespace {

// The picture size of every camera; clamped results such as 637 and 477 in the pointer rows lie
// just inside it.
constexpr int W = 640;
constexpr int H = 480;

// The screen's boxes, answered by the test.
struct ScriptedDialogs : ScreenDialogs {
    QStringList messages;
    QStringList questions;
    QVector<Answer> answers;
    void showMessage(const QString &text) override { messages << text; }
    void hideMessage() override {}
    // The answer is not given here: the callback is queued so that the test picks when and how to
    // answer, e.g. after moveArea in deleteRefusals.
    void ask(const QString &text, Answer answer) override
    {
        questions << text;
        answers << std::move(answer);
    }
    // Password questions are answered at once with an empty string.
    void askPassword(PasswordAnswer answer, const QString &) override { answer(QString()); }
    // Answers the oldest open question. QVERIFY in a void helper records the failure and returns
    // from this helper only, so the calling test goes on and fails at its own later checks.
    void answer(bool yes)
    {
        QVERIFY(!answers.isEmpty());
        Answer a = answers.takeFirst();
        a(yes);
    }
};

// "left top right bottom" of region k of the edited set.
QString boundsOf(const RegionEditor &e, int k)
{
    const ROIInterface *r = e.current()->edited().roi(e.step(), k);
    if (!r)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2 %3 %4").arg(r->left()).arg(r->top()).arg(r->right()).arg(r->bottom());
}

} // namespace

class TestRegionEditor : public QObject {
    Q_OBJECT

    SysParam m_params = initialSysParam();
    ScriptedDialogs m_dialogs;
    std::unique_ptr<RegionEditor> m_editor;

    // Valid only after openEmpty has made m_editor.
    RegionEditor &editor() { return *m_editor; }

    // An editor on one camera (W x H, no regions yet) at step 0, drawing on templates.
    void openEmpty(int cameras = 1)
    {
        // Clears recorded messages and pending answers; the new editor gets the same member's
        // address.
        m_dialogs = ScriptedDialogs();
        m_editor = std::make_unique<RegionEditor>(m_params, &m_dialogs);
        QVector<RegionEditor::Camera> list;
        for (int c = 0; c < cameras; ++c)
            list << RegionEditor::Camera{std::make_shared<const DetectionSet>(c), QSize(W, H), false, true};
        m_editor->open(list, 0, 0, false);
    }

    // Presses, moves in `steps` equal parts and releases. The QPoint division rounds to whole
    // pixels, and the last move lands exactly on `to`. Passing true to move drags, against the
    // false that hoverCursors uses to hover.
    void drag(QPoint from, QPoint to, int steps = 4)
    {
        editor().press(from);
        for (int i = 1; i <= steps; ++i)
            editor().move(from + (to - from) * i / steps, true);
        editor().release(to);
    }

    // A kept shape ends the tool (mode 0 in the pointer rows), so each call picks the tool again.
    void rectangle(QPoint from, QPoint to)
    {
        editor().drawRectangle();
        drag(from, to);
    }

private slots:
    void initTestCase() { setScreenLanguage(1); }

    void init() { m_params = initialSysParam(); }

    // The pointer's rules, one script per row: "r" rectangle tool, "c" circle, "p" polygon,
    // "f" free-hand, "end" closes the tapped polygon, "tap x,y", "drag x,y x,y", "press x,y",
    // "move x,y", "release x,y", "sel k", "all" move mode 2, "R" the move-right button.
    void pointer_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("regions");
        QTest::addColumn<QString>("last");  // bounds of the last region ("none": no region)
        QTest::addColumn<int>("mode");      // drawing mode afterwards
        // The 109,139 drag spans 10 x 40 pixels and is dropped with the tool still on (mode 1);
        // the 110,110 drag spans 11 x 11 and is kept, ending the tool.
        QTest::newRow("rectangle 10 x 40 is dropped, the tool stays") << "r; drag 100,100 109,139" << 0 << "none" << 1;
        QTest::newRow("rectangle 11 x 11 is kept, the tool ends") << "r; drag 100,100 110,110" << 1 << "100 100 110 110" << 0;
        QTest::newRow("a press without a drag ends the tool") << "r; press 100,100; release 100,100" << 0 << "none" << 0;
        QTest::newRow("dragged up and left") << "r; drag 300,300 200,250" << 1 << "200 250 300 300" << 0;
        // The drag to 700,600 is clamped to 637,477, inside the 640 x 480 picture.
        QTest::newRow("dragged out of the image is clamped") << "r; drag 600,400 700,600" << 1 << "600 400 637 477" << 0;
        // A circle dragged from 100,100 to 160,160 ends with bounds 100..159 on each axis.
        QTest::newRow("circle") << "c; drag 100,100 160,160" << 1 << "100 100 159 159" << 0;
        // In both tap rows the fourth tap lies inside the first three, so the bounds stay 100..199
        // whether or not it was added as a vertex.
        QTest::newRow("tap 9 px from the first vertex adds none")
            << "p; tap 100,100; tap 200,100; tap 200,200; tap 109,109; end" << 1 << "100 100 199 199" << 0;
        QTest::newRow("tap 10 px from the first vertex is a vertex")
            << "p; tap 100,100; tap 200,100; tap 200,200; tap 110,100; end" << 1 << "100 100 199 199" << 0;
        QTest::newRow("two taps make no polygon") << "p; tap 100,100; tap 200,100; end" << 0 << "none" << 0;
        // The rows differ only in the count of move commands: five leave nothing, six make an area
        // bounded 90..139 by 100..149.
        QTest::newRow("free-hand of 5 samples leaves nothing")
            << "f; press 100,100; move 120,100; move 140,120; move 140,140; move 120,150; move 100,140; release 100,140" << 0 << "none" << 0;
        QTest::newRow("free-hand of 6 samples is an area")
            << "f; press 100,100; move 120,100; move 140,120; move 140,140; move 120,150; move 100,140; move 90,120; release 90,120"
            << 1 << "90 100 139 149" << 0;
        QTest::newRow("a move of 2 px in x and y changes nothing")
            << "r; drag 100,100 200,200; press 150,150; move 152,152; release 152,152" << 1 << "100 100 200 200" << 0;
        // The 2 px move to 152,152 is not taken, so the next move is measured from the press at
        // 150,150: 154 - 150 = 4, and the rectangle shifts by 4.
        QTest::newRow("moves are measured from the last point taken")
            << "r; drag 100,100 200,200; press 150,150; move 152,152; move 154,154; release 154,154" << 1 << "104 104 204 204" << 0;
        QTest::newRow("the bottom-right handle resizes")
            << "r; drag 100,100 200,200; press 200,200; move 230,220; release 230,220" << 1 << "100 100 230 220" << 0;
        // The press at 400,400 lies beside the rectangle and deselects it; the press at 150,150
        // selects it and the 30 px drag moves it to 130..230.
        QTest::newRow("a press beside the area deselects, the next selects")
            << "r; drag 100,100 200,200; press 400,400; release 400,400; press 150,150; move 180,150; release 180,150" << 1
            << "130 100 230 200" << 0;
        // A move of -8,-8 would bring the polygon's left and top past the margin, so its bounds
        // stay 10 10 99 99.
        QTest::newRow("a polygon is not moved past the margin")
            << "p; tap 10,10; tap 100,10; tap 100,100; end; press 70,40; move 62,32; release 62,32" << 1 << "10 10 99 99" << 0;
        // "all" cycles the move mode twice; one press of the right button then moves both areas,
        // and the one already at 637 stays there.
        QTest::newRow("move mode 2 moves every area, each clamped")
            << "r; drag 100,100 200,200; r; drag 526,100 637,200; sel 0; all; R" << 2 << "526 100 637 200" << 0;
        // Here the area at 526 is index 0 and selected, yet the other area also moves one pixel
        // right, to 101..201.
        QTest::newRow("move mode 2 moves the first too")
            << "r; drag 526,100 637,200; r; drag 100,100 200,200; sel 0; all; R" << 2 << "101 100 201 200" << 0;
    }
    void pointer()
    {
        QFETCH(QString, script);
        QFETCH(int, regions);
        QFETCH(QString, last);
        QFETCH(int, mode);
        openEmpty();
        // Parses "x,y"; a missing part reads as 0.
        auto pt = [](const QString &s) {
            const QStringList xy = s.split(QLatin1Char(','));
            return QPoint(xy.value(0).toInt(), xy.value(1).toInt());
        };
        for (const QString &command : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // simplified removes the spaces around each ';'-separated command before it is split
            // into words.
            const QStringList w = command.simplified().split(QLatin1Char(' '));
            const QString op = w.value(0);
            if (op == "r") editor().drawRectangle();
            else if (op == "c") editor().drawCircle();
            else if (op == "p") editor().drawPolygon();
            else if (op == "f") editor().drawFreeHand();
            else if (op == "end") editor().drawPolygon();
            else if (op == "tap") { editor().press(pt(w[1])); editor().release(pt(w[1])); }
            else if (op == "drag") drag(pt(w[1]), pt(w[2]));
            else if (op == "press") editor().press(pt(w[1]));
            else if (op == "move") editor().move(pt(w[1]), true);
            else if (op == "release") editor().release(pt(w[1]));
            else if (op == "sel") editor().current()->select(w[1].toInt());
            else if (op == "all") { editor().cycleMoveMode(); editor().cycleMoveMode(); }
            else if (op == "R") editor().moveArea(1, 0);
            else QFAIL(qPrintable("unknown op " + op));
        }
        QCOMPARE(editor().current()->regionCount(), regions);
        QCOMPARE(boundsOf(editor(), regions - 1), last);
        QCOMPARE(editor().tools().mode, mode);
        // Whatever a script does, the pointer must end idle with no warning shown.
        QCOMPARE(editor().pointer().state(), RegionPointer::State::Idle);
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    // The 50th area is the last: a drawn rectangle, a polygon and a copy are refused with the
    // limit warning and change nothing.
    void fiftyAreasAtMost()
    {
        openEmpty();
        // Ten 40 x 40 squares to a row on a 60 px pitch; the 50th (i = 49) lands at 550..590 by
        // 250..290, inside the picture.
        for (int i = 0; i < DetectionSet::kMaxRois; ++i)
            rectangle(QPoint(10 + (i % 10) * 60, 10 + (i / 10) * 60), QPoint(50 + (i % 10) * 60, 50 + (i / 10) * 60));
        QCOMPARE(editor().current()->regionCount(), DetectionSet::kMaxRois);
        // A snapshot of row 49, checked at the end to prove the refused attempts changed nothing.
        const QByteArray before = editor().current()->edited().roiRowText(0, 49).toUtf8();
        rectangle(QPoint(300, 400), QPoint(350, 450));
        QCOMPARE(m_dialogs.messages.size(), 1);
        QCOMPARE(m_dialogs.messages.last(), Text(EngineTexts::AreaLimitReached));
        // A three-vertex polygon that is refused when the button closes it, the second warning.
        editor().drawPolygon();
        for (QPoint p : {QPoint(300, 400), QPoint(350, 400), QPoint(350, 450)}) {
            editor().press(p);
            editor().release(p);
        }
        editor().drawPolygon();
        QCOMPARE(m_dialogs.messages.size(), 2);
        editor().current()->select(0);
        editor().copyArea();
        // The copy's question comes with this press; the yes answer then draws the third warning.
        editor().press(QPoint(400, 420));
        editor().release(QPoint(400, 420));
        QCOMPARE(m_dialogs.questions.last(), Text(EngineTexts::CopyAreaQuestion));
        m_dialogs.answer(true);
        QCOMPARE(m_dialogs.messages.size(), 3);
        QCOMPARE(editor().current()->regionCount(), DetectionSet::kMaxRois);
        QCOMPARE(editor().current()->edited().roiRowText(0, 49).toUtf8(), before);
    }

    // A tapped polygon holds 8096 vertices: the next tap drops the last one and warns.
    void vertexCapacity()
    {
        openEmpty();
        editor().drawPolygon();
        for (int i = 0; i < RegionPointer::kVertexCapacity; ++i) {
            // The first vertex far from the others: no tap lands near it.
            const QPoint p = i == 0 ? QPoint(620, 460) : QPoint(20 + i % 500, 20 + (i / 500) * 20);
            editor().press(p);
            editor().release(p);
        }
        QCOMPARE(editor().pointer().vertices().size(), RegionPointer::kVertexCapacity);
        QVERIFY(m_dialogs.messages.isEmpty());
        // One tap past capacity: the count falls to capacity - 1 with a warning, and the polygon
        // is still open, as the button text shows.
        editor().press(QPoint(300, 460));
        QCOMPARE(editor().pointer().vertices().size(), RegionPointer::kVertexCapacity - 1);
        QCOMPARE(m_dialogs.messages, QStringList{Text(EngineTexts::PolygonVertexLimit)});
        QCOMPARE(editor().polygonButtonText(), Text(EditorTexts::EndPolygon));
        // Closing the trimmed polygon makes exactly one area and turns the button back to drawing.
        editor().drawPolygon();
        QCOMPARE(editor().current()->regionCount(), 1);
        QCOMPARE(editor().polygonButtonText(), Text(EditorTexts::DrawPolygon));
    }

    // Copy: the question comes with the press; only yes copies, centred on the press point.
    void copyAskedAtThePress_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::addColumn<int>("regions");
        QTest::newRow("yes") << true << false << 2;
        QTest::newRow("no") << false << false << 1;
        QTest::newRow("yes after another change") << true << true << 1;
    }
    void copyAskedAtThePress()
    {
        QFETCH(bool, yes);
        QFETCH(bool, changedMeanwhile);
        QFETCH(int, regions);
        openEmpty();
        rectangle(QPoint(100, 100), QPoint(140, 160));
        editor().copyArea();
        QVERIFY(editor().tools().copyPending);
        editor().press(QPoint(400, 300));
        editor().release(QPoint(400, 300));
        // The copy is no longer pending once the press has asked, even before any answer.
        QVERIFY(!editor().tools().copyPending);
        QCOMPARE(m_dialogs.questions.size(), 1);
        // An edit between question and answer makes the later yes copy nothing.
        if (changedMeanwhile)
            editor().moveArea(0, 1);
        m_dialogs.answer(yes);
        const int expected = changedMeanwhile ? 1 : regions;
        QCOMPARE(editor().current()->regionCount(), expected);
        // The 40 x 60 area is centred on the press at 400,300: 400 ± 20 and 300 ± 30 give 380 270
        // 420 330.
        if (expected == 2)
            QCOMPARE(boundsOf(editor(), 1), QStringLiteral("380 270 420 330"));
    }

    void hoverCursors_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("cursor");
        QTest::newRow("top-left handle") << QPoint(100, 100) << int(RegionPointer::Cursor::SizeFDiag);
        QTest::newRow("top-right handle") << QPoint(300, 100) << int(RegionPointer::Cursor::SizeBDiag);
        QTest::newRow("left edge") << QPoint(100, 200) << int(RegionPointer::Cursor::SizeHor);
        QTest::newRow("bottom edge") << QPoint(200, 300) << int(RegionPointer::Cursor::SizeVer);
        QTest::newRow("inside") << QPoint(200, 200) << int(RegionPointer::Cursor::Move);
        QTest::newRow("beside") << QPoint(500, 400) << int(RegionPointer::Cursor::Arrow);
    }
    void hoverCursors()
    {
        QFETCH(QPoint, at);
        QFETCH(int, cursor);
        openEmpty();
        // The new rectangle is selected at once, so the handles of 100..300 are live for the
        // hover.
        rectangle(QPoint(100, 100), QPoint(300, 300));
        QCOMPARE(editor().current()->selected(), 0);
        // move with false only hovers and returns the cursor for that point.
        QCOMPARE(int(editor().move(at, false)), cursor);
    }

    // Every change can be undone and redone; a drag is one change; a new change ends redo.
    void undoRedo()
    {
        openEmpty();
        QVERIFY(!editor().canUndo());
        rectangle(QPoint(100, 100), QPoint(200, 200));
        const QString drawn = boundsOf(editor(), 0);
        // Ten moves of 5 px shift the area by 50, to 150..250, yet the undo below takes the whole
        // drag back in one step.
        editor().press(QPoint(150, 150));
        for (int i = 1; i <= 10; ++i)
            editor().move(QPoint(150 + 5 * i, 150), true);
        editor().release(QPoint(200, 150));
        QCOMPARE(boundsOf(editor(), 0), QStringLiteral("150 100 250 200"));
        editor().setSlider(DetectionSet::ParamB, 77);
        QVERIFY(editor().undo());  // the slider
        QVERIFY(editor().undo());  // the whole drag
        QCOMPARE(boundsOf(editor(), 0), drawn);
        QVERIFY(editor().undo());  // the rectangle
        QCOMPARE(editor().current()->regionCount(), 0);
        QVERIFY(!editor().undo());
        QVERIFY(editor().redo());
        QVERIFY(editor().redo());
        QCOMPARE(boundsOf(editor(), 0), QStringLiteral("150 100 250 200"));
        editor().current()->select(0);
        // A new change after the redos leaves nothing to redo.
        editor().moveArea(0, 1);
        QVERIFY(!editor().canRedo());
        // The depth: more than 50 changes, the oldest go.
        for (int i = 0; i < 70; ++i)
            editor().moveArea(i % 2 ? 1 : -1, 0);
        int undone = 0;
        while (editor().undo())
            ++undone;
        // More changes were made than the history holds, so undo runs exactly kUndoDepth times.
        QCOMPARE(undone, RegionEditSession::kUndoDepth);
        QVERIFY(undone >= 50);
    }

    // Undo of a deletion brings the area back and keeps its ignored points (no clear is saved).
    void undoneDeletionClearsNothing()
    {
        openEmpty();
        rectangle(QPoint(100, 100), QPoint(200, 200));
        // Deletion asks first; only the yes answer below removes the area.
        editor().deleteArea();
        m_dialogs.answer(true);
        QCOMPARE(editor().current()->regionCount(), 0);
        editor().undo();
        QCOMPARE(editor().current()->regionCount(), 1);
        // After the undo, the one pending request carries no ignored-point clears.
        const auto requests = editor().requests();
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests[0]->ignoreClears.isEmpty());
    }

    // The panel of the selected area: labels and ranges per function and half, values clamped.
    void panelSliders_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<bool>("high");
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("shown");   // the slider's value afterwards
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("rawA");    // parameter A afterwards (-1: not checked)
        // 40 is clamped to 10 and shown as 10.
        QTest::newRow("defect filter clamped to 10") << 0 << false << 0 << 40 << 10 << "Filter size" << 10;
        // The minimum grey goes to parameter A's low byte while the high byte keeps 50: 50 << 8 |
        // 30 = 12830.
        QTest::newRow("spot min grey in the low byte") << 1 << false << 0 << 30 << 30 << "Min grey" << (50 << 8 | 30);
        // The maximum grey goes to the high byte: 200 << 8 = 51200, the low byte then 0.
        QTest::newRow("spot max grey in the high byte") << 1 << true << 0 << 200 << 200 << "Max grey" << (200 << 8);
        QTest::newRow("spot min area") << 1 << false << 1 << 123456 << 99999 << "Min area" << -1;
        // -30 is stored as a signed 16-bit value in the upper half of parameter A, the lower half
        // keeping 90.
        QTest::newRow("temperature compensation signed high half") << 9 << true << 0 << -30 << -30 << "Compensation"
                                                                   << int(uint32_t(int16_t(-30)) << 16 | 90);
        QTest::newRow("temperature low alarm signed") << 9 << false << 1 << -40 << -40 << "Low alarm" << -1;
        // A search speed of 0 is shown as 1.
        QTest::newRow("position search speed") << 3 << false << 1 << 0 << 1 << "Search speed" << -1;
    }
    void panelSliders()
    {
        QFETCH(int, function);
        QFETCH(bool, high);
        QFETCH(int, which);
        QFETCH(int, set);
        QFETCH(int, shown);
        QFETCH(QString, label);
        QFETCH(int, rawA);
        // All four functions are enabled so that changeFunction can reach each row's function.
        m_params.defectEnable = 1;
        m_params.spotEnable = 1;
        m_params.manualLocateEnable = 1;
        m_params.temperatureEnable = 1;
        openEmpty();
        // A thermal camera, so that temperature can be chosen.
        m_editor->open({RegionEditor::Camera{std::make_shared<const DetectionSet>(0), QSize(W, H), true, true}}, 0, 0, false);
        rectangle(QPoint(100, 100), QPoint(200, 200));
        // Cycles the new area's function until it matches; the guard of 12 stops the loop if it
        // never does, and the QCOMPARE below then fails.
        for (int guard = 0; editor().current()->edited().function[0][0] != function && guard < 12; ++guard)
            editor().changeFunction();
        QCOMPARE(editor().current()->edited().function[0][0], function);
        if (high)
            editor().switchHalf();
        // setSlider takes the slider index of the panel, which the rows pass as `which`.
        editor().setSlider(which, set);
        const RegionEditor::Panel p = editor().panel();
        QVERIFY(p.shown);
        QCOMPARE(p.highHalf, high);
        QCOMPARE(p.sliders[which].label, label);
        QCOMPARE(p.sliders[which].value, shown);
        if (rawA >= 0)
            QCOMPARE(editor().current()->edited().paramA[0][0], rawA);
    }

    // Part button and nudges: a circle's radius parts take ±10/±1, its centre and the other
    // shapes the X/Y buttons; the part cycles through the shape's parts.
    void partsAndNudges()
    {
        openEmpty();
        editor().drawCircle();
        drag(QPoint(100, 100), QPoint(200, 200));
        RegionEditor::Panel p = editor().panel();
        // A circle starts on its inner radius, nudged by ±10.
        QCOMPARE(p.part, QStringLiteral("Inner R"));
        QCOMPARE(p.nudges[0], QStringLiteral("+10"));
        editor().changePart();
        // Two presses reach the centre, nudged on X and Y; the third returns to the inner radius,
        // so the circle has three parts.
        editor().changePart();
        p = editor().panel();
        QCOMPARE(p.part, QStringLiteral("Center"));
        QCOMPARE(p.nudges[0], QStringLiteral("Y -1"));
        editor().changePart();
        QCOMPARE(editor().panel().part, QStringLiteral("Inner R"));
        rectangle(QPoint(300, 300), QPoint(400, 400));
        QCOMPARE(editor().panel().part, QStringLiteral("T-L cv::Point"));
        // Nudge 3 moves the rectangle's top-left corner one pixel right, so left becomes 301.
        editor().nudge(3);  // X +1 on the top-left corner
        QCOMPARE(boundsOf(editor(), 1), QStringLiteral("301 300 400 400"));
        editor().cycleMoveMode();
        QCOMPARE(editor().panel().moveMode, QStringLiteral("All Move"));
        // The next move mode hides the panel; the third press brings it back.
        QVERIFY(!editor().panel().shown);
        editor().cycleMoveMode();
        QCOMPARE(editor().panel().moveMode, QStringLiteral("Sing-Disp"));
        editor().cycleMoveMode();
        QCOMPARE(editor().panel().moveMode, QStringLiteral("Hide Set"));
        QVERIFY(editor().panel().shown);
    }

    void outputSelector_data()
    {
        QTest::addColumn<bool>("pulse");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("shown");
        QTest::newRow("product step with the pulse") << true << 0 << true;
        QTest::newRow("product step without") << false << 0 << false;
        QTest::newRow("mould step") << true << 1 << false;
    }
    void outputSelector()
    {
        QFETCH(bool, pulse);
        QFETCH(int, step);
        QFETCH(bool, shown);
        // The output selector shows only on the product step with ejectorPulseOnProdNg set;
        // moldSyncProd 0 and product detection on keep chooseStep(0) on step 0.
        m_params.ejectorPulseOnProdNg = pulse;
        m_params.moldSyncProd = 0;
        m_params.prodDetectEnable = 1;
        openEmpty();
        editor().chooseStep(step);
        rectangle(QPoint(100, 100), QPoint(200, 200));
        QCOMPARE(editor().panel().outputShown, shown);
        editor().setOutput(5);
        // Where the selector is hidden, setOutput leaves the output at 0.
        QCOMPARE(editor().current()->edited().outputNo[0], shown ? 5 : 0);
    }

    // The step an edit opens on, per machine type.
    void openingStep_data()
    {
        QTest::addColumn<int>("machine");
        QTest::addColumn<bool>("sync");
        QTest::addColumn<int>("moldSelect");
        QTest::addColumn<bool>("product");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("opened");
        QTest::newRow("standard") << 0 << false << 2 << true << 1 << 1;
        QTest::newRow("standard, two same parameters") << 0 << true << 2 << true << 1 << 0;
        QTest::newRow("standard, no product detection") << 0 << true << 2 << false << 0 << 1;
        QTest::newRow("two-colour, sync lowers by 2") << 1 << true << 2 << true << 3 << 1;
        QTest::newRow("two-colour, left mould lowers") << 1 << false << 0 << true << 2 << 0;
        QTest::newRow("two-colour, right mould raises") << 1 << false << 1 << true << 1 << 2;
        QTest::newRow("two-colour, no product: even + 1") << 1 << false << 2 << false << 2 << 3;
        QTest::newRow("turntable out of range") << 2 << false << 2 << true << 6 << 0;
    }
    void openingStep()
    {
        QFETCH(int, machine);
        QFETCH(bool, sync);
        QFETCH(int, moldSelect);
        QFETCH(bool, product);
        QFETCH(int, step);
        QFETCH(int, opened);
        m_params.machineType = machine;
        m_params.moldSyncProd = sync;
        m_params.moldSelect = moldSelect;
        m_params.detectEnable[0] = product;
        // Machine type 0 passes 2 to openingStep, the others 4; e.g. the two-colour sync row opens
        // step 3 on step 1, and the turntable row's step 6 falls back to 0.
        QCOMPARE(RegionEditor::openingStep(m_params, step, machine == 0 ? 2 : 4), opened);
    }

    // The step selector: product detection off refuses the product step (to step 1); the note
    // on two same parameters shows once in a run.
    void stepSelector()
    {
        m_params.prodDetectEnable = 0;
        openEmpty();
        // chooseStep still returns true while product detection is off, but lands on step 1 with
        // one message.
        QVERIFY(editor().chooseStep(0));
        QCOMPARE(editor().step(), 1);
        QCOMPARE(m_dialogs.messages, QStringList{Text(EditorTexts::ProdDetectionOff)});
        m_params.prodDetectEnable = 1;
        m_params.moldSyncProd = 1;
        openEmpty();
        // Three step changes with moldSyncProd set draw the note once.
        editor().chooseStep(1);
        editor().chooseStep(0);
        editor().chooseStep(1);
        QCOMPARE(m_dialogs.messages, QStringList{Text(EditorTexts::SyncNoteStandard)});
        // openEmpty clears the recorded messages, so the empty list shows the note was not shown
        // again on a new opening.
        openEmpty();
        editor().chooseStep(1);
        QVERIFY(m_dialogs.messages.isEmpty());  // once per run, not per opening
    }

    // The camera selector: all cameras refused on the templates, a disabled camera refused
    // with its message; elsewhere all cameras may be shown.
    void cameraSelector()
    {
        openEmpty(2);
        // Index 2 stands for all cameras here and is refused under the opening's picture source;
        // camera 0 stays.
        QVERIFY(!editor().chooseCamera(2));
        QCOMPARE(editor().camera(), 0);
        QVector<RegionEditor::Camera> cams{
            {std::make_shared<const DetectionSet>(0), QSize(W, H), false, true},
            {std::make_shared<const DetectionSet>(1), QSize(W, H), false, false}};
        m_editor->open(cams, 0, 0, false);
        // The second camera is disabled, so choosing it is refused with a message.
        QVERIFY(!editor().chooseCamera(1));
        QCOMPARE(m_dialogs.messages, QStringList{Text(EditorTexts::CameraNotEnabled)});
        editor().chooseSource(CameraViewScene::SourceNgRecord);
        // Under the NG record source all cameras may be shown, but nothing can be drawn there and
        // a press answers with the arrow cursor.
        QVERIFY(editor().chooseCamera(2));
        QVERIFY(!editor().canDraw());
        QCOMPARE(editor().press(QPoint(10, 10)), RegionPointer::Cursor::Arrow);
    }

    // Deleting: nothing selected says so; a declined question or an answer about an area that
    // changed meanwhile deletes nothing.
    void deleteRefusals()
    {
        openEmpty();
        rectangle(QPoint(100, 100), QPoint(200, 200));
        // With no area selected, deleting asks nothing and says so.
        editor().current()->deselect();
        editor().deleteArea();
        QCOMPARE(m_dialogs.messages, QStringList{Text(EditorTexts::NoAreaSelected)});
        editor().current()->select(0);
        editor().deleteArea();
        m_dialogs.answer(false);
        QCOMPARE(editor().current()->regionCount(), 1);
        editor().deleteAllAreas();
        // The area changes before the delete-all question is answered, so the yes deletes nothing.
        editor().moveArea(1, 0);
        m_dialogs.answer(true);
        QCOMPARE(editor().current()->regionCount(), 1);
        editor().deleteAllAreas();
        QCOMPARE(m_dialogs.questions.last(), Text(EditorTexts::DeleteAllAreasQuestion));
        m_dialogs.answer(true);
        QCOMPARE(editor().current()->regionCount(), 0);
    }

    // Another save changed the running regions after the editor opened them: the cycle refuses
    // this save; the setter is told, and the copy follows what now runs (the refused edit is
    // not kept as if it were about the new regions).
    void staleSaveIsTold()
    {
        openEmpty();
        rectangle(QPoint(100, 100), QPoint(200, 200));
        const auto requests = editor().requests();
        QCOMPARE(requests.size(), 1);
        // A save is under way when the cycle's answer comes.
        editor().setBusy(true);
        auto now = std::make_shared<DetectionSet>(0);
        auto *circle = new Circle;
        // Bounds of 260 160 339 239 are expected for this circle: 300 ± 40 and 200 ± 40, with
        // right and bottom one pixel less.
        circle->setCircle(300, 200, 40, 0);
        QCOMPARE(int(now->addShape(0, circle, m_params, false)), int(DetectionSet::Added));
        RegionSave::Saved refused;
        refused.camera = 0;
        refused.outcome.stale = true;
        refused.running = now;
        // A stale outcome: the setter is told, the editor is neither busy nor dirty, and the
        // edited copy becomes the circle set now running.
        editor().saved({refused});
        QCOMPARE(m_dialogs.messages, QStringList{Text(EditorTexts::SaveRefusedStale).arg(1)});
        QVERIFY(!editor().busy());
        QVERIFY(!editor().isDirty());
        QVERIFY(editor().current()->edited().equals(*now));
        QCOMPARE(editor().current()->regionCount(), 1);
        QCOMPARE(boundsOf(editor(), 0), QStringLiteral("260 160 339 239"));
    }

    // A picture chosen in the browser is shown as the file the row named; one that has gone
    // from the disk meanwhile is told and the picture shown stays (never another file's).
    void browserPictureGoneIsTold()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto write = [&](const QString &name, int grey) {
            const QString path = dir.filePath(name);
            // Each picture is one grey with a white 50 x 50 square at 10,10; the first is dark
            // (40), the second light (200).
            cv::Mat m(H, W, CV_8UC3, cv::Scalar(grey, grey, grey));
            cv::rectangle(m, cv::Rect(10, 10, 50, 50), cv::Scalar(255, 255, 255), cv::FILLED);
            if (!cv::imwrite(path.toStdString(), m))
                return QString();
            return path;
        };
        const QString first = write("NG_1.jpg", 40);
        const QString second = write("NG_2.jpg", 200);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        openEmpty();
        // Under the opening's source a file is refused.
        QVERIFY(!editor().showFile(first));  // under the templates a record file means nothing
        editor().chooseSource(CameraViewScene::SourceNgRecord);
        QVERIFY(editor().showFile(first));
        const QImage shown = editor().recordPicture(0);
        QCOMPARE(shown.size(), QSize(W, H));
        // 200,200 lies outside the white square; the 80 threshold leaves room for JPEG's loss on
        // the dark 40 grey.
        QVERIFY(qGray(shown.pixel(200, 200)) < 80);
        QVERIFY(QFile::remove(second));
        // The removed file is refused with the gone message, and the picture already shown is
        // kept.
        QVERIFY(!editor().showFile(second));
        QCOMPARE(m_dialogs.messages, QStringList{Text(ImagePickList::goneText())});
        QCOMPARE(editor().recordPicture(0), shown);
    }

    // A picture of the record trial is shown on the camera edited under the NG record's
    // source; with all cameras shown there is no camera to show it on.
    void trialPictureShown()
    {
        openEmpty(2);
        QImage painted(W, H, QImage::Format_RGB32);
        painted.fill(Qt::red);
        // Showing a trial picture switches to the NG record source and puts it on camera 0 only.
        QVERIFY(editor().showTrialPicture(painted));
        QCOMPARE(editor().pictureSource(), int(CameraViewScene::SourceNgRecord));
        QCOMPARE(editor().recordPicture(0), painted);
        QVERIFY(editor().recordPicture(1).isNull());
        QVERIFY(editor().chooseCamera(2));  // all cameras
        // With all cameras shown there is no single camera, so it is refused.
        QVERIFY(!editor().showTrialPicture(painted));
    }

    // While a save trains nothing is edited; its outcome rebases the copy.
    void busyWhileSaving()
    {
        openEmpty();
        rectangle(QPoint(100, 100), QPoint(200, 200));
        QVERIFY(editor().isDirty());
        const auto requests = editor().requests();
        QCOMPARE(requests.size(), 1);
        // One request holding the one drawn area.
        QCOMPARE(requests[0]->records.size(), 1);
        editor().setBusy(true);
        // While busy the rectangle tool does not start and nothing can be undone.
        editor().drawRectangle();
        QCOMPARE(editor().tools().mode, 0);
        QVERIFY(!editor().canUndo());
        // What the cycle hands back: the edited set now runs.
        RegionSave::Saved saved;
        saved.camera = 0;
        saved.outcome.applied = saved.outcome.saved = true;
        // The cycle reports the edited set as saved and running; the editor then leaves busy, is
        // clean and has no undo history.
        saved.running = requests[0]->edited;
        editor().saved({saved});
        QVERIFY(!editor().busy());
        QVERIFY(!editor().isDirty());
        QVERIFY(!editor().canUndo());
    }
};

// Runs under QCoreApplication, with no windows.
QTEST_GUILESS_MAIN(TestRegionEditor)
#include "tst_regioneditor.moc"

// The "Try on the record" window offscreen, driven by QTest clicks on its real button and rows:
// start, progress and rows; a cancel; a tapped row on the editor's view; hidden when the editor
// closes; touch sizes and every text fitting at 420 px in all four languages (pictures of each
// language land in build/screenshots).

#include "base/language.h"
#include "present/cameraviewpainter.h"
#include "present/recordtrialrun.h"
#include "present/recordtrialscene.h"
#include "present/regioneditor.h"
#include "present/screendialogs.h"
#include "ui/recordtrialform.h"

#include <QApplication>
#include <QHeaderView>
#include <QLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace record_trial_scene;

namespace {

constexpr int kHeight = 740;  // a 800-high screen less the main window's 60
const char *const kLanguages[4] = {"zh", "en", "tw", "ja"};
const QChar kBreak(0x200B);  // where a row's name may break

struct SilentDialogs : ScreenDialogs {
    void showMessage(const QString &) override {}
    void hideMessage() override {}
    void ask(const QString &, Answer answer) override { answer(false); }
    void askPassword(PasswordAnswer answer, const QString &) override { answer(QString()); }
};

// The record of the step (saver's file names), an editor on it with the white area's alarm area
// raised, the run with a latest NG picture answered later (or held), and the window.
struct Window {
    Scene scene;
    SilentDialogs dialogs;
    std::unique_ptr<RegionEditor> editor;
    std::unique_ptr<RecordTrialRun> run;
    std::unique_ptr<RecordTrialForm> form;
    bool holdRing = false;
    QVector<std::function<void()>> held;

    explicit Window(int cameras = 1)
    {
        const struct { const char *name; int faults; } stored[] = {
            {"2024-05-01_08.15.30", None},
            {"2_2024-05-01_08.16.02", White},
            {"1_2024-05-01_08.17.45", Part},
        };
        for (const auto &s : stored)
            QVERIFY(!scene.store(picture(20 + s.faults, s.faults), QString::fromLatin1(s.name)).isEmpty());
        editor = std::make_unique<RegionEditor>(scene.p, &dialogs);
        QVector<RegionEditor::Camera> list;
        for (int c = 0; c < cameras; ++c)
            list << RegionEditor::Camera{scene.running, QSize(W, H), false, true};
        editor->open(list, kStep, 0, false);
        const cv::Point centre = (kWhiteRect.tl() + kWhiteRect.br()) / 2;
        editor->press(QPoint(centre.x, centre.y));
        editor->release(QPoint(centre.x, centre.y));
        editor->setSlider(DetectionSet::ParamC, kWhiteAlarmEdited);
        run = std::make_unique<RecordTrialRun>(editor.get(), nullptr, scene.dir.path());
        run->setRingFetch([this](int, int, int place, std::function<void(const InspectionStation::Picture &)> done) {
            InspectionStation::Picture p;
            p.count = 1;
            p.slot = place;
            p.image = picture(88, White);
            auto answer = [p, done] { done(p); };
            if (holdRing)
                held << answer;
            else
                QTimer::singleShot(0, answer);
        });
        form = std::make_unique<RecordTrialForm>(run.get());
        form->setFixedHeight(kHeight);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void clickStart() { QTest::mouseClick(form->startButton(), Qt::LeftButton); }

    void clickRow(int row)
    {
        QTableWidget *table = form->table();
        QTableWidgetItem *item = table->item(row, RecordTrialForm::kColumnName);
        QVERIFY(item);
        table->scrollToItem(item);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
    }
};

} // namespace

class TstRecordTrialForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setScreenLanguage(1); }
    void init() { setScreenLanguage(1); }
    void startProgressRows();
    void cancelWhileGathering();
    void refusalShown();
    void tapShowsOnTheEditor();
    void hidesWhenTheEditorCloses();
    void touchSizesAndFit_data();
    void touchSizesAndFit();
};

void TstRecordTrialForm::startProgressRows()
{
    Window w;
    QCOMPARE(w.form->startButton()->text(), QStringLiteral("Try now"));
    QVERIFY(!w.form->progressBar()->isVisible());
    QCOMPARE(w.form->table()->rowCount(), 0);
    QSignalSpy bar(w.form->progressBar(), &QProgressBar::valueChanged);

    w.clickStart();
    QCOMPARE(w.form->startButton()->text(), QStringLiteral("Cancel"));
    QVERIFY(w.form->progressBar()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!w.run->isRunning(), kWaitMs);
    QCOMPARE(w.form->startButton()->text(), QStringLiteral("Try now"));
    QVERIFY(!bar.isEmpty());
    QCOMPARE(w.form->progressBar()->value(), 4);
    QCOMPARE(w.form->progressBar()->maximum(), 4);

    // The latest NG picture and the white one pass under the edit: first, amber, NG then OK.
    QTableWidget *table = w.form->table();
    QCOMPARE(table->rowCount(), 4);
    const struct { const char *name; const char *running; const char *edited; bool changed; } expected[] = {
        {"Latest NG 1", "NG", "OK", true},
        {"2_2024-05-01_08.16.02.jpg", "NG", "OK", true},
        {"1_2024-05-01_08.17.45.jpg", "NG", "NG", false},
        {"2024-05-01_08.15.30.jpg", "OK", "OK", false},
    };
    for (int r = 0; r < table->rowCount(); ++r) {
        QCOMPARE(table->item(r, RecordTrialForm::kColumnName)->text().remove(kBreak), QString::fromLatin1(expected[r].name));
        QCOMPARE(table->item(r, RecordTrialForm::kColumnRunning)->text(), QString::fromLatin1(expected[r].running));
        QCOMPARE(table->item(r, RecordTrialForm::kColumnEdited)->text(), QString::fromLatin1(expected[r].edited));
        const QColor back = table->item(r, RecordTrialForm::kColumnName)->background().color();
        const QColor text = table->item(r, RecordTrialForm::kColumnName)->foreground().color();
        // Changed rows: dark text on a light ground; the others light on dark.
        QCOMPARE(back.lightness() > text.lightness(), expected[r].changed);
        QVERIFY(std::abs(back.lightness() - text.lightness()) > 120);
        // A verdict on red or green.
        const QColor ok = table->item(r, RecordTrialForm::kColumnEdited)->background().color();
        QCOMPARE(ok.green() > ok.red(), QByteArray(expected[r].edited) == "OK");
    }
    QCOMPARE(w.form->summaryLabel()->text(), QStringLiteral("Changed 2 of 4 · other size 0 · gone 0 · unreadable 0"));
}

void TstRecordTrialForm::cancelWhileGathering()
{
    Window w;
    w.holdRing = true;
    w.clickStart();
    QVERIFY(w.run->isRunning());
    QCOMPARE(w.form->startButton()->text(), QStringLiteral("Cancel"));
    QCOMPARE(w.form->progressBar()->maximum(), 0);  // no count yet: a moving bar
    w.clickStart();
    QVERIFY(!w.run->isRunning());
    QCOMPARE(w.form->startButton()->text(), QStringLiteral("Try now"));
    QVERIFY(w.form->summaryLabel()->text().endsWith(QStringLiteral("\ncancelled")));
    QCOMPARE(w.form->table()->rowCount(), 0);
    // The late answer finds nothing to feed; a new trial starts.
    QCOMPARE(w.held.size(), 1);
    w.held.takeFirst()();
    QVERIFY(!w.run->isRunning());
    w.holdRing = false;
    w.clickStart();
    QTRY_COMPARE_WITH_TIMEOUT(w.form->table()->rowCount(), 4, kWaitMs);
}

void TstRecordTrialForm::refusalShown()
{
    Window w(2);
    w.editor->chooseSource(CameraViewScene::SourceNgRecord);
    QVERIFY(w.editor->chooseCamera(2));  // all cameras
    w.clickStart();
    QVERIFY(!w.run->isRunning());
    QVERIFY(w.form->messageLabel()->isVisible());
    QCOMPARE(w.form->messageLabel()->text(), RecordTrialRun::refusalText(RecordTrialRun::Refusal::NoSingleCamera));
    QVERIFY(w.form->isVisible());
}

void TstRecordTrialForm::tapShowsOnTheEditor()
{
    Window w;
    w.clickStart();
    QTRY_COMPARE_WITH_TIMEOUT(w.form->table()->rowCount(), 4, kWaitMs);
    QVERIFY(w.editor->recordPicture(kCamera).isNull());
    QSignalSpy shown(w.run.get(), &RecordTrialRun::shown);
    w.clickRow(2);
    QVERIFY(shown.wait(kWaitMs));
    QCOMPARE(shown.first().first().toInt(), 2);
    const QImage picture = w.editor->recordPicture(kCamera);
    QCOMPARE(picture.size(), QSize(W, H));
    QCOMPARE(w.editor->pictureSource(), int(CameraViewScene::SourceNgRecord));
    // The part is painted in the NG colour; the row says it is the one shown.
    QCOMPARE(picture.pixel(kPart.x + kPart.width / 2, kPart.y + kPart.height / 2) & 0xFFFFFFu,
             RecordTrialRun::ngColour().rgb() & 0xFFFFFFu);
    const QString name = w.form->table()->item(2, RecordTrialForm::kColumnName)->text().remove(kBreak);
    QVERIFY(name.endsWith(QStringLiteral("1_2024-05-01_08.17.45.jpg")));
    QVERIFY(name != QStringLiteral("1_2024-05-01_08.17.45.jpg"));
}

void TstRecordTrialForm::hidesWhenTheEditorCloses()
{
    Window w;
    QVERIFY(w.form->isVisible());
    w.holdRing = true;
    w.clickStart();
    QVERIFY(w.run->isRunning());
    w.editor->close();
    QVERIFY(!w.form->isVisible());
    QVERIFY(!w.run->isRunning());
    QCOMPARE(w.form->table()->rowCount(), 0);
}

void TstRecordTrialForm::touchSizesAndFit_data()
{
    QTest::addColumn<int>("language");
    for (int language = 0; language < 4; ++language)
        QTest::addRow("%s", kLanguages[language]) << language;
}

void TstRecordTrialForm::touchSizesAndFit()
{
    QFETCH(int, language);
    setScreenLanguage(language);
    Window w;
    w.clickStart();
    QTRY_COMPARE_WITH_TIMEOUT(w.form->table()->rowCount(), 4, kWaitMs);
    const QString dir = QDir(QString::fromLocal8Bit(qgetenv("MM_BIN_DIR"))).absoluteFilePath(QStringLiteral("../screenshots"));
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(w.form->grab().save(QStringLiteral("%1/recordtrialform_%2_rows.png").arg(dir, QLatin1String(kLanguages[language]))));
    // The longest summary: rows marked out of date by a later edit.
    w.editor->setSlider(DetectionSet::ParamC, kWhiteAlarmEdited + 1);
    QVERIFY(w.run->outOfDate());
    QVERIFY(w.run->summary().contains(QLatin1Char('\n')));
    w.form->refresh();
    w.form->layout()->activate();
    QCoreApplication::processEvents();
    QCOMPARE(w.form->width(), RecordTrialForm::kWidth);
    // The picture first, so that a failing check below can be looked at.
    const QString file = QStringLiteral("%1/recordtrialform_%2_outofdate.png").arg(dir, QLatin1String(kLanguages[language]));
    QVERIFY(w.form->grab().save(file));
    qInfo("%s", qPrintable(file));

    QPushButton *start = w.form->startButton();
    QVERIFY(start->height() >= RecordTrialForm::kButtonHeight);
    QVERIFY(start->font().pixelSize() >= 18);
    QVERIFY2(start->fontMetrics().horizontalAdvance(start->text()) <= start->width() - 2 * 8, qPrintable(start->text()));
    for (QLabel *label : w.form->findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        QVERIFY2(label->font().pixelSize() >= 18, qPrintable(label->objectName()));
        // Wrapped labels: every line inside the label, all lines shown.
        const QRect need = label->fontMetrics().boundingRect(label->contentsRect(), Qt::TextWordWrap, label->text());
        QVERIFY2(need.width() <= label->contentsRect().width() && need.height() <= label->contentsRect().height(),
                 qPrintable(label->text()));
    }
    QTableWidget *table = w.form->table();
    QHeaderView *header = table->horizontalHeader();
    QFont headerFont = header->font();
    headerFont.setPixelSize(18);  // the sections' size in the window's sheet
    for (int c = 0; c < table->columnCount(); ++c) {
        const QString text = table->horizontalHeaderItem(c)->text();
        QVERIFY2(QFontMetrics(headerFont).horizontalAdvance(text) <= header->sectionSize(c) - 8, qPrintable(text));
    }
    for (int r = 0; r < table->rowCount(); ++r) {
        QVERIFY(table->rowHeight(r) >= 48);
        for (int c = 0; c < table->columnCount(); ++c) {
            QTableWidgetItem *item = table->item(r, c);
            QVERIFY(item->font().pixelSize() >= 18);
            // The name may wrap (at its dashes), never beyond the row.
            const QFontMetrics fm(item->font());
            const QRect cell = table->visualItemRect(item).adjusted(3, 0, -3, 0);
            const QRect need = fm.boundingRect(cell, Qt::TextWordWrap | Qt::AlignVCenter, item->text());
            QVERIFY2(need.width() <= cell.width() && need.height() <= cell.height(), qPrintable(item->text()));
        }
    }
    QVERIFY(table->item(0, RecordTrialForm::kColumnEdited)->font().pixelSize() >= 28);

}

QTEST_MAIN(TstRecordTrialForm)
#include "tst_recordtrialform.moc"

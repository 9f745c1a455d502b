// Every text of the main window fits its widget, in every language, at 1280 x 800 and
// 1024 x 768: monitoring with one camera shown alone and with all, the NG alarm view, the day's
// stops, detection stopped, a re-sampling and its end page.
// Each visible label and button is measured with its own font (QFontMetrics): a one-line text
// is as wide as its room at most, a word-wrapped one needs no more lines than its height holds
// and breaks no word of a space-separated language. Each state looked at is saved as a picture
// (into $MM_TOUR_DIR/textfit, else build/screenshots/textfit).
#include "app/cyclecommands.h"
#include "app/monitorscenario.h"
#include "laterstates.h"
#include "base/language.h"
#include "params/parammanager.h"
#include "present/windowviews.h"
#include "ui/camerawgtbox.h"
#include "ui/cammerwidget.h"
#include "ui/dottomdockwidget.h"
#include "ui/camerawgt_datawidget.h"
#include "ui/look.h"
#include "ui/mojuwizard.h"
#include "ui/questionbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <QTranslator>

#include <memory>

namespace {

// What a label's text reads as on screen (rich text without its tags).
QString shownText(const QLabel *label)
{
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setHtml(text);
        return doc.toPlainText();
    }
    return text;
}

// The room a label's text has: its contents rectangle less the margin and the indent.
int labelRoom(const QLabel *label)
{
    int room = label->contentsRect().width() - 2 * label->margin();
    if (label->indent() > 0)
        room -= label->indent();
    return room;
}

// One line per problem: "<object> '<text>': needs <n> px, has <m>".
QStringList cutTexts(QWidget *window)
{
    QStringList problems;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window) || !label->pixmap(Qt::ReturnByValue).isNull() || label->width() <= 1)
            continue;
        const QString text = shownText(label).trimmed();
        if (text.isEmpty())
            continue;
        const QFontMetrics fm(label->font());
        const int room = labelRoom(label);
        if (!label->wordWrap()) {
            for (const QString &line : text.split(QLatin1Char('\n'))) {
                const int needs = fm.horizontalAdvance(line);
                if (needs > room)
                    problems << QStringLiteral("%1 '%2': needs %3 px, has %4")
                                    .arg(label->objectName(), line).arg(needs).arg(room);
            }
            continue;
        }
        const QRect r = fm.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap | int(label->alignment()), text);
        if (r.height() > label->contentsRect().height() + 2)
            problems << QStringLiteral("%1 '%2': needs %3 px high, has %4")
                            .arg(label->objectName(), text).arg(r.height()).arg(label->contentsRect().height());
        // A word of a language that separates words by spaces is never broken.
        for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            if (word.toUtf8().size() != word.size())
                continue;  // CJK: a line may break between any two characters
            if (fm.horizontalAdvance(word) > room)
                problems << QStringLiteral("%1 '%2': the word '%3' is wider than %4 px")
                                .arg(label->objectName(), text, word).arg(room);
        }
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(window) || b->text().isEmpty() || b->width() <= 1)
            continue;
        const QFontMetrics fm(b->font());
        // The style's least frame and padding (an icon that leaves no room is left out).
        const int room = b->width() - 8;
        // A text under an icon: the icon and every line of the text inside the button's height.
        auto *tool = qobject_cast<QToolButton *>(b);
        if (tool && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
            const int lines = b->text().count(QLatin1Char('\n')) + 1;
            const int needs = lines * fm.lineSpacing() + (b->icon().isNull() ? 0 : b->iconSize().height());
            if (needs > b->height())
                problems << QStringLiteral("%1 '%2': needs %3 px high, has %4")
                                .arg(b->objectName(), b->text()).arg(needs).arg(b->height());
        }
        for (const QString &line : b->text().split(QLatin1Char('\n'))) {
            const int needs = fm.horizontalAdvance(line);
            if (needs > room)
                problems << QStringLiteral("%1 '%2': needs %3 px, has %4")
                                .arg(b->objectName(), line).arg(needs).arg(room);
        }
    }
    return problems;
}

} // namespace

class TestTextFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Look::apply(qApp); }

    void everyTextFits_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QSize>("size");
        const char *names[] = {"zh", "en", "tw", "ja"};
        for (int l = 0; l < 4; ++l)
            for (QSize s : {QSize(1280, 800), QSize(1024, 768)})
                QTest::addRow("%s-%dx%d", names[l], s.width(), s.height()) << l << s;
    }
    void everyTextFits()
    {
        QFETCH(int, language);
        QFETCH(QSize, size);
        MonitorScenario m;
        QVERIFY(m.prepare());
        ParameterManager::instance()->setLanguage(language);
        QTranslator *translator = installTranslator(qApp, language, TestWorkDir::binDir());
        std::unique_ptr<WindowViews> views;
        MoJuWizard w;
        m.window = w.panel();
        QVERIFY(m.start([language](SysParam &) { ParameterManager::instance()->setLanguage(language); }));
        if (!w.questionBox()->isHidden())
            w.questionBox()->noButton()->click();
        views = std::make_unique<WindowViews>(m.core.get());
        w.attach(views.get());
        w.resize(size);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        const QString shots = qEnvironmentVariable("MM_TOUR_DIR", TestWorkDir::binDir() + "/../screenshots") + "/textfit";
        QVERIFY(QDir().mkpath(shots));
        QStringList problems;
        int shot = 0;
        auto look = [&](const char *state) {
            QTest::qWait(400);  // the 100 ms task has written the status lines
            for (const QString &p : cutTexts(&w))
                problems << QStringLiteral("%1: %2").arg(QLatin1String(state), p);
            // The window itself fits the screen: nothing is pushed off its edges.
            if (w.width() > size.width() || w.height() > size.height())
                problems << QStringLiteral("%1: the window needs %2 x %3 (top %4, middle %5, dock %6)")
                                .arg(QLatin1String(state)).arg(w.width()).arg(w.height())
                                .arg(w.stateLabel()->parentWidget() ? QString::number(w.safetyBanner()->minimumSizeHint().width()) : QString())
                                .arg(QStringLiteral("%1x%2").arg(w.cameraBox()->minimumSizeHint().width()).arg(w.cameraBox()->minimumSizeHint().height()))
                                .arg(QStringLiteral("%1x%2").arg(w.dock()->minimumSizeHint().width()).arg(w.dock()->minimumSizeHint().height()));
            const QString file = QStringLiteral("%1/%2-%3.png").arg(shots, QString::fromLatin1(QTest::currentDataTag())).arg(++shot);
            QVERIFY(w.grab().save(file));
        };
        // Monitoring, all cameras; a verdict shown; one camera alone.
        QTRY_VERIFY(w.shownState().cameraCount > 0);
        look("monitoring");
        QVERIFY(m.mouldCycle());
        look("verdict");
        QTest::mouseClick(w.cameraBox()->panel(0)->view(), Qt::LeftButton);
        QTRY_COMPARE(w.cameraBox()->shownIndex(), 0);
        look("camera alone");
        QTest::mouseClick(w.cameraBox()->panel(0)->view(), Qt::LeftButton);
        // The NG alarm view, all cameras and one alone.
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(w.shownState().screen, ScreenMode::NgAlarm, 3000);
        look("NG view");
        QTest::mouseClick(w.cameraBox()->panel(1)->view(), Qt::LeftButton);
        QTRY_COMPARE(w.cameraBox()->shownIndex(), 1);
        look("NG view, camera alone");
        // Back to all cameras; then the states after the stop.
        QTest::mouseClick(w.cameraBox()->panel(1)->view(), Qt::LeftButton);
        QTRY_COMPARE(w.cameraBox()->shownIndex(), -1);
        QVERIFY(visitLaterStates(m, w, look));

        m.stop();
        if (translator) {
            qApp->removeTranslator(translator);
            delete translator;
        }
        ParameterManager::instance()->setLanguage(0);
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"

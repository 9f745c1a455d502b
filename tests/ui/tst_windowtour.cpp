// The main window on the simulated machine in every language, at 1920 x 1080 and 1280 x 800:
// monitoring, a verdict shown, the NG alarm view, the day's stops, detection stopped, a
// re-sampling and its end page. Each view is saved as a picture (into
// $MM_TOUR_DIR, else build/screenshots/tour) and checked for what the operator must see: the
// state, the banner's level, the dock or the alarm's actions, nothing cut off the screen.
#include "app/cyclecommands.h"
#include "params/parammanager.h"
#include "app/monitorscenario.h"
#include "laterstates.h"
#include "base/language.h"
#include "present/windowviews.h"
#include "ui/dottomdockwidget.h"
#include "ui/look.h"
#include "ui/menubtnwidget.h"
#include "ui/mojuwizard.h"
#include "ui/ngactionspage.h"
#include "ui/questionbox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTranslator>

class TestWindowTour : public QObject {
    Q_OBJECT

    QString m_dir;

    // True when the widget lies wholly inside the window.
    static bool inside(const QWidget *w, const QWidget *window)
    {
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        return window->rect().contains(r);
    }

    void save(QWidget *w, const QString &name)
    {
        const QString file = m_dir + '/' + name + ".png";
        QVERIFY(w->grab().save(file));
        qInfo("%s", qPrintable(file));
    }

private slots:
    void initTestCase()
    {
        Look::apply(qApp);
        m_dir = qEnvironmentVariable("MM_TOUR_DIR", TestWorkDir::binDir() + "/../screenshots/tour");
        QVERIFY(QDir().mkpath(m_dir));
    }

    void tour_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QSize>("size");
        const char *names[] = {"zh", "en", "tw", "ja"};
        for (int l = 0; l < 4; ++l)
            for (QSize s : {QSize(1920, 1080), QSize(1280, 800)})
                QTest::addRow("%s-%dx%d", names[l], s.width(), s.height()) << l << s;
    }
    void tour()
    {
        QFETCH(int, language);
        QFETCH(QSize, size);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        MonitorScenario m;
        QVERIFY(m.prepare());
        ParameterManager::instance()->setLanguage(language);
        QTranslator *translator = installTranslator(qApp, language, TestWorkDir::binDir());
        std::unique_ptr<WindowViews> views;
        MoJuWizard w;
        m.window = w.panel();
        QVERIFY(m.start([language](SysParam &) { ParameterManager::instance()->setLanguage(language); }));
        if (!w.questionBox()->isHidden())
            w.questionBox()->noButton()->click();  // the simulated cameras' start-up question
        views = std::make_unique<WindowViews>(m.core.get());
        w.attach(views.get());
        w.resize(size);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // Monitoring: clamping held until the first mould verdict; the first frames and status
        // lines are on the panels.
        QTRY_COMPARE(w.safetyBanner()->property("level").toString(), QStringLiteral("hold"));
        QTest::qWait(1200);
        QVERIFY(w.dock()->isVisible());
        QVERIFY(inside(w.startStopButton(), &w));
        QVERIFY(inside(w.dock()->repickButton(), &w));
        save(&w, tag + "-1-monitoring");

        // A verdict shown: OK, clamping allowed, the banner says the machine is sound.
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(w.shownState().screen, ScreenMode::ResultShown, 2000);
        QTRY_COMPARE(w.safetyBanner()->property("level").toString(), QStringLiteral("ok"));
        save(&w, tag + "-2-result");

        // The NG alarm view: the alarm's actions instead of the dock.
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(w.shownState().screen, ScreenMode::NgAlarm, 2000);
        QTRY_COMPARE(w.safetyBanner()->property("level").toString(), QStringLiteral("alarm"));
        QVERIFY(!w.dock()->isVisible());
        QVERIFY(w.ngActions()->isVisible());
        for (QToolButton *b : {w.ngActions()->redetectButton(), w.ngActions()->dontDetectButton(),
                               w.ngActions()->addTemplateButton()}) {
            QVERIFY(inside(b, &w));
            QVERIFY(b->height() >= 100);
        }
        QTest::qWait(1100);  // one blink of the NG spots
        save(&w, tag + "-3-ngalarm");
        int shot = 3;
        QVERIFY(visitLaterStates(m, w, [&](const char *state) {
            QTest::qWait(300);  // the 100 ms task has written the status lines
            save(&w, QStringLiteral("%1-%2-%3").arg(tag).arg(++shot).arg(QString::fromLatin1(state).remove(QLatin1Char('?')).replace(QLatin1Char(' '), QLatin1Char('-'))));
        }));

        m.stop();
        if (translator) {
            qApp->removeTranslator(translator);
            delete translator;
        }
        ParameterManager::instance()->setLanguage(0);
    }
};

QTEST_MAIN(TestWindowTour)
#include "tst_windowtour.moc"

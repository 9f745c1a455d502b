// The statistics view over the monitor's own records: today's counts from memory, and a
// search of the stored rows on the recorder's worker that finds the same inspections.
#include "app/cyclecommands.h"
#include "params/parammanager.h"
#include "app/monitorscenario.h"
#include "app/recordstores.h"
#include "base/language.h"
#include "present/statisticsviewmodel.h"

#include <QSignalSpy>

class TestStatisticsView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ParameterManager::instance()->setLanguage(1); }

    void todayAndSearchAgree()
    {
        MonitorScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        for (int i = 0; i < 2; ++i)
            QVERIFY(m.mouldCycle());
        m.partLeft(true);
        QVERIFY(m.mouldCycle());
        QTRY_COMPARE_WITH_TIMEOUT(m.core->commands()->state().screen, ScreenMode::NgAlarm, 2000);

        StatisticsViewModel view(m.core->stores()->history());
        QSignalSpy changed(&view, &StatisticsViewModel::changed);
        view.showToday();
        QCOMPARE(changed.size(), 1);
        const int today = view.total();
        QVERIFY2(today >= 3, qPrintable(QString::number(today)));
        QVERIFY(view.ng() >= 1);
        QVERIFY(view.ngRateText().endsWith('%'));
        QVERIFY(!view.buckets().isEmpty());

        // A camera filter counts fewer (or as many) inspections, without a query.
        view.setFilters(0, -1, -1);
        QVERIFY(view.total() <= today && view.total() > 0);
        view.setFilters(-1, -1, -1);

        // The stored rows reach the file through the writer thread: search until they are all
        // there (the search itself runs on the worker and reports once).
        const QDateTime from(QDate::currentDate(), QTime(0, 0));
        const QDateTime to = QDateTime::currentDateTime().addSecs(60);
        QVERIFY(!view.search(to, from));  // an empty range is refused
        QElapsedTimer t;
        t.start();
        int found = -1;
        while (found != today && t.elapsed() < 10000) {
            changed.clear();
            QVERIFY(view.search(from, to));
            QVERIFY(view.searching());
            QVERIFY(!view.search(from, to));  // one search at a time
            QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 5000);
            QVERIFY(!view.searching());
            found = view.total();
            if (found != today)
                QTest::qWait(300);
        }
        QCOMPARE(found, today);
        QVERIFY(view.ng() >= 1);
    }
};

QTEST_MAIN(TestStatisticsView)
#include "tst_statisticsview.moc"

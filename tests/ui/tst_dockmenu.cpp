// The bottom dock and the menu column offscreen, over the monitor as it starts (simulated
// cameras, the board simulator on a pty): the cycle time, the IO lamps, the start/stop button,
// the snapshot buttons, the help page and the settings entry after an advanced login; and
// pictures of the dock, the menu and the help page in the four languages.
#include "base/language.h"
#include "params/parammanager.h"
#include "base/passwordhash.h"
#include "base/texts.h"
#include "io/controlport.h"
#include "present/cyclestatusmodel.h"
#include "present/iolampsmodel.h"
#include "app/cyclecommands.h"
#include "ui/dottomdock_describe.h"
#include "ui/dottomdock_describe_part1.h"
#include "ui/dottomdockwidget.h"
#include "ui/helppage.h"
#include "ui/iostatuswidget_2.h"
#include "ui/iowidget_item.h"
#include "ui/look.h"
#include "ui/main_menubtnwidget.h"
#include "ui/menubtnwidget.h"
#include "ui/notyetpage.h"
#include "windowscenario.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>

#include <map>

namespace {

// The monitor with a window of the dock and the menu as the main window lays them out: the
// camera area and the menu column in a row, the dock below.
struct DockScreen {
    WindowScenario m;
    std::unique_ptr<IoLampsModel> lamps;  // on the names the test chose
    QWidget host;
    DottomDockWidget *dock = nullptr;
    MenuBtnWidget *menu = nullptr;

    // The monitor, then (after the caller chose the language) build().
    bool launch(const std::function<void(SysParam &)> &tweak = {}, const QByteArray &installExtra = {})
    {
        if (!m.prepare())
            return false;
        if (!installExtra.isEmpty()) {
            QFile ini(m.dir.path("install.ini"));
            if (!ini.open(QIODevice::Append))
                return false;
            ini.write(installExtra);
        }
        return m.start(tweak);
    }
    bool start(const std::function<void(SysParam &)> &tweak = {}, const QByteArray &installExtra = {})
    {
        if (!launch(tweak, installExtra))
            return false;
        build(&m.core->parameters()->ioNames);
        return true;
    }

    void build(const IoNames *names)
    {
        host.setObjectName(QStringLiteral("MoJuWizard"));
        host.setAttribute(Qt::WA_StyledBackground);
        auto *col = new QVBoxLayout(&host);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        auto *cameras = new QLabel(&host);
        cameras->setObjectName(QStringLiteral("CameraWgtBox"));
        cameras->setAttribute(Qt::WA_StyledBackground);
        row->addWidget(cameras, 1);
        menu = new MenuBtnWidget(m.core->commands(), &host);
        row->addWidget(menu);
        col->addLayout(row, 1);
        lamps = std::make_unique<IoLampsModel>(m.core->port(), m.core->parameters()->activeParams, names);
        dock = new DottomDockWidget(m.core->commands(), m.views->status(), lamps.get(), &host);
        col->addWidget(dock);
        host.resize(1920, 1080);
        host.show();
    }

    CycleState state() const { return m.core->commands()->state(); }
};

} // namespace


class TestDockMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Look::apply(qApp);
    }
    void cleanup()
    {
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator);
            delete m_translator;
            m_translator = nullptr;
        }
        ParameterManager::instance()->setLanguage(0);
    }

    // The cycle time, counted in 0.1 s, with one decimal in a field of four, as the dock draws it.
    void cycleTime_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<qint64>("tenths");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.5 s") << 0 << qint64(25) << QStringLiteral("周期 2.5秒");
        QTest::newRow("12.3 s") << 0 << qint64(123) << QStringLiteral("周期12.3秒");
        QTest::newRow("none yet") << 0 << qint64(0) << QStringLiteral("周期 --秒");
        QTest::newRow("2.5 s, English") << 1 << qint64(25) << QStringLiteral("Cycle  2.5s");
        QTest::newRow("2.5 s, traditional") << 2 << qint64(25) << QStringLiteral("週期 2.5秒");
    }
    void cycleTime()
    {
        QFETCH(int, language);
        QFETCH(qint64, tenths);
        QFETCH(QString, text);
        DockScreen s;
        QVERIFY(s.launch());
        useLanguage(language);
        s.build(&s.m.core->parameters()->ioNames);
        QVERIFY(QTest::qWaitForWindowExposed(&s.host));
        CycleState st = s.state();
        st.cycleTimeTenths = tenths;
        DottomDock_Describe_part1 *clock = s.dock->describe()->part1();
        s.dock->model()->setState(st);
        clock->repaint();  // before the running cycle publishes its own state again
        QCOMPARE(clock->paintedCycle(), text);
        // The clock beside it is the current time.
        const QDateTime shown = QDateTime::fromString(clock->paintedClock(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QVERIFY2(shown.isValid(), qPrintable(clock->paintedClock()));
        QVERIFY(qAbs(shown.secsTo(QDateTime::currentDateTime())) <= 2);
    }

    // An output the cycle keeps logically off reads as dark whatever its idle level (its
    // physical bit is the idle level). Inputs 6..10 are never shown.
    void outputLampShowsLogicalState_data()
    {
        QTest::addColumn<int>("output");  // 0-based
        QTest::addColumn<int>("idle");
        QTest::newRow("output 4, idle 1") << 3 << 1;
        QTest::newRow("output 4, idle 0") << 3 << 0;
        QTest::newRow("output 5, idle 1") << 4 << 1;
    }
    void outputLampShowsLogicalState()
    {
        QFETCH(int, output);
        QFETCH(int, idle);
        DockScreen s;
        QVERIFY(s.start([&](SysParam &p) { p.outInitState[output] = idle; }));
        QVERIFY(QTest::qWaitForWindowExposed(&s.host));
        IOWidget_Item *lamp = s.dock->lamps()->lamp(IoLampsModel::Outputs, output);
        QVERIFY(lamp->isVisible());
        QTRY_COMPARE(s.m.core->port()->OutputBit(output), idle == 1);
        QTRY_VERIFY(!lamp->lampState());
        QCOMPARE(lamp->grab().toImage().pixelColor(30, 18), QColor(0x37, 0x40, 0x48));  // dark
        for (int k = 5; k < 10; ++k)
            QVERIFY(!s.dock->lamps()->lamp(IoLampsModel::Inputs, k)->isVisible());
        QVERIFY(!lamp->label().isEmpty());
    }

    // Every 20 ms the lamps are read again, but a lamp repaints only when its state changed: an
    // input the board raises repaints that lamp; a lamp that did not change is not painted.
    void lampRepaintsOnlyOnChange()
    {
        DockScreen s;
        QVERIFY(s.start());
        QVERIFY(QTest::qWaitForWindowExposed(&s.host));
        QTest::qWait(300);  // first look painted, outputs of the start settled

        std::map<QObject *, int> paints;
        std::map<QObject *, int> changes;
        PaintCounter counter(paints);
        QList<IOWidget_Item *> lamps;
        for (int g = 0; g < 2; ++g)
            for (int k = 0; k < 10; ++k)
                if (IOWidget_Item *l = s.dock->lamps()->lamp(g, k); l->isVisible()) {
                    l->installEventFilter(&counter);
                    lamps << l;
                }
        QObject listening;  // ends before `changes` does
        connect(s.dock->lamps()->model(), &IoLampsModel::lampChanged, &listening,
                [&](int g, int k, bool) { ++changes[s.dock->lamps()->lamp(g, k)]; });

        QTest::qWait(300);  // 15 reads of an unchanged board
        for (IOWidget_Item *l : lamps)
            QVERIFY2(paints[l] == changes[l], qPrintable(l->objectName()));

        IOWidget_Item *in5 = s.dock->lamps()->lamp(IoLampsModel::Inputs, 4);
        QVERIFY(!in5->lampState());
        s.m.board.send(QStringLiteral("in 0x012"));  // input 5 on, the door stays closed
        QTRY_VERIFY_WITH_TIMEOUT(in5->lampState(), 3000);
        QTest::qWait(200);
        QVERIFY(paints[in5] >= 1);
        for (IOWidget_Item *l : lamps)
            QVERIFY2((paints[l] > 0) == (changes[l] > 0), qPrintable(l->objectName()));
        QCOMPARE(s.dock->lamps()->lamp(IoLampsModel::Inputs, 1)->lampState(), true);  // the door input
        QCOMPARE(paints[s.dock->lamps()->lamp(IoLampsModel::Inputs, 1)], 0);
    }

    // The start/stop button reads the state: running, red "stop" with the stop picture; stopped
    // (after the confirmation), blue "start"; started again, red. In each language.
    void startStopLook_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("stopText");
        QTest::addColumn<QString>("startText");
        QTest::newRow("simplified") << 0 << QStringLiteral("停止检测") << QStringLiteral("开始检测");
        QTest::newRow("English") << 1 << QStringLiteral("Stop") << QStringLiteral("Start");
        QTest::newRow("traditional") << 2 << QStringLiteral("停止檢測") << QStringLiteral("開始檢測");
        QTest::newRow("Japanese") << 3 << QStringLiteral("検出停止") << QStringLiteral("検出開始");
    }
    void startStopLook()
    {
        QFETCH(int, language);
        QFETCH(QString, stopText);
        QFETCH(QString, startText);
        DockScreen s;
        QVERIFY(s.launch());
        useLanguage(language);  // as the program does: the translator before the window
        s.build(&s.m.core->parameters()->ioNames);
        QVERIFY(QTest::qWaitForWindowExposed(&s.host));
        QPushButton *b = s.dock->startStopButton();
        QCOMPARE(s.state().detection, DetectionState::Running);
        QCOMPARE(b->text(), stopText);
        QCOMPARE(b->property("is_running").toBool(), true);
        QCOMPARE(picture(b->icon()), picture(Look::icon("Stop")));
        const QColor red = b->grab().toImage().pixelColor(5, 5);

        QTest::mouseClick(b, Qt::LeftButton);
        QuestionBox *q = s.m.wizard->questionBox();
        QTRY_VERIFY(q->pending());
        QCOMPARE(b->text(), stopText);  // nothing before the answer
        q->yesButton()->click();
        QTRY_COMPARE(s.state().detection, DetectionState::Stopped);
        QTRY_COMPARE(b->text(), startText);
        QCOMPARE(b->property("is_running").toBool(), false);
        QCOMPARE(b->grab().toImage().pixelColor(5, 5), QColor(0x26, 0x87, 0xF2));
        QCOMPARE(picture(b->icon()), picture(Look::icon("StartStop")));
        QVERIFY(picture(b->icon()) != picture(Look::icon("Stop")));
        QCOMPARE(red, QColor(0xF2, 0x4C, 0x3F));

        QTest::mouseClick(b, Qt::LeftButton);  // a start asks nothing
        QTRY_COMPARE(s.state().detection, DetectionState::Running);
        QCOMPARE(b->text(), stopText);
        QCOMPARE(b->property("is_running").toBool(), true);
    }

    // The snapshot buttons run their step at once, without a machine signal: the mould
    // snapshot step 1, the product snapshot step 0; only that step is judged.
    void snapshotButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("step");
        QTest::newRow("mould") << "pBtnCavityManual" << 1;
        QTest::newRow("product") << "pBtnProductManual" << 0;
    }
    void snapshotButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, step);
        DockScreen s;
        QVERIFY(s.start([](SysParam &p) { p.prodDetectEnable = 1; }));
        QVERIFY(QTest::qWaitForWindowExposed(&s.host));
        QList<CycleState> seen;
        QObject listening;  // ends before `seen` does
        connect(s.m.core->commands(), &CycleCommands::sigStateChanged, &listening, [&](const CycleState &st) { seen << st; });
        QTest::qWait(300);
        for (const CycleState &st : seen)
            QVERIFY(st.screen == ScreenMode::Monitoring);  // no machine signal: nothing judged
        auto *b = s.menu->findChild<QToolButton *>(button);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY(s.state().manualPending);
        auto judgedByHand = [&] {
            for (const CycleState &st : seen)
                if (st.screen == ScreenMode::ResultShown && st.shownStep == step)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(judgedByHand(), 8000);
        for (const CycleState &st : seen)
            QVERIFY(st.screen == ScreenMode::Monitoring || st.shownStep == step);
    }

    // The help page covers the window, starts at its top, says what it must, and its big
    // button closes it.
    void helpPage()
    {
        DockScreen s;
        QVERIFY(s.launch());
        useLanguage(1);
        s.build(&s.m.core->parameters()->ioNames);
        QVERIFY(QTest::qWaitForWindowExposed(&s.host));
        QTest::mouseClick(s.menu->findChild<QToolButton *>("pBtnHelp"), Qt::LeftButton);
        HelpPage *help = s.menu->helpPage();
        QVERIFY(help->isVisible());
        QCOMPARE(help->geometry(), s.host.rect());
        QCOMPARE(help->sectionTitles().size(), 7);
        for (const char *needle : {"Resample", "safety door", "Don't Detect", "Add As Temp", "password", "alarmimage"})
            QVERIFY2(help->plainText().contains(QString::fromUtf8(needle)), needle);
        QVERIFY(help->closeButton()->height() >= 90);
        help->scrollArea()->verticalScrollBar()->setValue(help->scrollArea()->verticalScrollBar()->maximum());
        QVERIFY(help->scrollArea()->verticalScrollBar()->maximum() > 0);  // longer than a screen
        QTest::mouseClick(help->closeButton(), Qt::LeftButton);
        QVERIFY(!help->isVisible());
        QTest::mouseClick(s.menu->findChild<QToolButton *>("pBtnHelp"), Qt::LeftButton);
        QVERIFY(help->isVisible());
        QCOMPARE(help->scrollArea()->verticalScrollBar()->value(), 0);
    }

    // An advanced login is lowered when the system settings are entered through the menu: to
    // level 1 with password protection, to 0 without. The settings' page then opens (here the
    // page saying it is not there yet) and holds the cycle's commands until it is left.
    void settingsAfterAdvancedLogin_data()
    {
        QTest::addColumn<int>("protection");
        QTest::addColumn<int>("level");
        QTest::newRow("password protection on") << 1 << 1;
        QTest::newRow("password protection off") << 0 << 0;
    }
    void settingsAfterAdvancedLogin()
    {
        QFETCH(int, protection);
        QFETCH(int, level);
        DockScreen s;
        const QString advanced = QStringLiteral("adv-7788");
        QVERIFY(s.start(
            [&](SysParam &p) {
                p.isPswUsed = protection;
                ParameterManager::setOperatorPassword(p, QStringLiteral("4321"));
            },
            "[login]\nadvancedPassword=" + PasswordHash::make(advanced).toLatin1() + "\n"));
        QVERIFY(QTest::qWaitForWindowExposed(&s.host));
        const QString entered =
            protection ? advanced + QDateTime::currentDateTime().toString(QStringLiteral("MMddhh")) : advanced;
        QVERIFY(s.m.login(entered));
        QCOMPARE(s.state().loginLevel, 2);

        QTest::mouseClick(s.menu->findChild<QToolButton *>("pBtnSetSystem"), Qt::LeftButton);
        QTRY_COMPARE(s.state().loginLevel, level);
        QVERIFY(!s.m.wizard->passwordBox()->isVisible());
        NotYetPage *page = s.menu->notYetPage();
        QTRY_VERIFY(page->isVisible());
        QVERIFY(s.menu->pageShown());
        QCOMPARE(page->title(), QStringLiteral("系统参数"));
        QCOMPARE(page->text(), QStringLiteral("系统参数页面尚未提供。"));
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        QVERIFY(!page->isVisible());
        QVERIFY(!s.menu->pageShown());
    }

    // The area button opens the editing screen (the window shows the editor there); the
    // editor's return leaves it.
    void areaSettingsAndBack()
    {
        DockScreen s;
        QVERIFY(s.start());
        QVERIFY(QTest::qWaitForWindowExposed(&s.host));
        QTest::mouseClick(s.menu->findChild<QToolButton *>("pBtnSetROI"), Qt::LeftButton);
        QTRY_COMPARE(s.state().screen, ScreenMode::Editing);
        QVERIFY(!s.menu->notYetPage()->isVisible());
        s.m.core->commands()->closeRegionEditor();
        QTRY_COMPARE(s.state().screen, ScreenMode::Monitoring);
    }

    // The logo is read from ./logo/logo.png each time the menu is shown; without it the button
    // has no picture.
    void logoReloaded()
    {
        DockScreen s;
        QVERIFY(s.start());
        QVERIFY(QTest::qWaitForWindowExposed(&s.host));
        QPushButton *logo = s.menu->mainPage()->logoButton();
        QVERIFY(logo->icon().isNull());
        QVERIFY(QDir().mkpath(QStringLiteral("logo")));
        QImage img(64, 32, QImage::Format_RGB32);
        img.fill(Qt::yellow);
        QVERIFY(img.save(QStringLiteral("logo/logo.png")));
        QVERIFY(logo->icon().isNull());  // not before the menu is shown again
        s.menu->hide();
        s.menu->show();
        QVERIFY(!logo->icon().isNull());
        QVERIFY(logo->iconSize().width() <= logo->width());
        QVERIFY(QFile::remove(QStringLiteral("logo/logo.png")));
        s.menu->hide();
        s.menu->show();
        QVERIFY(logo->icon().isNull());
    }

    // Pictures of the dock with the menu and of the help page in the four languages, at the
    // two screen sizes, into build/screenshots.
    void screenshots()
    {
        const QString dir = TestWorkDir::binDir() + QStringLiteral("/../screenshots");
        QVERIFY(QDir().mkpath(dir));
        const char *names[] = {"zh", "en", "tw", "ja"};
        for (int lang = 0; lang < 4; ++lang) {
            DockScreen s;
            QVERIFY(s.launch([](SysParam &p) { p.ejectorPulseOnProdNg = 1; }));  // outputs 6..10 too
            useLanguage(lang);
            IoNames names4 = s.m.core->parameters()->ioNames;
            const LangText *ins[5] = {&Texts::IoOpen, &Texts::IoSafety, &Texts::IoBack, &Texts::IoReserved, &Texts::IoReserved};
            const LangText *outs[5] = {&Texts::IoClamp, &Texts::IoThimble, &Texts::IoAlarm, &Texts::IoReserved, &Texts::IoReserved};
            for (int i = 0; i < 5; ++i) {
                names4.inputs[i] = Text(*ins[i], lang);
                names4.outputs[i] = Text(*outs[i], lang);
            }
            names4.fromFile = false;
            s.build(&names4);
            QVERIFY(QTest::qWaitForWindowExposed(&s.host));
            for (QSize size : {QSize(1920, 1080), QSize(1280, 800)}) {
                s.host.resize(size);
                QTest::qWait(150);
                // Everything fits the screen, the worst case of lamps included.
                QCOMPARE(s.host.size(), size);
                QVERIFY(s.dock->startStopButton()->geometry().right() < size.width());
                const QString file = QStringLiteral("%1/dockmenu_%2_%3x%4.png").arg(dir, names[lang]).arg(size.width()).arg(size.height());
                QVERIFY(s.host.grab().save(file));
                qInfo("%s", qPrintable(file));
            }
            s.host.resize(1920, 1080);
            s.menu->SlotHelp();
            QTest::qWait(100);
            const QString file = QStringLiteral("%1/help_%2.png").arg(dir, names[lang]);
            QVERIFY(s.host.grab().save(file));
            qInfo("%s", qPrintable(file));
            cleanup();
        }
    }

private:
    static QImage picture(const QIcon &icon) { return icon.pixmap(40, 40).toImage(); }

    // The language of the tables and its translator, as the program installs them.
    void useLanguage(int language)
    {
        ParameterManager::instance()->setLanguage(language);
        m_translator = installTranslator(qApp, language, TestWorkDir::binDir());
        QCOMPARE(m_translator != nullptr, language != 0);
    }

    struct PaintCounter : QObject {
        explicit PaintCounter(std::map<QObject *, int> &counts) : m_counts(counts) {}
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++m_counts[o];
            return false;
        }
        std::map<QObject *, int> &m_counts;
    };

    QTranslator *m_translator = nullptr;
};

QTEST_MAIN(TestDockMenu)
#include "tst_dockmenu.moc"

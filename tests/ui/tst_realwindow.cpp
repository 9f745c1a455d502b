// The main window as a real X11 window (run under Xvfb by CTest), with the monitor as it
// starts on a demo working directory: the operator stops detection through the password box
// and the question, then starts it again; an NG on a camera not shown before, a re-sampling,
// a restart during an NG stop. Pictures of each screen are saved into the build
// folder (MM_SCREENSHOT_DIR) in the four languages at 1920 x 1080 and 1280 x 800.
#include "base/language.h"
#include "params/parammanager.h"
#include "base/texts.h"
#include "present/ngviewmodel.h"
#include "ui/camerawgt_datawidget.h"
#include "ui/camerawgtbox.h"
#include "ui/cammerwidget.h"
#include "ui/dottomdockwidget.h"
#include "ui/look.h"
#include "ui/roiparampanel.h"
#include "engine/roiinterface.h"
#include "present/regioneditor.h"
#include "ui/mojuwizard.h"
#include "ui/menubtnwidget.h"
#include "ui/main_menubtnwidget.h"
#include "ui/ngactionspage.h"
#include "ui/drawroiwidget.h"
#include "ui/questionbox.h"
#include "ui/uitexts.h"
#include "windowscenario.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>
#include <QScreen>
#include <QTranslator>

#include <algorithm>
#include <QWindow>

class TestRealWindow : public QObject {
    Q_OBJECT

    QString shot(QWidget *w, const QString &name)
    {
        QCoreApplication::processEvents();
        QTest::qWait(150);  // painted and flushed to the X server
        const QString dir = qEnvironmentVariable("MM_SCREENSHOT_DIR", QDir::tempPath());
        QDir().mkpath(dir);
        const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
        // What the X server shows, not a rendering of the widget.
        const QPixmap picture = w->screen()->grabWindow(w->winId());
        if (picture.isNull() || !picture.save(file))
            return QString();
        qInfo("screenshot: %s (%dx%d)", qPrintable(file), picture.width(), picture.height());
        return file;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QCOMPARE(Look::apply(qApp), QString::fromLatin1(Look::FontFamily));
    }

    void stopAndStartThroughPasswordAndQuestion()
    {
        WindowScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([](SysParam &p) {
            p.isPswUsed = 1;
            ParameterManager::setOperatorPassword(p, QStringLiteral("4321"));
            ParameterManager::instance()->setLanguage(0);  // the demo set-up chooses English; the first pictures in Chinese
        }));
        MoJuWizard *w = m.wizard.get();
        w->setGeometry(QGuiApplication::primaryScreen()->geometry());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_COMPARE(w->size(), QSize(1920, 1080));
        QTRY_COMPARE(w->stateLabel()->text(), QStringLiteral("等待中"));
        QTRY_VERIFY(!shot(w, "window-1-running").isEmpty());

        // Stop: the password box first (protection is on), typed on its own keypad.
        QTest::mouseClick(w->startStopButton(), Qt::LeftButton);
        PasswordBox *password = w->passwordBox();
        QTRY_VERIFY(password->isVisible());
        for (const char *k : {"4", "3"})
            QTest::mouseClick(password->keypad()->key(QLatin1String(k)), Qt::LeftButton);
        QTRY_COMPARE(password->field()->text(), QStringLiteral("43"));
        QTRY_VERIFY(!shot(w, "window-2-password").isEmpty());
        for (const char *k : {"2", "1"})
            QTest::mouseClick(password->keypad()->key(QLatin1String(k)), Qt::LeftButton);
        QTest::mouseClick(password->okButton(), Qt::LeftButton);

        // Then the question; detection runs until it is answered yes.
        QuestionBox *question = w->questionBox();
        QTRY_VERIFY(question->isVisible());
        QTRY_COMPARE(question->text(), QStringLiteral("确定要停止检测吗？"));
        QTRY_COMPARE(m.core->commands()->state().detection, DetectionState::Running);
        QTRY_COMPARE(m.core->commands()->state().loginLevel, 1);
        QTRY_VERIFY(!shot(w, "window-3-question").isEmpty());
        QTest::mouseClick(question->yesButton(), Qt::LeftButton);
        QTRY_COMPARE(m.core->commands()->state().detection, DetectionState::Stopped);
        QTRY_COMPARE(w->stateLabel()->text(), QStringLiteral("停止中"));
        QTRY_COMPARE(w->startStopButton()->text(), QStringLiteral("开始检测"));
        QTRY_VERIFY(!question->isVisible() && !password->isVisible());
        QTRY_VERIFY(!shot(w, "window-4-stopped").isEmpty());

        // Start again: no question.
        QTest::mouseClick(w->startStopButton(), Qt::LeftButton);
        QTRY_COMPARE(m.core->commands()->state().detection, DetectionState::Running);
        QTRY_COMPARE(w->startStopButton()->text(), QStringLiteral("停止检测"));
        QTRY_VERIFY(!question->isVisible());

        // The other languages, and the smaller panel, each with a box open.
        const struct {
            int language;
            QSize size;
            const char *name;
        } looks[] = {{1, {1280, 800}, "window-5-en-1280x800"},
                     {2, {1920, 1080}, "window-6-zh_tw-1920x1080"},
                     {3, {1280, 800}, "window-7-ja-1280x800"}};
        // English through the translator file, as the program installs it.
        QTranslator *english = installTranslator(qApp, 1, TestWorkDir::binDir());
        QTRY_VERIFY(english);
        for (const auto &l : looks) {
            ParameterManager::instance()->setLanguage(l.language);
            if (l.language == 2)
                QCoreApplication::removeTranslator(english);  // tr texts stay in their Chinese source
            w->resize(l.size);
            QTRY_COMPARE(w->size(), l.size);
            w->showState(m.core->commands()->state());
            if (l.language == 1) {
                // The state at the top in English (the dock and the panels take the language at
                // their start, as the program's language change is a restart).
                const QString state = w->stateLabel()->text();
                QVERIFY2(!state.isEmpty() && std::all_of(state.begin(), state.end(), [](QChar c) { return c.unicode() < 128; }),
                         qPrintable(state));
            }
            if (l.language == 2)
                w->askPassword([](const QString &) {}, Text(Texts::PasswordWrong));
            else
                w->ask(Text(Texts::RestartQuestion), [](bool) {});
            QTRY_VERIFY(!shot(w, QLatin1String(l.name)).isEmpty());
            w->questionBox()->withdraw();
            w->passwordBox()->withdraw();
        }
        ParameterManager::instance()->setLanguage(0);
    }

    // As an operator meets them on the real window: the NG on a camera not shown before the
    // stop (the view shows every camera, the NG one framed and named); a re-sampling from the
    // dock to its end page and "Done"; a restart of the program during an NG stop (the stop is
    // back, naming its camera, until the door re-detects the mould clean).
    void ngElsewhereResampleAndRestartInAStop()
    {
        WindowScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start());
        auto showWindow = [&m] {
            MoJuWizard *w = m.wizard.get();
            w->setGeometry(QGuiApplication::primaryScreen()->geometry());
            w->show();
            return QTest::qWaitForWindowExposed(w);
        };
        QVERIFY(showWindow());
        MoJuWizard *w = m.wizard.get();
        m.mouldCycle();
        QTRY_COMPARE(m.core->commands()->state().counters.total, 1);

        // Camera 1 shown alone; the part is left in front of camera 2.
        QTest::mouseClick(w->cameraBox()->panel(0)->view(), Qt::LeftButton);
        QTRY_COMPARE(w->cameraBox()->shownIndex(), 0);
        m.replay(1, "faulty.bmp");
        m.mouldCycle();
        QTRY_COMPARE(w->shownState().screen, ScreenMode::NgAlarm);
        QTRY_COMPARE(w->cameraBox()->shownIndex(), -1);
        QVERIFY(w->cameraBox()->panel(1)->isVisible());
        QCOMPARE(m.views->ngView()->ngCameras(), QVector<int>{1});
        QTRY_VERIFY(!shot(w, "window-10-ng-on-camera-2").isEmpty());

        // Cleared by the door; a re-sampling to its end page.
        m.replay(1, "good.bmp");
        m.doorCycle();
        QTRY_VERIFY_WITH_TIMEOUT(w->shownState().screen != ScreenMode::NgAlarm, 4000);
        QTest::mouseClick(w->dock()->repickButton(), Qt::LeftButton);
        QTRY_VERIFY(w->questionBox()->isVisible());
        QTest::mouseClick(w->questionBox()->yesButton(), Qt::LeftButton);
        QTRY_COMPARE(w->shownState().detection, DetectionState::Retraining);
        m.replay(0, "good.bmp");  // deleting the templates took the replayed pictures too
        m.replay(1, "good.bmp");
        m.mouldCycle();
        QTRY_VERIFY_WITH_TIMEOUT(w->regionPage()->isVisible(), 4000);
        QVERIFY(!w->ngActions()->isVisible());
        QTRY_VERIFY(!shot(w, "window-11-resample-end").isEmpty());
        QTest::mouseClick(w->regionPage()->returnButton(), Qt::LeftButton);
        QTRY_COMPARE(w->shownState().screen, ScreenMode::Monitoring);
        QTRY_VERIFY(w->dock()->isVisible());

        // An NG stop on camera 2, and the program ends and starts again.
        m.replay(1, "faulty.bmp");
        m.mouldCycle();
        QTRY_COMPARE(w->shownState().screen, ScreenMode::NgAlarm);
        QVERIFY(m.restart());
        QVERIFY(showWindow());
        w = m.wizard.get();
        QTRY_COMPARE(w->shownState().screen, ScreenMode::NgAlarm);
        QTRY_COMPARE(m.views->ngView()->ngCameras(), QVector<int>{1});
        QTRY_VERIFY(w->stopsButton()->isVisible());
        QTRY_VERIFY(!shot(w, "window-12-restarted-in-a-stop").isEmpty());
        // Not re-detected by itself: still stopped a while later, until the door re-detects it.
        QTest::qWait(1000);
        QCOMPARE(w->shownState().screen, ScreenMode::NgAlarm);
        m.replay(1, "good.bmp");
        m.doorCycle();
        QTRY_VERIFY_WITH_TIMEOUT(w->shownState().screen != ScreenMode::NgAlarm, 4000);
    }

    // Right after the start, before any capture, the setter draws a rectangle on camera 1's
    // template with the real X pointer (xdotool: press, drag, release as the X server delivers
    // them) and moves it by its body; the editor
    // is then seen in the four languages at both panel sizes, an area selected so that its
    // parameter panel shows. Return with "no" keeps nothing.
    void regionsDrawnWithTheRealPointer()
    {
        WindowScenario m;
        QVERIFY(m.prepare());
        QVERIFY(m.start([](SysParam &p) { p.isPswUsed = 0; }));
        MoJuWizard *w = m.wizard.get();
        w->setGeometry(QGuiApplication::primaryScreen()->geometry());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_COMPARE(w->size(), QSize(1920, 1080));
        QTest::mouseClick(w->menu()->mainPage()->areaButton(), Qt::LeftButton);
        RegionEditor *editor = w->regionEditor();
        CammerWidget *view = w->cameraBox()->panel(0)->view();
        QTRY_VERIFY_WITH_TIMEOUT(w->shownState().screen == ScreenMode::Editing && editor->isOpen() &&
                                     !editor->picture(0).empty() && view->isVisible() &&
                                     w->cameraBox()->shownIndex() == 0,
                                 5000);
        RegionEditSession *session = editor->session(0);
        const int before = session->regionCount();
        // The screen point over an image point of the view.
        const QSize frame = session->frameSize();
        auto screenAt = [&](QPoint image) {
            const QPoint local(int((image.x() + 0.5) * view->width() / frame.width()),
                               int((image.y() + 0.5) * view->height() / frame.height()));
            // xdotool speaks the X server's pixels; Qt's global points may be scaled.
            return view->mapToGlobal(local) * view->devicePixelRatioF();
        };
        auto xdo = [](const QStringList &args) {
            QProcess x;
            x.start(QStringLiteral("xdotool"), args);
            if (!x.waitForStarted(5000))
                return false;
            // The window goes on taking the X server's events meanwhile.
            if (!QTest::qWaitFor([&x] { return x.state() == QProcess::NotRunning; }, 5000))
                return false;
            return x.exitStatus() == QProcess::NormalExit && x.exitCode() == 0;
        };
        auto pointerDrag = [&](QPoint from, QPoint to) {
            const QPoint a = screenAt(from);
            if (!xdo({"mousemove", "--sync", QString::number(a.x()), QString::number(a.y()), "mousedown", "1"}))
                return false;
            constexpr int kMoves = 6;
            for (int i = 1; i <= kMoves; ++i) {
                const QPoint p = screenAt(from + (to - from) * i / kMoves);
                if (!xdo({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}))
                    return false;
            }
            return xdo({"mouseup", "1"});
        };

        QTest::mouseClick(w->regionPage()->rectangleButton(), Qt::LeftButton);
        QVERIFY(pointerDrag(QPoint(200, 150), QPoint(500, 360)));
        QTRY_COMPARE(session->regionCount(), before + 1);
        const ROIInterface *drawn = session->edited().roi(editor->step(), before);
        QVERIFY(drawn);
        // One view pixel is at most a few image pixels.
        const int slack = frame.width() / view->width() + 2;
        QVERIFY2(qAbs(drawn->left() - 200) <= slack && qAbs(drawn->top() - 150) <= slack &&
                     qAbs(drawn->right() - 500) <= slack && qAbs(drawn->bottom() - 360) <= slack,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(drawn->left()).arg(drawn->top()).arg(drawn->right()).arg(drawn->bottom())));
        const QRect placed(QPoint(drawn->left(), drawn->top()), QPoint(drawn->right(), drawn->bottom()));
        QVERIFY(pointerDrag(QPoint(350, 250), QPoint(430, 300)));  // by its body
        QTRY_VERIFY(session->edited().roi(editor->step(), before)->left() > placed.left() + 60);
        const ROIInterface *moved = session->edited().roi(editor->step(), before);
        QCOMPARE(moved->right() - moved->left(), placed.width() - 1);
        QCOMPARE(session->selected(), before);
        QVERIFY(w->paramPanel()->isVisible());

        const struct {
            int language;
            QSize size;
        } looks[] = {{0, {1920, 1080}}, {0, {1280, 800}}, {1, {1920, 1080}}, {1, {1280, 800}},
                     {2, {1920, 1080}}, {2, {1280, 800}}, {3, {1920, 1080}}, {3, {1280, 800}}};
        const char *names[] = {"zh", "en", "zh_tw", "ja"};
        QTranslator *translator = nullptr;
        for (const auto &l : looks) {
            if (l.size.width() == 1920) {
                ParameterManager::instance()->setLanguage(l.language);
                if (translator)
                    QCoreApplication::removeTranslator(translator);
                translator = installTranslator(qApp, l.language, TestWorkDir::binDir());
            }
            w->resize(l.size);
            QTRY_COMPARE(w->size(), l.size);
            w->showState(m.core->commands()->state());
            QTRY_VERIFY(w->paramPanel()->isVisible());
            QTRY_VERIFY(!shot(w, QStringLiteral("window-13-editor-%1-%2x%3")
                                     .arg(QLatin1String(names[l.language]))
                                     .arg(l.size.width())
                                     .arg(l.size.height()))
                             .isEmpty());
        }
        if (translator)
            QCoreApplication::removeTranslator(translator);
        ParameterManager::instance()->setLanguage(0);
        w->showState(m.core->commands()->state());

        const QByteArray stored = [&] {
            QFile f(m.dir.path("PARAM.db"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QTest::mouseClick(w->regionPage()->returnButton(), Qt::LeftButton);
        QTRY_VERIFY(w->questionBox()->isVisible());
        QTest::mouseClick(w->questionBox()->noButton(), Qt::LeftButton);
        QTRY_COMPARE(w->shownState().screen, ScreenMode::Monitoring);
        QFile f(m.dir.path("PARAM.db"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), stored);
    }

    // A start that restored the settings' last good copy: the banner names the copy's time and
    // its button asks for the password and the question; yes takes the button and the line away.
    // At 1280 x 800 in English the banner and the button stay whole.
    void restoredSettingsConfirmedFromTheBanner()
    {
        WindowScenario m;
        QVERIFY(m.prepare());
        QVERIFY(QFile::copy(m.dir.path("PARAM.db"), m.dir.path("PARAM.db.lastgood")));
        QVERIFY(QFile::remove(m.dir.path("PARAM.db")));
        QTranslator *english = installTranslator(qApp, 1, TestWorkDir::binDir());
        QVERIFY(english);
        QVERIFY(m.start([](SysParam &p) {
            p.isPswUsed = 1;
            ParameterManager::setOperatorPassword(p, QStringLiteral("4321"));
            ParameterManager::instance()->setLanguage(1);
        }));
        MoJuWizard *w = m.wizard.get();
        w->setGeometry(QRect(QPoint(0, 0), QSize(1280, 800)));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QString time = m.core->commands()->state().restoredCopyTime;
        QVERIFY(!time.isEmpty());
        QTRY_VERIFY(w->confirmSettingsButton()->isVisible());
        QVERIFY(w->safetyBanner()->text().contains(time));
        QPushButton *confirm = w->confirmSettingsButton();
        QVERIFY2(confirm->fontMetrics().horizontalAdvance(confirm->text()) < confirm->width(), qPrintable(confirm->text()));
        QVERIFY(!shot(w, "window-8-restored-settings-en-1280x800").isEmpty());
        QLabel *banner = w->safetyBanner();
        const QRect room = banner->contentsRect();
        const int needed = banner->fontMetrics()
                               .boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop,
                                             banner->text())
                               .height();
        QVERIFY2(needed <= room.height(), qPrintable(QStringLiteral("%1 > %2: ").arg(needed).arg(room.height()) + banner->text()));

        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(w->passwordBox()->isVisible());
        WindowScenario::enterPassword(w->passwordBox(), QStringLiteral("4321"));
        QTRY_VERIFY(w->questionBox()->isVisible());
        QVERIFY(w->questionBox()->text().contains(time));
        QVERIFY(!shot(w, "window-9-restored-settings-question").isEmpty());
        QTest::mouseClick(w->questionBox()->yesButton(), Qt::LeftButton);
        QTRY_VERIFY(!w->confirmSettingsButton()->isVisible());
        QVERIFY(!w->safetyBanner()->text().contains(time));
        QVERIFY(!m.core->commands()->state().settingsToConfirm);
        QCoreApplication::removeTranslator(english);
        ParameterManager::instance()->setLanguage(0);
    }
};

QTEST_MAIN(TestRealWindow)
#include "tst_realwindow.moc"

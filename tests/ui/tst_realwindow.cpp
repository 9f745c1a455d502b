// The main window as a real X11 window (run under Xvfb by CTest), with the monitor as it
// starts on a demo working directory: the operator stops detection through the password box
// and the question, then starts it again. Pictures of each screen are saved into the build
// folder (MM_SCREENSHOT_DIR) in the four languages at 1920 x 1080 and 1280 x 800.
#include "base/language.h"
#include "params/parammanager.h"
#include "base/texts.h"
#include "ui/look.h"
#include "ui/questionbox.h"
#include "ui/uitexts.h"
#include "windowscenario.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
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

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
        QCOMPARE(w->size(), QSize(1920, 1080));
        QTRY_COMPARE(w->stateLabel()->text(), QStringLiteral("等待中"));
        QVERIFY(!shot(w, "window-1-running").isEmpty());

        // Stop: the password box first (protection is on), typed on its own keypad.
        QTest::mouseClick(w->startStopButton(), Qt::LeftButton);
        PasswordBox *password = w->passwordBox();
        QVERIFY(password->isVisible());
        for (const char *k : {"4", "3"})
            QTest::mouseClick(password->keypad()->key(QLatin1String(k)), Qt::LeftButton);
        QCOMPARE(password->field()->text(), QStringLiteral("43"));
        QVERIFY(!shot(w, "window-2-password").isEmpty());
        for (const char *k : {"2", "1"})
            QTest::mouseClick(password->keypad()->key(QLatin1String(k)), Qt::LeftButton);
        QTest::mouseClick(password->okButton(), Qt::LeftButton);

        // Then the question; detection runs until it is answered yes.
        QuestionBox *question = w->questionBox();
        QTRY_VERIFY(question->isVisible());
        QCOMPARE(question->text(), QStringLiteral("确定要停止检测吗？"));
        QCOMPARE(m.core->commands()->state().detection, DetectionState::Running);
        QCOMPARE(m.core->commands()->state().loginLevel, 1);
        QVERIFY(!shot(w, "window-3-question").isEmpty());
        QTest::mouseClick(question->yesButton(), Qt::LeftButton);
        QTRY_COMPARE(m.core->commands()->state().detection, DetectionState::Stopped);
        QCOMPARE(w->stateLabel()->text(), QStringLiteral("停止中"));
        QCOMPARE(w->startStopButton()->text(), QStringLiteral("开始检测"));
        QVERIFY(!question->isVisible() && !password->isVisible());
        QVERIFY(!shot(w, "window-4-stopped").isEmpty());

        // Start again: no question.
        QTest::mouseClick(w->startStopButton(), Qt::LeftButton);
        QTRY_COMPARE(m.core->commands()->state().detection, DetectionState::Running);
        QCOMPARE(w->startStopButton()->text(), QStringLiteral("停止检测"));
        QVERIFY(!question->isVisible());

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
        QVERIFY(english);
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
                w->askPassword([](const QString &) {});
            else
                w->ask(Text(Texts::RestartQuestion), [](bool) {});
            QVERIFY(!shot(w, QLatin1String(l.name)).isEmpty());
            w->questionBox()->withdraw();
            w->passwordBox()->withdraw();
        }
        ParameterManager::instance()->setLanguage(0);
    }
};

QTEST_MAIN(TestRealWindow)
#include "tst_realwindow.moc"

/*
 * Tests the base-library helpers under QtTest: language-indexed text tables and translator
 * installation, password hashing, renaming and pruning of log files, the log set-up for glog and
 * Qt messages, and the bounded settings-file reader. Each slot builds its own files in a
 * QTemporaryDir, so slots share no files on disk. Data-driven slots pair a _data function, which
 * fills the rows, with a body that reads them through QFETCH. The translator rows copy .qm files
 * from the Translator folder under the directory named by MM_BIN_DIR. logManagerSetUp installs a
 * Qt message handler and puts the default handler back at its end.
 */
#include "base/boundedfile.h"
#include "base/language.h"
#include "base/logmanager.h"
#include "base/passwordhash.h"
#include "base/texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <glog/logging.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Writes one byte to the file, then reopens it read-write to set its modification time. A failing
// QVERIFY here leaves only this helper, while the calling test goes on.
void touch(const QString &path, const QDateTime &mtime)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(mtime, QFileDevice::FileModificationTime));
}

} // namespace

class TestBase : public QObject {
    Q_OBJECT

private slots:
    void textFollowsLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        // The language index is 0 simplified, 1 English, 2 traditional, 3 Japanese. The row with 7
        // shows that any index past the table falls back to simplified.
        QTest::addRow("simplified") << 0 << QString::fromUtf8("安全门");
        QTest::addRow("english") << 1 << "Safety";
        QTest::addRow("traditional") << 2 << QString::fromUtf8("安全門");
        QTest::addRow("japanese") << 3 << QString::fromUtf8("安全扉");
        QTest::addRow("out of range reads as simplified") << 7 << QString::fromUtf8("安全门");
    }
    void textFollowsLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, expected);
        QCOMPARE(Text(Texts::IoSafety, language), expected);
        // The screens' language reads the same way.
        setScreenLanguage(language);
        QCOMPARE(Text(Texts::IoSafety), expected);
        // Sets the screen language back to 0, so the next row and the later tests start from
        // simplified Chinese.
        setScreenLanguage(0);
    }

    void placeholdersAfterSelection()
    {
        // Text() picks the language first and arg() then fills the %1 placeholder of that text.
        // The Japanese check only looks for the number, not the whole wording.
        QCOMPARE(Text(Texts::SystemReady, 1).arg(2), QString("The system is ready, there is 2 cameras"));
        QVERIFY(Text(Texts::SystemReady, 3).arg(2).contains("2"));
    }

    // Every entry is filled in all four languages, and the other languages are real
    // translations rather than copies of the English text.
    void tablesAreTranslated()
    {
        // Only the entries listed here are checked. A new Texts entry is not covered until it is
        // added to this list.
        const LangText *all[] = {&Texts::SystemInitializing, &Texts::ExitingManually, &Texts::ClickOkToExit,
                                 &Texts::RestartQuestion, &Texts::PowerOffQuestion, &Texts::IoOpen,
                                 &Texts::IoSafety, &Texts::IoBack, &Texts::IoClamp, &Texts::IoThimble,
                                 &Texts::IoAlarm, &Texts::IoLeftMold, &Texts::IoTransferMold,
                                 &Texts::IoShiftRight, &Texts::MachineTwoColor};
        for (const LangText *t : all) {
            for (int l = 0; l < 4; ++l)
                QVERIFY(!Text(*t, l).isEmpty());
            // The failure message is the English text, so a failing entry can be found. Only
            // simplified and Japanese are compared with English.
            QVERIFY2(Text(*t, 0) != Text(*t, 1), t->text[1]);
            QVERIFY2(Text(*t, 3) != Text(*t, 1), t->text[1]);
        }
    }

    // Each language but simplified Chinese (the texts' source) has its translator file; without
    // the file the tr() texts stay in their Chinese source.
    void translatorRule_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("text");
        // The tr() source text in the MoJuWizard context. Rows that expect no installed translator
        // expect this text unchanged.
        const QString source = QString::fromUtf8("系统正在初始化，请稍后......");
        QTest::addRow("english") << 1 << true << true << "The system is initializing, please wait......";
        QTest::addRow("english, no file") << 1 << false << false << source;
        QTest::addRow("traditional") << 2 << true << true << QString::fromUtf8("系統正在初始化，請稍候......");
        QTest::addRow("japanese") << 3 << true << true
                                  << QString::fromUtf8("システムを初期化しています。しばらくお待ちください......");
        QTest::addRow("japanese, only the english file") << 3 << false << false << source;
        // A file is present, but simplified Chinese gets no translator because its texts are
        // already the source.
        QTest::addRow("simplified") << 0 << true << false << source;
    }
    void translatorRule()
    {
        QFETCH(int, language);
        QFETCH(bool, withFile);
        QFETCH(bool, installed);
        QTemporaryDir dir;
        // The language's own file, or (without it) the English one, which no other language takes.
        const QString name = withFile && !translatorFile(language).isEmpty() ? translatorFile(language)
                                                                             : QStringLiteral("tr_en.qm");
        // The "english, no file" row leaves out the Translator folder entirely. The "japanese,
        // only the english file" row puts tr_en.qm there to show that Japanese does not fall back
        // to English.
        if (withFile || language != 1) {
            QDir(dir.path()).mkpath("Translator");
            QVERIFY(QFile::copy(QString::fromLocal8Bit(qgetenv("MM_BIN_DIR")) + "/Translator/" + name,
                                dir.path() + "/Translator/" + name));
        }
        // The text is translated while the translator is installed. The translator is then removed
        // before it is deleted, so the application keeps no pointer to a deleted object and the
        // next row starts with no translator.
        QTranslator *t = installTranslator(QCoreApplication::instance(), language, dir.path());
        const QString text = QCoreApplication::translate("MoJuWizard", "系统正在初始化，请稍后......");
        if (t) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        // These checks come after the clean-up, so a failing row does not leave its translator
        // installed.
        QCOMPARE(t != nullptr, installed);
        QTEST(text, "text");
    }

    void passwordHash()
    {
        const QString stored = PasswordHash::make("it's 1234");
        QVERIFY(PasswordHash::isProtected(stored));
        QVERIFY(stored.size() <= 99);
        QVERIFY(!stored.contains("1234"));
        QVERIFY(PasswordHash::verify("it's 1234", stored));
        QVERIFY(!PasswordHash::verify("it's 1235", stored));
        // The same password hashed twice gives two different stored strings.
        QVERIFY(PasswordHash::make("a") != PasswordHash::make("a"));  // salted
        // A stored value that is not in the protected form is compared as clear text. An empty
        // password is refused even against an empty stored value.
        QVERIFY(PasswordHash::verify("plain", "plain"));                // legacy clear text
        QVERIFY(!PasswordHash::verify("", ""));
        // A string with the pbkdf2 prefix but with malformed fields does not count as protected.
        QVERIFY(!PasswordHash::isProtected("$pbkdf2-sha256$x$y"));
    }

    void renameOldLogs()
    {
        QTemporaryDir dir;
        // The expected new name glog_20261213_080509.txt comes from this fixed time. It does not
        // come from the files' modification times or from their old names. The ERROR_ file keeps
        // its name.
        const QDateTime now(QDate(2026, 12, 13), QTime(8, 5, 9));
        touch(dir.filePath("log20261212-101010.123.log"), now.addDays(-1));
        touch(dir.filePath("log20261212-111111.124.log"), now.addDays(-1));
        touch(dir.filePath("ERROR_20261212.log"), now.addDays(-1));
        LogManager::renameOldLogs(dir.path(), now);
        const QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        // Both old logs map to the same new name in the same second: the second one is deleted.
        QCOMPARE(left, (QStringList{"ERROR_20261212.log", "glog_20261213_080509.txt"}));
    }

    void keepNewestFiles()
    {
        QTemporaryDir dir;
        // Sixty files, one minute apart, starting two days ago. Keeping 50 drops glog_00 to
        // glog_09 as the oldest. The zero-padded names make name order match age order.
        const QDateTime base = QDateTime::currentDateTime().addDays(-2);
        for (int i = 0; i < 60; ++i)
            touch(dir.filePath(QString("glog_%1.txt").arg(i, 2, 10, QChar('0'))), base.addSecs(i * 60));
        LogManager::keepNewest(dir.path(), 50);
        const QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(left.size(), 50);
        QCOMPARE(left.first(), QString("glog_10.txt"));
        QCOMPARE(left.last(), QString("glog_59.txt"));
    }

    // The full set-up in a working directory: folders, clean-up, glog files, Qt messages.
    void logManagerSetUp()
    {
        QTemporaryDir dir;
        const QString logDir = LogManager::logDir(dir.path());
        const QString outDir = LogManager::stdoutDir(dir.path());
        QVERIFY(QDir().mkpath(logDir));
        QVERIFY(QDir().mkpath(outDir));
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        // An old-style log from three days ago is put in the log folder. Twelve stdout files are
        // put in the stdout folder. The set-up keeps the newest 10, so out0 and out1 go.
        touch(logDir + "/log20200101-000000.1.log", old);
        for (int i = 0; i < 12; ++i)
            touch(outDir + QString("/out%1.txt").arg(i), old.addSecs(i));

        LogManager manager("tst_base", dir.path());
        QStringList names = QDir(logDir).entryList(QDir::Files);
        // Exactly one file is in the glog_yyyyMMdd_hhmmss.txt form.
        QCOMPARE(names.filter(QRegularExpression("^glog_\\d{8}_\\d{6}\\.txt$")).size(), 1);
        QCOMPARE(QDir(outDir).entryList(QDir::Files).size(), 10);
        QVERIFY(!QDir(outDir).exists("out0.txt"));

        qWarning("warning-line-%d", 1);
        qInfo("info-line");
        qDebug("debug-line");
        qCritical("critical-line");
        // Flushes glog's buffers so the lines are in the files before they are read.
        google::FlushLogFiles(google::GLOG_INFO);
        names = QDir(logDir).entryList(QDir::Files);
        const QStringList info = names.filter(QRegularExpression("^log.*\\.log$"));
        const QStringList errors = names.filter(QRegularExpression("^ERROR_.*\\.log$"));
        QCOMPARE(info.size(), 1);
        QCOMPARE(errors.size(), 1);
        QFile f(logDir + "/" + info.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("warning-line-1"));
        QVERIFY(text.contains("info-line"));
        QVERIFY(text.contains("critical-line"));
        // Debug messages are not written. The ERROR_ file gets the critical line but not the
        // warning.
        QVERIFY(!text.contains("debug-line"));
        QFile e(logDir + "/" + errors.first());
        QVERIFY(e.open(QIODevice::ReadOnly));
        const QByteArray errorText = e.readAll();
        QVERIFY(errorText.contains("critical-line"));
        QVERIFY(!errorText.contains("warning-line-1"));
        // Puts back Qt's default message handler so the later tests do not log through glog.
        qInstallMessageHandler(nullptr);
    }

    // A settings file is read whole when it is a small regular file; everything else is refused
    // at once, with a reason, and nothing at the path can make the reader wait.
    void boundedFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("problem");  // part of the reason; empty: nothing there
        QTest::addRow("small file") << "file" << true << "";
        QTest::addRow("empty file") << "empty" << true << "";
        QTest::addRow("exactly the cap") << "cap" << true << "";
        // The refusal reason names the cap, here 64 bytes.
        QTest::addRow("one byte over the cap") << "over" << false << "larger than 64 bytes";
        // A missing file is refused with an empty reason.
        QTest::addRow("missing") << "missing" << false << "";
        QTest::addRow("named pipe without a writer") << "fifo" << false << "named pipe";
        QTest::addRow("directory") << "dir" << false << "directory";
        QTest::addRow("device (/dev/zero, endless)") << "device" << false << "device";
        QTest::addRow("socket") << "socket" << false << "socket";
        QTest::addRow("link to a regular file") << "link" << false << "symbolic link";
        QTest::addRow("dangling link") << "dangling" << false << "symbolic link";
        // "ermission" matches both "Permission" and "permission".
        QTest::addRow("unreadable file") << "noaccess" << false << "ermission";
    }
    void boundedFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, read);
        QFETCH(QString, problem);
        const qint64 cap = 64;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("settings.ini");
        const QString other = dir.filePath("elsewhere.ini");
        auto write = [](const QString &p, const QByteArray &bytes) {
            QFile f(p);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        QByteArray content;
        if (kind == "file")
            content = "[io]\nheartbeatLimitMs=2000\n";
        else if (kind == "cap")
            content = QByteArray(int(cap), 'x');
        else if (kind == "over")
            content = QByteArray(int(cap) + 1, 'x');
        // These kinds need a regular file. "empty" writes an empty array, and "noaccess" starts as
        // an empty file.
        if (kind == "file" || kind == "empty" || kind == "cap" || kind == "over" || kind == "noaccess")
            QVERIFY(write(path, content));
        if (kind == "noaccess") {
            // Permission bits do not stop root from reading, so this row cannot be tested as root.
            if (::geteuid() == 0)
                QSKIP("root reads any file");
            // Owner-write only leaves the file unreadable to its owner.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        // Opening a pipe with no writer for reading would block. The elapsed-time check below
        // catches such a wait.
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (kind == "dir")
            QVERIFY(QDir().mkdir(path));
        if (kind == "socket") {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(s >= 0);
            sockaddr_un addr = {};
            addr.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            // The name must leave room for the terminating zero, which the zeroed addr already
            // supplies.
            QVERIFY(size_t(name.size()) < sizeof addr.sun_path);
            std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
            // bind creates the socket file at the path. Closing the socket leaves that file in
            // place.
            QCOMPARE(::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
            ::close(s);
        }
        if (kind == "link") {
            QVERIFY(write(other, "[io]\n"));
            // Even a link to a small regular file is refused, because the path itself is a
            // symbolic link.
            QVERIFY(QFile::link(other, path));
        }
        if (kind == "dangling")
            QVERIFY(QFile::link(dir.filePath("gone.ini"), path));

        // Both outputs start as "stale" to show that the reader overwrites them every time. out
        // becomes empty on refusal, and why becomes empty on success.
        QByteArray out = "stale";
        QString why = "stale";
        QElapsedTimer t;
        t.start();
        // /dev/zero never ends, so only the device check or the cap can stop the read.
        const bool ok = readBoundedFile(kind == "device" ? QStringLiteral("/dev/zero") : path, cap, &out, &why);
        // One second separates a refusal made at once from a reader that blocked.
        QVERIFY2(t.elapsed() < 1000, "the reader waited");
        QCOMPARE(ok, read);
        QCOMPARE(out, read ? content : QByteArray());
        if (problem.isEmpty())
            QVERIFY2(why.isEmpty(), qPrintable(why));
        else
            QVERIFY2(why.contains(problem), qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(TestBase)
#include "tst_base.moc"

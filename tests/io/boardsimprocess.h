#pragma once
// tools/board-sim as a child process for the tests: start it, read its pty, send it commands,
// and look at the frames it printed.

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

class BoardSimProcess {
public:
    ~BoardSimProcess() { stop(); }

    // Starts the simulator; returns false when it did not report its pty.
    bool start(const QStringList &args = {})
    {
        const QString exe = qEnvironmentVariable("MM_BIN_DIR") + QStringLiteral("/board-sim");
        m_proc.setProgram(exe);
        m_proc.setArguments(args);
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        m_proc.start();
        if (!m_proc.waitForStarted(5000))
            return false;
        if (!waitForLine(QStringLiteral("^pty "), 5000))
            return false;
        m_device = m_lines.first().section(QLatin1Char(' '), 1);
        return true;
    }

    void stop()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.write("quit\n");
            if (!m_proc.waitForFinished(2000)) {
                m_proc.kill();
                m_proc.waitForFinished(2000);
            }
        }
    }

    QString device() const { return m_device; }

    void send(const QString &command)
    {
        m_proc.write(command.toUtf8() + '\n');
        m_proc.waitForBytesWritten(1000);
    }

    // The board's clock (seconds since it started) of line i, -1 when it had none.
    double timeOf(int i)
    {
        pump();
        return i >= 0 && i < m_times.size() ? m_times[i] : -1;
    }
    // Index of the first line from `from` on that matches, -1 when none.
    int indexOf(const QString &pattern, int from = 0)
    {
        const QRegularExpression re(pattern);
        const QStringList all = lines();
        for (int i = from; i < all.size(); ++i)
            if (re.match(all[i]).hasMatch())
                return i;
        return -1;
    }

    // All lines printed so far (time stamps removed).
    QStringList lines()
    {
        pump();
        return m_lines;
    }
    int lineCount() { return lines().size(); }

    // Lines from index `from` on that match the pattern.
    QStringList matching(const QString &pattern, int from = 0)
    {
        const QRegularExpression re(pattern);
        QStringList out;
        const QStringList all = lines();
        for (int i = from; i < all.size(); ++i)
            if (re.match(all[i]).hasMatch())
                out << all[i];
        return out;
    }
    int count(const QString &pattern, int from = 0) { return matching(pattern, from).size(); }

    // Waits (event loop running) until a line from `from` on matches.
    bool waitForLine(const QString &pattern, int timeoutMs, int from = 0)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (count(pattern, from) > 0)
                return true;
            QTest::qWait(5);
        }
        return count(pattern, from) > 0;
    }

private:
    void pump()
    {
        m_partial += QString::fromUtf8(m_proc.readAllStandardOutput());
        int nl;
        while ((nl = m_partial.indexOf(QLatin1Char('\n'))) >= 0) {
            QString line = m_partial.left(nl);
            m_partial.remove(0, nl + 1);
            // "12.345678 rx poll" -> "rx poll"
            static const QRegularExpression stamp(QStringLiteral("^(\\d+\\.\\d+) "));
            const QRegularExpressionMatch m = stamp.match(line);
            m_times << (m.hasMatch() ? m.captured(1).toDouble() : -1.0);
            line.remove(stamp);
            m_lines << line;
        }
    }

    QProcess m_proc;
    QString m_device;
    QString m_partial;
    QStringList m_lines;
    QList<double> m_times;
};

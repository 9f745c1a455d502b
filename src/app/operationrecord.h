#pragma once

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// The day-by-day operation record: "RECORD.db" with table RECORD in the working directory,
// past days archived as "./RECORD/<yyyy-MM-dd>.db", "time.txt" holding the day of the current
// file. Every line carries the time and the user level of whoever is logged in.
class OperationRecord : public QObject {
    Q_OBJECT
public:
    explicit OperationRecord(const QString &dir = QStringLiteral("."), QObject *parent = nullptr);
    ~OperationRecord() override;

    static const char *const kCreateTable;
    static const char *const kConnection;   // "dbRecord"

    // Start-up: creates RECORD.db when missing, opens the connection, creates ./RECORD, reads
    // time.txt (or stores today's date), rotates once and starts the 60 s rotation timer.
    void open();

    // The text of the current user level (the login level comes from this callback).
    void setLevelSource(std::function<int()> level) { m_level = std::move(level); }
    // Test support: the clock and the waits.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setSleeper(std::function<void(int)> sleeper) { m_sleep = std::move(sleeper); }

    // What keeps the record from writing now (empty when all is well), in the current language.
    QString writeProblem() const { return m_problem; }
    // Lines about the record's own files (damaged, deleted, unwritable) since the last call;
    // they are in the record too once it can write.
    QStringList takeNotices();
    int pendingLines() const { return m_pending.size(); }
    static constexpr int kMaxPending = 1000;
    static constexpr int kRetryMs = 5000;

    QString storedDate() const { return m_storedDate; }
    QString archiveDir() const;
    QString databasePath() const;
    QTimer *dateTimer() { return &m_dateTimer; }
    bool isOpen() const;

    static QString levelText(int level);

public slots:
    void InsertRecord(const QString &s);
    void ClearRecord();
    void SlotCheckDate();
    // Closes the record connection (FLushAll closes the parameter database too).
    void closeConnection();

private:
    struct Line {
        QString time, level, text;
    };
    bool ensureOpen();
    bool writeLine(const Line &line);
    void flushPending();
    void notice(const QString &text);
    void setProblem(const QString &problem);
    // A RECORD.db that is not a record database any more is moved aside; true when it was.
    bool moveAsideIfDamaged();
    void createDatabase(const QString &path);
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    void writeStoredDate();

    QString m_dir;
    QString m_storedDate;
    QTimer m_dateTimer;
    QTimer m_retryTimer;
    QList<Line> m_pending;
    QStringList m_notices;
    QString m_problem;
    bool m_wasOpen = false;
    QString m_deletedNotice;
    std::function<int()> m_level;
    std::function<QDateTime()> m_clock;
    std::function<void(int)> m_sleep;
};

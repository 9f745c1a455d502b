#pragma once

#include "app/recordwriter.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

// The day-by-day operation record: "RECORD.db" with table RECORD in the working directory,
// past days archived as "./RECORD/<yyyy-MM-dd>.db", "time.txt" holding the day of the current
// file. Every line carries the time and the user level of whoever is logged in, stamped when
// the line is added; the SQL runs on the record's writer thread (RecordWriter), in the order
// the lines and the record's other work were handed over. The caller never waits for the disk.
class OperationRecord : public QObject {
    Q_OBJECT
public:
    explicit OperationRecord(const QString &dir = QStringLiteral("."), QObject *parent = nullptr);
    // Writes everything handed over before the record ends.
    ~OperationRecord() override;

    static const char *const kCreateTable;
    // time.txt holds one date: a larger file is not one.
    static constexpr qint64 kMaxDayFileBytes = 256;
    // The writer's connection names start with this.
    static const char *const kConnection;   // "dbRecord"

    // Start-up: moves a damaged RECORD.db aside, creates RECORD.db when missing, creates
    // ./RECORD, reads time.txt (or stores today's date), rotates once when the day changed and
    // starts the 60 s rotation timer. Returns once the writer has the file open (or has
    // found that it cannot open it).
    void open();

    // The text of the current user level (the login level comes from this callback).
    void setLevelSource(std::function<int()> level) { m_level = std::move(level); }
    // Test support: the clock and the waits (the waits run on the writer's thread).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setSleeper(std::function<void(int)> sleeper);

    // Waits until everything handed over so far has been tried on disk; true when nothing is
    // left unwritten. For tests, readers of the file and the program's end: never on the
    // cycle's thread in running.
    bool flush();

    // What keeps the record from writing now (empty when all is well), in the current language.
    QString writeProblem() const;
    // Lines about the record's own files (damaged, deleted, unwritable) since the last call;
    // they are in the record too once it can write.
    QStringList takeNotices();
    // Lines handed over and not written yet (kept while the file cannot be written).
    int pendingLines() const;
    static constexpr int kMaxPending = RecordWriter::kMaxPending;
    static constexpr int kRetryMs = RecordWriter::kRetryMs;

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
    // Closes the record connection once everything handed over is written (FLushAll closes
    // the parameter database too); the next line opens it again.
    void closeConnection();

private:
    // A RECORD.db that is not a record database any more is moved aside; true when it was.
    bool moveAsideIfDamaged();
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

    QString m_dir;
    QString m_storedDate;
    QTimer m_dateTimer;
    QStringList m_notices;  // said at start-up, before the writer's own
    std::function<int()> m_level;
    std::function<QDateTime()> m_clock;
    std::unique_ptr<RecordWriter> m_writer;
};

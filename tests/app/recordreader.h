#pragma once

// The operation record as it is on disk: every line of RECORD.db as (time, level, remarks),
// read through a connection of the reader's own. The record's writer is flushed first, so a
// line handed over before the call is there.
#include "app/operationrecord.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

inline QList<QStringList> recordRowsOnDisk(const QString &path)
{
    const QString name = QStringLiteral("recordReader");
    QList<QStringList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("select recordtime, recordpassword, remarks from RECORD"));
            while (q.next())
                rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

inline QList<QStringList> recordRows(OperationRecord *record)
{
    record->flush();
    return recordRowsOnDisk(record->databasePath());
}

// The remarks of every line.
inline QStringList recordRemarks(OperationRecord *record)
{
    QStringList lines;
    for (const QStringList &row : recordRows(record))
        lines << row[2];
    return lines;
}

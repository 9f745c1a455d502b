#pragma once

// Small helpers of the records tests: reading a database file of the test folder through a
// connection of its own.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

// All rows of a query as lists of values (empty when the file or the query fails).
inline QVector<QVariantList> queryRows(const QString &file, const QString &sql, const QVariantList &binds = {})
{
    QVector<QVariantList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("testRead"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant &v : binds)
                q.addBindValue(v);
            if (q.exec()) {
                while (q.next()) {
                    QVariantList row;
                    for (int i = 0; i < q.record().count(); ++i)
                        row << q.value(i);
                    rows << row;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("testRead"));
    return rows;
}

inline QString counterRow(const QString &file, const QString &name, int column)
{
    const auto rows = queryRows(file, QStringLiteral("select value1, value2 from resstatistics where name=?"), {name});
    return rows.isEmpty() ? QString() : rows.first().value(column).toString();
}

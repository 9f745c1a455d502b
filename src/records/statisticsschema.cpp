/*
 * Holds the SQL that defines the two statistics tables and fills the counter table with one zeroed
 * row per camera and detection node, for any open connection named to it.
 */
#include "statisticsschema.h"

#include "statnode.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

QString StatisticsSchema::createReportStatement()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS res_report(idx                INTEGER PRIMARY KEY,"
        "roundstart         VARCHAR(32) NOT NULL,detectstart        VARCHAR(32) NOT NULL,"
        "idx_camera         INT NOT NULL,idx_detect         INT NOT NULL,"
        "roi_detail         TEXT NOT NULL,roi_result         TEXT NOT NULL,"
        "result             tinyint NOT NULL,description        TEXT)");
}

QString StatisticsSchema::createCountersStatement()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS resstatistics(name TEXT NOT NULL, value1 TEXT, value2 TEXT)");
}

QString StatisticsSchema::rowName(int camera, int detection)
{
    return QStringLiteral("C%1_D%2").arg(camera).arg(detection);
}

bool StatisticsSchema::ensureCounterRows(const QString &connectionName)
{
    // database() is told not to open the connection, so one not already open makes this return
    // false.
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    if (!q.exec(createCountersStatement()))
        return false;
    // Both value columns start as the hours text of an empty counter.
    const QString zeros = StatNode::hoursText({});
    db.transaction();
    QSqlQuery find(db), insert(db);
    find.prepare(QStringLiteral("select count(*) from resstatistics where name=?"));
    insert.prepare(QStringLiteral("insert into resstatistics(name, value1, value2) values(?, ?, ?)"));
    // Covers 9 x 9 = 81 names from C0_D0 to C8_D8. A name already present, or one whose lookup
    // fails, is left alone, so running this again adds nothing.
    for (int c = 0; c < kCounterIndexes; ++c) {
        for (int d = 0; d < kCounterIndexes; ++d) {
            const QString name = rowName(c, d);
            find.addBindValue(name);
            if (!find.exec() || !find.next())
                continue;
            if (find.value(0).toInt() > 0)
                continue;
            insert.addBindValue(name);
            insert.addBindValue(zeros);
            insert.addBindValue(zeros);
            insert.exec();
        }
    }
    return db.commit();
}

#pragma once

// A temporary working directory for tests: holds the factory parameter group and, on request,
// working copies of the databases.
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

class TestWorkDir {
public:
    TestWorkDir()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("paraGroup/default"));
        for (const char *db : {"PARAM.db", "SN.db"})
            copy(factoryDir() + QLatin1Char('/') + QLatin1String(db),
                 path(QStringLiteral("paraGroup/default/") + QLatin1String(db)));
    }

    static QString factoryDir() { return QString::fromLocal8Bit(qgetenv("MM_FACTORY_DIR")); }
    static QString binDir() { return QString::fromLocal8Bit(qgetenv("MM_BIN_DIR")); }

    QString path() const { return m_dir.path(); }
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    bool isValid() const { return m_dir.isValid() && QFile::exists(path("paraGroup/default/PARAM.db")); }

    // Working copies of the factory databases.
    void installWorkingCopies()
    {
        for (const char *db : {"PARAM.db", "SN.db"})
            copy(path(QStringLiteral("paraGroup/default/") + QLatin1String(db)), path(QLatin1String(db)));
    }

    // A second parameter group: a copy of the factory group's files under paraGroup/<name>.
    bool addGroupCopy(const QString &name) const
    {
        const QString group = path(QStringLiteral("paraGroup/") + name);
        if (!QDir().mkpath(group))
            return false;
        const QDir factory(path(QStringLiteral("paraGroup/default")));
        for (const QString &f : factory.entryList(QDir::Files)) {
            if (!QFile::copy(factory.filePath(f), group + QLatin1Char('/') + f))
                return false;
        }
        return true;
    }

    // install.ini for running the monitor here: never the machine's own serial ports (a missing
    // device, no board) and never port 502 (modbusPort, 0 = a free one), on 127.0.0.1 only.
    void writeMonitorInstallIni(int modbusPort = 0) const
    {
        writeFile(QStringLiteral("install.ini"), "[io]\nserialDevice=" + path(QStringLiteral("no-board")).toUtf8() +
                                                     "\n[modbus]\nport=" + QByteArray::number(modbusPort) +
                                                     "\nlistenAddress=127.0.0.1\n");
    }

    void writeFile(const QString &name, const QByteArray &content) const
    {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
    }

    QByteArray readFile(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Runs one statement on a database file of this folder through its own connection.
    bool exec(const QString &db, const QString &sql, const QVariantList &binds = {}) const
    {
        bool ok = false;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("testExec"));
            c.setDatabaseName(path(db));
            if (c.open()) {
                QSqlQuery q(c);
                q.prepare(sql);
                for (const QVariant &v : binds)
                    q.addBindValue(v);
                ok = q.exec();
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("testExec"));
        return ok;
    }

    // The value of a sysparam row, or a null string when the row is missing.
    QString row(const QString &db, const QString &name) const
    {
        QString value;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("testRow"));
            c.setDatabaseName(path(db));
            if (c.open()) {
                QSqlQuery q(c);
                q.prepare(QStringLiteral("select value from sysparam where name=?"));
                q.addBindValue(name);
                if (q.exec() && q.next())
                    value = q.value(0).toString();
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("testRow"));
        return value;
    }

    int rowCount(const QString &db) const
    {
        int n = -1;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("testCount"));
            c.setDatabaseName(path(db));
            if (c.open()) {
                QSqlQuery q(c);
                if (q.exec(QStringLiteral("select count(*) from sysparam")) && q.next())
                    n = q.value(0).toInt();
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("testCount"));
        return n;
    }

private:
    static void copy(const QString &from, const QString &to)
    {
        QFile::remove(to);
        QFile::copy(from, to);
        QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
    }

    QTemporaryDir m_dir;
};

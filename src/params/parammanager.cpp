/*
 * Loads the machine's system parameters from an SQLite PARAM.db in a working folder into a
 * SysParam, saves them back row by row, and keeps a readable state when that file is damaged.
 * init(dir) must run first. It checks the file before anything opens it, restores it from
 * PARAM.db.lastgood when it can, and otherwise reads the factory copy under paraGroup/default
 * without writing to it. keyElements maps each sysparam row onto an ordered list of fields;
 * loadSysParams and saveSysParams both go through it. A successful save refreshes the last good
 * copy. Readers get immutable copies from snapshot(), which publish() swaps in atomically.
 */
#include "parammanager.h"

#include "base/boundedfile.h"
#include "base/language.h"
#include "base/passwordhash.h"
#include "base/texts.h"
#include "paramtexts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QTextStream>

#include <glog/logging.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Set by loadSysParams after clamping: 2 when machineType is 0, 4 for the other types.
// resetForTests puts it back to 2.
int detectionsPerCamera = 2;
// Eight zero-terminated serial buffers filled by loadCameraSerials. A stored serial is copied only
// when its Latin-1 length is 9 to 99, so the terminator always fits.
char cameraSerial[8][100] = {};

namespace {

// Created by the first instance() call; only resetForTests deletes it and clears it again.
ParameterManager *g_instance = nullptr;

// Qt SQL connection names must be unique in the process. close() removes the first two;
// loadFactoryValues removes the third right after use.
const char *const kParamConnection = "dbIn";
const char *const kSnConnection = "dbT";
const char *const kFactoryConnection = "dbFactory";

// Files SQLite keeps beside a database while it writes; they belong to it when it is moved.
const char *const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// Keys whose missing rows are inserted at load, with the exact values inserted.
struct InsertedRow {
    // Matches a key of loadOrder(); insertedValue compares against it exactly.
    const char *name;
    const char *value;
};
// Only these keys get a row when loadSysParams finds none. Any other key without a row keeps its
// current value, and saveSysParams writes it with an update, which changes nothing while no row
// carries that name.
const InsertedRow kInsertedRows[] = {
    {"system7", "0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0"},
    {"system8", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
    {"system9", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
    {"system10", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
    {"system11", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
    {"system12", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
    {"mirror", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
    {"enable", "1 1 1 1 1 1 1 1"},
};

// Linear search of kInsertedRows. nullptr tells loadSysParams not to insert anything for that key.
const char *insertedValue(const QString &key)
{
    for (const InsertedRow &r : kInsertedRows)
        if (key == QLatin1String(r.name))
            return r.value;
    return nullptr;
}

// Appends pointers to first[0] through first[n-1]. The caller must pass an array holding at least
// n elements.
void addRange(QVector<int32_t *> &v, int32_t *first, int n)
{
    for (int i = 0; i < n; ++i)
        v << first + i;
}

// False when the query fails or no row matches. When several rows share the name, the first one
// SQLite returns is used.
bool selectValue(QSqlQuery &q, const QString &name, QString *value)
{
    q.prepare(QStringLiteral("select value from sysparam where name=?"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return false;
    *value = q.value(0).toString();
    return true;
}

// Binds name, then value, to the table's columns in order. loadSysParams and loadCameraSerials
// ignore the result.
bool insertRow(QSqlQuery &q, const QString &name, const QString &value)
{
    q.prepare(QStringLiteral("insert into sysparam values(?, ?)"));
    q.addBindValue(name);
    q.addBindValue(value);
    return q.exec();
}

// Reads whitespace-separated integers into the element pointers; a missing token or one that
// is not a 32-bit integer leaves its field as it is.
void readIntegers(const QString &text, const QVector<int32_t *> &elements)
{
    // Splitting on whitespace runs with SkipEmptyParts adds no empty token for leading or trailing
    // spaces. For example, " 5  x 7" gives the tokens 5, x and 7: element 0 becomes 5, element 1
    // is kept, and element 2 becomes 7.
    const QStringList tokens =
        text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Tokens beyond the element list are ignored. Elements beyond the tokens keep their values.
    for (int i = 0; i < elements.size() && i < tokens.size(); ++i) {
        bool ok = false;
        const int v = tokens[i].toInt(&ok);
        if (ok)
            *elements[i] = v;
    }
}

// An out-of-range value takes the replacement, not the nearest bound. For example, with the range
// 1..8000 and replacement 8000, both 9000 and -5 become 8000.
void clampOutside(int32_t &v, int lo, int hi, int replacement)
{
    if (v < lo || v > hi)
        v = replacement;
}

// The target is removed first because QFile::copy does not overwrite an existing file. If the copy
// then fails, the target is gone. Owner write permission is added so the working copy can be
// written even when the factory file is read-only.
bool copyFactoryFile(const QString &dir, const QString &name)
{
    const QString target = QDir(dir).filePath(name);
    const QString source = QDir(dir).filePath(QStringLiteral("paraGroup/default/") + name);
    QFile::remove(target);
    if (!QFile::copy(source, target)) {
        LOG(ERROR) << "factory copy of " << name.toStdString() << " failed";
        return false;
    }
    QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    return true;
}

// Something is at path: a file, a directory, a special file or a link, dangling or not.
bool entryAt(const QString &path)
{
    // QFileInfo::exists follows links, so a dangling link reports false; isSymLink still counts it
    // as an entry.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The file is opened read-only just to get a descriptor to fsync. Returns false when either the
// open or the fsync fails.
bool syncFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && ::fsync(f.handle()) == 0;
}

// Makes a rename in dir survive a power cut.
void syncDir(const QString &dir)
{
    // Best effort: an open or fsync failure is silently ignored.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Replaces to by from in one step (POSIX rename): a reader sees the old or the new file.
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    // On POSIX, rename replaces an existing target. On failure the errno text goes to *error,
    // which must not be null.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Stops at the first problem found and describes it in words. The checks, in order: the file
// opens, quick_check answers exactly one row "ok", sysparam has columns named name and value in
// any case, and at least one row has a non-null name.
ParamFileProblem inspectDatabase(QSqlDatabase &db, QString *words)
{
    if (!db.open()) {
        *words = db.lastError().text();
        return ParamFileProblem::Unreadable;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check"))) {
        *words = q.lastError().text();
        // SQLITE_CORRUPT: a database whose pages are broken (for example cut short), as
        // opposed to a file that is no database at all.
        return q.lastError().nativeErrorCode() == QLatin1String("11") ? ParamFileProblem::CheckFailed
                                                                       : ParamFileProblem::Unreadable;
    }
    // quick_check answers a single "ok" row, or one row per problem. Only the first four problem
    // rows go into words.
    QStringList answer;
    while (q.next())
        answer << q.value(0).toString();
    if (answer != QStringList{QStringLiteral("ok")}) {
        *words = QStringLiteral("quick_check: ") + answer.mid(0, 4).join(QStringLiteral("; "));
        return ParamFileProblem::CheckFailed;
    }
    // table_info on an absent table succeeds with no rows. That is why an empty column list below
    // means NoTable.
    if (!q.exec(QStringLiteral("PRAGMA table_info(sysparam)"))) {
        *words = q.lastError().text();
        return ParamFileProblem::Unreadable;
    }
    QStringList columns;
    // Column 1 of a table_info row is the column's name; it is lowercased so "Name" and "NAME"
    // both match.
    while (q.next())
        columns << q.value(1).toString().toLower();
    if (columns.isEmpty()) {
        *words = QStringLiteral("no table sysparam");
        return ParamFileProblem::NoTable;
    }
    if (!columns.contains(QLatin1String("name")) || !columns.contains(QLatin1String("value"))) {
        *words = QStringLiteral("sysparam columns: ") + columns.join(QStringLiteral(", "));
        return ParamFileProblem::NoColumns;
    }
    if (!q.exec(QStringLiteral("select count(*) from sysparam where name is not null")) || !q.next()) {
        *words = q.lastError().text();
        return ParamFileProblem::Unreadable;
    }
    if (q.value(0).toInt() < 1) {
        *words = QStringLiteral("sysparam holds no row");
        return ParamFileProblem::NoRows;
    }
    return ParamFileProblem::None;
}

} // namespace

// Creates the manager on the first call and returns the same pointer until resetForTests deletes
// it.
ParameterManager *ParameterManager::instance()
{
    if (!g_instance)
        g_instance = new ParameterManager();
    return g_instance;
}

// The connections are closed before the parameter structures are freed.
ParameterManager::~ParameterManager()
{
    close();
    delete activeParams;
    delete editParams;
}

// Does nothing, globals included, when no instance exists. Otherwise the globals and the screen
// language go back to their start values, so the next instance() begins fresh.
void ParameterManager::resetForTests()
{
    if (!g_instance)
        return;
    delete g_instance;
    g_instance = nullptr;
    detectionsPerCamera = 2;
    std::memset(cameraSerial, 0, sizeof cameraSerial);
    setScreenLanguage(0);
}

// Values outside 0..3 become 0; for example, 7 is stored as 0. The result is also passed to the
// screen.
void ParameterManager::setLanguage(int language)
{
    m_language = language >= 0 && language <= 3 ? language : 0;
    setScreenLanguage(m_language);
}

QString ParameterManager::paramDbPath() const
{
    return QDir(m_dir).filePath(QStringLiteral("PARAM.db"));
}

QString ParameterManager::lastGoodPath() const
{
    return QDir(m_dir).filePath(QStringLiteral("PARAM.db.lastgood"));
}

QString ParameterManager::snDbPath() const
{
    return QDir(m_dir).filePath(QStringLiteral("SN.db"));
}

// The queries and handles are released before removeDatabase, which expects no live QSqlQuery or
// QSqlDatabase object on the connection.
void ParameterManager::close()
{
    paramQuery = QSqlQuery();
    snQuery = QSqlQuery();
    if (paramDb.isValid())
        paramDb.close();
    if (snDb.isValid())
        snDb.close();
    paramDb = QSqlDatabase();
    snDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(kParamConnection));
    QSqlDatabase::removeDatabase(QLatin1String(kSnConnection));
}

// The order matters. First comes an optional factory copy, then the file check and recovery, then
// the open (read-only when damaged) and the identity capture. Next come the table creation, SN.db,
// loading and publish, then the report text, the last good copy and finally the unconfirmed note.
void ParameterManager::init(const QString &dir)
{
    m_dir = dir;
    m_report = ParamLoadReport();
    // The absolute path is kept for messages; saveSysParams logs it when it refuses.
    m_report.file = QFileInfo(paramDbPath()).absoluteFilePath();

    // Only a folder that never had settings starts from the factory copy; the load goes on with
    // it and the restart it calls for is left to the owner. A working file that is gone while
    // its last good copy is still there was lost: it is restored like a damaged one, and the
    // copy is never replaced by factory settings.
    if (!entryAt(paramDbPath()) && !entryAt(lastGoodPath())) {
        LOG(WARNING) << "PARAM.db missing and no last good copy: copying the factory database";
        copyFactoryFile(m_dir, QStringLiteral("PARAM.db"));
        m_report.state = ParamFileState::FactoryCopy;
        m_report.restart = ParamRestart::FactoryParamFile;
    }
    // Checked before anything opens it for writing: a damaged file must never become an
    // empty database that quietly runs on initial values.
    if (m_report.state != ParamFileState::FactoryCopy || entryAt(paramDbPath())) {
        // When the factory copy was attempted but left nothing at the path, the check is skipped.
        // Missing is then not reported, and the open below creates an empty database.
        QString detail;
        const ParamFileProblem problem = checkParamFile(paramDbPath(), &detail);
        if (problem != ParamFileProblem::None)
            recoverDamagedFile(problem, detail);
    }

    // The connection is registered even when it will not be opened, so paramQuery always has a
    // connection to bind to.
    paramDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kParamConnection));
    paramDb.setDatabaseName(paramDbPath());
    // A damaged file left in place is kept as found: no layer may write into it.
    if (paramFileDamaged())
        paramDb.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // A link, a pipe, a device or a directory left in place is not opened at all: SQLite would
    // follow the link or wait on the pipe. The connection stays closed; every write fails.
    const bool openable = !paramFileDamaged() || m_report.reason != ParamFileProblem::NotRegular;
    // False only for a damaged file whose reason is NotRegular. Every other damaged file is still
    // opened, read-only.
    if (!openable)
        LOG(ERROR) << "PARAM.db is not a regular file: not opened";
    else if (!paramDb.open())
        LOG(ERROR) << "PARAM.db cannot be opened: " << paramDb.lastError().text().toStdString();
    // Device and inode of whatever stands at PARAM.db now. fileIsTheOpenedOne compares against
    // these later to tell when the file was replaced. If stat fails, the previous values stay.
    struct stat opened = {};
    if (::stat(QFile::encodeName(paramDbPath()).constData(), &opened) == 0) {
        m_openedDevice = quint64(opened.st_dev);
        m_openedInode = quint64(opened.st_ino);
    }
    // Bound even to a closed connection; statements run on it then simply fail.
    paramQuery = QSqlQuery(paramDb);
    // An empty database (no factory copy either) still gets a table the inserts can fill.
    if (!paramFileDamaged())
        paramQuery.exec(QStringLiteral("create table if not exists sysparam(name varchar(64), "
                                       "value varchar(1024))"));

    // A link, a pipe, a device or a directory at SN.db is never opened (SQLite would follow the
    // link or wait on the pipe): it is moved aside and the factory copy takes its place.
    auto notRegular = [this] {
        const QFileInfo serialFile(snDbPath());
        return serialFile.isSymLink() || (serialFile.exists() && !serialFile.isFile());
    };
    // Checked twice: once to move the entry aside, and again after the move because moveAside can
    // fail and leave the entry in place.
    if (notRegular()) {
        LOG(ERROR) << "SN.db is not a regular file: moved aside";
        // Empty when the move failed.
        m_report.serialFileMovedTo = moveAside(snDbPath());
    }
    // The factory copy is made only when nothing stands at SN.db, so it never replaces an entry
    // that could not be moved.
    if (!entryAt(snDbPath()))
        copyFactoryFile(m_dir, QStringLiteral("SN.db"));
    snDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kSnConnection));
    snDb.setDatabaseName(snDbPath());
    if (notRegular()) {
        LOG(ERROR) << "SN.db is not a regular file and cannot be moved aside: not opened";
    } else if (!snDb.open()) {
        LOG(ERROR) << "SN.db cannot be opened: " << snDb.lastError().text().toStdString();
        // The broken SN.db is replaced by the factory file, but the connection is not reopened in
        // this call. The owner's restart picks it up. FactorySerialFile is set only when no
        // earlier restart reason exists, so FactoryParamFile takes precedence.
        copyFactoryFile(m_dir, QStringLiteral("SN.db"));
        if (m_report.restart == ParamRestart::None)
            m_report.restart = ParamRestart::FactorySerialFile;
    }
    snQuery = QSqlQuery(snDb);

    // Starting from the initial values means a key without a row keeps its initial value.
    activeParams = new SysParam(initialSysParam());
    if (paramFileDamaged()) {
        // A damaged working file is never read for values; they come from the factory database,
        // opened read-only.
        loadFactoryValues();
    } else {
        loadSysParams(*activeParams, paramQuery);
        loadCameraSerials(paramQuery);
    }
    // The edit copy starts from the initial values, not from the loaded ones.
    editParams = new SysParam(initialSysParam());
    publish();

    if (m_report.state == ParamFileState::RestoredFromCopy ||
        m_report.state == ParamFileState::DamagedNoCopy) {
        // In the language just loaded, which is the one the operator reads.
        m_report.problem = Text(ParamTexts::problemText(m_report.reason), m_language);
        // Logged together with the technical detail of the check.
        LOG(ERROR) << ParamTexts::message(m_report, 1).toStdString() << " ["
                   << m_report.detail.toStdString() << "]";
    }
    // The last good copy is refreshed only from a working file not marked damaged.
    if (!paramFileDamaged())
        updateLastGoodCopy();
    // Runs last, so a note written by recovery during this start is not read back; that case
    // returns early.
    readUnconfirmedNote();
}

// Classification order: a link comes first, even one pointing at a good database, then a missing
// entry, anything that is not a regular file, a zero-length file, and only then the SQLite
// inspection. The SQLite check runs on a temporary connection with a fresh name, so it cannot
// collide with a live one.
ParamFileProblem ParameterManager::checkParamFile(const QString &path, QString *detail)
{
    static int connectionNumber = 0;
    QString words;
    ParamFileProblem problem = ParamFileProblem::None;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // Wherever it points: out of the working folder, a group's file or nothing at all.
        problem = ParamFileProblem::NotRegular;
        words = QStringLiteral("a symbolic link to ") + info.symLinkTarget();
    } else if (!info.exists()) {
        problem = ParamFileProblem::Missing;
        words = QStringLiteral("no such file");
    } else if (!info.isFile()) {
        problem = ParamFileProblem::NotRegular;
        words = info.isDir() ? QStringLiteral("a directory") : QStringLiteral("not a regular file");
    } else if (info.size() == 0) {
        problem = ParamFileProblem::Empty;
        words = QStringLiteral("zero length");
    } else {
        // The counter gives names like paramCheck1, paramCheck2 and so on, never reusing one in a
        // process.
        const QString name = QStringLiteral("paramCheck%1").arg(++connectionNumber);
        {
            // Scoped so the handle is destroyed before removeDatabase below.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            problem = inspectDatabase(db, &words);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    if (detail)
        *detail = words;
    return problem;
}

// Renames path to "<absolute path>.damaged-<local time to the second>". If that name or any of its
// journal-suffixed names is taken, "-2", "-3" and so on are appended. Returns the new path, or an
// empty string when the rename fails. Journal files follow under the same new name; failures to
// move them are ignored.
QString ParameterManager::moveAside(const QString &path)
{
    const QFileInfo info(path);
    const QString base = info.absoluteFilePath() + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    auto taken = [](const QString &name) {
        if (QFileInfo::exists(name))
            return true;
        for (const char *suffix : kJournalSuffixes)
            if (QFileInfo::exists(name + QLatin1String(suffix)))
                return true;
        return false;
    };
    QString target = base;
    // For example, if the base name and base-2 are taken, base-3 is used.
    for (int n = 2; taken(target); ++n)
        target = base + QStringLiteral("-%1").arg(n);
    // rename(2) moves a link as the link and a special file as it is (QFile::rename would
    // follow a link, and refuse a dangling one).
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
        LOG(ERROR) << path.toStdString() << " cannot be moved aside: " << std::strerror(errno);
        return QString();
    }
    // The journals are moved only after the main file, so they never end up separated from a file
    // that stayed behind.
    for (const char *suffix : kJournalSuffixes)
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), target + QLatin1String(suffix));
    syncDir(info.absolutePath());
    return target;
}

// The report is marked DamagedNoCopy first, so every early return leaves that state. The last good
// copy is used only if it passes the full check. Its bytes are read before anything moves, then
// the damaged file is moved aside and the copy is written in its place. If the write fails, the
// damaged file and its journals are renamed back.
void ParameterManager::recoverDamagedFile(ParamFileProblem problem, const QString &detail)
{
    m_report.reason = problem;
    m_report.detail = detail;
    m_report.state = ParamFileState::DamagedNoCopy;
    LOG(ERROR) << "PARAM.db is not usable: " << detail.toStdString();

    QString copyDetail;
    if (checkParamFile(lastGoodPath(), &copyDetail) != ParamFileProblem::None) {
        LOG(ERROR) << "PARAM.db.lastgood cannot replace it: " << copyDetail.toStdString();
        return;
    }
    QFile source(lastGoodPath());
    if (!source.open(QIODevice::ReadOnly)) {
        LOG(ERROR) << "PARAM.db.lastgood cannot be read";
        return;
    }
    // Held in memory so the write below does not depend on the last good file staying readable.
    const QByteArray good = source.readAll();
    // The copy's modification time goes into the unconfirmed note.
    const QDateTime copyTime = QFileInfo(lastGoodPath()).lastModified();
    // A missing file has nothing to keep aside; anything else is kept as found.
    const bool missing = problem == ParamFileProblem::Missing;
    if (missing) {
        // Journal files of a database that is gone belong to no file: SQLite would play them
        // into the restored copy. They are kept aside, not used.
        for (const char *suffix : kJournalSuffixes)
            if (entryAt(paramDbPath() + QLatin1String(suffix)))
                moveAside(paramDbPath() + QLatin1String(suffix));
    }
    // For a missing file nothing is moved, and moved stays empty.
    const QString moved = missing ? QString() : moveAside(paramDbPath());
    if (!missing && moved.isEmpty())
        return;  // left where it is: the good copy is not forced over it
    // QSaveFile writes a temporary file and renames it on commit, so PARAM.db never holds half of
    // the copy.
    QSaveFile target(paramDbPath());
    if (!target.open(QIODevice::WriteOnly) || target.write(good) != good.size() || !target.commit()) {
        LOG(ERROR) << "the good copy cannot be written to PARAM.db: "
                   << target.errorString().toStdString();
        if (missing)
            return;
        // The result of this rename back is not checked.
        std::rename(QFile::encodeName(moved).constData(),
                    QFile::encodeName(paramDbPath()).constData());  // back where it was found
        for (const char *suffix : kJournalSuffixes)
            if (QFileInfo::exists(moved + QLatin1String(suffix)))
                QFile::rename(moved + QLatin1String(suffix), paramDbPath() + QLatin1String(suffix));
        return;
    }
    // Only this path reports RestoredFromCopy, which init later turns into an operator message.
    m_report.state = ParamFileState::RestoredFromCopy;
    m_report.movedTo = moved;
    noteUnconfirmedCopy(copyTime);
    syncDir(QFileInfo(paramDbPath()).absolutePath());
}

QString ParameterManager::unconfirmedPath() const
{
    return QDir(m_dir).filePath(QLatin1String(kUnconfirmedFile));
}

// The report flags are set even when the note cannot be written. The note holds the copy time as
// an ISO date followed by a newline.
void ParameterManager::noteUnconfirmedCopy(const QDateTime &copyTime)
{
    m_report.unconfirmedCopy = true;
    m_report.copyTime = copyTime;
    QSaveFile note(unconfirmedPath());
    const QByteArray text = copyTime.toString(Qt::ISODate).toUtf8() + '\n';
    if (!note.open(QIODevice::WriteOnly) || note.write(text) != text.size() || !note.commit())
        LOG(ERROR) << "the restored copy's note cannot be written (a restart before the settings are "
                      "confirmed will not ask again): "
                   << note.errorString().toStdString();
}

// A note read successfully marks the copy unconfirmed, with its time parsed from the text; text
// that is not an ISO date gives an invalid time. A refusal with a reason also marks it
// unconfirmed. A refusal without a reason leaves the flag clear.
void ParameterManager::readUnconfirmedNote()
{
    if (m_report.unconfirmedCopy)
        return;  // restored just now
    QByteArray text;
    QString problem;
    if (readBoundedFile(unconfirmedPath(), kUnconfirmedFileCap, &text, &problem)) {
        m_report.unconfirmedCopy = true;
        m_report.copyTime = QDateTime::fromString(QString::fromUtf8(text).trimmed(), Qt::ISODate);
    } else if (!problem.isEmpty()) {
        // Something else stands where the note belongs: the confirmation is still asked for.
        LOG(ERROR) << kUnconfirmedFile << " refused: " << problem.toStdString();
        m_report.unconfirmedCopy = true;
    }
}

// Returns true at once when nothing awaits confirmation. Otherwise the note is removed: a file, a
// special file, or a link, which remove(3) removes as the link itself. A real directory is left
// and false is returned. The flag is cleared only on success.
bool ParameterManager::confirmRestoredCopy()
{
    if (!m_report.unconfirmedCopy)
        return true;
    const QFileInfo note(unconfirmedPath());
    if (note.exists() || note.isSymLink()) {
        // A directory (or anything but a file) in its place is left: the next start asks again.
        if (note.isDir() && !note.isSymLink())
            return false;
        if (std::remove(QFile::encodeName(unconfirmedPath()).constData()) != 0) {
            LOG(ERROR) << kUnconfirmedFile << " cannot be removed: " << std::strerror(errno);
            return false;
        }
        syncDir(QFileInfo(paramDbPath()).absolutePath());
    }
    m_report.unconfirmedCopy = false;
    return true;
}

// The values of the factory database, read without writing to it; the initial values when it
// is not usable either.
void ParameterManager::loadFactoryValues()
{
    // Same factory database that copyFactoryFile copies PARAM.db from.
    const QString factory = QDir(m_dir).filePath(QStringLiteral("paraGroup/default/PARAM.db"));
    QString words;
    const bool usable = checkParamFile(factory, &words) == ParamFileProblem::None;
    if (!usable)
        LOG(ERROR) << "the factory PARAM.db is not usable either (" << words.toStdString()
                   << "): running on initial values";
    {
        // The connection is opened only when the factory file passed its check. Otherwise every
        // select on it fails, so loading keeps the initial values and every serial reads as "0".
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QLatin1String(kFactoryConnection));
        if (usable) {
            db.setDatabaseName(factory);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            db.open();
        }
        QSqlQuery query(db);
        // Inserts for missing rows fail here, since the connection is read-only or closed.
        loadSysParams(*activeParams, query);
        loadCameraSerials(query);
    }
    QSqlDatabase::removeDatabase(QLatin1String(kFactoryConnection));
}

// False when stat fails or the device or inode differs from what init recorded, for example after
// PARAM.db was swapped by a rename.
bool ParameterManager::fileIsTheOpenedOne() const
{
    struct stat now = {};
    return ::stat(QFile::encodeName(paramDbPath()).constData(), &now) == 0 &&
           quint64(now.st_dev) == m_openedDevice && quint64(now.st_ino) == m_openedInode;
}

// Refused for a damaged, closed or replaced working file. Otherwise VACUUM INTO writes a temporary
// file beside the copy, which must pass checkParamFile, is fsynced, and is renamed over the copy.
// Any failure removes the temporary file and leaves the previous last good copy as it was.
bool ParameterManager::updateLastGoodCopy()
{
    if (paramFileDamaged() || !paramDb.isOpen())
        return false;
    if (!fileIsTheOpenedOne()) {
        LOG(WARNING) << "PARAM.db.lastgood not updated: PARAM.db was replaced since it was opened";
        return false;
    }
    const QString target = QFileInfo(lastGoodPath()).absoluteFilePath();
    const QString temporary = target + QStringLiteral(".tmp");
    // VACUUM INTO fails when its target already holds data, so a leftover temporary file is
    // removed first.
    QFile::remove(temporary);
    paramQuery.finish();  // VACUUM does not run beside an unfinished statement
    QString error;
    bool ok = false;
    {
        QSqlQuery q(paramDb);
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(temporary);
        ok = q.exec();
        if (!ok)
            error = q.lastError().text();
    }
    if (ok) {
        QString words;
        // Checked through a separate connection, the same way init checks the working file.
        ok = checkParamFile(temporary, &words) == ParamFileProblem::None;
        if (!ok)
            error = QStringLiteral("the new copy fails its check: ") + words;
    }
    if (ok) {
        ok = syncFile(temporary);
        if (!ok)
            error = QStringLiteral("the new copy cannot be flushed to disk");
    }
    if (ok)
        ok = replaceFile(temporary, target, &error);
    if (!ok) {
        QFile::remove(temporary);
        LOG(WARNING) << "PARAM.db.lastgood not updated: " << error.toStdString();
        return false;
    }
    syncDir(QFileInfo(target).absolutePath());
    return true;
}

// The group index defaults to 0. A readable sysadd.txt supplies its first integer. A file that is
// absent, with no reason given, is created with the current index. A refused file is left alone
// and the index stays 0.
void ParameterManager::readSysAdd(SysParam &p)
{
    p.paramGroupIndex = 0;
    QByteArray text;
    QString refused;
    if (readBoundedFile(QDir(m_dir).filePath(QStringLiteral("sysadd.txt")), kMaxSmallFileBytes, &text, &refused)) {
        QTextStream in(&text);
        int value = 0;
        in >> value;
        // For example, "3\n" gives 3, while "abc" leaves the stream status not Ok and the index at
        // 0.
        if (in.status() == QTextStream::Ok)
            p.paramGroupIndex = value;
        return;
    }
    if (!refused.isEmpty()) {
        // Left as found, the first group runs; the next switch of group replaces the file.
        LOG(ERROR) << "sysadd.txt refused: " << refused.toStdString();
        return;
    }
    saveParamGroupIndexOf(p);
}

// Writes the index in decimal followed by a newline.
void ParameterManager::saveParamGroupIndexOf(const SysParam &p)
{
    // A new file renamed over the old one: whatever stood there (a pipe would wait for a
    // reader) is replaced, and a power cut leaves the old index or the new one.
    QSaveFile f(QDir(m_dir).filePath(QStringLiteral("sysadd.txt")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text) ||
        f.write(QByteArray::number(p.paramGroupIndex) + '\n') < 0 || !f.commit())
        LOG(WARNING) << "sysadd.txt cannot be written: " << f.errorString().toStdString();
}

// Does nothing before init has created activeParams.
void ParameterManager::saveParamGroupIndex()
{
    if (activeParams)
        saveParamGroupIndexOf(*activeParams);
}

// count is the number of tokens a key's value carries; count 0 marks the password's text row,
// which is the only count this file acts on. loadOrder and saveOrder hold the same 23 keys in
// different sequences.
const QVector<SysParamKey> &ParameterManager::loadOrder()
{
    static const QVector<SysParamKey> order = {
        {"trigInDelay", 8}, {"exposeTime", 4}, {"adjustPlus", 4}, {"numFailDetect", 8},
        {"numAllDetect", 8}, {"isPswUsed", 1}, {"password", 0}, {"system1", 9},
        {"system2", 18}, {"system3", 11}, {"system4", 3}, {"sharp", 4},
        {"contrast", 4}, {"system5", 13}, {"system6", 12}, {"system7", 20},
        {"system8", 20}, {"system9", 20}, {"system10", 20}, {"system11", 20},
        {"system12", 20}, {"mirror", 16}, {"enable", 8}};
    return order;
}

const QVector<SysParamKey> &ParameterManager::saveOrder()
{
    static const QVector<SysParamKey> order = {
        {"trigInDelay", 8}, {"exposeTime", 4}, {"sharp", 4}, {"contrast", 4},
        {"adjustPlus", 4}, {"numFailDetect", 8}, {"numAllDetect", 8}, {"isPswUsed", 1},
        {"password", 0}, {"system1", 9}, {"system2", 18}, {"system3", 11},
        {"system4", 3}, {"system5", 13}, {"system6", 12}, {"system7", 20},
        {"system8", 20}, {"system9", 20}, {"system10", 20}, {"system11", 20},
        {"system12", 20}, {"mirror", 16}, {"enable", 8}};
    return order;
}

// Token i of a row maps to element i of the returned list. r is one shared scratch field used for
// several positions: on load the last such token wins, and on save each of those positions writes
// the same value. The language slot points at the caller's variable. For password or an unknown
// key, the list is empty.
QVector<int32_t *> ParameterManager::keyElements(SysParam &p, int32_t &language, const QString &key,
                                                 bool forSave)
{
    QVector<int32_t *> e;
    int32_t *const r = &p.reservedScratch;
    if (key == QLatin1String("trigInDelay")) {
        addRange(e, p.trigInDelay, 8);
    } else if (key == QLatin1String("exposeTime")) {
        addRange(e, p.exposeTime, 4);
    } else if (key == QLatin1String("adjustPlus")) {
        addRange(e, p.adjustPlus, 4);
    } else if (key == QLatin1String("numFailDetect")) {
        // The only key whose mapping depends on forSave: the first token is read into machineType
        // and written from machineTypeSetting.
        e << (forSave ? &p.machineTypeSetting : &p.machineType) << &p.moldSelect
          << &p.autoExposureOn << &p.autoShading << r << &p.blackAreaEnable << &p.whiteAreaEnable
          << &p.similarityEnable;
    } else if (key == QLatin1String("numAllDetect")) {
        addRange(e, p.gamma, 8);
    } else if (key == QLatin1String("isPswUsed")) {
        e << &p.isPswUsed;
    } else if (key == QLatin1String("system1")) {
        e << &p.semiAuto << &p.prodDetectEnable << &p.moldSyncProd << &p.motionCorrection
          << &p.stopClampOnStop << &p.preCut << &p.moldRecheckTimes << &p.maxOkImages << r;
    } else if (key == QLatin1String("system2")) {
        e << &p.cutEjectorWhenClamping << &p.maxTemplates << &p.minSpot << &p.maxNgImages
          << &p.ejectorPulse << &p.clampPulse << &p.ejectorPulseOnProdNg << &p.cutClampAfterMoldOk
          << &p.noEjectorSignalInProd << &p.pswNoDetect << &p.pswAddTemplate << r
          << &language << &p.output4Function << &p.offset << &p.screenOffTime
          << &p.cameraSpeed << &p.inputTime;
    } else if (key == QLatin1String("system3")) {
        e << &p.input4Function << &p.safetyDoorClearsAlarm << &p.amplify << &p.defectEnable
          << &p.spotEnable << &p.ignoreAreaEnable << &p.manualLocateEnable << &p.showAllParams
          << &p.autoLogoutTime << &p.reserved1 << &p.safetyDoorTriggersDetect;
    } else if (key == QLatin1String("system4")) {
        e << &p.templateAutoUpdate << &p.filterSize << &p.alarmArea;
    } else if (key == QLatin1String("sharp")) {
        addRange(e, p.sharp, 4);
    } else if (key == QLatin1String("contrast")) {
        addRange(e, p.contrast, 4);
    } else if (key == QLatin1String("system5")) {
        // Rows sharp, contrast, exposeTime and adjustPlus carry cameras 0 to 3. system5 carries
        // elements 4 and 5 of those four arrays, and system6 carries elements 6 and 7.
        e << &p.exposeTime[4] << &p.exposeTime[5] << &p.adjustPlus[4] << &p.adjustPlus[5]
          << &p.sharp[4] << &p.sharp[5] << &p.contrast[4] << &p.contrast[5] << &p.okNgPulseOutputs
          << &p.angle << &p.cutEjectorOnProdAlarm << &p.useExternalTrigger
          << &p.cutClampOnMoldAlarm;
    } else if (key == QLatin1String("system6")) {
        e << &p.exposeTime[6] << &p.exposeTime[7] << &p.adjustPlus[6] << &p.adjustPlus[7]
          << &p.sharp[6] << &p.sharp[7] << &p.contrast[6] << &p.contrast[7] << &p.debounceTime
          << &p.useStatistics << &p.reserved2 << &p.pswStopDetect;
    } else if (key == QLatin1String("system7")) {
        e << &p.ioPort << r << &p.grayChannel << &p.showManualSnapshot << &p.outInitState[0]
          << &p.outInitState[1] << &p.outInitState[2] << &p.noLensOptimization
          << &p.outInitState[3] << &p.showFactoryParams << &p.showNgImage << &p.reserved3
          << &p.realtimeRoi << r << &p.outInitState[4] << &p.alarmDuration << r << r << r
          << &p.whiteNumberEnable;
    } else if (key == QLatin1String("system8")) {
        e << &p.detectCount;
        addRange(e, p.detectIoMask, 8);
        addRange(e, p.detectCutMode, 8);
        e << &p.cutEjectorAfterProdOk << &p.useLog << &p.matchTemplateBrightness;
    } else if (key == QLatin1String("system9")) {
        addRange(e, p.detectTrigger, 8);
        e << r << &p.temperatureEnable;
        addRange(e, p.distance, 8);
        e << &p.continuousTimedDetect << &p.temperatureWaveform;
    } else if (key == QLatin1String("system10")) {
        addRange(e, p.inputNameChoice, 8);
        addRange(e, p.outputNameChoice, 8);
        addRange(e, p.tempRange, 4);
    } else if (key == QLatin1String("system11")) {
        addRange(e, p.reservedA, 16);
        // tempRange elements 4 to 7 come from system11; elements 0 to 3 come from system10.
        addRange(e, p.tempRange + 4, 4);
    } else if (key == QLatin1String("system12")) {
        e << &p.angleCorrection << &p.firstDelay << &p.secondDelay;
        addRange(e, p.reservedB, 6);
        e << &p.separateDetectSignals << &p.tempAlarmNoStop << &p.tempRecordInterval;
        addRange(e, p.colorCamera, 8);
    } else if (key == QLatin1String("mirror")) {
        addRange(e, p.mirrorH, 8);
        addRange(e, p.mirrorV, 8);
    } else if (key == QLatin1String("enable")) {
        addRange(e, p.cameraEnable, 8);
    }
    return e;
}

// The password is returned as its stored text up to the first zero byte. Other keys are read
// through a copy, because keyElements needs writable pointers. For example, isPswUsed set to 1
// gives "1".
QString ParameterManager::valueText(const SysParam &p, int language, const QString &key)
{
    if (key == QLatin1String("password"))
        return QString::fromLatin1(p.password);
    SysParam copy = p;
    int32_t languageCopy = language;
    QStringList numbers;
    for (int32_t *v : keyElements(copy, languageCopy, key, true))
        numbers << QString::number(*v);
    return numbers.join(QLatin1Char(' '));
}

// Reads sysadd.txt, then each key row, then forces the derived and clamped values. Names are read
// last because readNames uses the machine type just settled.
void ParameterManager::loadSysParams(SysParam &p, QSqlQuery &query)
{
    readSysAdd(p);

    for (const SysParamKey &key : loadOrder()) {
        const QString name = QLatin1String(key.name);
        QString value;
        // For a listed key, the fixed text is inserted, but the fields keep their current values
        // during this load.
        if (!selectValue(query, name, &value)) {
            if (const char *inserted = insertedValue(name))
                insertRow(query, name, QLatin1String(inserted));
            continue;
        }
        if (key.count == 0) {  // password
            const QByteArray latin = value.toLatin1();
            // The text must be shorter than the buffer so its terminator fits. A longer row is
            // ignored and flagged, and saveSysParams then skips the password row while the buffer
            // stays empty.
            if (latin.size() < int(sizeof p.password)) {
                std::memset(p.password, 0, sizeof p.password);
                std::memcpy(p.password, latin.constData(), size_t(latin.size()));
            } else {
                m_passwordRowIgnored = true;
                LOG(WARNING) << "password row too long, ignored";
            }
            continue;
        }
        // m_language is passed as the language slot, so system2's language token lands directly in
        // it.
        readIntegers(value, keyElements(p, m_language, name, false));
    }

    // Outputs 6..10 follow output 5.
    for (int i = 5; i < 10; ++i)
        p.outInitState[i] = p.outInitState[4];

    // Runs after the outputs are copied and before the checks below, which rely on machineType and
    // moldSelect being in range.
    applyClamps(p);
    // Also clamps the language just read and passes it to the screen.
    setLanguage(m_language);  // an unknown language reads as simplified Chinese

    // At least one detection kind stays on: when all six are off, defectEnable is turned on.
    if (!p.defectEnable && !p.spotEnable && !p.blackAreaEnable && !p.whiteAreaEnable &&
        !p.similarityEnable && !p.whiteNumberEnable)
        p.defectEnable = 1;

    // machineType is 0 to 2 here. moldSelect is clamped only for types 1 and 2.
    if (p.machineType == 0) {
        detectionsPerCamera = 2;
    } else {
        detectionsPerCamera = 4;
        clampOutside(p.moldSelect, 0, 3, 0);
    }
    // Uses moldSelect after the clamp above.
    deriveRunFlags(p);

    readNames(p);
}

// Every out-of-range value takes a fixed replacement. machineTypeSetting is then made equal to
// machineType, so a save writes back the clamped type. A screenOffTime of 0 is kept; any other
// value outside 30..9999 becomes 600, for example 10 becomes 600. motionCorrection keeps only -1
// or 0.
void ParameterManager::applyClamps(SysParam &p)
{
    for (int c = 0; c < 8; ++c) {
        clampOutside(p.exposeTime[c], 0, 10000, 30);
        clampOutside(p.adjustPlus[c], 0, 10000, 32);
        clampOutside(p.sharp[c], 0, 10000, 0);
        clampOutside(p.contrast[c], 0, 10000, 50);
        clampOutside(p.gamma[c], 0, 10000, 70);
        clampOutside(p.tempRange[c], 0, 2, 1);
    }
    clampOutside(p.detectCount, 2, 8, 2);
    clampOutside(p.machineType, 0, 2, 0);
    p.machineTypeSetting = p.machineType;
    clampOutside(p.preCut, 0, 10000, 0);
    clampOutside(p.moldRecheckTimes, 0, 10000, 0);
    clampOutside(p.filterSize, 1, 100, 3);
    clampOutside(p.alarmArea, 1, 100000, 100);
    clampOutside(p.maxTemplates, 1, 100, 10);
    clampOutside(p.maxNgImages, 0, 10000, 0);
    clampOutside(p.maxOkImages, 0, 10000, 0);
    clampOutside(p.ejectorPulse, 0, 10000, 0);
    clampOutside(p.clampPulse, 0, 10000, 0);
    if (p.motionCorrection != -1 && p.motionCorrection != 0)
        p.motionCorrection = -1;
    clampOutside(p.angle, 0, 180, 0);
    clampOutside(p.autoLogoutTime, 0, 10000, 0);
    clampOutside(p.amplify, 0, 4, 0);
    clampOutside(p.offset, 1, 8000, 8000);
    if (p.screenOffTime != 0)
        clampOutside(p.screenOffTime, 30, 9999, 600);
    clampOutside(p.cameraSpeed, 0, 100, 12);
    clampOutside(p.inputTime, 0, 100000000, 60);
    clampOutside(p.ioPort, 0, 100, 0);
    clampOutside(p.minSpot, 1, 100, 3);
    clampOutside(p.reservedScratch, 0, 100000000, 0);
}

// For machine type 0, detection 1 is always on, detection 0 follows prodDetectEnable, and semiAuto
// sets stepTrigger[1] to 2. For other types, moldSelect 0 enables the first pair and sets
// currentSide to 1; moldSelect 1 enables the second pair and sets currentSide to 0; any other
// value enables both and leaves currentSide unchanged.
void ParameterManager::deriveRunFlags(SysParam &p)
{
    const int on = p.semiAuto ? 1 : 0;
    if (p.machineType == 0) {
        p.detectEnable[0] = p.prodDetectEnable;
        p.detectEnable[1] = 1;
        p.stepTrigger[0] = 0;
        p.stepTrigger[1] = on ? 2 : 0;
        return;
    }
    const int prod = p.prodDetectEnable ? 1 : 0;
    const int mold = p.moldSelect;
    if (mold == 0) {
        p.detectEnable[0] = prod;
        p.detectEnable[1] = 1;
        p.detectEnable[2] = 0;
        p.detectEnable[3] = 0;
        currentSide = 1;
    } else if (mold == 1) {
        p.detectEnable[0] = 0;
        p.detectEnable[1] = 0;
        p.detectEnable[2] = prod;
        p.detectEnable[3] = 1;
        currentSide = 0;
    } else {
        p.detectEnable[0] = prod;
        p.detectEnable[1] = 1;
        p.detectEnable[2] = prod;
        p.detectEnable[3] = 1;
    }
    if (p.machineType == 1) {
        p.stepTrigger[0] = 0;
        // Machine type 1 ignores semiAuto: for example, moldSelect 1 gives stepTrigger 0 then 3.
        p.stepTrigger[1] = mold == 0 ? 2 : mold == 1 ? 3 : 255;
    } else {
        // For example, machine type 2 with moldSelect 1 and semiAuto off gives stepTrigger 3 and
        // 3; with semiAuto on, the second becomes 2.
        const int natural = mold == 0 ? 0 : mold == 1 ? 3 : 255;
        p.stepTrigger[0] = natural;
        p.stepTrigger[1] = on ? 2 : natural;
    }
}

// When name.txt is readable, its first eight lines become the custom names and fromFile is set; a
// shorter file leaves the remaining names at their IoNames() defaults. Otherwise five input and
// five output names are chosen by machine type, in the current language.
void ParameterManager::readNames(const SysParam &p)
{
    ioNames = IoNames();
    QByteArray text;
    QString refused;
    if (readBoundedFile(QDir(m_dir).filePath(QStringLiteral("name.txt")), kMaxSmallFileBytes, &text, &refused)) {
        QTextStream in(&text);
        in.setCodec("UTF-8");
        for (int i = 0; i < 8 && !in.atEnd(); ++i)
            ioNames.custom[i] = in.readLine();
        ioNames.fromFile = true;
        return;
    }
    if (!refused.isEmpty())
        LOG(ERROR) << "name.txt refused, the default names are shown: " << refused.toStdString();
    const LangText *inputs[3][5] = {
        {&Texts::IoOpen, &Texts::IoSafety, &Texts::IoBack, &Texts::IoReserved, &Texts::IoReserved},
        {&Texts::IoOpen, &Texts::IoSafety, &Texts::IoLeftMold, &Texts::IoRightMold,
         &Texts::IoReserved},
        {&Texts::IoShiftLeft, &Texts::IoResetKey, &Texts::IoStartKey, &Texts::IoShiftRight,
         &Texts::IoReserved}};
    const LangText *outputs[3][5] = {
        {&Texts::IoClamp, &Texts::IoThimble, &Texts::IoAlarm, &Texts::IoReserved,
         &Texts::IoReserved},
        {&Texts::IoClamp, &Texts::IoTransferMold, &Texts::IoAlarm, &Texts::IoReserved,
         &Texts::IoReserved},
        {&Texts::IoTransferMold, &Texts::IoThimble, &Texts::IoAlarm, &Texts::IoReserved,
         &Texts::IoReserved}};
    // Falls back to type 0 for any value outside 0..2, so the table index stays in bounds.
    const int type = p.machineType >= 0 && p.machineType <= 2 ? p.machineType : 0;
    for (int i = 0; i < 5; ++i) {
        ioNames.inputs[i] = Text(*inputs[type][i], m_language);
        ioNames.outputs[i] = Text(*outputs[type][i], m_language);
    }
}

// Counts the serials that are stored with a length from 9 to 99. A row of any other length leaves
// that buffer as it was and is not counted. A missing row sets the buffer to "0" and tries to
// insert a "0" row. The count goes to the active parameters.
void ParameterManager::loadCameraSerials(QSqlQuery &query)
{
    int bound = 0;
    for (int i = 0; i < 8; ++i) {
        const QString name = QStringLiteral("serialNB%1").arg(i);
        QString value;
        if (selectValue(query, name, &value)) {
            const QByteArray latin = value.toLatin1();
            if (latin.size() < 100 && latin.size() > 8) {
                std::memset(cameraSerial[i], 0, sizeof cameraSerial[i]);
                std::memcpy(cameraSerial[i], latin.constData(), size_t(latin.size()));
                ++bound;
            }
        } else {
            std::strcpy(cameraSerial[i], "0");
            insertRow(query, name, QStringLiteral("0"));
        }
    }
    if (activeParams)
        activeParams->boundCameraCount = bound;
}

// Refused for a damaged file. Each key is written by an update in saveOrder. The last good copy is
// refreshed only when every update ran, so a half-saved file is never copied over it.
void ParameterManager::saveSysParams(const SysParam &p, QSqlQuery &query)
{
    if (paramFileDamaged()) {
        LOG(ERROR) << "saving the system parameters refused: " << m_report.file.toStdString()
                   << " is damaged and kept as found";
        return;
    }
    bool saved = true;
    for (const SysParamKey &key : saveOrder()) {
        const QString name = QLatin1String(key.name);
        // Skips the password row after an over-long row was ignored at load, as long as no new
        // password has been set.
        if (key.count == 0 && m_passwordRowIgnored && p.password[0] == 0)
            continue;
        query.prepare(QStringLiteral("update sysparam set value=? where name=?"));
        query.addBindValue(valueText(p, m_language, name));
        query.addBindValue(name);
        if (!query.exec()) {
            saved = false;
            LOG(WARNING) << "saving " << key.name << " failed: "
                         << query.lastError().text().toStdString();
        }
    }
    if (saved)
        updateLastGoodCopy();
}

// Copies the values in, then republishes them, so later snapshot() calls see them.
void ParameterManager::replaceActive(const SysParam &p)
{
    *activeParams = p;
    publish();
}

// A fresh heap copy is swapped in atomically. Readers still holding the previous snapshot keep it
// alive until they release it.
void ParameterManager::publish()
{
    if (!activeParams)
        return;
    std::atomic_store(&m_snapshot, std::shared_ptr<const SysParam>(new SysParam(*activeParams)));
}

// Before the first publish, each call returns a new object built from the initial values.
std::shared_ptr<const SysParam> ParameterManager::snapshot() const
{
    auto s = std::atomic_load(&m_snapshot);
    return s ? s : std::make_shared<const SysParam>(initialSysParam());
}

// The buffer is zeroed and at most 99 bytes of the hash text are copied into it.
void ParameterManager::setOperatorPassword(SysParam &p, const QString &clearText)
{
    const QByteArray stored = PasswordHash::make(clearText).toLatin1();
    std::memset(p.password, 0, sizeof p.password);
    std::memcpy(p.password, stored.constData(), size_t(qMin(stored.size(), 99)));
}

// Compares the entered text with the hash text stored in the password buffer.
bool ParameterManager::checkOperatorPassword(const SysParam &p, const QString &entered)
{
    return PasswordHash::verify(entered, QString::fromLatin1(p.password));
}

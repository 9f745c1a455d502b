#pragma once

#include "sysparam.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// Kept beside the record.
extern int detectionsPerCamera;    // 2 or 4, fixed at start
extern char cameraSerial[8][100];  // serial bound to camera c, "0" when none

// Display names of the IO-name page: the custom list read from name.txt, or the default input
// and output names of the machine type when name.txt cannot be read.
struct IoNames {
    QString custom[18];
    QString inputs[10];
    QString outputs[10];
    bool fromFile = false;
};

// What the start-up load found in the working PARAM.db and what it did about it.
enum class ParamFileState {
    Loaded,            // the working file was sound and is in use
    FactoryCopy,       // the folder never had settings (neither PARAM.db nor its last good copy):
                       // the factory copy was installed
    RestoredFromCopy,  // the working file was damaged (moved aside) or missing beside a last good
                       // copy: the last good copy restored
    DamagedNoCopy      // the working file is damaged and no good copy exists: factory values run
                       // in memory, the file is left untouched and saves are refused
};

// Why a parameter database was not usable.
enum class ParamFileProblem {
    None,
    Missing,      // no such file
    NotRegular,   // a symbolic link (wherever it points), a pipe, a device or a directory
    Empty,        // zero length (SQLite would take it for an empty database)
    Unreadable,   // cannot be opened or read as a database
    CheckFailed,  // "PRAGMA quick_check" found damage
    NoTable,      // no sysparam table
    NoColumns,    // sysparam lacks its name or value column
    NoRows        // sysparam holds no row
};

// A computer restart the load asks its owner for. The store never restarts by itself: start-up
// decides, and does it through the platform layer.
enum class ParamRestart {
    None,
    FactoryParamFile,  // PARAM.db was missing and the factory copy was put in place: flush the
                       // disks, then restart so that everything starts from it
    FactorySerialFile  // SN.db could not be opened and the factory copy was put in its place:
                       // wait a second, then restart
};

struct ParamLoadReport {
    ParamFileState state = ParamFileState::Loaded;
    ParamRestart restart = ParamRestart::None;
    QString file;      // the working PARAM.db, absolute path
    QString movedTo;   // where the damaged file was moved (RestoredFromCopy), absolute path; empty
                       // when it was missing
    QString problem;   // what was wrong with it, in the language the load ended with
    ParamFileProblem reason = ParamFileProblem::None;
    QString detail;    // the database's own words about the damage, for the log
    // A last good copy restored at this start or an earlier one that no setter has confirmed
    // yet (PARAM.db.unconfirmed is in the folder): the settings may be older than the ones the
    // damaged file held. copyTime is when that copy was written (invalid when not known).
    bool unconfirmedCopy = false;
    QDateTime copyTime;
    // SN.db was a link or a special file: moved here (absolute path), the factory copy put in
    // its place. Empty when SN.db was a regular file or missing.
    QString serialFileMovedTo;
};

// One row of the sysparam table as the store reads and writes it.
struct SysParamKey {
    const char *name;
    int count;  // number of integers; 0 for the password text
};

// Owner of the system parameter record and its table "sysparam" in PARAM.db.
//
// activeParams is written on the GUI thread only. Other threads take snapshot(): an immutable
// copy published after every load and every replacement, so they never see a half-copied
// record.
//
// The language of the operator's texts (0 simplified Chinese, 1 English, 2 traditional Chinese,
// 3 Japanese) is the store's too: element 13 of the "system2" row. The store hands it to whoever
// writes texts; the screens read it through screenLanguage() (base/language.h), which the
// store sets whenever the language is loaded or changed.
class ParameterManager : public QObject {
public:
    // The store app/ works with (start-up, the screens). Lower layers never call it: their
    // owner hands them the record, the folder and the language.
    static ParameterManager *instance();

    // A store of its own (tests, tools): init() it with its folder. One store at a time holds
    // the database connections.
    ParameterManager() = default;
    ~ParameterManager() override;

    // Opens the databases, loads activeParams and the camera serials, creates editParams.
    // dir is the working directory. PARAM.db is checked before it is used; a damaged or missing
    // file is replaced by the last good copy when there is one (see loadReport()). Only a folder
    // that never had settings (no PARAM.db and no last good copy) gets the factory copy; that is
    // reported in loadReport().restart, and the load goes on.
    void init(const QString &dir = QStringLiteral("."));

    // What init found in PARAM.db and what it did.
    const ParamLoadReport &loadReport() const { return m_report; }
    // True while the working PARAM.db is damaged and left in place: its connection is
    // read-only and saves of the system parameters are refused.
    bool paramFileDamaged() const { return m_report.state == ParamFileState::DamagedNoCopy; }

    // Checks a parameter database without changing it: a regular file (a symbolic link is
    // refused wherever it points, as is any special file), it opens, "PRAGMA quick_check" says
    // "ok", the sysparam table exists with its name and value columns and holds a row.
    // detail receives the database's own words when there is a problem.
    static ParamFileProblem checkParamFile(const QString &path, QString *detail = nullptr);
    // Moves path (and its journal files) aside to "<path>.damaged-yyyyMMdd-hhmmss"; returns the
    // new absolute path, or an empty text when it could not be moved. A link is moved as the link.
    static QString moveAside(const QString &path);

    // A setter confirmed the restored settings (loadReport().unconfirmedCopy): the note that
    // they wait for it goes. Returns false when the note could not be removed (it then stays and
    // the next start asks again).
    bool confirmRestoredCopy();
    // The note kept beside PARAM.db from a restore until a setter confirms the settings: the
    // restored copy's time, so that a restart before the confirmation asks again.
    static constexpr const char *kUnconfirmedFile = "PARAM.db.unconfirmed";
    static constexpr qint64 kUnconfirmedFileCap = 256;
    // sysadd.txt (a group index) and name.txt (eight names): a larger file is not one of them.
    static constexpr qint64 kMaxSmallFileBytes = 64 * 1024;

    // Writes "PARAM.db.lastgood", a consistent copy of the open PARAM.db, atomically (a
    // temporary file renamed over the old copy). Done after every successful load and save of
    // the system parameters; writers of other PARAM.db tables call it after their writes.
    // Refused while the working file is damaged. Returns whether a new copy is in place.
    bool updateLastGoodCopy();

    void loadSysParams(SysParam &p, QSqlQuery &query);
    void loadCameraSerials(QSqlQuery &query);
    // Refused (logged, nothing written) while the working PARAM.db is damaged; a save whose
    // updates all succeed refreshes the last good copy.
    void saveSysParams(const SysParam &p, QSqlQuery &query);
    void saveParamGroupIndex();
    void deriveRunFlags(SysParam &p);

    // Replaces activeParams as a whole (the apply of the settings pages) and publishes it.
    void replaceActive(const SysParam &p);
    // Publishes activeParams after single-field writes on the GUI thread.
    void publish();
    // A consistent copy of activeParams for threads other than the GUI thread.
    std::shared_ptr<const SysParam> snapshot() const;

    // The operator password in protected form; the clear text is never kept.
    static void setOperatorPassword(SysParam &p, const QString &clearText);
    static bool checkOperatorPassword(const SysParam &p, const QString &entered);

    // The element pointers of a key, in the stored order. Reserved positions point at
    // reservedScratch; element 1 of numFailDetect is machineType when loading and
    // machineTypeSetting when saving; element 13 of system2 is language.
    static QVector<int32_t *> keyElements(SysParam &p, int32_t &language, const QString &key, bool forSave);
    static const QVector<SysParamKey> &loadOrder();
    static const QVector<SysParamKey> &saveOrder();
    // Value text of a key as a save writes it, with language as element 13 of system2.
    static QString valueText(const SysParam &p, int language, const QString &key);

    // The stored language (0..3), loaded by init and written by saveSysParams. setLanguage
    // also makes it the screens' language.
    int language() const { return m_language; }
    void setLanguage(int language);

    QString dir() const { return m_dir; }
    QString paramDbPath() const;
    QString lastGoodPath() const;
    QString snDbPath() const;

    // PARAM.db connection and its query, SN.db connection and its query, the two records.
    QSqlDatabase paramDb;
    QSqlQuery paramQuery;
    QSqlDatabase snDb;
    QSqlQuery snQuery;
    SysParam *activeParams = nullptr;
    SysParam *editParams = nullptr;

    IoNames ioNames;
    // The inspection cycle's current-mould flag as the last derivation left it (1 left mould,
    // 0 right mould); "All molds" leaves it unchanged.
    int currentSide = 0;

    // Closes both connections (before a restart or a group switch; tests).
    void close();

    // Test support: forget the single instance so a test can start again in another folder.
    static void resetForTests();

private:
    void readSysAdd(SysParam &p);
    void saveParamGroupIndexOf(const SysParam &p);
    void readNames(const SysParam &p);
    static void applyClamps(SysParam &p);
    void recoverDamagedFile(ParamFileProblem problem, const QString &detail);
    void loadFactoryValues();
    QString unconfirmedPath() const;
    // The restored copy's note: written at a restore, read at every start.
    void noteUnconfirmedCopy(const QDateTime &copyTime);
    void readUnconfirmedNote();

    QString m_dir = QStringLiteral(".");
    int32_t m_language = 0;
    std::shared_ptr<const SysParam> m_snapshot;
    // An over-long password row was ignored at load: it is kept in the table until a new
    // password is set, so corrupt data never silently clears it.
    bool m_passwordRowIgnored = false;
    ParamLoadReport m_report;
    // The file the PARAM.db connection opened (device, inode). A file copied over it later (a
    // parameter group restored for the next start) is not what the connection reads: the last
    // good copy is then never made from the connection.
    bool fileIsTheOpenedOne() const;
    quint64 m_openedDevice = 0;
    quint64 m_openedInode = 0;
};

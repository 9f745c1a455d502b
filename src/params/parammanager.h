#pragma once

#include "sysparam.h"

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
class ParameterManager : public QObject {
public:
    static ParameterManager *instance();

    // Opens the databases, loads activeParams and the camera serials, creates editParams.
    // dir is the working directory.
    void init(const QString &dir = QStringLiteral("."));

    void loadSysParams(SysParam &p, QSqlQuery &query);
    void loadCameraSerials(QSqlQuery &query);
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
    // machineTypeSetting when saving; element 13 of system2 is languageIndex.
    static QVector<int32_t *> keyElements(SysParam &p, const QString &key, bool forSave);
    static const QVector<SysParamKey> &loadOrder();
    static const QVector<SysParamKey> &saveOrder();
    // Value text of a key as a save writes it.
    static QString valueText(const SysParam &p, const QString &key);

    QString dir() const { return m_dir; }
    QString paramDbPath() const;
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
    ParameterManager() = default;
    void readSysAdd(SysParam &p);
    void saveParamGroupIndexOf(const SysParam &p);
    void readNames(const SysParam &p);
    static void applyClamps(SysParam &p);

    QString m_dir = QStringLiteral(".");
    std::shared_ptr<const SysParam> m_snapshot;
    // An over-long password row was ignored at load: it is kept in the table until a new
    // password is set, so corrupt data never silently clears it.
    bool m_passwordRowIgnored = false;
};

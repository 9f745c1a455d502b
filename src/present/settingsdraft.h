#pragma once

#include "params/sysparam.h"
#include "present/camerapusher.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class ParameterManager;

// The settings pages' working copy of the system parameters.
//
// The draft starts as a copy of the running record. Setting a field clamps it into the range
// the pages allow; camera fields that the camera page shows live are pushed to their camera at
// once through the pusher. discard() takes those live pushes back. apply() checks the draft,
// records what changed, makes it the running record, saves it and reports the follow-up work
// that the caller (the window, the cycle) still has to do. Nothing here asks the operator:
// the caller asks the save question first and then calls apply() or discard().
//
// GUI thread only. The draft never waits on a device: pushes are posted by the pusher.
class SettingsDraft {
public:
    struct Range {
        int min = 0;
        int max = 0;
        bool valid = false;  // false: no such field or entry
    };

    enum class Check {
        Ok,              // something changed and may be applied
        NothingChanged,  // the draft equals the running record
        NoAlgorithm,     // no detection algorithm switched on
        NoCamera         // no camera below the camera count enabled
    };

    enum class PasswordResult { Changed, Empty, Mismatch };

    // What the caller does after a successful apply, in this order.
    struct FollowUp {
        bool externalTriggerPushed = false;  // every camera got the external-trigger push
        bool frameRatePushed = false;        // every camera got the frame-rate push
        bool rebuildCameraGrid = false;      // camera panels' enabled flags and the grid
        // Every camera, every step of steps: prepare positioning, then registration.
        bool prepareAlignment = false;
        // Every camera: CopyPara on the running detection set and save it to the database.
        bool copyDetectionSteps = false;
        // Every camera, every step of steps: prepare positioning (when preparePositioning) and
        // train.
        bool train = false;
        bool preparePositioning = false;
        QVector<int> steps;   // the enabled steps (detectEnable[s], s below the detections per camera)
        QStringList notes;    // restart notes to show, in the current language
        bool repaint = true;  // every camera view
    };

    struct ApplyResult {
        Check check = Check::Ok;
        bool applied = false;     // the running record was replaced and saved
        QString message;          // the refusal to show (NoAlgorithm, NoCamera)
        QString recordText;       // the operation-record line written (empty when nothing applied)
        FollowUp followUp;
    };

    // store: owns the running record and saves it. pusher may be null (no cameras).
    // cameraCount: cameras of this installation. thermal[c]: camera c is a thermal camera.
    SettingsDraft(ParameterManager &store, CameraPusher *pusher, int cameraCount,
                  QVector<bool> thermal = {});

    // Where the operation-record line of an apply goes (InsertRecord).
    void setRecordSink(std::function<void(const QString &)> sink) { m_record = std::move(sink); }

    // Takes a fresh copy of the running record (the pages open again).
    void reload();

    const SysParam &values() const { return m_draft; }
    // The running record (the store's).
    const SysParam &running() const;

    // Field access by the record's field name; index is the camera or entry of array fields.
    static QStringList fieldNames();
    static int entryCount(const QString &field);  // 0 no such field, 1 scalar, n array
    Range range(const QString &field, int index = 0) const;
    int value(const QString &field, int index = 0) const;
    // Stores value clamped into its range (pushing camera fields live). Returns false, storing
    // nothing, for an unknown field or entry.
    bool set(const QString &field, int value, int index = 0);

    // New operator password (both entries); stored in protected form in the draft, cut to its
    // first 32 characters.
    PasswordResult changePassword(const QString &entered, const QString &confirmed);
    static QString passwordMessage(PasswordResult result);

    bool isChanged() const;
    // The two validity checks and the comparison with the running record.
    Check check() const;
    static QString checkMessage(Check check);
    // The question the caller asks (asynchronously) before apply(); "no" means discard().
    static QString saveQuestion();
    // The apply routine; the caller has asked the save question (when check() was Ok).
    ApplyResult apply();
    // Pushes the running value again for every live camera setting the draft changed, then
    // makes the draft a copy of the running record.
    void discard();

    // The change text of the operation record for old -> new, without applying anything.
    static QString changeText(const SysParam &oldValues, const SysParam &newValues);

private:
    void pushLive(const QString &field, int index);
    // The running record with every value the operator changed in the draft laid over it.
    SysParam merged() const;

    ParameterManager &m_store;
    CameraPusher *m_pusher;
    int m_cameraCount;
    QVector<bool> m_thermal;
    SysParam m_base;   // the running record when the draft was taken
    SysParam m_draft;
    std::function<void(const QString &)> m_record;
};

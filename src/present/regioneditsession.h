#pragma once

#include "engine/detectionset.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

struct SysParam;
class CameraInspectionStation;
class TemplateLibrary;

// The region editor's working copy of one camera's detection set.
//
// The session copies the running set when it starts and changes only its copy: drawing,
// selecting, moving, resizing, nudging, deleting, function and parameters. Every shape is kept
// inside the image (coordinates 3 .. size - 3). apply() makes the copy the running set, saves
// it, clears the ignored points under deleted regions, asks the station to retrain and returns
// the operation-record lines of the changes; discard() drops the copy. Before apply() the
// running set is never touched.
//
// GUI thread only.
class RegionEditSession {
public:
    enum class Result {
        Done,
        RefusedFull,  // the step holds 50 regions already
        TooSmall,     // a rectangle or circle under 11 pixels, a free-hand stroke under 6 points
        TooFew,       // a polygon under 3 vertices
        NoSelection,  // the tool needs a selected region
        Refused       // not possible here (an output number outside step 0, a bad value)
    };

    struct RetrainRequest {
        int camera = 0;
        QVector<int> steps;             // the enabled steps, all to be trained
        bool prepareAlignment = false;  // a positioning or registration area changed
    };

    struct ApplyServices {
        QSqlDatabase db;                                      // PARAM.db
        TemplateLibrary *pictures = nullptr;                  // the camera's ignore images
        std::function<void(const RetrainRequest &)> retrain;  // the station retrains
        std::function<void()> afterSave;                      // e.g. refresh the last good copy
    };

    // What apply() uses for a camera station's set: its PARAM.db, its ignore images and its
    // refresh after a save (the last good copy). The screens take these, never a hand-made set.
    static ApplyServices servicesFor(const CameraInspectionStation &station,
                                     std::function<void(const RetrainRequest &)> retrain = {});

    struct ApplyResult {
        bool applied = false;  // the running set was replaced and saved
        bool saved = false;
        QStringList records;   // operation-record lines, in order
    };

    // running: the camera's running set. step: the editor's step. frame: the image size.
    // params: the running system parameters (switches, defaults); thermal: a thermal camera.
    RegionEditSession(DetectionSet &running, int step, QSize frame, const SysParam &params, bool thermal);
    ~RegionEditSession();

    const DetectionSet &edited() const { return *m_edit; }
    int camera() const { return m_running.cameraIndex; }
    int step() const { return m_step; }
    // Another step of the same set (the step selector); the selection is dropped.
    void setStep(int step);
    int regionCount() const { return int(m_edit->rois[m_step].size()); }

    // Selection: the selected region of the step, -1 none.
    int selected() const;
    bool select(int k);
    void deselect();
    int selectNext();
    // The first region (cycling from the last selected one) whose body or handle is under p.
    int selectAt(const QPoint &p);

    // Drawing tools. Points are image coordinates; they are clamped into the image.
    Result drawRectangle(const QPoint &from, const QPoint &to);
    Result drawCircle(const QPoint &from, const QPoint &to);
    // Tapped vertices (at least 3) or a free-hand stroke (at least 6 points).
    Result drawPolygon(const QVector<QPoint> &vertices, bool freeHand = false);
    // A copy of the selected region centred on p.
    Result copySelectedTo(const QPoint &p);

    // Changing the selected region (or, for moveAll, every region of the step).
    Result moveSelected(int dx, int dy);
    Result moveAll(int dx, int dy);
    // Drags handle code (0..7 of a rectangle or circle, the vertex of a polygon) from -> to.
    Result resizeSelected(int handle, const QPoint &from, const QPoint &to);
    Result nudgeSelected(int part, int button);
    Result deleteSelected();
    void deleteAll();
    // Next enabled function; returns the new code, -1 without a selection.
    int changeFunction();
    // which: DetectionSet::ParamA/B/C; highHalf picks the half of packed values.
    Result setParam(int which, int value, bool highHalf = false);
    Result setOutput(int value);

    bool isDirty() const;
    // The question the caller asks (asynchronously) when isDirty(); "no" means discard().
    static QString saveQuestion();
    ApplyResult apply(const ApplyServices &services);
    // Drops every change: the copy becomes the running set again.
    void discard();

    // The operation-record lines for the changes old -> now of camera's set.
    static QStringList changeRecords(const DetectionSet &old, const DetectionSet &now, int machineType);

private:
    struct IgnoreClear {
        int step;
        QRect rect;  // null: the whole step
    };
    Result drawCircleOrRect(const QPoint &from, const QPoint &to, int type);
    void clampToImage(int k, bool keepSize);
    QVector<int> enabledSteps() const;

    DetectionSet &m_running;
    std::unique_ptr<DetectionSet> m_edit;
    int m_step;
    QSize m_frame;
    const SysParam &m_params;
    bool m_thermal;
    QVector<IgnoreClear> m_ignoreClears;
};

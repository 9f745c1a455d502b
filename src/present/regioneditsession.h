#pragma once

#include "app/regionsave.h"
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
// The session copies a running set (or a published snapshot of it) when it starts and changes
// only its copy: drawing, selecting, moving, resizing, nudging, deleting, function and
// parameters. Every shape is kept inside the image (coordinates 3 .. size - 3). Every change
// can be undone and redone (a pointer gesture counts as one change) until the copy is applied
// or discarded. request() hands the copy over to be saved by RegionSave where the running set
// lives (the cycle's thread); apply() does the same on this thread, for a set the caller owns.
// discard() drops the copy. Before a save the running set is never touched.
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

    using RetrainRequest = RegionSave::Retrain;
    using ApplyServices = RegionSave::Services;

    // What apply() uses for a camera station's set: its PARAM.db, its ignore images and its
    // refresh after a save (the last good copy). The screens take these, never a hand-made set.
    static ApplyServices servicesFor(const CameraInspectionStation &station,
                                     std::function<void(const RetrainRequest &)> retrain = {});

    struct ApplyResult {
        bool applied = false;  // the running set was replaced and saved
        bool saved = false;
        QStringList records;   // operation-record lines, in order
    };

    // Undo keeps at least this many changes.
    static constexpr int kUndoDepth = 64;

    // running: the camera's running set. step: the editor's step. frame: the image size.
    // params: the running system parameters (switches, defaults); thermal: a thermal camera.
    RegionEditSession(DetectionSet &running, int step, QSize frame, const SysParam &params, bool thermal);
    // The same over a published snapshot of the running set: the copy is saved through
    // request() (apply() then does nothing).
    RegionEditSession(std::shared_ptr<const DetectionSet> base, int step, QSize frame, const SysParam &params,
                      bool thermal);
    ~RegionEditSession();

    const DetectionSet &edited() const { return *m_edit; }
    const DetectionSet &base() const { return *m_base; }
    // The running set the copy was made from, as published (nobody changes it).
    std::shared_ptr<const DetectionSet> baseSet() const { return m_base; }
    int camera() const { return m_base->cameraIndex; }
    QSize frameSize() const { return m_frame; }
    bool thermal() const { return m_thermal; }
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

    // Undo and redo. Changes made between beginGesture() and endGesture() are one step.
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    bool undo();
    bool redo();
    void beginGesture();
    void endGesture();

    bool isDirty() const;
    // The question the caller asks (asynchronously) when isDirty(); "no" means discard().
    static QString saveQuestion();
    ApplyResult apply(const ApplyServices &services);
    // The save of the copy as the cycle's thread carries it out (RegionSave::apply), with the
    // change records written against the base; null when nothing changed.
    std::shared_ptr<RegionSave::Request> request() const;
    // After a save: the new running set (as published) becomes the base, and the copy when the
    // save changed it further (two same parameters copy the product step).
    void rebase(std::shared_ptr<const DetectionSet> running, bool takeIt);
    // Drops every change: the copy becomes the running set again.
    void discard();

    // The operation-record lines for the changes old -> now of camera's set.
    static QStringList changeRecords(const DetectionSet &old, const DetectionSet &now, int machineType);

private:
    using IgnoreClear = RegionSave::IgnoreClear;
    struct Snapshot {
        std::unique_ptr<DetectionSet> set;  // masks shared with the set it was taken of
        int ignoreClears = 0;
        int step = 0;
    };
    Result drawCircleOrRect(const QPoint &from, const QPoint &to, int type);
    void clampToImage(int k, bool keepSize);
    // Undo: remember the copy before a change; drop that again when the change did nothing.
    void remember();
    Result kept(Result r);
    Snapshot snapshot() const;
    void restore(Snapshot &from);
    void clearHistory();

    DetectionSet *m_running = nullptr;  // the running set apply() saves into; null: request()
    std::shared_ptr<const DetectionSet> m_base;
    std::unique_ptr<DetectionSet> m_edit;
    int m_step;
    QSize m_frame;
    const SysParam &m_params;
    bool m_thermal;
    QVector<IgnoreClear> m_ignoreClears;
    std::vector<Snapshot> m_undo;
    std::vector<Snapshot> m_redo;
    int m_gesture = 0;           // nesting of beginGesture()
    bool m_gestureKept = false;  // the gesture's snapshot was taken
    bool m_remembered = false;   // the current change pushed a snapshot
};

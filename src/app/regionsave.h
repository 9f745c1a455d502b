#pragma once

#include <QRect>
#include <QSqlDatabase>
#include <QStringList>
#include <QMetaType>
#include <QVector>

#include <functional>
#include <memory>

struct SysParam;
class DetectionSet;
class TemplateLibrary;

// Saving the region editor's copy of one camera's detection set into the running set: the one
// routine behind the editor's "save", whichever thread the running set lives on.
//
// The editor works on a copy of a published snapshot (the base) and hands the edited copy over
// with the change records it wrote against that base. The save acts only while the running set
// is still the base (nothing else changed it meanwhile): it then copies the edited set into the
// running set, copies the product step over the mould step when two same parameters are on,
// saves the set to PARAM.db, clears the ignored points under deleted areas and asks for the
// retraining of the enabled steps. The change records go to the operation record by the caller.
class RegionSave {
public:
    // The ignored points under a deleted area (rect) or under every area of a step (null rect)
    // go once the deletion is saved.
    struct IgnoreClear {
        int step = 0;
        QRect rect;
    };

    struct Request {
        int camera = 0;
        std::shared_ptr<const DetectionSet> base;    // the running set the editor started from
        std::shared_ptr<const DetectionSet> edited;  // what is to run from now on
        QStringList records;                         // operation-record lines, in order
        QVector<IgnoreClear> ignoreClears;
    };

    struct Retrain {
        int camera = 0;
        QVector<int> steps;             // the enabled steps, all to be trained
        bool prepareAlignment = false;  // a positioning or registration area changed
    };

    struct Services {
        QSqlDatabase db;                             // PARAM.db
        TemplateLibrary *pictures = nullptr;         // the camera's ignore images
        std::function<void(const Retrain &)> retrain;
        std::function<void()> afterSave;             // e.g. refresh the last good copy
    };

    struct Outcome {
        bool applied = false;  // the running set was replaced
        bool saved = false;    // and written into PARAM.db
        bool stale = false;    // refused: the running set is no longer the editor's base
        bool copiedSteps = false;  // two same parameters copied the product step over
    };

    // What a save on the cycle's thread hands back to the editor.
    struct Saved {
        int camera = 0;
        Outcome outcome;
        std::shared_ptr<const DetectionSet> running;  // the running set as published after it
    };

    // Saves request into running (see above). An edited set equal to the running one changes
    // nothing but the ignore clears.
    static Outcome apply(DetectionSet &running, const Request &request, const SysParam &params,
                         const Services &services);
    // Whether a positioning or registration area was added, deleted or changed old -> now.
    static bool alignmentChanged(const DetectionSet &old, const DetectionSet &now);
    // The steps to train: the enabled ones of the first `steps`.
    static QVector<int> enabledSteps(const SysParam &params, int steps);
};

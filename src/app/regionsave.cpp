/*
 * Saves the region editor's edited detection set into one camera's running set, but only while the
 * running set still equals the editor's base. On a real change it copies the edited set in, clears
 * selections, may copy the product step over the mould step, saves to the database and runs the
 * after-save hook. It then asks for retraining of the enabled steps. `alignmentChanged()` is
 * checked beforehand so the retrain request knows whether alignment areas changed, and
 * `enabledSteps()` picks the steps.
 */
#include "regionsave.h"

#include "engine/detectionset.h"
#include "engine/roiinterface.h"
#include "engine/templatelibrary.h"
#include "params/parammanager.h"
#include "params/sysparam.h"

#include <glog/logging.h>

#include <algorithm>

namespace {

bool isAlignmentFunction(int f)
{
    return f == DetectionSet::FnPosition || f == DetectionSet::FnAngleCorrection;
}

void deselectAll(DetectionSet &set)
{
    for (auto &stepRois : set.rois)
        for (auto &shape : stepRois)
            shape->setSelected(false);
}

} // namespace

// Walks each step's regions up to the longer of the two lists, so added and removed regions are
// seen too; for example, old with 2 regions and now with 3, where the third is FnPosition, gives
// true at k=2.
bool RegionSave::alignmentChanged(const DetectionSet &old, const DetectionSet &now)
{
    for (int s = 0; s < DetectionSet::kSteps; ++s) {
        const int before = int(old.rois[s].size());
        const int after = int(now.rois[s].size());
        for (int k = 0; k < std::max(before, after); ++k) {
            const bool was = k < before && isAlignmentFunction(old.function[s][k]);
            const bool is = k < after && isAlignmentFunction(now.function[s][k]);
            // A region that is an alignment function in neither set is skipped, whatever else
            // changed in it.
            if (!was && !is)
                continue;
            // The index checks come first so the || stops before reading past the shorter set.
            if (k >= before || k >= after || old.function[s][k] != now.function[s][k] ||
                old.paramA[s][k] != now.paramA[s][k] || old.paramB[s][k] != now.paramB[s][k] ||
                old.paramC[s][k] != now.paramC[s][k] || !old.roi(s, k)->sameAs(*now.roi(s, k)))
                return true;
        }
    }
    return false;
}

QVector<int> RegionSave::enabledSteps(const SysParam &params, int steps)
{
    QVector<int> out;
    // Only the first four steps are ever looked at, whatever `steps` is; for example, steps 6 with
    // enables 1,0,1,1 gives {0,2,3}.
    for (int s = 0; s < std::min(steps, 4); ++s)
        if (params.detectEnable[s])
            out << s;
    return out;
}

RegionSave::Outcome RegionSave::apply(DetectionSet &running, const Request &request, const SysParam &params,
                                      const Services &services)
{
    Outcome r;
    // Without an edited set nothing happens at all, not even the ignore clears.
    if (!request.edited)
        return r;
    // A null base skips the stale check.
    if (request.base && !running.equals(*request.base)) {
        LOG(WARNING) << "regions of camera " << running.cameraIndex + 1
                     << " changed since the editor opened them: the save is refused";
        r.stale = true;
        return r;
    }
    if (!running.equals(*request.edited)) {
        // Worked out before copyFrom, since afterwards running equals the edited set.
        const bool alignment = alignmentChanged(running, *request.edited);
        running.copyFrom(*request.edited);
        deselectAll(running);
        r.copiedSteps = params.moldSyncProd && running.CopyPara(params);
        // An invalid connection skips the save; applied is still set below.
        r.saved = services.db.isValid() && running.save(services.db);
        if (!r.saved)
            LOG(ERROR) << "regions of camera " << running.cameraIndex + 1 << " could not be saved";
        else if (services.afterSave)
            services.afterSave();
        r.applied = true;
        if (services.retrain) {
            Retrain retrain;
            retrain.camera = running.cameraIndex;
            retrain.steps = enabledSteps(params, detectionsPerCamera);
            retrain.prepareAlignment = alignment;
            services.retrain(retrain);
        }
    }
    // Ignored points under deleted areas are cleared once the deletion is saved.
    if (services.pictures) {
        for (const IgnoreClear &clear : request.ignoreClears) {
            // A null rect clears every ignored point of the step.
            if (clear.rect.isNull())
                services.pictures->clearIgnoreAll(clear.step);
            else
                services.pictures->clearIgnore(clear.step, clear.rect);
        }
    }
    return r;
}

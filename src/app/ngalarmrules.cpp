/*
 * Decides from the view's Facts whether Don't Detect or Add As Template is refused and, if not,
 * which camera it acts on; a refusal leaves the camera at 0.
 */
#include "ngalarmrules.h"

#include <QtGlobal>

namespace NgAlarmRules {

namespace {
bool allShown(const Facts &f) { return f.cameraCount > 1 && f.shownCamera >= f.cameraCount; }
// Clamps the shown index into 0..count-1, so a camera count of 0 still gives camera 0.
int shown(const Facts &f) { return qBound(0, f.shownCamera, qMax(0, f.cameraCount - 1)); }
Target refused(Refusal r)
{
    Target t;
    t.refusal = r;
    return t;
}
} // namespace

Target dontDetect(const Facts &f)
{
    if (f.doorRule && !f.doorReleased)
        return refused(Refusal::OpenDoorFirst);
    Target t;
    if (allShown(f)) {
        t.allCameras = true;
        return t;
    }
    if (f.shownCameraOk && f.ngShown)
        return refused(Refusal::SwitchToNgCamera);
    t.camera = shown(f);
    return t;
}

Target addTemplate(const Facts &f)
{
    // Checked before the door, so a good camera or the all-cameras view reports the camera switch
    // rather than the door.
    if (allShown(f) || f.shownCameraOk)
        return refused(Refusal::SwitchToNgCamera);
    if (f.doorRule && !f.doorReleased)
        return refused(Refusal::OpenDoorFirst);
    if (f.maxTemplates <= 1)
        return refused(Refusal::OneTemplateOnly);
    Target t;
    t.camera = shown(f);
    return t;
}

} // namespace NgAlarmRules

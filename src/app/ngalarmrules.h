#pragma once

// What the operator's actions in the NG alarm view may do: which are refused (and why), and on
// which camera "Don't Detect" and "Add As Template" act. Pure rules over what the view shows.
namespace NgAlarmRules {

enum class Refusal {
    None,
    OpenDoorFirst,     // the safety door must be opened before the alarm is lifted
    SwitchToNgCamera,  // the shown camera is not an NG one (or all cameras are shown)
    OneTemplateOnly,   // a single template per step: nothing can be added
};

struct Facts {
    int shownCamera = 0;        // == cameraCount: all cameras shown
    int cameraCount = 1;
    bool shownCameraOk = true;  // the verdict of the camera shown (the first when all are)
    bool ngShown = false;       // the last verdict had an NG camera
    bool doorRule = false;      // safetyDoorClearsAlarm
    bool doorReleased = false;  // the door opened since the stop
    int maxTemplates = 1;
};

struct Target {
    Refusal refusal = Refusal::None;
    bool allCameras = false;
    int camera = 0;
};

// "Don't Detect", after the login: every camera when all are shown, else the shown camera
// unless it is a good one beside an NG.
Target dontDetect(const Facts &f);
// "Add As Template": the shown camera, which must be an NG one.
Target addTemplate(const Facts &f);

} // namespace NgAlarmRules

#pragma once

#include "base/systemlimits.h"

#include <cstdint>

// The system parameter record. Only signed 32-bit integers and the password array, so a
// whole-record copy is a plain memberwise copy. Field order follows the declaration order
// used everywhere (camera index c = 0..7, detection index k = 0..7).
struct SysParam {
    int32_t exposeTime[SystemLimits::kCameras];
    int32_t adjustPlus[SystemLimits::kCameras];
    int32_t sharp[SystemLimits::kCameras];
    int32_t contrast[SystemLimits::kCameras];
    int32_t gamma[SystemLimits::kCameras];
    int32_t mirrorH[SystemLimits::kCameras];
    int32_t mirrorV[SystemLimits::kCameras];
    int32_t distance[SystemLimits::kCameras];
    int32_t tempRange[SystemLimits::kCameras];
    int32_t trigInDelay[SystemLimits::kStepTimers];
    int32_t stepTrigger[2];      // derived: input that starts step timer 0/1; 255 = either side input
    int32_t outInitState[SystemLimits::kBoardSignals];    // idle level of output 1..10: 0 "Break", 1 "Close"
    int32_t semiAuto;
    int32_t detectEnable[SystemLimits::kMachineSteps];     // derived: product A, mould A, product B, mould B
    int32_t moldSyncProd;
    int32_t stopClampOnStop;
    int32_t motionCorrection;    // -1 off, 0 on
    int32_t cutEjectorWhenClamping;
    int32_t isPswUsed;
    int32_t templateAutoUpdate;
    int32_t prodDetectEnable;
    int32_t boundCameraCount;    // derived: serial rows holding a serial
    int32_t maxTemplates;
    int32_t maxNgImages;
    int32_t maxOkImages;
    int32_t screenOffTime;
    int32_t cameraSpeed;
    int32_t amplify;
    int32_t autoLogoutTime;
    int32_t moldRecheckTimes;
    int32_t ejectorPulse;
    int32_t clampPulse;
    int32_t inputTime;
    int32_t debounceTime;
    int32_t alarmDuration;
    int32_t filterSize;
    int32_t alarmArea;
    int32_t noEjectorSignalInProd;
    int32_t ejectorPulseOnProdNg;
    int32_t input4Function;      // 0 RSV, 1 Open, 2 Safety, 3 Back
    int32_t cutClampAfterMoldOk;
    int32_t cutEjectorAfterProdOk;
    int32_t okNgPulseOutputs;
    int32_t cutEjectorOnProdAlarm;
    int32_t cutClampOnMoldAlarm;
    int32_t separateDetectSignals;
    int32_t tempAlarmNoStop;
    int32_t pswNoDetect;
    int32_t pswAddTemplate;
    int32_t pswStopDetect;
    int32_t safetyDoorClearsAlarm;
    int32_t defectEnable;
    int32_t spotEnable;
    int32_t ignoreAreaEnable;
    int32_t manualLocateEnable;
    int32_t showAllParams;
    int32_t safetyDoorTriggersDetect;
    int32_t reserved1;
    int32_t useStatistics;
    int32_t output4Function;     // 0 RSV, 1 Clmp, 2 Thim, 3 Alrm
    int32_t offset;
    int32_t showNgImage;
    int32_t realtimeRoi;
    int32_t useLog;
    int32_t reserved2;
    int32_t matchTemplateBrightness;
    int32_t angleCorrection;
    int32_t ioPort;              // 0-based serial port number of the IO board
    int32_t colorCamera[SystemLimits::kCameras];
    int32_t grayChannel;
    int32_t noLensOptimization;
    int32_t cameraEnable[SystemLimits::kCameras];
    int32_t minSpot;
    int32_t showManualSnapshot;
    int32_t showFactoryParams;
    int32_t temperatureWaveform;
    int32_t machineType;         // 0 standard, 1 two-colour, 2 turntable
    int32_t machineTypeSetting;
    int32_t moldSelect;          // 0 left, 1 right, 2 all
    int32_t preCut;
    int32_t autoExposureOn;
    int32_t autoShading;
    int32_t blackAreaEnable;
    int32_t whiteAreaEnable;
    int32_t whiteNumberEnable;
    int32_t temperatureEnable;
    int32_t similarityEnable;
    int32_t angle;
    int32_t reservedScratch;
    char password[100];          // protected form (salted hash) or legacy clear text, zero-terminated
    int32_t reserved3;
    int32_t detectCount;
    int32_t detectTrigger[10];
    int32_t detectIoMask[10];
    int32_t detectCutMode[10];
    int32_t inputNameChoice[SystemLimits::kBoardSignals];
    int32_t outputNameChoice[SystemLimits::kBoardSignals];
    int32_t continuousTimedDetect;
    int32_t useExternalTrigger;
    int32_t tempRecordInterval;
    int32_t reservedA[16];
    int32_t paramGroupIndex;     // kept in sysadd.txt
    int32_t firstDelay;
    int32_t secondDelay;
    int32_t reservedB[6];
};

// The record's sizes come from the system's limits; its layout stays the one of the stored
// records whatever they are set to.
static_assert(sizeof(SysParam) == 1164, "the parameter record's layout changed");

// A record holding the initial values of every field (before anything is loaded).
SysParam initialSysParam();

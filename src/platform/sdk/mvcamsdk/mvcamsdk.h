#pragma once
// Area-scan camera SDK "MVCAMSDK": the functions the MindCamera backend calls, with our own
// structures, plus a simulation interface (MindSim_*) through which tests configure devices,
// feed frames and disconnects, and read back every setting call.
#ifdef __cplusplus
extern "C" {
#endif

typedef int CameraHandle;
typedef int CameraSdkStatus;  // 0 = success

#define MIND_STATUS_OK 0
#define MIND_STATUS_FAILED (-1)
#define MIND_STATUS_NO_DEVICE (-2)

#define MIND_ISP_MONO8 0x01080001u
#define MIND_ISP_RGB8 0x02180014u

typedef struct MindDeviceInfo {
    char productSeries[32];
    char productName[32];
    char friendlyName[32];
    char serial[32];        // not necessarily zero-terminated when all 32 bytes are used
    char portType[32];
    int instance;
} MindDeviceInfo;

typedef struct MindRange {
    int min;
    int max;
} MindRange;

typedef struct MindCapability {
    int isMonochrome;      // 1: monochrome sensor
    int maxWidth;
    int maxHeight;
    MindRange sharpness;
    MindRange contrast;
    MindRange gamma;
} MindCapability;

typedef struct MindResolution {
    int index;             // 255: custom resolution
    int offsetX, offsetY;
    int fovWidth, fovHeight;
    int width, height;     // output size
} MindResolution;

typedef struct MindFrameHead {
    int width;
    int height;
    unsigned int mediaType;  // MIND_ISP_* of the raw buffer as the sensor produced it
    unsigned int bytes;
} MindFrameHead;

typedef void (*MindFrameCallback)(CameraHandle h, unsigned char *raw, MindFrameHead *head,
                                  void *context);
// status 0: connection lost, 1: connected again; other values are informational.
typedef void (*MindConnectionCallback)(CameraHandle h, unsigned int status, void *context);

CameraSdkStatus CameraSetSysOption(const char *name, const char *value);
CameraSdkStatus CameraEnumerateDevice(MindDeviceInfo *list, int *count);
CameraSdkStatus CameraInit(const MindDeviceInfo *info, int paramLoadMode, int team,
                           CameraHandle *handle);
CameraSdkStatus CameraUnInit(CameraHandle h);
CameraSdkStatus CameraGetCapability(CameraHandle h, MindCapability *cap);
CameraSdkStatus CameraGetImageResolution(CameraHandle h, MindResolution *res);
CameraSdkStatus CameraSetImageResolution(CameraHandle h, const MindResolution *res);
CameraSdkStatus CameraSetIspOutFormat(CameraHandle h, unsigned int format);
CameraSdkStatus CameraSetMonochrome(CameraHandle h, int enable);
CameraSdkStatus CameraSetMediaType(CameraHandle h, int index);
CameraSdkStatus CameraSetConnectionStatusCallback(CameraHandle h, MindConnectionCallback cb,
                                                  void *context);
CameraSdkStatus CameraSetCallbackFunction(CameraHandle h, MindFrameCallback cb, void *context,
                                          MindFrameCallback *old);
CameraSdkStatus CameraCommonCall(CameraHandle h, const char *command, char *result, int size);
CameraSdkStatus CameraSetAeState(CameraHandle h, int enable);
CameraSdkStatus CameraSetAeTarget(CameraHandle h, int target);
CameraSdkStatus CameraSetAeExposureRange(CameraHandle h, double minUs, double maxUs);
CameraSdkStatus CameraSetAntiFlick(CameraHandle h, int enable);
CameraSdkStatus CameraGetExposureTime(CameraHandle h, double *us);
CameraSdkStatus CameraSetExposureTime(CameraHandle h, double us);
CameraSdkStatus CameraGetAnalogGain(CameraHandle h, int *gain);
CameraSdkStatus CameraSetAnalogGain(CameraHandle h, int gain);
CameraSdkStatus CameraGetAeAnalogGainRange(CameraHandle h, int *min, int *max);
CameraSdkStatus CameraSetSharpness(CameraHandle h, int value);
CameraSdkStatus CameraGetSharpness(CameraHandle h, int *value);
CameraSdkStatus CameraSetContrast(CameraHandle h, int value);
CameraSdkStatus CameraGetContrast(CameraHandle h, int *value);
CameraSdkStatus CameraSetGamma(CameraHandle h, int value);
CameraSdkStatus CameraGetGamma(CameraHandle h, int *value);
CameraSdkStatus CameraSetOnceWB(CameraHandle h);
CameraSdkStatus CameraSetWbMode(CameraHandle h, int manual);
CameraSdkStatus CameraSetMirror(CameraHandle h, int direction, int enable);
CameraSdkStatus CameraSetFrameSpeed(CameraHandle h, int speed);
CameraSdkStatus CameraSetTriggerMode(CameraHandle h, int mode);
CameraSdkStatus CameraLoadParameter(CameraHandle h, int team);
CameraSdkStatus CameraPlay(CameraHandle h);
CameraSdkStatus CameraStop(CameraHandle h);
// Turns a raw buffer into the output format chosen with CameraSetIspOutFormat.
CameraSdkStatus CameraImageProcess(CameraHandle h, const unsigned char *raw, unsigned char *out,
                                   MindFrameHead *head);

// ---- Simulation (stand-in only) ----
void MindSim_Reset(void);
// Adds a device; returns its index. Raw frames of a colour sensor are RGB8, of a monochrome
// sensor Mono8.
int MindSim_AddDevice(const char *serial, int monochrome, int width, int height);
void MindSim_SetOpenFailure(int device, int fail);
void MindSim_SetPresent(int device, int present);  // absent devices do not enumerate
void MindSim_SetRanges(int device, int sharpMin, int sharpMax, int contrastMin, int contrastMax,
                       int gammaMin, int gammaMax, int gainMin, int gainMax);
// Values the device reports after CameraLoadParameter (defaults) and CameraGet*.
void MindSim_SetValues(int device, double exposureUs, int gain, int sharpness, int contrast,
                       int gamma);
// Delivers one raw frame through the frame callback of an opened, playing device, on the
// caller's thread. Returns 1 when a callback ran.
int MindSim_PushFrame(int device, const unsigned char *raw, unsigned int bytes, int width,
                      int height);
// Reports a connection status through the connection callback.
void MindSim_SetConnection(int device, unsigned int status);
int MindSim_IsOpen(int device);
int MindSim_IsPlaying(int device);
// Every call made to the device since the last clear, one per line: "Function arg arg".
int MindSim_Calls(int device, char *buffer, int size);
void MindSim_ClearCalls(int device);

#ifdef __cplusplus
}
#endif

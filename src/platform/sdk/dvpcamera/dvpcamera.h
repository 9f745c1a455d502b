#pragma once
// Area-scan camera SDK "DVPCamera": the functions the Do3thinkCamera backend calls, with our
// own structures, plus a simulation interface (DvpSim_*) through which tests configure
// devices, feed frames and disconnects, and read back every setting call.
#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int dvpHandle;
typedef int dvpStatus;

// This SDK reports success as 1.
#define DVP_STATUS_OK 1
#define DVP_STATUS_FAILED (-1)

#define DVP_FORMAT_RGB24 10  // packed 24-bit colour, bytes r, g, b
#define DVP_FORMAT_MONO8 30

#define DVP_STREAM_STOPPED 0
#define DVP_STREAM_PAUSED 1
#define DVP_STREAM_RUNNING 2

#define DVP_EVENT_DISCONNECTED 7
#define DVP_STREAM_EVENT_FRAME 2

typedef struct DvpCameraInfo {
    char vendor[64];
    char model[64];
    char serial[64];
    char friendlyName[64];  // the name dvpOpenByName takes
    char portInfo[64];
} DvpCameraInfo;

typedef struct DvpRegion {
    int x, y, w, h;
} DvpRegion;

typedef struct DvpFrame {
    int format;       // DVP_FORMAT_*
    int width, height;
    unsigned int bytes;
    unsigned long long frameId;
} DvpFrame;

typedef int (*DvpEventCallback)(dvpHandle h, int event, void *context, int param);
typedef int (*DvpStreamCallback)(dvpHandle h, int event, void *context, DvpFrame *frame,
                                 void *data);

dvpStatus dvpRefresh(unsigned int *count);
dvpStatus dvpEnum(unsigned int index, DvpCameraInfo *info);
dvpStatus dvpOpenByName(const char *name, int mode, dvpHandle *handle);
dvpStatus dvpClose(dvpHandle h);
dvpStatus dvpIsValid(dvpHandle h, int *valid);
dvpStatus dvpGetStreamState(dvpHandle h, int *state);
dvpStatus dvpStart(dvpHandle h);
dvpStatus dvpStop(dvpHandle h);
dvpStatus dvpSetGammaState(dvpHandle h, int on);
dvpStatus dvpSetContrastState(dvpHandle h, int on);
dvpStatus dvpSetSharpnessState(dvpHandle h, int on);
dvpStatus dvpSetTargetFormat(dvpHandle h, int format);
dvpStatus dvpSetConfigString(dvpHandle h, const char *name, const char *value);
dvpStatus dvpSetAeOperation(dvpHandle h, int operation);
dvpStatus dvpGetRoi(dvpHandle h, DvpRegion *roi);
dvpStatus dvpSetRoi(dvpHandle h, DvpRegion roi);
dvpStatus dvpSetLinkTimeout(dvpHandle h, unsigned int ms);
dvpStatus dvpRegisterEventCallback(dvpHandle h, DvpEventCallback cb, int event, void *context);
dvpStatus dvpRegisterStreamCallback(dvpHandle h, DvpStreamCallback cb, int event, void *context);
dvpStatus dvpSetExposure(dvpHandle h, double us);
dvpStatus dvpGetExposure(dvpHandle h, double *us);
dvpStatus dvpSetAnalogGain(dvpHandle h, float gain);
dvpStatus dvpGetAnalogGain(dvpHandle h, float *gain);
dvpStatus dvpSetSharpness(dvpHandle h, int value);
dvpStatus dvpGetSharpness(dvpHandle h, int *value);
dvpStatus dvpSetContrast(dvpHandle h, int value);
dvpStatus dvpGetContrast(dvpHandle h, int *value);
dvpStatus dvpSetGamma(dvpHandle h, int value);
dvpStatus dvpGetGamma(dvpHandle h, int *value);
dvpStatus dvpSetTriggerState(dvpHandle h, int on);
dvpStatus dvpSetTriggerSource(dvpHandle h, int source);
dvpStatus dvpLoadDefault(dvpHandle h);

// ---- Simulation (stand-in only) ----
void DvpSim_Reset(void);
int DvpSim_AddDevice(const char *serial, const char *name, int width, int height);
void DvpSim_SetOpenFailure(int device, int fail);
void DvpSim_SetRefreshFailure(int fail);
void DvpSim_SetEnumFailure(int device, int fail);
void DvpSim_SetPresent(int device, int present);
void DvpSim_SetDefaults(int device, double exposureUs, float gain, int sharpness, int contrast,
                        int gamma);
// Delivers one frame through the stream callback of a running device on the caller's thread;
// returns 1 when a callback ran.
int DvpSim_PushFrame(int device, int format, const unsigned char *data, unsigned int bytes,
                     int width, int height);
// Raises the disconnect event and marks the device absent until DvpSim_SetPresent(1).
void DvpSim_Disconnect(int device);
int DvpSim_StreamState(int device);
int DvpSim_Calls(int device, char *buffer, int size);
// The named call ("dvpSetAnalogGain") waits ms before it acts, holding no lock (a device
// answering late, or a call stuck on a device that went away); 0 = at once.
void DvpSim_SetCallDelay(int device, const char *call, int ms);
// std::hash of the id of the thread that made the device's last recorded call.
unsigned long long DvpSim_LastCallThread(int device);
void DvpSim_ClearCalls(int device);

#ifdef __cplusplus
}
#endif

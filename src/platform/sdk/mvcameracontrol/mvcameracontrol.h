#pragma once
// Camera SDK "MVCameraControl": the functions the HikCamera backend calls, with our own
// structures. This implementation runs on Aravis, so every GigE Vision or USB3 Vision camera
// Aravis reaches is a device here, and features are GenICam feature names.
#ifdef __cplusplus
extern "C" {
#endif

#define MV_OK 0
#define MV_E_HANDLE 0x80000000u
#define MV_E_SUPPORT 0x80000001u
#define MV_E_PARAMETER 0x80000004u
#define MV_E_CALLORDER 0x80000005u
#define MV_E_NODATA 0x80000007u
#define MV_E_RESOURCE 0x80000006u
#define MV_E_ACCESS_DENIED 0x80000203u
#define MV_E_GC_GENERIC 0x80000100u

// Transport layers for MV_CC_EnumDevices.
#define MV_GIGE_DEVICE 0x00000001u
#define MV_USB_DEVICE 0x00000004u

// Exception message: the device was lost.
#define MV_EXCEPTION_DEV_DISCONNECT 0x00008001u

// Pixel types (GenICam PFNC codes).
#define MV_PIXEL_MONO8 0x01080001u
#define MV_PIXEL_BAYER_GR8 0x01080008u
#define MV_PIXEL_BAYER_RG8 0x01080009u
#define MV_PIXEL_BAYER_GB8 0x0108000Au
#define MV_PIXEL_BAYER_BG8 0x0108000Bu
#define MV_PIXEL_RGB8 0x02180014u
#define MV_PIXEL_BGR8 0x02180015u

#define MV_MAX_DEVICES 256

typedef struct MvDeviceInfo {
    unsigned int layerType;        // MV_GIGE_DEVICE or MV_USB_DEVICE
    char manufacturerName[64];     // "GEV:" + the device's vendor name (see the README)
    char modelName[64];
    char serialNumber[64];
    char address[64];              // IP address of a GigE Vision device, else empty
    char deviceId[128];            // Aravis device id
} MvDeviceInfo;

typedef struct MvDeviceInfoList {
    unsigned int deviceCount;
    MvDeviceInfo *devices[MV_MAX_DEVICES];  // owned by the library, valid until the next enumeration
} MvDeviceInfoList;

typedef struct MvFrameInfo {
    unsigned short width;
    unsigned short height;
    unsigned int pixelType;
    unsigned int frameNumber;
    unsigned int frameLength;      // bytes of data
} MvFrameInfo;

typedef struct MvIntValue {
    long long current, max, min, increment;
} MvIntValue;

typedef struct MvFloatValue {
    float current, max, min;
} MvFloatValue;

typedef struct MvEnumValue {
    unsigned int current;
    char currentSymbol[64];        // the entry's GenICam name
} MvEnumValue;

typedef struct MvStringValue {
    char current[256];
} MvStringValue;

typedef struct MvConvertParam {
    unsigned short width;
    unsigned short height;
    unsigned int srcPixelType;
    const unsigned char *srcData;
    unsigned int srcLength;
    unsigned int dstPixelType;     // MV_PIXEL_RGB8 is supported
    unsigned char *dstBuffer;
    unsigned int dstBufferSize;
    unsigned int dstLength;        // out
} MvConvertParam;

typedef void (*MvImageCallback)(unsigned char *data, MvFrameInfo *info, void *user);
typedef void (*MvExceptionCallback)(unsigned int message, void *user);

int MV_CC_EnumDevices(unsigned int layers, MvDeviceInfoList *list);
int MV_CC_CreateHandle(void **handle, const MvDeviceInfo *info);
int MV_CC_DestroyHandle(void *handle);
int MV_CC_OpenDevice(void *handle, unsigned int accessMode, unsigned short switchoverKey);
int MV_CC_CloseDevice(void *handle);
int MV_CC_RegisterImageCallBack(void *handle, MvImageCallback cb, void *user);
int MV_CC_RegisterExceptionCallBack(void *handle, MvExceptionCallback cb, void *user);
int MV_CC_StartGrabbing(void *handle);
int MV_CC_StopGrabbing(void *handle);
int MV_CC_SetEnumValue(void *handle, const char *name, unsigned int value);
// Enumeration entries by GenICam name ("Off", "Line0"): entry values differ between makers.
int MV_CC_SetEnumValueByString(void *handle, const char *name, const char *entry);
int MV_CC_GetEnumValue(void *handle, const char *name, MvEnumValue *value);
int MV_CC_SetFloatValue(void *handle, const char *name, float value);
int MV_CC_GetFloatValue(void *handle, const char *name, MvFloatValue *value);
int MV_CC_SetIntValue(void *handle, const char *name, long long value);
int MV_CC_GetIntValue(void *handle, const char *name, MvIntValue *value);
int MV_CC_SetBoolValue(void *handle, const char *name, int value);
int MV_CC_GetBoolValue(void *handle, const char *name, int *value);
int MV_CC_SetCommandValue(void *handle, const char *name);
int MV_CC_GetStringValue(void *handle, const char *name, MvStringValue *value);
int MV_CC_GetExposureTime(void *handle, MvFloatValue *value);
int MV_CC_GetGain(void *handle, MvFloatValue *value);
int MV_CC_GetGamma(void *handle, MvFloatValue *value);
int MV_CC_GetSharpness(void *handle, MvIntValue *value);
int MV_CC_ConvertPixelType(void *handle, MvConvertParam *param);

// ---- Stand-in only ----
// Makes Aravis' in-process fake camera ("Fake" interface) enumerable. The environment variable
// MV_ARAVIS_FAKE=1 does the same at the first enumeration.
void MvSim_EnableFakeInterface(void);

#ifdef __cplusplus
}
#endif

/*
 * Gives the record its start values: every field is zero except the output idle levels, detection
 * step 1, the camera enables, detectCount and tempRecordInterval.
 */
#include "sysparam.h"

#include <cstring>

SysParam initialSysParam()
{
    SysParam p;
    // Zeroing first also clears the password array.
    std::memset(&p, 0, sizeof p);
    for (int32_t &v : p.outInitState)
        v = 1;
    p.detectEnable[1] = 1;
    for (int32_t &v : p.cameraEnable)
        v = 1;
    p.detectCount = 2;
    p.tempRecordInterval = 30;
    return p;
}

#pragma once

// Reads the call logs of the simulated camera SDKs as lists of lines.
#include <dvpcamera.h>
#include <mvcamsdk.h>

#include <QString>
#include <QStringList>

#include <vector>

inline QStringList dvpCalls(int device)
{
    std::vector<char> buffer(1 << 16);
    DvpSim_Calls(device, buffer.data(), int(buffer.size()));
    return QString::fromLatin1(buffer.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline QStringList mindCalls(int device)
{
    std::vector<char> buffer(1 << 16);
    MindSim_Calls(device, buffer.data(), int(buffer.size()));
    return QString::fromLatin1(buffer.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

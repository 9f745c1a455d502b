#pragma once

#include <QMutex>

// Plain mutexes shared between threads. MonitorCore owns one set for the whole run and hands
// each lock to the parts that share it.
struct SharedLocks {
    QMutex ioMutex;                 // IO thread <-> GUI thread: wanted outputs, input word
    QMutex imageStoreMutex;         // result picture hand-off to the saving thread
    QMutex cameraMutex[8];          // SDK callback threads <-> GUI thread: frame buffers
    QMutex cameraImageMutex[8];     // per-camera picture slots of the saving thread
};

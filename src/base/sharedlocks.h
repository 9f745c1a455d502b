#pragma once

#include <QMutex>

// Plain mutexes shared between threads, created once at start-up and kept for the whole run.
struct SharedLocks {
    QMutex ioMutex;                 // IO thread <-> GUI thread: wanted outputs, input word
    QMutex imageStoreMutex;         // result picture hand-off to the saving thread
    QMutex cameraMutex[8];          // SDK callback threads <-> GUI thread: frame buffers
    QMutex cameraImageMutex[8];     // per-camera picture slots of the saving thread

    static SharedLocks &instance();
};

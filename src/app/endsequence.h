#pragma once

#include <functional>

#include <QString>

// The common ways the program ends: exit, power-off, restart and language change. What the
// operation record, the cameras and the databases do at that moment is handed in as hooks so
// each caller (settings pages, Modbus, tests) uses the same sequence.
struct EndHooks {
    std::function<void(const QString &)> record;    // one line into the operation record
    std::function<void()> flushAll;                 // close the databases (FLushAll)
    std::function<void(const QString &)> showMessage;
    std::function<void()> closeCameras;
    std::function<void(int)> sleepMs;               // waits; tests pass a no-op
    std::function<void(int)> exitProgram;           // ends the event loop with a status
    std::function<void()> cutClamping;              // clamping cut and reported by the board, first of all
};

namespace EndSequence {

enum class Kind { PowerOff, Restart, LanguageChange };

// "Exiting monitor system Manually": record, save the parameters, show the exit note, close the
// cameras when asked (advanced page), wait 1000 ms, exit with status 0.
void exitProgram(const EndHooks &hooks, bool closeCameras);

// Power-off, restart, language change: record the reason, save the parameters, wait 1000 ms,
// FLushAll, then the platform's restart (restart, language change) or power-off.
void shutDown(const EndHooks &hooks, Kind kind, const QString &reason);

} // namespace EndSequence

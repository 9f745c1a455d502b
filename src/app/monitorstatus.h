#pragma once

// Modbus read register 3: what keeps the monitor from allowing clamping, one bit each, for the
// plant's networking program (0 = nothing wrong).
namespace MonitorStatus {

constexpr int kRegister = 3;

enum Bit : int {
    IoBoardSilent = 1 << 0,        // no valid reply from the IO board for a second
    IoBoardNotApplying = 1 << 1,   // the board's reports have not shown the wanted outputs for a second
    CameraLost = 1 << 2,           // a camera is not connected
    ClampingHeld = 1 << 3,         // clamping held cut until a mould step judges OK
    ParamsDamaged = 1 << 4,        // PARAM.db damaged without a good copy: detection stopped
    ParamsRestored = 1 << 5,       // PARAM.db was damaged, refused (a link, a special file) or missing,
                                   // and its last good copy restored at start (this one or an earlier
                                   // one): clamping held cut until a setter confirms the settings
    RecordsNotWriting = 1 << 6,    // a record store (operation record, statistics, pictures) cannot write
    IoLinkDegraded = 1 << 7,       // over the last 10 s more than 1 board reply in 100 came late (> 100 ms) or garbled
};

} // namespace MonitorStatus

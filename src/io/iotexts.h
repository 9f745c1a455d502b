#pragma once

#include "base/language.h"

// Operator-visible texts of the machine IO: {simplified Chinese, English, traditional Chinese,
// Japanese}.
namespace IoTexts {

// State of the IO board link (ControlPort::linkStatusText)
extern const LangText LinkRunning;
extern const LangText LinkPortMissing;       // %1 = device
extern const LangText LinkBoardSilent;
extern const LangText LinkHeartbeatStalled;
extern const LangText LinkStopped;

// State of the Modbus server (ModbusServer::statusText)
extern const LangText ModbusListening;       // %1 = address, %2 = port
extern const LangText ModbusNotListening;    // %1 = port

} // namespace IoTexts

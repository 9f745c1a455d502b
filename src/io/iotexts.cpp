/*
 * Defines the operator-visible texts for the IO board link state and the Modbus server state. Each
 * text has four translations, in the language order the header gives. Placeholders are filled by
 * the callers in numbered order.
 */
#include "iotexts.h"

namespace IoTexts {

const LangText LinkRunning = {{"IO板通讯正常", "IO board connected",
                               "IO板通訊正常", "IOボード通信正常"}};
// %1 receives the device name through arg in linkStatusText, so every translation must keep it.
const LangText LinkPortMissing = {{"IO板串口 %1 无法打开", "IO board port %1 cannot be opened",
                                   "IO板串列埠 %1 無法開啟", "IOボードのシリアルポート %1 を開けません"}};
const LangText LinkBoardSilent = {{"IO板无应答", "IO board does not answer",
                                   "IO板無回應", "IOボードが応答しません"}};
const LangText LinkHeartbeatStalled = {{"主线程超过10秒无响应，IO通讯已暂停",
                                        "Main thread stalled over 10 s, IO traffic paused",
                                        "主執行緒超過10秒無回應，IO通訊已暫停",
                                        "メインスレッドが10秒以上応答せず、IO通信を一時停止中"}};
const LangText LinkStopped = {{"IO线程未运行", "IO thread not running",
                               "IO執行緒未執行", "IOスレッドが動作していません"}};

// %1 is the address and %2 is the port. Each language may place them where its grammar needs, as
// long as both numbers stay.
const LangText ModbusListening = {{"Modbus服务已启动：%1 端口 %2",
                                   "Modbus server listening on %1 port %2",
                                   "Modbus服務已啟動：%1 連接埠 %2",
                                   "Modbusサーバー待受中：%1 ポート %2"}};
const LangText ModbusNotListening = {{"Modbus服务无法监听端口 %1",
                                      "Modbus server cannot listen on port %1",
                                      "Modbus服務無法監聽連接埠 %1",
                                      "Modbusサーバーはポート %1 で待受できません"}};

} // namespace IoTexts

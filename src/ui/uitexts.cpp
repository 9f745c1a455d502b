#include "uitexts.h"

namespace UiTexts {

const LangText Yes = {{"是", "Yes", "是", "はい"}};
const LangText No = {{"否", "No", "否", "いいえ"}};
const LangText Ok = {{"确定", "OK", "確定", "OK"}};
const LangText Cancel = {{"取消", "Cancel", "取消", "キャンセル"}};
const LangText Notice = {{"提示", "Notice", "提示", "お知らせ"}};
const LangText Question = {{"请确认", "Please confirm", "請確認", "確認してください"}};
const LangText EnterPassword = {{"请输入密码", "Please enter the password", "請輸入密碼",
                                 "パスワードを入力してください"}};
const LangText Space = {{"空格", "Space", "空格", "スペース"}};

const LangText StartDetect = {{"开始检测", "Start", "開始檢測", "検査開始"}};
const LangText StopDetect = {{"停止检测", "Stop", "停止檢測", "検査停止"}};
const LangText StateStopped = {{"停止中", "Stopped", "停止中", "停止中"}};
const LangText StateSampling = {{"取样中", "Sampling", "取樣中", "サンプリング中"}};
const LangText StateDetecting = {{"检测中", "Detecting", "檢測中", "検査中"}};
const LangText StateDone = {{"检测完", "Detected", "檢測完", "検査完了"}};
const LangText StateWaiting = {{"等待中", "Waiting", "等待中", "待機中"}};
const LangText CycleSeconds = {{"周期%1秒", "Cycle %1 s", "週期%1秒", "サイクル%1秒"}};
const LangText Counters = {{"总数 %1   NG数 %2", "Total %1   NG %2", "總數 %1   NG數 %2", "総数 %1   NG数 %2"}};
const LangText MachineSafe = {{"机器连接正常", "Machine link normal", "機器連接正常", "機械との接続は正常です"}};

} // namespace UiTexts

namespace UiTexts {

const LangText SafetyNgStop = {{"NG报警：已禁止合模", "NG alarm: clamping cut", "NG報警：已禁止合模", "NG警報：型締め禁止"}};
const LangText SafetyIoBoardSilent = {{"IO板无应答", "IO board not answering", "IO板無應答", "IOボード応答なし"}};
const LangText SafetyIoBoardNotApplying = {{"IO板未执行输出", "IO board not applying the outputs", "IO板未執行輸出",
                                            "IOボードが出力を実行しない"}};
const LangText SafetyCameraLost = {{"相机断开", "Camera lost", "相機斷開", "カメラ切断"}};
const LangText SafetyClampingHeld = {{"合模保持禁止", "Clamping held cut", "合模保持禁止", "型締め禁止を保持中"}};
const LangText SafetyParamsDamaged = {{"参数损坏：检测已停止", "Settings damaged: detection stopped",
                                       "參數損壞：檢測已停止", "設定が破損：検査停止"}};
const LangText SafetyParamsRestored = {{"参数已从备份恢复", "Settings restored from the last good copy",
                                        "參數已從備份恢復", "設定をバックアップから復元しました"}};
const LangText SafetyRecordsNotWriting = {{"记录无法写入", "Records cannot be written", "記錄無法寫入",
                                           "記録を書き込めません"}};
const LangText CameraN = {{"相机%1", "Camera %1", "相機%1", "カメラ%1"}};

} // namespace UiTexts

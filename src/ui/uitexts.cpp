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

/*
 * Defines the operator-visible camera texts declared in the header, each a LangText whose four
 * translations keep the header's language order; the \r\n pairs break the two questions into three
 * lines, and %1 and %2 are left for the caller's arg() calls.
 */
#include "camera/cameratexts.h"

namespace CameraTexts {

const LangText NoCameraQuestion = {
    {"相机不可用，\r\n请检查连接！\r\n是否清除相机的序列号？",
     "The camera was unavailable, \r\n please check the connection! \r\nWhether to eliminate the SN of \r\n camera?",
     "相機不可用，\r\n請檢查連接！\r\n是否清除相機的序號？",
     "カメラが使用できません。\r\n接続を確認してください！\r\nカメラのシリアル番号を消去しますか？"}};
const LangText CountChangedQuestion = {
    {"相机数量已改变，\r\n请检查连接！\r\n是否清除相机序列号？",
     "The number of camera has changed,\r\n please check the connection! \r\n Do you clear the camera SN code?",
     "相機數量已改變，\r\n請檢查連接！\r\n是否清除相機序號？",
     "カメラの台数が変わりました。\r\n接続を確認してください！\r\nカメラのシリアル番号を消去しますか？"}};
const LangText SaveSerial = {
    {"保存序列号 %1：%2", "Save SN %1: %2", "儲存序號 %1：%2", "シリアル番号を保存 %1：%2"}};
// CameraStation fills %1 with its loss count, which starts at 1, and %2 with the camera's serial,
// so the first loss of camera "A1" reads "The 1th Camera Lost, A1".
const LangText CameraLost = {
    {"第%1次相机掉线，%2", "The %1th Camera Lost, %2", "第%1次相機斷線，%2",
     "%1回目のカメラ切断、%2"}};
const LangText CameraSwitchesTo = {
    {"相机%1切换到：", "Camera %1 switches to:", "相機%1切換到：", "カメラ%1の切替先："}};
const LangText SlotRepeating = {
    {"%1重复，请修改！", "%1 repeating, please revise!", "%1重複，請修改！",
     "%1が重複しています。修正してください！"}};
const LangText Confirm = {{"确认", "Confirm", "確認", "確認"}};
const LangText SlotEntry = {{"编号%1", "NO.%1", "編號%1", "番号%1"}};

}  // namespace CameraTexts

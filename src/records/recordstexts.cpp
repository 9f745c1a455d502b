/*
 * Defines the records' operator texts as LangText values, each holding four translations in the
 * order the header gives; Text() picks one by language where a text is used.
 */
#include "recordstexts.h"

namespace RecordsTexts {

const LangText SafetyDoorTrigger = {{"安全门触发检测", "Safety door trigger detection",
                                     "安全門觸發檢測", "安全扉トリガー検出"}};
// Ends in a colon because noteText appends the method text directly after it.
const LangText AlarmClearMethod = {{"报警解除方式：", "Alarm clear method:",
                                    "警報解除方式：", "アラーム解除方法："}};
const LangText DontDetect = {{"不检测", "Don't Detect", "不檢測", "検出しない"}};
const LangText AddAsTemplate = {{"添加为模板", "Add As Temp", "加入為模板", "テンプレートに追加"}};
const LangText RedetectToMould = {{"重新检测切换到模具检测", "Re-detect switch to mold detection",
                                   "重新檢測切換到模具檢測", "再検出で金型検出に切替"}};
const LangText Redetected = {{"已重新检测", "Re-detected", "已重新檢測", "再検出済み"}};
const LangText OkImageRedetect = {{"OK图片（重新检测）", "OK Image Re-detect",
                                   "OK圖片（重新檢測）", "OK画像（再検出）"}};

// The \r\n breaks split the message over three lines, and each translation has the same two
// breaks.
const LangText StatisticsFileError = {
    {"统计文件错误，请\r\n恢复参数组\r\n或联系供应商",
     "Res statistics file error, please \r\n restore parameter group \r\n or contact supplier",
     "統計檔案錯誤，請\r\n恢復參數組\r\n或聯絡供應商",
     "統計ファイルエラー。\r\nパラメータグループを復元するか\r\n販売元にご連絡ください"}};
const LangText RegularRecording = {{"定时记录", "Regular recording", "定時記錄", "定期記録"}};
const LangText NumberQualified = {{"合格数", "Number of qualified", "合格數", "合格数"}};
const LangText NumberAnomaly = {{"异常数", "Number of anomaly", "異常數", "異常数"}};
const LangText CurrentDay = {{"当天", "Current day", "當天", "当日"}};

// Each translation keeps %1, %2 and %3, whatever its word order, so the same arguments fill them
// in any language.
const LangText StoreFileMovedAside = {
    {"%1 已损坏（%2）：已移至 %3，并新建了文件",
     "%1 was damaged (%2): it was moved to %3 and a new file was started",
     "%1 已損壞（%2）：已移至 %3，並新建了檔案",
     "%1 が破損していました（%2）：%3 に移動し、新しいファイルを作成しました"}};
// This text and the two after it each take one placeholder, the name filled in where the text is
// used.
const LangText StoreRecreated = {{"%1 已丢失，已重新创建", "%1 was missing and was created again",
                                  "%1 已遺失，已重新建立", "%1 が見つからなかったため、再作成しました"}};
const LangText StatisticsCannotWrite = {{"生产统计无法写入：%1", "Result statistics cannot be written: %1",
                                         "生產統計無法寫入：%1", "生産統計を書き込めません：%1"}};
const LangText PicturesCannotWrite = {{"结果图片无法写入：%1", "Result pictures cannot be written: %1",
                                       "結果圖片無法寫入：%1", "結果画像を書き込めません：%1"}};

} // namespace RecordsTexts

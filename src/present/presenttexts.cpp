/*
 * Defines the presentation's texts in four languages and maps a detection step number to its name.
 * Judging by their contents, each LangText holds simplified Chinese, English, traditional Chinese
 * and Japanese strings in that order. Callers format them through Text() and QString::arg, so the
 * four strings of one text must carry the same %n placeholders, though their place in the sentence
 * may differ. stepName() is the only function: machine type 0 names two steps, any other type
 * names four side-specific steps, and any other step falls back to its 1-based number.
 */
#include "presenttexts.h"

namespace PresentTexts {

const LangText BannerNgStop = {{"NG报警：已禁止合模", "NG alarm: clamping cut", "NG報警：已禁止合模", "NG警報：型締め禁止"}};
// The settings file's name appears untranslated in all four strings.
const LangText BannerParamsDamaged = {{"参数文件 PARAM.db 已损坏：检测已停止，合模已切断",
                                       "Settings file PARAM.db is damaged: detection stopped, clamping cut",
                                       "參數檔案 PARAM.db 已損壞：檢測已停止，合模已切斷",
                                       "設定ファイル PARAM.db が破損：検査停止、型締め遮断"}};
// One placeholder, placed differently in each language's sentence. arg() matches it by number, not
// by position.
const LangText BannerParamsRestored = {{"参数取自 %1 的副本：确认前禁止合模",
                                        "Settings from the copy of %1: clamping cut until confirmed",
                                        "參數取自 %1 的副本：確認前禁止合模",
                                        "設定は %1 のコピー：確認まで型締め禁止"}};
// A short button-sized label, with no placeholder.
const LangText ConfirmRestoredSettings = {{"确认参数", "Confirm settings", "確認參數", "設定を確認"}};
const LangText BannerRecordsNotWriting = {{"记录无法写入（操作记录、统计或图片文件夹）",
                                           "Records cannot be written (operation record, statistics or picture folder)",
                                           "記錄無法寫入（操作記錄、統計或圖片資料夾）",
                                           "記録を書き込めません（操作記録、統計、画像フォルダ）"}};
const LangText BannerDetectionStopped = {{"检测已停止：模具未受保护",
                                          "Detection stopped: the mould is not protected",
                                          "檢測已停止：模具未受保護",
                                          "検査停止中：金型は保護されていません"}};
// The Next texts are whole instructions without placeholders, so they are shown through Text()
// with no arg() call.
const LangText NextNgStop = {{"取出模具中的产品，然后开关安全门重新检测",
                              "Take the part out of the mould, then open and close the safety door to re-detect",
                              "取出模具中的產品，然後開關安全門重新檢測",
                              "金型内の製品を取り除き、安全扉を開閉して再検出してください"}};
const LangText NextParamsDamaged = {{"请联系调机人员：参数恢复后才能继续生产",
                                     "Call a setter: production resumes once the settings are restored",
                                     "請聯繫調機人員：參數恢復後才能繼續生產",
                                     "段取り担当者を呼んでください：パラメータ復旧後に生産を再開できます"}};
const LangText NextConfirmSettings = {{"调机人员检查参数后，点右上角的确认按钮",
                                       "A setter checks the settings, then taps the confirm button at the top right",
                                       "調機人員檢查參數後，點右上角的確認按鈕",
                                       "段取り担当者が設定を確認し、右上の確認ボタンを押してください"}};
const LangText NextIoBoard = {{"检查IO板的连线和电源；通讯恢复前禁止合模",
                               "Check the IO board's cable and power; clamping stays cut until it answers",
                               "檢查IO板的連線和電源；通訊恢復前禁止合模",
                               "IOボードのケーブルと電源を確認してください。応答するまで型締め禁止です"}};
const LangText NextCamera = {{"检查相机的连线和电源；相机恢复前禁止合模",
                              "Check the camera's cable and power; clamping stays cut until it is back",
                              "檢查相機的連線和電源；相機恢復前禁止合模",
                              "カメラのケーブルと電源を確認してください。復帰するまで型締め禁止です"}};
// The English string escapes its quotation marks. Each language quotes the button names in its own
// marks: curly quotes in simplified Chinese, corner brackets in traditional Chinese and Japanese.
const LangText NextResampleChoose = {{"查看新模板，然后点右侧的“完成”或“放弃”",
                                      "Look at the new templates, then tap \"Done\" or \"Discard\" at the right",
                                      "查看新模板，然後點右側的「完成」或「放棄」",
                                      "新しいテンプレートを確認し、右の「完了」か「破棄」を押してください"}};
const LangText NextResampling = {{"开模：这一模的图片将成为新模板",
                                  "Open the mould: its pictures become the new templates",
                                  "開模：這一模的圖片將成為新模板",
                                  "型を開いてください：その画像が新しいテンプレートになります"}};
const LangText NextStart = {{"点“开始检测”保护模具", "Tap \"Start detection\" to protect the mould",
                             "點「開始檢測」保護模具", "「検出開始」を押して金型を保護してください"}};
const LangText NextNoInput = {{"没有机器信号：检查机器到IO板的信号线",
                               "No machine signal: check the signal cable from the machine to the IO board",
                               "沒有機器信號：檢查機器到IO板的信號線",
                               "機械の信号がありません：機械からIOボードへの信号線を確認してください"}};
const LangText NextClampingHeld = {{"开模检测：模腔检测合格后允许合模",
                                    "Open the mould: clamping is allowed once the cavity is judged OK",
                                    "開模檢測：模腔檢測合格後允許合模",
                                    "型を開いて検査してください：キャビティが OK なら型締めできます"}};
// The two re-sampling banners carry no placeholders and differ in each language only in wording.
const LangText BannerResampling = {{"重新取样中：这一模不检测", "Re-sampling: this mould opening is not judged",
                                    "重新取樣中：這一模不檢測", "テンプレート再取得中：この型開きは検査されません"}};
const LangText BannerResampleChoose = {{"新模板待确认：合模已切断", "New templates wait for a choice: clamping cut",
                                        "新模板待確認：合模已切斷", "新しいテンプレートの確認待ち：型締め禁止"}};
const LangText PanelNewTemplate = {{"新模板", "New template", "新模板", "新しいテンプレート"}};
const LangText StopsTitle = {{"今日NG停机", "Today's NG stops", "今日NG停機", "本日のNG停止"}};
const LangText StopsNone = {{"今天没有NG停机", "No NG stop today", "今天沒有NG停機", "本日のNG停止はありません"}};
const LangText StopsButton = {{"今日停机", "Stops today", "今日停機", "本日の停止"}};
const LangText StopsBack = {{"返回", "Back", "返回", "戻る"}};
// Filled by todaysStops() with began, step, cameras, cleared time, how and who. The Chinese and
// Japanese strings wrap the last one in full-width parentheses.
const LangText StopRow = {{"%1  %2  %3  →  %4  %5（%6）", "%1  %2  %3  →  %4  %5 (%6)", "%1  %2  %3  →  %4  %5（%6）",
                           "%1  %2  %3  →  %4  %5（%6）"}};
// One per bit of a stop's camera mask. todaysStops() joins them with ", " in every language.
const LangText StopCamera = {{"相机%1", "camera %1", "相機%1", "カメラ%1"}};
// StopStillOpen through StopByRestart are one text per StopLog::Clear value, picked by the switch
// in todaysStops().
const LangText StopStillOpen = {{"未解除", "still stopped", "未解除", "未解除"}};
const LangText StopByInput = {{"安全门/输入重新检测", "door or input re-detection", "安全門/輸入重新檢測", "安全扉・入力で再検出"}};
const LangText StopByRedetect = {{"重新检测按钮", "re-detect button", "重新檢測按鈕", "再検出ボタン"}};
const LangText StopByDontDetect = {{"不检测", "Don't Detect", "不檢測", "検出しない"}};
const LangText StopByAddTemplate = {{"添加模板", "template added", "添加模板", "テンプレート追加"}};
const LangText StopByRestart = {{"重新开始检测", "detection restarted", "重新開始檢測", "検出再開"}};
// Picked by the login level stored with the stop: below 1 none, 1 operator, 2 or above setter.
const LangText StopWhoNone = {{"未登录", "no login", "未登錄", "ログインなし"}};
const LangText StopWhoOperator = {{"操作员", "operator", "操作員", "オペレーター"}};
const LangText StopWhoSetter = {{"高级用户", "setter", "高級用戶", "管理者"}};
const LangText BannerClampingHeld = {{"合模已切断，等待模腔检测合格",
                                      "Clamping cut until the mould is judged OK",
                                      "合模已切斷，等待模腔檢測合格",
                                      "金型検査が OK になるまで型締め遮断"}};

// Each \r\n is a line break written into the string, so these messages break at fixed places in
// every language.
const LangText NoAlgorithmEnabled = {
    {"警告：检测算法未启用，\r\n请重新设置！", "Warning: Detection algorithm is not \r\n enabled, please reset!",
     "警告：檢測演算法未啟用，\r\n請重新設定！", "警告：検査アルゴリズムが\r\n有効ではありません。再設定してください！"}};
const LangText NoCameraEnabled = {{"所有相机均未启用，请重新确认要启用的相机",
                                   "No camera is enabled, please choose the cameras to enable",
                                   "所有相機均未啟用，請重新確認要啟用的相機",
                                   "有効なカメラがありません。有効にするカメラを確認してください"}};
const LangText SaveSettingsQuestion = {{"是否保存系统\r\n参数？", "Whether to save the system \r\n parameter?",
                                        "是否儲存系統\r\n參數？", "システムパラメータを\r\n保存しますか？"}};
// The English note takes three lines here, the other languages two, because the break points are
// written per language.
const LangText RestartNoteLimits = {
    {"注意：最大模板数或记录图片数的\r\n修改需要重启后才能生效！",
     "Note: The change of maximum number\r\nof template or record picture need\r\nto restart to take effect!",
     "注意：最大模板數或記錄圖片數的\r\n修改需要重新啟動後才能生效！",
     "注意：最大テンプレート数または記録画像数の\r\n変更は再起動後に有効になります！"}};
const LangText RestartNoteIo = {
    {"注意：通讯端口、彩色相机、灰度通道\r\n或镜头优化的修改需要重启后才能生效！",
     "Note: The change of IO Port or Color\r\ncamera or Gray channel or Lens Optimi-\r\nzation need to restart to take effect!",
     "注意：通訊埠、彩色相機、灰階通道\r\n或鏡頭最佳化的修改需要重新啟動後才能生效！",
     "注意：通信ポート、カラーカメラ、グレーチャンネル\r\nまたはレンズ最適化の変更は再起動後に有効になります！"}};
const LangText RestartNoteGeneral = {
    {"注意：参数的修改\r\n需要重启后才能生效！", "Note: The modification of parameter\r\n need to restart to take effect!",
     "注意：參數的修改\r\n需要重新啟動後才能生效！", "注意：パラメータの変更は\r\n再起動後に有効になります！"}};
// The password messages have no placeholders. Empty and mismatch end in a line break before the
// request to re-enter.
const LangText PasswordEmpty = {
    {"警告：密码为空，\r\n请确认输入！", "Warning: Password is empty, \r\n please confirm the input!",
     "警告：密碼為空，\r\n請確認輸入！", "警告：パスワードが空です。\r\n入力を確認してください！"}};
const LangText PasswordMismatch = {
    {"两次输入的密码不一致，\r\n请重新输入！", "Two password is not consistent, \r\n please input again!",
     "兩次輸入的密碼不一致，\r\n請重新輸入！", "2つのパスワードが一致しません。\r\n再入力してください！"}};
const LangText PasswordChanged = {{"密码已修改！", "Password is changed!", "密碼已修改！", "パスワードを変更しました！"}};

const LangText ModifySystemParameters = {
    {"修改系统参数", "Modify the system parameters", "修改系統參數", "システムパラメータを変更"}};
// Starts with its own comma (full-width in Chinese, "、" in Japanese, ", " in English) so it can be
// appended to a sentence. Its placeholders are the name, the old value and the new value.
const LangText ChangedFromTo = {{"，%1 由 %2 改为 %3", ", %1 is changed from %2 to %3", "，%1 由 %2 改為 %3",
                                 "、%1 を %2 から %3 に変更"}};
// Ends without a value placeholder, so the new value is appended after the text.
const LangText ChangedTo = {{"，%1 改为", ", %1 is changed to ", "，%1 改為", "、%1 を次に変更："}};
// Single words for an on or off value, with no placeholder.
const LangText Active = {{"启用", "active", "啟用", "有効"}};
const LangText Deactive = {{"停用", "deactive", "停用", "無効"}};
// %1 is the detection, %2 the old delay and %3 the new one.
const LangText DelayChanged = {{"，检测%1的延时由 %2 改为 %3", ", The time delay for detection %1is changed from %2 to %3",
                                "，檢測%1的延時由 %2 改為 %3", "、検査%1の遅延時間を %2 から %3 に変更"}};
// Same placeholder layout as DelayChanged, for the number of automatic re-detections.
const LangText RecheckTimesChanged = {
    {"，检测%1的自动重检次数由 %2 改为 %3", ", The automatic redetecting times for detection %1 is changed from %2 to %3",
     "，檢測%1的自動重檢次數由 %2 改為 %3", "、検査%1の自動再検査回数を %2 から %3 に変更"}};
const LangText PasswordModified = {{"，密码已被修改", ", the password has been modified", "，密碼已被修改",
                                    "、パスワードが変更されました"}};
// Shorter step labels than the StepProduct/StepMold names below; the English strings differ
// ("Prod" against "Product").
const LangText StepLabelProd = {{"成品", "Prod", "成品", "製品"}};
const LangText StepLabelMold = {{"模腔", "Mold", "模腔", "金型"}};
// The heading and the three choices of which molds are detected.
const LangText MoldSelectLabel = {{"检测模具", "Molds detected", "檢測模具", "検査する金型"}};
const LangText MoldLeft = {{"左模", "Left mold", "左模", "左金型"}};
const LangText MoldRight = {{"右模", "Right mold", "右模", "右金型"}};
const LangText MoldAll = {{"全部模具", "All molds", "全部模具", "全金型"}};

const LangText SaveRegionsQuestion = {{"是否保存参数？", "Whether to save parameter?", "是否儲存參數？",
                                       "パラメータを保存しますか？"}};
// %1 is the camera and %2 the detection. The English sentence names the detection first, and arg()
// still fills each by number. The trailing blank leaves room for the region text that follows.
const LangText RegionRecordPrefix = {{"相机%1的检测%2 ", "Detection %2 of camera %1 ", "相機%1的檢測%2 ",
                                      "カメラ%1の検査%2 "}};
// RegionAdded and RegionDeleted share one layout: %1 and %2 around the word for area, then %3
// after the function wording.
const LangText RegionAdded = {{"添加了%1区域%2，功能为%3", "Added %1 area %2, function is %3",
                               "新增了%1區域%2，功能為%3", "%1エリア%2を追加、機能は%3"}};
const LangText RegionDeleted = {{"删除了%1区域%2，功能为%3", "Deleted %1 area %2, function is %3",
                                 "刪除了%1區域%2，功能為%3", "%1エリア%2を削除、機能は%3"}};
// %3, %4 and %5 run together with no separators, so each piece put there must carry its own
// spacing and punctuation.
const LangText RegionChanged = {{"修改了%1区域%2，%3%4%5", "Changed the %1 area %2, %3%4%5",
                                 "修改了%1區域%2，%3%4%5", "%1エリア%2を変更、%3%4%5"}};
// FunctionFrom, the old value, FunctionTo and the new value read in English as "Changing the
// function from X to Y". In Japanese the same order reads "機能をXから変更：Y".
const LangText FunctionIs = {{"功能为", "The function is ", "功能為", "機能は"}};
const LangText FunctionFrom = {{"功能由", "Changing the function from ", "功能由", "機能を"}};
const LangText FunctionTo = {{"改为", "to ", "改為", "から変更："}};
const LangText PositionModified = {{"，检测位置已被修改", ",Detection position has been modified",
                                    "，檢測位置已被修改", "、検査位置が変更されました"}};
// The Describe texts take a fixed number of values: defect 3, spot 4, position 3, temperature 6.
// DescribeOther takes a name and then 3 values.
const LangText DescribeDefect = {
    {"缺陷检测，灵敏度为%1，过滤尺寸为%2，报警面积为%3",
     "Defect Detection,the sensitivity is %1,, the filter size is %2, the alarm area is %3",
     "缺陷檢測，靈敏度為%1，過濾尺寸為%2，報警面積為%3", "欠陥検出、感度%1、フィルタサイズ%2、アラーム面積%3"}};
const LangText DescribeSpot = {
    {"斑点检测，最小灰度为%1，最大灰度为%2，最小面积为%3，最大面积为%4",
     "Spot Detection, the minimum gradation is %1,the maximum gradation is %2, the minimum area is %3,the maximum area is %4",
     "斑點檢測，最小灰度為%1，最大灰度為%2，最小面積為%3，最大面積為%4",
     "スポット検出、最小階調%1、最大階調%2、最小面積%3、最大面積%4"}};
const LangText DescribePosition = {
    {"目标定位，搜索速度为%1，定位精度为%2，最小匹配度为%3",
     "Target Position,the search speed is %1, the positioning accuracy is %2, the least match is %3",
     "目標定位，搜尋速度為%1，定位精度為%2，最小匹配度為%3", "位置決め、探索速度%1、位置決め精度%2、最小一致度%3"}};
const LangText DescribeTemperature = {
    {"温度报警，低温报警为%1，高温报警为%2，发射率为%3，温度类型为%4，反射温度为%5，温度补偿为%6",
     "Temperature alarm, the low temperature alarm is %1, the high temperature alarm is %2, the emissivity is %3, "
     "the temperature type is %4, the reflection temperature is %5, the compensation is %6",
     "溫度報警，低溫報警為%1，高溫報警為%2，發射率為%3，溫度類型為%4，反射溫度為%5，溫度補償為%6",
     "温度アラーム、低温アラーム%1、高温アラーム%2、放射率%3、温度種別%4、反射温度%5、補正%6"}};
// ChangeDefect joins its pieces straight after the name. The other Change texts put a blank after
// the name first.
const LangText ChangeDefect = {{"缺陷检测%1%2%3", "Defect detection%1%2%3", "缺陷檢測%1%2%3", "欠陥検出%1%2%3"}};
const LangText ChangeSpot = {{"斑点检测 %1%2%3%4", "Spot detection %1%2%3%4", "斑點檢測 %1%2%3%4",
                              "スポット検出 %1%2%3%4"}};
const LangText ChangePosition = {{"目标定位 %1%2%3", "Target positioning %1%2%3", "目標定位 %1%2%3",
                                  "位置決め %1%2%3"}};
const LangText ChangeTemperature = {{"温度报警 %1%2%3%4%5%6", "Temperature alarm %1%2%3%4%5%6",
                                     "溫度報警 %1%2%3%4%5%6", "温度アラーム %1%2%3%4%5%6"}};
// Each Phrase text begins with its own comma and takes the old value in %1 and the new one in %2.
// Passing an empty string for a Phrase slot in a Change text leaves that parameter out.
const LangText PhraseSensitivity = {{"，灵敏度由%1改为%2", ", Changing the sensitivity  from %1 to %2",
                                     "，靈敏度由%1改為%2", "、感度を%1から%2に変更"}};
const LangText PhraseArea = {{"，面积由%1改为%2", ", Changing the area  from %1 to %2", "，面積由%1改為%2",
                              "、面積を%1から%2に変更"}};
const LangText PhraseMinSize = {{"，最小尺寸由%1改为%2", ", Changing the minimun size from %1 to %2",
                                 "，最小尺寸由%1改為%2", "、最小サイズを%1から%2に変更"}};
const LangText PhraseMinGrey = {{"，最小灰度由%1改为%2", ", Changing the minimum gradation from %1 to %2",
                                 "，最小灰度由%1改為%2", "、最小階調を%1から%2に変更"}};
const LangText PhraseMaxGrey = {{"，最大灰度由%1改为%2", "，Changing the maximum gradation from %1 to %2",
                                 "，最大灰度由%1改為%2", "、最大階調を%1から%2に変更"}};
const LangText PhraseMinArea = {{"，最小面积由%1改为%2", "，Changing the minimum area from %1 to %2",
                                 "，最小面積由%1改為%2", "、最小面積を%1から%2に変更"}};
const LangText PhraseMaxArea = {{"，最大面积由%1改为%2", ", Changing the maximum area from %1 to %2",
                                 "，最大面積由%1改為%2", "、最大面積を%1から%2に変更"}};
const LangText PhraseSearchSpeed = {{"，搜索速度由%1改为%2", ", Changing the search speed from %1 to %2",
                                     "，搜尋速度由%1改為%2", "、探索速度を%1から%2に変更"}};
const LangText PhraseAccuracy = {{"，定位精度由%1改为%2", ", Changing the positioning accuracy from %1 to %2",
                                  "，定位精度由%1改為%2", "、位置決め精度を%1から%2に変更"}};
const LangText PhraseLeastMatch = {{"，最小匹配度由%1改为%2", ", Changing the least match from %1 to %2",
                                    "，最小匹配度由%1改為%2", "、最小一致度を%1から%2に変更"}};
const LangText PhraseLowAlarm = {{"，低温报警由%1改为%2", ", Changing the Low temperature alarm from %1 to %2",
                                  "，低溫報警由%1改為%2", "、低温アラームを%1から%2に変更"}};
const LangText PhraseHighAlarm = {{"，高温报警由%1改为%2", ", Changing the High temperature alarm from %1 to %2",
                                   "，高溫報警由%1改為%2", "、高温アラームを%1から%2に変更"}};
const LangText PhraseEmissivity = {{"，发射率由%1改为%2", ", Changing the emissivity from %1 to %2",
                                    "，發射率由%1改為%2", "、放射率を%1から%2に変更"}};
const LangText PhraseTemperatureType = {{"，温度类型由%1改为%2", ", Changing the Temperature type from %1 to %2",
                                         "，溫度類型由%1改為%2", "、温度種別を%1から%2に変更"}};
const LangText PhraseReflection = {{"，反射温度由%1改为%2", ", Changing the Reflection temperature from %1 to %2",
                                    "，反射溫度由%1改為%2", "、反射温度を%1から%2に変更"}};
const LangText PhraseCompensation = {{"，温度补偿由%1改为%2", ", Changing the Temperature compensation from %1 to %2",
                                      "，溫度補償由%1改為%2", "、温度補正を%1から%2に変更"}};
// %1 comes first, then parameters A, B and C in %2 to %4.
const LangText DescribeOther = {{"%1，参数A为%2，参数B为%3，参数C为%4", "%1, parameter A is %2, parameter B is %3, parameter C is %4",
                                 "%1，參數A為%2，參數B為%3，參數C為%4", "%1、パラメータA %2、パラメータB %3、パラメータC %4"}};
// The same in all four languages: four pieces joined with nothing in between.
const LangText ChangeOther = {{"%1%2%3%4", "%1%2%3%4", "%1%2%3%4", "%1%2%3%4"}};
const LangText PhraseParamA = {{"，参数A由%1改为%2", ", Changing parameter A from %1 to %2", "，參數A由%1改為%2",
                                "、パラメータAを%1から%2に変更"}};
const LangText PhraseParamB = {{"，参数B由%1改为%2", ", Changing parameter B from %1 to %2", "，參數B由%1改為%2",
                                "、パラメータBを%1から%2に変更"}};
const LangText PhraseParamC = {{"，参数C由%1改为%2", ", Changing parameter C from %1 to %2", "，參數C由%1改為%2",
                                "、パラメータCを%1から%2に変更"}};

// Filled by title() with the joined camera list, e.g. "1, 3". The \n puts the cameras on a second
// line.
const LangText NgViewTitle = {{"NG报警\n%1号相机", "NG alarm\ncamera %1", "NG報警\n%1號相機", "NG警報\nカメラ %1"}};
// title() uses this when ngCameras() is empty.
const LangText NgViewNoCamera = {{"NG报警（重启前的停机）", "NG alarm (stop from before the restart)",
                                  "NG報警（重新啟動前的停機）", "NG警報（再起動前の停止）"}};
// hint() picks NgHintAll when no camera is shown alone (shownAlone < 0), and NgHintAlone
// otherwise.
const LangText NgHintAll = {{"红框为报警相机。点图像单独显示该相机；开关安全门重新检测。",
                             "Red frame: NG camera. Tap a picture to show it alone. Open and close the door to re-detect.",
                             "紅框為報警相機。點圖像單獨顯示該相機；開關安全門重新檢測。",
                             "赤枠が NG カメラ。画像をタップで単独表示。安全扉の開閉で再検査。"}};
const LangText NgHintAlone = {{"再点图像或相机框回到全部相机。“不检测”“添加模板”作用于此相机。",
                               "Tap the picture or camera box again for all cameras. Don't Detect and Add As Temp act on this camera.",
                               "再點圖像或相機框回到全部相機。「不檢測」「添加模板」作用於此相機。",
                               "画像かカメラ枠を再タップで全カメラ表示。「検査しない」「テンプレート追加」はこのカメラに作用。"}};
// stateChanged() adds this while the door has been released since the stop and its input is low.
const LangText NgDoorOpen = {{"安全门已打开：关上安全门即重新检测", "Door open: close it to re-detect",
                              "安全門已打開：關上安全門即重新檢測", "安全扉が開いています：閉じると再検査"}};
// %1 is the 1-based camera, %2 the region number, %3 the value, %4 ">" or "<", and %5 the bound it
// crossed.
const LangText NgStillNg = {{"仍为NG：%1号相机，区域%2，%3 %4 %5", "Still NG: camera %1, region %2, %3 %4 %5",
                             "仍為NG：%1號相機，區域%2，%3 %4 %5", "まだ NG：カメラ %1、領域 %2、%3 %4 %5"}};
const LangText NgRedetecting = {{"正在重新检测…", "Re-detecting…", "正在重新檢測…", "再検査中…"}};
// %1 is the step name and %2 the camera. The Chinese and Japanese strings name the camera first.
const LangText NgTemplateAdded = {{"已添加模板到%2号相机的%1，正在重新检测",
                                   "Template added to %1 of camera %2, re-detecting",
                                   "已新增模板到%2號相機的%1，正在重新檢測",
                                   "カメラ %2 の%1にテンプレートを追加、再検査中"}};
// %1 is the 1-based camera, for a camera cleared or set not to detect at the current step.
const LangText NgCameraNotDetected = {{"%1号相机本次不检测，正在重新检测", "Camera %1 not detected this time, re-detecting",
                                       "%1號相機本次不檢測，正在重新檢測", "カメラ %1 は今回検査しない、再検査中"}};
// panelInfo() shows this for a panel framed as Cleared.
const LangText ClearedByOperator = {{"操作员已解除", "Cleared by the operator", "操作員已解除", "作業者が解除"}};
// Both take the step name in %1. The NG line puts "NG" first, the OK line puts "OK" last.
const LangText PanelNgPicture = {{"NG：%1", "NG: %1", "NG：%1", "NG：%1"}};
const LangText PanelOkPicture = {{"%1：OK", "%1: OK", "%1：OK", "%1：OK"}};
// title() applies this once per further camera: %1 is the list so far, %2 the next camera number.
const LangText CameraList = {{"%1、%2", "%1, %2", "%1、%2", "%1、%2"}};

const LangText ClearedShort = {{"已解除", "Cleared", "已解除", "解除"}};

// A single line with no placeholder.
const LangText WaitingForPicture = {{"等待第一张图像…", "Waiting for the first picture…", "等待第一張圖像…", "最初の画像を待っています…"}};

namespace {
// Only stepName() reaches these names.
const LangText StepProduct = {{"成品", "Product", "成品", "製品"}};
const LangText StepMold = {{"模腔", "Cavity", "模腔", "キャビティ"}};
const LangText StepLeftProduct = {{"左成品", "Left product", "左成品", "左製品"}};
const LangText StepLeftMold = {{"左模腔", "Left cavity", "左模腔", "左キャビティ"}};
const LangText StepRightProduct = {{"右成品", "Right product", "右成品", "右製品"}};
const LangText StepRightMold = {{"右模腔", "Right cavity", "右模腔", "右キャビティ"}};
} // namespace

QString stepName(int step, int machineType)
{
    // Machine type 0 names steps 0 and 1. Step 2 gives "3".
    if (machineType == 0) {
        if (step == 0)
            return Text(StepProduct);
        if (step == 1)
            return Text(StepMold);
        return QString::number(step + 1);
    }
    // For any other machine type, steps 0..3 are left product, left cavity, right product and
    // right cavity. Step 4 gives "5", and step -1 gives "0".
    static const LangText *const sides[] = {&StepLeftProduct, &StepLeftMold, &StepRightProduct, &StepRightMold};
    if (step >= 0 && step < 4)
        return Text(*sides[step]);
    return QString::number(step + 1);
}

} // namespace PresentTexts

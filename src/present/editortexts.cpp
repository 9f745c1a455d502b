/*
 * Holds the region editor's texts as constant data. Each LangText is initialised with four strings
 * in the header's language order, and nothing here is computed or changes at run time. The texts
 * fall into the header's groups: the parameter panel, slider labels, page messages and questions,
 * and the page's buttons and groups. A text that takes values carries %1 to %3 placeholders. Keep
 * them in every language's string, so filling them gives the same result whichever language is
 * shown.
 */
#include "editortexts.h"

namespace EditorTexts {

const LangText PartTopLeft = {{"左上角点", "T-L cv::Point", "左上角點", "左上の点"}};
const LangText PartBottomRight = {{"右下角点", "R-B cv::Point", "右下角點", "右下の点"}};
const LangText PartInnerRadius = {{"内半径", "Inner R", "內半徑", "内半径"}};
const LangText PartOuterRadius = {{"外半径", "Outer R", "外半徑", "外半径"}};
const LangText PartCentre = {{"圆心", "Center", "圓心", "中心"}};
// The trailing space is part of each string, so whatever follows the vertex number stays apart
// from it.
const LangText PartVertex = {{"顶点 %1 ", "cv::Point %1 ", "頂點 %1 ", "頂点 %1 "}};
// The nudge labels are identical in all four languages, but each string is still separate and must
// be changed one by one.
const LangText NudgeYMinus = {{"Y -1", "Y -1", "Y -1", "Y -1"}};
const LangText NudgeXMinus = {{"X -1", "X -1", "X -1", "X -1"}};
const LangText NudgeYPlus = {{"Y +1", "Y +1", "Y +1", "Y +1"}};
const LangText NudgeXPlus = {{"X +1", "X +1", "X +1", "X +1"}};
const LangText MoveAllMode = {{"全部移动", "All Move", "全部移動", "全体移動"}};
const LangText MoveSingleMode = {{"单个显示", "Sing-Disp", "單個顯示", "単独表示"}};
const LangText MoveHideMode = {{"隐藏设置", "Hide Set", "隱藏設定", "設定を隠す"}};
const LangText ParamSwitch = {{"参数切换", "param Switch", "參數切換", "パラメータ切替"}};
const LangText RoiSwitch = {{"区域切换", "ROI Switch", "區域切換", "領域切替"}};
const LangText FunctionButton = {{"功能", "Func", "功能", "機能"}};
const LangText MoveUp = {{"上移", "Move U", "上移", "上へ"}};
const LangText MoveDown = {{"下移", "Move D", "下移", "下へ"}};
const LangText MoveLeft = {{"左移", "Move L", "左移", "左へ"}};
const LangText MoveRight = {{"右移", "Move R", "右移", "右へ"}};
// These hints are single strings without CRLF breaks, unlike the sync notes below.
const LangText NoAreaHint = {{"点选一个区域以调整它的参数，或用右侧按钮画一个新区域。",
                                "Tap an area to tune it, or draw a new one with the buttons on the right.",
                                "點選一個區域以調整它的參數，或用右側按鈕畫一個新區域。",
                                "エリアをタップして調整するか、右のボタンで新しいエリアを描いてください。"}};
const LangText NoDrawingHint = {{"区域在模板上绘制和调整：请在“图片”中选择“模板”。",
                                 "Areas are drawn and tuned on the templates: choose Templates under Pictures.",
                                 "區域在模板上繪製和調整：請在「圖片」中選擇「模板」。",
                                 "エリアはテンプレート上で描画・調整します：「画像」で「テンプレート」を選んでください。"}};
const LangText OutputNumber = {{"输出", "Output", "輸出", "出力"}};

const LangText SliderFilterSize = {{"滤波尺寸", "Filter size", "濾波尺寸", "フィルタサイズ"}};
const LangText SliderSensitivity = {{"灵敏度", "Sensitivity", "靈敏度", "感度"}};
const LangText SliderAlarmArea = {{"报警面积", "Alarm area", "報警面積", "アラーム面積"}};
const LangText SliderMinGrey = {{"最小灰度", "Min grey", "最小灰度", "最小輝度"}};
const LangText SliderMaxGrey = {{"最大灰度", "Max grey", "最大灰度", "最大輝度"}};
const LangText SliderMinArea = {{"最小面积", "Min area", "最小面積", "最小面積"}};
const LangText SliderMaxArea = {{"最大面积", "Max area", "最大面積", "最大面積"}};
const LangText SliderNotUsed = {{"未使用", "Not used", "未使用", "未使用"}};
const LangText SliderLeastMatch = {{"最小匹配度", "Least match", "最小匹配度", "最小一致度"}};
const LangText SliderSearchSpeed = {{"搜索速度", "Search speed", "搜尋速度", "探索速度"}};
const LangText SliderAccuracy = {{"定位精度", "Accuracy", "定位精度", "位置決め精度"}};
const LangText SliderMinScore = {{"最小相似度", "Min score", "最小相似度", "最小類似度"}};
const LangText SliderAlarmCount = {{"报警数量", "Alarm count", "報警數量", "アラーム数"}};
const LangText SliderEmissivity = {{"发射率", "Emissivity", "發射率", "放射率"}};
const LangText SliderCompensation = {{"温度补偿", "Compensation", "溫度補償", "温度補正"}};
const LangText SliderLowAlarm = {{"低温报警", "Low alarm", "低溫報警", "低温アラーム"}};
const LangText SliderTemperatureType = {{"温度类型", "Temperature type", "溫度類型", "温度タイプ"}};
const LangText SliderHighAlarm = {{"高温报警", "High alarm", "高溫報警", "高温アラーム"}};
const LangText SliderReflection = {{"反射温度", "Reflection", "反射溫度", "反射温度"}};
const LangText SliderAngle = {{"角度校正", "Angle correction", "角度校正", "角度補正"}};

const LangText NoAreaSelected = {{"未选中区域！", "Didn't selected area!", "未選取區域！", "エリアが選択されていません！"}};
const LangText DeleteAreaQuestion = {{"确定要删除选中的区域吗？", "Be sure to delete the selected area?",
                                      "確定要刪除選取的區域嗎？", "選択したエリアを削除しますか？"}};
const LangText DeleteAllAreasQuestion = {{"确定要删除所有区域吗？", "Be sure to delete all the areas?",
                                          "確定要刪除所有區域嗎？", "すべてのエリアを削除しますか？"}};
const LangText ProdDetectionOff = {{"警告：成品检测未启用！", "Warning: Prod detection is not enabled!",
                                    "警告：成品檢測未啟用！", "警告：製品検査が有効ではありません！"}};
// The CRLF pairs are part of the strings and break the note into lines wherever it is shown as is.
// A caller that needs one line must replace them, as the status banner does for its own texts.
const LangText SyncNoteStandard = {
    {"提示：已启用两参数相同，\r\n以成品参数为准，\r\n模腔检测参数无需设置！",
     "Note: The same of two parameters has \r\n been enabled, take the product para-\r\nmeter as the standard，the parameter \r\n of detection mold is no need to set!",
     "提示：已啟用兩參數相同，\r\n以成品參數為準，\r\n模腔檢測參數無需設置！",
     "注意：2つのパラメータ共通が\r\n有効です。製品のパラメータが基準となり、\r\n金型検査のパラメータは設定不要です！"}};
// The two-sides note has no line breaks in any language.
const LangText SyncNoteTwoSides = {
    {"提示：已启用两参数相同，使用左侧成品检测的参数，右侧模腔检测的参数无需设置！",
     "Note: the same of two parameters has been enabled, the parameter of left detection product is used, the parameter of right detection mold is no need to set!",
     "提示：已啟用兩參數相同，使用左側成品檢測的參數，右側模腔檢測的參數無需設置！",
     "注意：2つのパラメータ共通が有効です。左側の製品検査のパラメータを使用し、右側の金型検査のパラメータは設定不要です！"}};
const LangText CameraNotEnabled = {{"此相机未启用", "This camera is not enabled", "此相機未啟用", "このカメラは有効ではありません"}};
const LangText EndPolygon = {{"结束多边形", "End Polygon", "結束多邊形", "多角形を終了"}};
const LangText DrawPolygon = {{"多边形", "Draw Polygon", "多邊形", "多角形"}};
// %1 is the camera number in every language, placed where each language's grammar puts it.
const LangText SaveRefusedStale = {{"相机%1的区域已被其他操作修改，未保存；现在显示正在运行的区域。",
                                    "The areas of camera %1 were changed elsewhere meanwhile: not saved. The editor now shows the areas as they run.",
                                    "相機%1的區域已被其他操作修改，未儲存；現在顯示正在運行的區域。",
                                    "カメラ%1の領域は別の操作で変更されたため保存していません。現在の領域を表示します。"}};
const LangText Saving = {{"正在保存并重新训练……", "Saving and retraining…", "正在儲存並重新訓練……", "保存して再学習中…"}};
const LangText DeleteTemplateQuestion = {{"确定要删除当前模板吗？", "Be sure to delete the current template?",
                                          "確定要刪除目前模板嗎？", "現在のテンプレートを削除しますか？"}};
const LangText DeleteAllTemplatesQuestion = {{"是否删除所有模板？", "Whether to delete all the template?",
                                              "是否刪除所有模板？", "すべてのテンプレートを削除しますか？"}};
// With the second of five templates shown, the English string reads "Template 2 / 5".
const LangText TemplateInfo = {{"模板 %1 / %2", "Template %1 / %2", "模板 %1 / %2", "テンプレート %1 / %2"}};
// Three values fill this text: the step name, then the picture number and the count. The second of
// three NG pictures reads "Lately <step> NG 2 / 3".
const LangText NgPictureInfo = {{"最近 %1 NG %2 / %3", "Lately %1 NG %2 / %3", "最近 %1 NG %2 / %3", "最近の %1 NG %2 / %3"}};

const LangText DrawRectangle = {{"矩形", "Rectangle", "矩形", "矩形"}};
const LangText DrawCircle = {{"圆形", "Circle", "圓形", "円"}};
const LangText DrawFreeHand = {{"手绘", "Free-hand", "手繪", "手描き"}};
const LangText CopyArea = {{"复制区域", "Copy area", "複製區域", "エリア複製"}};
const LangText DeleteArea = {{"删除区域", "Delete area", "刪除區域", "エリア削除"}};
const LangText DeleteAllAreas = {{"全部删除", "Delete all", "全部刪除", "すべて削除"}};
const LangText Undo = {{"撤销", "Undo", "復原", "元に戻す"}};
const LangText Redo = {{"重做", "Redo", "重做", "やり直し"}};
const LangText TemplatePrevious = {{"上一模板", "Previous", "上一模板", "前へ"}};
const LangText TemplateNext = {{"下一模板", "Next", "下一模板", "次へ"}};
const LangText DeleteTemplate = {{"删除模板", "Delete template", "刪除模板", "テンプレート削除"}};
const LangText DeleteAllTemplates = {{"删除全部模板", "Delete all templates", "刪除全部模板", "全テンプレート削除"}};
const LangText AddAsTemplate = {{"添加为模板", "Add As Temp", "新增為模板", "テンプレートに追加"}};
// These are listed in the order of the camera view's picture source values 0 to 4: templates,
// live, latest NG, OK record and NG record.
const LangText SourceTemplates = {{"模板", "Templates", "模板", "テンプレート"}};
const LangText SourceLive = {{"实时画面", "Live", "即時畫面", "ライブ"}};
const LangText SourceLatestNg = {{"最近NG", "Latest NG", "最近NG", "最近のNG"}};
const LangText SourceOkRecord = {{"OK记录", "OK record", "OK記錄", "OK記録"}};
const LangText SourceNgRecord = {{"NG记录", "NG record", "NG記錄", "NG記録"}};
const LangText SourceRecords = {{"记录", "Records", "記錄", "記録"}};
const LangText Save = {{"保存", "Save", "儲存", "保存"}};
const LangText Recheck = {{"重新检测", "Re-detected", "重新檢測", "再検査"}};
const LangText Return = {{"返回", "Return", "返回", "戻る"}};
const LangText Discard = {{"放弃", "Discard", "放棄", "破棄"}};
const LangText Browse = {{"图片浏览", "Browse pictures", "圖片瀏覽", "画像を選ぶ"}};
const LangText TryOnRecord = {{"在记录上试验", "Try on the record", "在記錄上試驗", "記録で試す"}};
// The number stands before the word in Chinese and after it in English, which is why it is a
// placeholder rather than appended.
const LangText CameraButton = {{"%1号相机", "Camera %1", "%1號相機", "カメラ%1"}};
const LangText AllCameras = {{"全部相机", "All cameras", "全部相機", "全カメラ"}};
const LangText GroupAreas = {{"区域", "Areas", "區域", "エリア"}};
const LangText GroupPictures = {{"图片", "Pictures", "圖片", "画像"}};
// Two values fill the title, camera then step name, in that order in all four strings: "Regions:
// camera 2 · <step>".
const LangText EditorTitle = {{"区域设置：相机%1 · %2", "Regions: camera %1 · %2", "區域設置：相機%1 · %2", "領域設定：カメラ%1 · %2"}};

} // namespace EditorTexts

/*
 * Defines the LangText tables declared in texts.h, each an array of four UTF-8 literals that
 * Text(entry, language) indexes directly. An entry with %1 or %2 is a template for QString::arg,
 * and every language of such an entry carries the same numbered markers, so one arg chain fills
 * any of them. A \r\n inside a literal splits the shown text into lines.
 */
#include "texts.h"

namespace Texts {

// Only the English and Japanese texts break the line; the two Chinese texts stay on one line.
const LangText SystemInitializing = {{"系统正在初始化，请稍后......",
                                      "The system is initializing, \r\n please wait..",
                                      "系統正在初始化，請稍候......",
                                      "システムを初期化しています。\r\nしばらくお待ちください.."}};
const LangText ExitingManually = {{"手动退出监控系统", "Exiting monitor system Manually",
                                   "手動退出監控系統", "監視システムを手動で終了します"}};
// The Chinese and English texts quote the button name with escaped \", while the Japanese text
// uses corner brackets and needs no escape.
const LangText ClickOkToExit = {{"请点击\"确定\"退出！", "Please click on \"OK\" to exit!",
                                 "請點擊\"確定\"退出！", "「OK」を押して終了してください！"}};
const LangText RestartQuestion = {{"是否重启系统？", "Whether to restart the system?",
                                   "是否重新啟動系統？", "システムを再起動しますか？"}};
const LangText PowerOffQuestion = {{"确定要关闭电源吗？", "Be sure to turn off the power?",
                                    "確定要關閉電源嗎？", "電源を切ってもよろしいですか？"}};
// This entry ends in a space in all four languages, as TemplateDeleted and CameraNgPiece do;
// anything appended to the returned QString starts after that space.
const LangText PowerOffManually = {{"手动关闭电源 ", "Turning the power off Manually ",
                                    "手動關閉電源 ", "手動で電源を切ります "}};
const LangText RestartForLanguage = {{"切换语言，重启系统", "Switching language, restarting",
                                      "切換語言，重新啟動系統", "言語を切り替え、再起動します"}};
// %1 is the camera count; with arg(8), the English text reads "The system is ready, there is 8
// cameras".
const LangText SystemReady = {{"系统已就绪，共有%1个相机", "The system is ready, there is %1 cameras",
                               "系統已就緒，共有%1個相機", "システム準備完了、カメラは%1台です"}};

// QString::arg replaces the lowest-numbered marker wherever it stands, so arg(file).arg(place)
// fills %1 and then %2 in all four languages.
const LangText RecordDamaged = {{"%1已损坏：已移至%2，并新建了记录",
                                 "%1 was damaged: it was moved to %2 and a new one was started",
                                 "%1已損壞：已移至%2，並新建了記錄",
                                 "%1が破損していました：%2に移動し、新しい記録を開始しました"}};
// Unlike RecordDamaged, the file here is gone rather than damaged, so no destination is named and
// %1 is the only marker.
const LangText RecordDeleted = {{"%1在运行中被删除：已新建", "%1 was deleted while running: a new one was started",
                                 "%1在執行中被刪除：已新建", "%1が実行中に削除されました：新しく作成しました"}};
const LangText RecordCannotWrite = {{"操作记录无法写入（%1：%2），记录暂存并重试",
                                     "The operation record cannot be written (%1: %2): lines are kept and retried",
                                     "操作記錄無法寫入（%1：%2），記錄暫存並重試",
                                     "操作記録を書き込めません（%1：%2）：記録を保持して再試行します"}};
const LangText RecordWritingAgain = {{"操作记录恢复写入，补写了%1条暂存记录",
                                      "The operation record is written again: %1 kept lines were added",
                                      "操作記錄恢復寫入，補寫了%1條暫存記錄",
                                      "操作記録の書き込みが再開しました：保持していた%1件を追加しました"}};
// The file name time.txt stays untranslated in every language, as install.ini does in the three
// entries that follow.
const LangText StoredDateInvalid = {{"time.txt中不是日期（%1）：记录日期取%2",
                                     "time.txt did not hold a date (%1): the record's day is taken as %2",
                                     "time.txt中不是日期（%1）：記錄日期取%2",
                                     "time.txtが日付ではありません（%1）：記録の日付を%2とします"}};
// Each of the three install.ini entries ends by saying which value is used: the default for an
// unreadable or out-of-range value, and the last one for a repeated key.
const LangText InstallIniUnreadable = {{"install.ini：%1无法读取，使用默认值",
                                        "install.ini: %1 cannot be read, the default is used",
                                        "install.ini：%1無法讀取，使用預設值",
                                        "install.ini：%1を読み取れません。既定値を使用します"}};

const LangText InstallIniRefused = {{"install.ini：%1超出允许范围（%2），使用默认值",
                                     "install.ini: %1 is outside what is allowed (%2), the default is used",
                                     "install.ini：%1超出允許範圍（%2），使用預設值",
                                     "install.ini：%1は許容範囲（%2）外です。既定値を使用します"}};
const LangText InstallIniDuplicate = {{"install.ini：键 %1 出现多次，使用最后一个值",
                                       "install.ini: key %1 is given more than once, the last value is used",
                                       "install.ini：鍵 %1 出現多次，使用最後一個值",
                                       "install.ini：キー %1 が複数回指定されています。最後の値を使用します"}};

// These login states, like the IO and machine names below, are labels rather than sentences, with
// no markers and no line breaks.
const LangText UserAdvanced = {{"高级用户", "Advanced", "進階使用者", "上級ユーザー"}};
const LangText UserPrimary = {{"初级用户", "Primary", "初級使用者", "一般ユーザー"}};
const LangText UserUnlogged = {{"未登录", "Unlogged", "未登入", "未ログイン"}};
const LangText PasswordWrong = {{"密码错误", "The password is wrong", "密碼錯誤", "パスワードが違います"}};
const LangText CountCleared = {{"计数已被清零", "The count has been cleared", "計數已被清零",
                                "カウントがクリアされました"}};
const LangText ClearRecordQuestion = {{"确定要清除\r\n系统操作记录吗？",
                                       "Be sure to clear the \r\nsystem operation record?",
                                       "確定要清除\r\n系統操作記錄嗎？",
                                       "システム操作記録を\r\n消去してもよろしいですか？"}};
const LangText ClearRecordManually = {{"手动清除系统操作记录", "Clear system operation record Manually",
                                       "手動清除系統操作記錄", "システム操作記録を手動で消去しました"}};

// In all four texts the second line starts with a space after \r\n, as in NoDetectAllQuestion,
// NoDetectCameraQuestion and SwitchToAlarmCamera.
const LangText CameraUnavailable = {{"警告：相机不可用，\r\n 请检查连接！",
                                     "Warning: The camera is unavailable, \r\n please check the connection!",
                                     "警告：相機不可用，\r\n 請檢查連接！",
                                     "警告：カメラが使用できません。\r\n 接続を確認してください！"}};
const LangText NoInputSignal = {{"警告：没有输入信号", "Warnning: No Input Signal", "警告：沒有輸入信號",
                                 "警告：入力信号がありません"}};
const LangText ResamplingTemplate = {{"重新采集模板", "Resampling template", "重新採集模板",
                                      "テンプレートを再取得します"}};
const LangText ResampleTaken = {{"新模板已采用", "The new templates are taken", "新模板已採用",
                                 "新しいテンプレートを採用しました"}};
const LangText ResampleDiscarded = {{"已放弃新模板，恢复原模板", "The new templates were discarded: the templates of before are back",
                                     "已放棄新模板，恢復原模板", "新しいテンプレートを破棄し、元のテンプレートに戻しました"}};
const LangText ResampleQuestion = {{"确定要重新采集模板吗？", "Be sure to resample the template?",
                                    "確定要重新採集模板嗎？", "テンプレートを再取得してもよろしいですか？"}};
// Simplified Chinese quotes the button names with “”, traditional Chinese and Japanese with 「」,
// and English with escaped \". The two names correspond to the outcomes that ResampleTaken and
// ResampleDiscarded report.
const LangText ResampleReplaces = {{"所有相机的全部模板将由下一次开模的图片替换；采集后可选择“完成”使用新模板或“放弃”恢复原模板。",
                                   "Every template of every camera is replaced by the pictures of the next mould opening; afterwards \"Done\" uses the new templates, \"Discard\" brings the old ones back.",
                                   "所有相機的全部模板將由下一次開模的圖片替換；採集後可選擇「完成」使用新模板或「放棄」恢復原模板。",
                                   "すべてのカメラのテンプレートが次の型開きの画像に置き換わります。取得後、「完了」で新しいテンプレートを使用、「破棄」で元に戻します。"}};
const LangText AnswerOpenQuestion = {{"请先回答已打开的问题", "Please answer the open question first", "請先回答已打開的問題",
                                     "先に表示中の質問に答えてください"}};
const LangText CameraNgPiece = {{"相机%1 ", "Camera %1 ", "相機%1 ", "カメラ%1 "}};
const LangText AlarmPiece = {{"报警", "Alarm", "報警", "アラーム"}};
// The all-camera and one-camera forms differ only in whether a camera number is filled in, and the
// two NoDetect questions below split the same way.
const LangText AllCamerasNoDetect = {{"所有相机不检测此模", "All cameras do not detect this mold",
                                      "所有相機不檢測此模", "全カメラでこの金型を検査しません"}};
const LangText CameraNoDetect = {{"相机%1不检测此模", "Camera %1 do not detect the mold", "相機%1不檢測此模",
                                  "カメラ%1はこの金型を検査しません"}};
const LangText OpenDoorToLift = {{"请打开安全门解除报警", "Open the safety door to lift the alarm",
                                  "請打開安全門解除報警", "安全扉を開けてアラームを解除してください"}};
const LangText NoDetectAllQuestion = {{"确定所有相机\r\n 不检测此模吗？",
                                       "Be sure not to detect this mold \r\n for all cameras?",
                                       "確定所有相機\r\n 不檢測此模嗎？",
                                       "全カメラで\r\n この金型を検査しませんか？"}};
const LangText NoDetectCameraQuestion = {{"确定相机%1\r\n 不检测此模吗？",
                                          "Be sure not to detect this mold \r\n for camera %1?",
                                          "確定相機%1\r\n 不檢測此模嗎？",
                                          "カメラ%1で\r\n この金型を検査しませんか？"}};
const LangText AddTemplateQuestion = {{"确定要添加到\r\n模板库吗？", "Be sure to add to the template \r\n library?",
                                      "確定要新增到\r\n模板庫嗎？", "テンプレートライブラリに\r\n追加しますか？"}};
const LangText TemplateAdded = {{"相机%1添加了一个模板", "Camerar %1 added a template", "相機%1新增了一個模板",
                                "カメラ%1がテンプレートを追加しました"}};
// %2 stands where English would put an ordinal: arg(1).arg(4) gives "Camera 1 has deleted the 4
// template ", trailing space kept.
const LangText TemplateDeleted = {{"相机%1删除了第%2个模板 ", "Camera %1 has deleted the %2 template ",
                                  "相機%1刪除了第%2個模板 ", "カメラ%1がテンプレート%2を削除しました "}};
const LangText AllTemplatesDeleted = {{"删除所有模板", "Delete all templates", "刪除所有模板", "すべてのテンプレートを削除"}};
// Reports that the regions took effect although storing them failed, so the running regions and
// the stored ones differ.
const LangText RegionsNotSaved = {{"相机%1的区域已生效，但未能保存到参数库", "The areas of camera %1 run, but could not be saved",
                                    "相機%1的區域已生效，但未能儲存到參數庫", "カメラ%1の領域は有効ですが、保存できませんでした"}};
const LangText SwitchToAlarmCamera = {{"提示：请先切换到\r\n 报警相机再操作！",
                                       "Tip: Please switch to the alarm \r\n camera before proceeding!",
                                       "提示：請先切換到\r\n 報警相機再操作！",
                                       "ヒント：先にアラームの\r\n カメラに切り替えてください！"}};
const LangText GroupRestored = {{"恢复参数组 %1", "Restore parameter group %1", "恢復參數組 %1",
                                 "パラメータグループ %1 を復元しました"}};

// These are display names of machine inputs and outputs. The first seven English names are cut to
// a few letters (Clmp, Thim, Alrm, RSV), while the later seven are full words.
const LangText IoOpen = {{"开模终", "Open", "開模終", "型開完了"}};
const LangText IoSafety = {{"安全门", "Safety", "安全門", "安全扉"}};
const LangText IoBack = {{"托退终", "Back", "頂退終", "突出戻り完了"}};
const LangText IoReserved = {{"保留", "RSV", "保留", "予備"}};
const LangText IoClamp = {{"合模", "Clmp", "合模", "型締"}};
const LangText IoThimble = {{"顶针", "Thim", "頂針", "エジェクタ"}};
const LangText IoAlarm = {{"警报", "Alrm", "警報", "警報"}};
const LangText IoLeftMold = {{"左模", "Left mold", "左模", "左金型"}};
const LangText IoRightMold = {{"右模", "Right mold", "右模", "右金型"}};
const LangText IoTransferMold = {{"转模", "Transfer mold", "轉模", "金型回転"}};
const LangText IoShiftLeft = {{"移左止", "Shift left", "移左止", "左移動完了"}};
const LangText IoResetKey = {{"复位键", "Reset key", "復位鍵", "リセットキー"}};
const LangText IoStartKey = {{"启动键", "Start key", "啟動鍵", "スタートキー"}};
const LangText IoShiftRight = {{"移右止", "Shift right", "移右止", "右移動完了"}};

const LangText MachineStandard = {{"标准", "Standard", "標準", "標準"}};
const LangText MachineTwoColor = {{"双色机", "Two-color", "雙色機", "二色成形機"}};
const LangText MachineTurntable = {{"转盘机", "Turntable", "轉盤機", "ターンテーブル機"}};

// IoBoardNotAnswering and IoBoardNotApplying report the same consequence, clamping cut and alarm
// on, for two failures: no reply at all, and replies whose outputs are not carried out.
const LangText IoBoardNotAnswering = {{"IO板无应答：已禁止合模并打开报警",
                                       "IO board not answering: clamping cut, alarm on",
                                       "IO板無應答：已禁止合模並開啟警報",
                                       "IOボードが応答しません：型締め禁止、警報オン"}};
const LangText IoBoardNotApplying = {{"IO板未执行输出：已禁止合模并打开报警",
                                      "IO board does not apply the outputs: clamping cut, alarm on",
                                      "IO板未執行輸出：已禁止合模並開啟警報",
                                      "IOボードが出力を実行しません：型締め禁止、警報オン"}};
// States that the board's recovery alone does not lift the clamping cut; that waits for an OK
// mould inspection.
const LangText IoBoardAnsweringAgain = {{"IO板恢复正常，合模保持禁止，直到模具检测OK",
                                         "IO board working again: clamping stays cut until a mould inspection is OK",
                                         "IO板恢復正常，合模保持禁止，直到模具檢測OK",
                                         "IOボードが復旧しました。金型検査がOKになるまで型締めは禁止のままです"}};
// Unlike the three board messages above, the degraded-link text names no clamping or alarm action;
// IoLinkSoundAgain reports that it has ended.
const LangText IoLinkDegraded = {{"IO板链路质量下降：回复延迟或错误过多",
                                  "IO board link degraded: replies late or garbled too often",
                                  "IO板鏈路品質下降：回覆延遲或錯誤過多",
                                  "IOボードのリンク品質低下：応答の遅延またはエラーが多すぎます"}};
const LangText IoLinkSoundAgain = {{"IO板链路质量已恢复",
                                    "IO board link sound again",
                                    "IO板鏈路品質已恢復",
                                    "IOボードのリンク品質が回復しました"}};
const LangText CycleStalled = {{"检测循环停滞：IO链路已禁止合模并打开报警",
                                "The inspection cycle stalled: the IO link cut clamping and switched the alarm on",
                                "檢測循環停滯：IO鏈路已禁止合模並開啟警報",
                                "検査サイクルが停滞しました：IOリンクが型締めを禁止し、警報をオンにしました"}};
// RestoredSettingsHeld, Question and Confirmed share one %1, the time of the restored copy;
// arg(Text(CopyTimeUnknown)) makes the English read "... the good copy of an unknown time ...".
const LangText RestoredSettingsHeld = {
    {"合模保持禁止：参数已从 %1 的完好副本恢复，等待调机人员确认",
     "Clamping held cut: the settings were restored from the good copy of %1 and wait for a setter to confirm them",
     "合模保持禁止：參數已從 %1 的完好副本還原，等待調機人員確認",
     "型締め禁止を保持：設定を %1 の正常なコピーから復元しました。調整担当者の確認待ちです"}};
// Each language has three lines split by \r\n, and the last is the question; its English text ties
// Yes to clamping following the verdicts again, which RestoredSettingsConfirmed then reports.
const LangText RestoredSettingsQuestion = {
    {"参数已从 %1 的完好副本恢复。\r\n此后修改的区域、模板和参数已丢失。\r\n参数对本模具正确吗？确认后合模按检测结果放行。",
     "The settings were restored from the good copy of %1.\r\nRegions, templates and settings changed since are lost.\r\nAre they right for this mould? Yes lets the verdicts allow clamping again.",
     "參數已從 %1 的完好副本還原。\r\n此後修改的區域、範本和參數已遺失。\r\n參數對本模具正確嗎？確認後合模按檢測結果放行。",
     "設定を %1 の正常なコピーから復元しました。\r\nそれ以降に変更した領域・テンプレート・設定は失われています。\r\nこの金型に正しい設定ですか？はいで検査結果による型締め許可に戻ります。"}};
const LangText RestoredSettingsConfirmed = {
    {"从 %1 的副本恢复的参数已确认：合模重新按检测结果放行",
     "Settings restored from the copy of %1 confirmed: clamping follows the verdicts again",
     "從 %1 的副本還原的參數已確認：合模重新按檢測結果放行",
     "%1 のコピーから復元した設定を確認しました：型締めは再び検査結果に従います"}};
const LangText CopyTimeUnknown = {{"未知时间", "an unknown time", "未知時間", "不明な時刻"}};
// All four texts name two ways the clamping cut ends: the mould is re-detected, or the alarm is
// cleared.
const LangText NgStopRestored = {{"重启前的NG停机已恢复（%1）：合模保持禁止，直到重新检测或解除报警",
                                  "NG stop restored after a restart (%1): clamping stays cut until the mould is re-detected or the alarm is cleared",
                                  "重新啟動前的NG停機已恢復（%1）：合模保持禁止，直到重新檢測或解除警報",
                                  "再起動前のNG停止を復元しました（%1）：再検出または警報解除まで型締めは禁止のままです"}};
// NgStopNotKept and NgStopKeptAgain form a pair: the first is for when saving the stop fails, the
// second for when saving works again.
const LangText NgStopNotKept = {{"NG停机无法保存，重启后将不能恢复",
                                 "The NG stop cannot be kept across a restart",
                                 "NG停機無法儲存，重新啟動後將不能恢復",
                                 "NG停止を保存できません：再起動後に復元されません"}};
const LangText NgStopKeptAgain = {{"NG停机已保存，重启后可恢复",
                                   "The NG stop is kept across a restart again",
                                   "NG停機已儲存，重新啟動後可恢復",
                                   "NG停止を保存しました：再起動後に復元されます"}};
// When the stop file cannot be read, the text says every camera is restored as stopped, not none.
const LangText NgStopFileUnreadable = {{"NG停机文件无法读取：所有相机按NG停机恢复",
                                        "The NG stop file could not be read: an NG stop restored on every camera",
                                        "NG停機檔案無法讀取：所有相機按NG停機恢復",
                                        "NG停止ファイルを読めません：全カメラのNG停止として復元しました"}};
// All four languages state the rate limit, one command a second per client address, and the
// one-minute window of the count.
const LangText ModbusCommandsRefused = {{"Modbus：最近一分钟拒绝了%1条过于频繁的命令（同一地址每秒最多执行一条）",
                                         "Modbus: %1 commands refused in the last minute as too frequent (one a second per client address is taken)",
                                         "Modbus：最近一分鐘拒絕了%1條過於頻繁的命令（同一位址每秒最多執行一條）",
                                         "Modbus：直近1分間に頻度が高すぎるコマンドを%1件拒否しました（同一アドレスから1秒に1件まで実行）"}};

} // namespace Texts

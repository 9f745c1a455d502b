/*
 * Defines the shared texts of the touch widgets and the main window. Each is a LangText of four
 * strings in the order of the language tables.
 */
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

const LangText MachineSafe = {{"机器连接正常", "Machine link normal", "機器連接正常", "機械との接続は正常です"}};

const LangText ResampleEndTitle = {{"新模板已采集", "New templates sampled", "新模板已採集",
                                    "新しいテンプレートを取得しました"}};
// In every language the hint has the same three lines separated by \n: one about clamping and one
// for each button.
const LangText ResampleEndHint = {{"合模保持切断。查看图像，然后：\n“完成”使用新模板；\n“放弃”恢复原来的模板。",
                                   "Clamping stays cut. Look at the pictures, then:\n\"Done\" uses the new templates;\n\"Discard\" brings the old ones back.",
                                   "合模保持切斷。查看圖像，然後：\n「完成」使用新模板；\n「放棄」恢復原來的模板。",
                                   "型締めは禁止のままです。画像を確認してください：\n「完了」新しいテンプレートを使用\n「破棄」元のテンプレートに戻す"}};
const LangText ResampleDone = {{"完成", "Done", "完成", "完了"}};
const LangText ResampleDiscard = {{"放弃", "Discard", "放棄", "破棄"}};
const LangText EditingTitle = {{"区域设置", "Regions", "區域設置", "領域設定"}};

} // namespace UiTexts

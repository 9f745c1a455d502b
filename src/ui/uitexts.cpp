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

} // namespace UiTexts

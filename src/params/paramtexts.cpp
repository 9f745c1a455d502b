/*
 * Holds the four-language operator texts about the start-up state of PARAM.db and SN.db, and fills
 * them in from a ParamLoadReport. problemText turns the report's reason into a phrase. message
 * picks a template by the report's state and inserts the file, that phrase and where the damaged
 * file went. serialFileMessage builds the SN.db line. Each LangText lists simplified Chinese,
 * English, traditional Chinese and Japanese in that order, and the language index is handed on to
 * Text unchanged.
 */
#include "paramtexts.h"

#include <QDir>
#include <QFileInfo>

namespace ParamTexts {

// Used only when the damaged file was moved aside; a missing file has no %2 or %3 to fill and gets
// RestoredMissing instead.
const LangText RestoredFromCopy = {
    {"%1 已损坏（%2）：已将其移至 %3，并恢复了最近一次完好的副本",
     "%1 was damaged (%2): it was moved to %3 and the last good copy was restored",
     "%1 已損壞（%2）：已將其移至 %3，並還原了最近一次完好的副本",
     "%1 が破損していました（%2）。%3 に移動し、最後の正常なコピーを復元しました"}};
const LangText RestoredMissing = {
    {"%1 不存在：已恢复最近一次完好的副本",
     "%1 was missing: the last good copy was restored",
     "%1 不存在：已還原最近一次完好的副本",
     "%1 がありませんでした。最後の正常なコピーを復元しました"}};
// There is no %3 because in this state the damaged file is left where it is.
const LangText DamagedNoCopy = {
    {"%1 已损坏（%2），且没有完好的副本：检测保持停止。请还原一个参数组。",
     "%1 is damaged (%2) and there is no good copy: detection stays stopped. Restore a parameter "
     "group.",
     "%1 已損壞（%2），且沒有完好的副本：檢測保持停止。請還原一個參數組。",
     "%1 が破損しており（%2）、正常なコピーがありません。検出は停止したままです。"
     "パラメータグループを復元してください。"}};

// %1 is rebuilt from the PARAM.db folder by serialFileMessage, since the report keeps only where
// SN.db was moved.
const LangText SerialFileReplaced = {
    {"%1 不是普通文件（符号链接或特殊文件）：已将其移至 %2，并使用出厂副本",
     "%1 was not a regular file (a symbolic link or a special file): it was moved to %2 and the factory copy put in its place",
     "%1 不是一般檔案（符號連結或特殊檔案）：已將其移至 %2，並使用出廠副本",
     "%1 は通常のファイルではありませんでした（シンボリックリンクまたは特殊ファイル）。%2 に移動し、工場出荷時のコピーを使用します"}};

const LangText ProblemMissing = {{"文件不存在", "the file is missing", "檔案不存在",
                                  "ファイルがありません"}};
const LangText ProblemNotRegular = {{"不是普通文件（符号链接或特殊文件）",
                                     "it is not a regular file (a symbolic link or a special file)",
                                     "不是一般檔案（符號連結或特殊檔案）",
                                     "通常のファイルではありません（シンボリックリンクまたは特殊ファイル）"}};
const LangText ProblemEmpty = {{"文件为空（0 字节）", "the file is empty (0 bytes)",
                                "檔案為空（0 位元組）", "ファイルが空です（0 バイト）"}};
const LangText ProblemUnreadable = {{"无法作为数据库读取", "it cannot be read as a database",
                                     "無法作為資料庫讀取", "データベースとして読み込めません"}};
const LangText ProblemCheckFailed = {{"完整性检查未通过", "the integrity check failed",
                                      "完整性檢查未通過", "整合性チェックに失敗しました"}};
const LangText ProblemNoTable = {{"缺少 sysparam 表", "the sysparam table is missing",
                                  "缺少 sysparam 資料表", "sysparam テーブルがありません"}};
const LangText ProblemNoColumns = {{"sysparam 表缺少 name 或 value 列",
                                    "the sysparam table lacks its name or value column",
                                    "sysparam 資料表缺少 name 或 value 欄位",
                                    "sysparam テーブルに name または value 列がありません"}};
const LangText ProblemNoRows = {{"sysparam 表为空", "the sysparam table is empty",
                                 "sysparam 資料表為空", "sysparam テーブルが空です"}};

// None and Unreadable share the fallback after the switch, and so does any value outside the enum,
// so a report without a problem still yields the "cannot be read as a database" phrase.
const LangText &problemText(ParamFileProblem problem)
{
    switch (problem) {
    case ParamFileProblem::Missing: return ProblemMissing;
    case ParamFileProblem::NotRegular: return ProblemNotRegular;
    case ParamFileProblem::Empty: return ProblemEmpty;
    case ParamFileProblem::CheckFailed: return ProblemCheckFailed;
    case ParamFileProblem::NoTable: return ProblemNoTable;
    case ParamFileProblem::NoColumns: return ProblemNoColumns;
    case ParamFileProblem::NoRows: return ProblemNoRows;
    case ParamFileProblem::None:
    case ParamFileProblem::Unreadable: break;
    }
    return ProblemUnreadable;
}

QString message(const ParamLoadReport &report, int language)
{
    const QString problem = Text(problemText(report.reason), language);
    switch (report.state) {
    case ParamFileState::RestoredFromCopy:
        // An empty movedTo marks the missing-file case of RestoredFromCopy: nothing was moved
        // aside.
        if (report.movedTo.isEmpty())
            return Text(RestoredMissing, language).arg(report.file);
        // The multi-argument arg replaces %1..%3 in a single pass, so a path that itself contains
        // "%2" is not substituted again.
        return Text(RestoredFromCopy, language).arg(report.file, problem, report.movedTo);
    case ParamFileState::DamagedNoCopy:
        return Text(DamagedNoCopy, language).arg(report.file, problem);
    case ParamFileState::Loaded:
    case ParamFileState::FactoryCopy: break;
    }
    return QString();
}

QString serialFileMessage(const ParamLoadReport &report, int language)
{
    // SN.db was a regular file or missing, so there is no line for it.
    if (report.serialFileMovedTo.isEmpty())
        return QString();
    // absoluteDir makes the SN.db path absolute even when report.file is relative.
    return Text(SerialFileReplaced, language).arg(QFileInfo(report.file).absoluteDir().filePath(QStringLiteral("SN.db")),
                                                  report.serialFileMovedTo);
}

} // namespace ParamTexts

/*
 * Holds the engine's operator-facing texts as LangText tables, with one entry per language in the
 * order the header gives. It also maps a region function code to its label. Callers pick an entry
 * through Text() with a language index, and functionLabel() does the same for a numeric function
 * code.
 */
#include "enginetexts.h"

namespace EngineTexts {

const LangText ShapeRectangle = {{"矩形", "rectangular ", "矩形", "矩形"}};
const LangText ShapeCircle = {{"圆形", "circle", "圓形", "円形"}};
const LangText ShapePolygon = {{"多边形", "Polygon", "多邊形", "多角形"}};

const LangText FunctionDefect = {{"缺陷", "Defect", "缺陷", "欠陥"}};
const LangText FunctionSpot = {{"斑点检测", "Spot Det", "斑點檢測", "スポット検出"}};
const LangText FunctionIgnoreArea = {{"忽略区域", "Ignore Area", "忽略區域", "無視エリア"}};
const LangText FunctionPosition = {{"定位", "Position", "定位", "位置決め"}};
const LangText FunctionBlackArea = {{"黑色面积", "black area", "黑色面積", "黒面積"}};
const LangText FunctionWhiteArea = {{"白色面积", "white area", "白色面積", "白面積"}};
const LangText FunctionSimilarity = {{"相似度", "Similarity", "相似度", "類似度"}};
const LangText FunctionWhiteNumber = {{"白色数量", "white num", "白色數量", "白の個数"}};
const LangText FunctionTemperature = {{"温度", "Temperature", "溫度", "温度"}};
const LangText FunctionAngleCorrection = {{"角度校正", "Angle correction", "角度校正", "角度補正"}};

// Codes 0 to 7, 9 and 10 each map to one label. Code 8 and every other value fall to the default
// and give an empty QString, so a caller can test isEmpty() instead of checking the code's range
// first.
QString functionLabel(int code, int language)
{
    switch (code) {
    case 0: return Text(FunctionDefect, language);
    case 1: return Text(FunctionSpot, language);
    case 2: return Text(FunctionIgnoreArea, language);
    case 3: return Text(FunctionPosition, language);
    case 4: return Text(FunctionBlackArea, language);
    case 5: return Text(FunctionWhiteArea, language);
    case 6: return Text(FunctionSimilarity, language);
    case 7: return Text(FunctionWhiteNumber, language);
    case 9: return Text(FunctionTemperature, language);
    case 10: return Text(FunctionAngleCorrection, language);
    default: return QString();
    }
}

// Message texts. Each language entry is a full sentence of its own, so a change to one language's
// wording does not carry over to the others.
const LangText CameraParamFileError = {{"相机参数文件错误！", "Camera parameter file error!",
                                        "相機參數檔案錯誤！", "カメラのパラメータファイルエラー！"}};
// The embedded \r\n splits the message into two lines, and each language places that break at its
// own point in the sentence.
const LangText AreaLimitReached = {
    {"区域总数已达上限，\r\n请删除部分区域后再添加！",
     "The total number of area is limited, \r\n you could delete some and then add!",
     "區域總數已達上限，\r\n請刪除部分區域後再新增！",
     "エリアの総数が上限に達しました。\r\n一部を削除してから追加してください！"}};
// The vertex limit is far above 20; the message keeps the wording operators know.
const LangText PolygonVertexLimit = {{"提示：多边形区域\r\n 最多20个顶点！", "Note: The polygon area with \r\n up to 20 vertices!",
                                      "提示：多邊形區域\r\n 最多20個頂點！", "注意：多角形エリアの\r\n 頂点は最大20個です！"}};
const LangText CopyAreaQuestion = {{"确定要复制选中的区域吗？", "Be sure to copy the selected area?",
                                    "確定要複製選取的區域嗎？", "選択したエリアをコピーしますか？"}};
// The template count of one is written into every language string, so these constant texts stay as
// they are whatever count the rest of the program holds.
const LangText MaxTemplatesOne = {
    {"警告：最大模板数\r\n为1，操作失败！", "Warning: The maximum template \r\n number is 1, operation failed!",
     "警告：最大模板數\r\n為1，操作失敗！", "警告：最大テンプレート数が\r\n1のため、操作できません！"}};
// The button name is quoted with escaped double quotes in three languages and with 「」 in Japanese,
// so a change to the name has to be made in all four entries.
const LangText DeleteFirstTemplate = {
    {"如需删除第一个\r\n模板，请点击\"重新采样\"！",
     "If you want to delete the first \r\ntemplate, please click \"Resample\"!",
     "如需刪除第一個\r\n範本，請點擊\"重新取樣\"！",
     "最初のテンプレートを\r\n削除するには「再サンプリング」を押してください！"}};

} // namespace EngineTexts

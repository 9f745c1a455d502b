#include "settingsdraft.h"

#include "params/parammanager.h"
#include "presenttexts.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

enum class Live { None, Camera, AllCameras };

// One editable field: its entries, its range on the pages and the live push it triggers.
struct FieldRule {
    const char *name;
    int count;  // 1 scalar, n entries
    int32_t *(*at)(SysParam &, int);
    int min, max;
    CameraSetting push;
    Live live;
};

#define SCALAR(f, lo, hi) {#f, 1, [](SysParam &p, int) { return &p.f; }, lo, hi, CameraSetting::Exposure, Live::None}
#define SWITCH(f) SCALAR(f, 0, 1)
#define ARRAY(f, n, lo, hi) {#f, n, [](SysParam &p, int i) { return &p.f[i]; }, lo, hi, CameraSetting::Exposure, Live::None}
#define CAMERA(f, lo, hi, setting) {#f, 8, [](SysParam &p, int i) { return &p.f[i]; }, lo, hi, setting, Live::Camera}

// The ranges are those of the settings pages (stored units: tenths of a second where the
// page shows seconds). Derived and reserved fields are not editable.
const FieldRule kFields[] = {
    CAMERA(exposeTime, 1, 100, CameraSetting::Exposure),
    CAMERA(adjustPlus, 0, 64, CameraSetting::Gain),
    CAMERA(sharp, 0, 100, CameraSetting::Sharpness),
    CAMERA(contrast, 0, 200, CameraSetting::Contrast),  // thermal cameras: 0..2
    CAMERA(gamma, 0, 250, CameraSetting::Gamma),
    CAMERA(mirrorH, 0, 1, CameraSetting::Mirror),
    CAMERA(mirrorV, 0, 1, CameraSetting::Mirror),
    ARRAY(distance, 8, 0, 300),
    ARRAY(tempRange, 8, 0, 2),
    ARRAY(trigInDelay, 8, 0, 10000),
    ARRAY(outInitState, 5, 0, 1),  // outputs 6..10 follow output 5
    SWITCH(semiAuto),
    SWITCH(moldSyncProd),
    SWITCH(stopClampOnStop),
    SCALAR(motionCorrection, -1, 0),
    SWITCH(cutEjectorWhenClamping),
    SWITCH(isPswUsed),
    SWITCH(templateAutoUpdate),
    SWITCH(prodDetectEnable),
    SCALAR(maxTemplates, 1, 100),
    SCALAR(maxNgImages, 0, 500),
    SCALAR(maxOkImages, 0, 500),
    SCALAR(screenOffTime, 0, 9999),  // 0 = never, otherwise 30..9999
    SCALAR(cameraSpeed, 0, 32),
    SCALAR(amplify, 0, 4),
    SCALAR(autoLogoutTime, 0, 1000),
    SCALAR(moldRecheckTimes, 0, 10),
    SCALAR(ejectorPulse, 0, 1000),
    SCALAR(clampPulse, 0, 1000),
    SCALAR(inputTime, 0, 10000),
    SCALAR(debounceTime, 0, 100),
    SCALAR(alarmDuration, 0, 100),
    SCALAR(filterSize, 1, 10),
    SCALAR(alarmArea, 1, 1000),
    SWITCH(noEjectorSignalInProd),
    SWITCH(ejectorPulseOnProdNg),
    SCALAR(input4Function, 0, 3),
    SWITCH(cutClampAfterMoldOk),
    SWITCH(cutEjectorAfterProdOk),
    SWITCH(okNgPulseOutputs),
    SWITCH(cutEjectorOnProdAlarm),
    SWITCH(cutClampOnMoldAlarm),
    SWITCH(separateDetectSignals),
    SWITCH(tempAlarmNoStop),
    SWITCH(pswNoDetect),
    SWITCH(pswAddTemplate),
    SWITCH(pswStopDetect),
    SWITCH(safetyDoorClearsAlarm),
    SWITCH(defectEnable),
    SWITCH(spotEnable),
    SWITCH(ignoreAreaEnable),
    SWITCH(manualLocateEnable),
    SWITCH(showAllParams),
    SWITCH(safetyDoorTriggersDetect),
    SWITCH(useStatistics),
    SCALAR(output4Function, 0, 3),
    SCALAR(offset, 1, 8000),
    SWITCH(showNgImage),
    SWITCH(realtimeRoi),
    SWITCH(useLog),
    SWITCH(matchTemplateBrightness),
    SWITCH(angleCorrection),
    SCALAR(ioPort, 0, 8),
    ARRAY(colorCamera, 8, 0, 1),
    SWITCH(grayChannel),
    SWITCH(noLensOptimization),
    ARRAY(cameraEnable, 8, 0, 1),
    SCALAR(minSpot, 1, 20),
    SWITCH(showManualSnapshot),
    SWITCH(showFactoryParams),
    SWITCH(temperatureWaveform),
    SCALAR(machineTypeSetting, 0, 2),
    SCALAR(moldSelect, 0, 2),
    SCALAR(preCut, 0, 100),
    SWITCH(autoExposureOn),
    {"autoShading", 1, [](SysParam &p, int) { return &p.autoShading; }, 0, 1,
     CameraSetting::WideDynamicRange, Live::AllCameras},
    SWITCH(blackAreaEnable),
    SWITCH(whiteAreaEnable),
    SWITCH(whiteNumberEnable),
    SWITCH(temperatureEnable),
    SWITCH(similarityEnable),
    SCALAR(angle, 0, 180),
    SCALAR(detectCount, 2, 8),
    ARRAY(detectTrigger, 8, -1, 7),
    ARRAY(detectIoMask, 8, 0, 9),
    ARRAY(detectCutMode, 8, 0, 2),
    ARRAY(inputNameChoice, 8, 0, 17),
    ARRAY(outputNameChoice, 8, 0, 17),
    SWITCH(continuousTimedDetect),
    SWITCH(useExternalTrigger),
    SCALAR(firstDelay, 0, 10000),
    SCALAR(secondDelay, 0, 10000),
};

#undef SCALAR
#undef SWITCH
#undef ARRAY
#undef CAMERA

const FieldRule *findField(const QString &name)
{
    for (const FieldRule &f : kFields)
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

int read(const SysParam &p, const char *field, int index = 0)
{
    const FieldRule *f = findField(QLatin1String(field));
    return f ? *f->at(const_cast<SysParam &>(p), index) : 0;
}

// ---------------------------------------------------------------------------------------------
// The change text: one fragment per changed field, in this order.

enum class Frag { FromTo, OnOff, Delay, Recheck, Cameras, MoldSelect, Password };

struct Fragment {
    Frag kind;
    const char *field;
    int index;
    LangText label;
};

const Fragment kFragments[] = {
    {Frag::Delay, "trigInDelay", 0, {}},
    {Frag::Delay, "trigInDelay", 1, {}},
    {Frag::Recheck, "moldRecheckTimes", 0, {}},
    {Frag::FromTo, "filterSize", 0, {{"过滤尺寸", "filter Size", "過濾尺寸", "フィルタサイズ"}}},
    {Frag::FromTo, "alarmArea", 0, {{"报警面积", "Area", "報警面積", "アラーム面積"}}},
    {Frag::OnOff, "semiAuto", 0, {{"半自动", "Semiauto", "半自動", "半自動"}}},
    {Frag::OnOff, "prodDetectEnable", 0, {{"启用成品检测", "Enable detection prod", "啟用成品檢測", "製品検査を有効化"}}},
    {Frag::OnOff, "motionCorrection", 0, {{"运动矫正", "Motion correcte", "運動矯正", "動き補正"}}},
    {Frag::OnOff, "moldSyncProd", 0,
     {{"模腔参数同步成品参数", "Two same parameters", "模腔參數同步成品參數", "金型パラメータを製品と同じにする"}}},
    {Frag::OnOff, "templateAutoUpdate", 0, {{"模板自动更新", "Template auto update", "模板自動更新", "テンプレート自動更新"}}},
    {Frag::Cameras, nullptr, 0, {}},
    {Frag::FromTo, "cameraSpeed", 0, {{"速度", "Speed", "速度", "速度"}}},
    {Frag::OnOff, "grayChannel", 0,
     {{"使用灰度通道代替彩色", "Gray channel instead of color", "使用灰階通道代替彩色", "カラーの代わりにグレーチャンネル"}}},
    {Frag::OnOff, "autoExposureOn", 0, {{"自动曝光", "Auto exposure", "自動曝光", "自動露出"}}},
    {Frag::OnOff, "matchTemplateBrightness", 0,
     {{"匹配模板亮度", "Match template brightness", "匹配模板亮度", "テンプレートの明るさに合わせる"}}},
    {Frag::OnOff, "autoShading", 0, {{"自动阴影", "Automatic shading", "自動陰影", "自動シェーディング"}}},
    {Frag::OnOff, "noLensOptimization", 0, {{"无镜头优化", "No lens optimization", "無鏡頭最佳化", "レンズ最適化なし"}}},
    {Frag::OnOff, "useExternalTrigger", 0, {{"使用外部触发", "Use External Trigger", "使用外部觸發", "外部トリガーを使用"}}},
    {Frag::OnOff, "defectEnable", 0,
     {{"启用缺陷检测算法", "Enable the defect detection algorithm", "啟用缺陷檢測演算法", "欠陥検出アルゴリズムを有効化"}}},
    {Frag::OnOff, "spotEnable", 0,
     {{"启用斑点检测算法", "Enable the spot detection algorithm", "啟用斑點檢測演算法", "スポット検出アルゴリズムを有効化"}}},
    {Frag::OnOff, "ignoreAreaEnable", 0,
     {{"启用忽略区域算法", "Enable ignore area algorithm", "啟用忽略區域演算法", "無視エリアアルゴリズムを有効化"}}},
    {Frag::OnOff, "manualLocateEnable", 0,
     {{"启用手动编辑定位区域", "Enable manually editing to locate area", "啟用手動編輯定位區域",
       "位置決めエリアの手動編集を有効化"}}},
    {Frag::OnOff, "angleCorrection", 0, {{"角度矫正", "Angle correction", "角度矯正", "角度補正"}}},
    {Frag::OnOff, "showAllParams", 0,
     {{"显示全部参数", "Display all the parameters", "顯示全部參數", "全パラメータを表示"}}},
    {Frag::OnOff, "blackAreaEnable", 0, {{"启用黑色面积", "Enable black area", "啟用黑色面積", "黒面積を有効化"}}},
    {Frag::OnOff, "whiteAreaEnable", 0, {{"启用白色面积", "Enable white area", "啟用白色面積", "白面積を有効化"}}},
    {Frag::OnOff, "whiteNumberEnable", 0, {{"启用白色数量", "Enable white number", "啟用白色數量", "白の個数を有効化"}}},
    {Frag::OnOff, "similarityEnable", 0, {{"启用相似度", "Enable similarity", "啟用相似度", "類似度を有効化"}}},
    {Frag::OnOff, "temperatureEnable", 0, {{"温度", "Temperature", "溫度", "温度"}}},
    {Frag::FromTo, "ioPort", 0, {{"通讯端口", "IO Port", "通訊埠", "通信ポート"}}},
    {Frag::FromTo, "inputTime", 0, {{"输入时间", "I-Time", "輸入時間", "入力時間"}}},
    {Frag::FromTo, "preCut", 0, {{"预切", "Pre-Cut", "預切", "プリカット"}}},
    {Frag::FromTo, "ejectorPulse", 0, {{"顶针脉冲", "Ejector P", "頂針脈衝", "エジェクタパルス"}}},
    {Frag::FromTo, "clampPulse", 0, {{"合模脉冲", "Clamp P", "合模脈衝", "型締めパルス"}}},
    {Frag::FromTo, "input4Function", 0, {{"输入4用于", "Iuput 4 used for", "輸入4用於", "入力4の用途"}}},
    {Frag::FromTo, "output4Function", 0, {{"输出4用于", "Output 4 used for", "輸出4用於", "出力4の用途"}}},
    {Frag::FromTo, "outInitState", 0, {{"输出1初始状态", "Output 1 initial state", "輸出1初始狀態", "出力1の初期状態"}}},
    {Frag::FromTo, "outInitState", 1, {{"输出2初始状态", "Output 2 initial state", "輸出2初始狀態", "出力2の初期状態"}}},
    {Frag::FromTo, "outInitState", 2, {{"报警初始状态", "Alarm initial state", "報警初始狀態", "アラームの初期状態"}}},
    {Frag::FromTo, "outInitState", 3, {{"输出4初始状态", "Output 4 initial state", "輸出4初始狀態", "出力4の初期状態"}}},
    {Frag::MoldSelect, "moldSelect", 0, {}},
    {Frag::OnOff, "cutEjectorWhenClamping", 0,
     {{"合模时切断顶针", "Cut ejector when clamping", "合模時切斷頂針", "型締め時にエジェクタを切る"}}},
    {Frag::OnOff, "stopClampOnStop", 0,
     {{"停止检测时停止合模", "Stop clamping when stopping detection", "停止檢測時停止合模", "検査停止時に型締めを止める"}}},
    {Frag::OnOff, "noEjectorSignalInProd", 0,
     {{"成品检测不控制顶针信号", "No ejector signal control in prod", "成品檢測不控制頂針訊號",
       "製品検査でエジェクタ信号を制御しない"}}},
    {Frag::OnOff, "ejectorPulseOnProdNg", 0,
     {{"成品NG时顶针脉冲，不报警", "Ejector pulse when NG in prod, don't' alarm", "成品NG時頂針脈衝，不報警",
       "製品NG時はエジェクタパルス、アラームなし"}}},
    {Frag::OnOff, "cutClampAfterMoldOk", 0,
     {{"模腔OK后定时切断合模", "Cut the clamping at fixed time after mold ok", "模腔OK後定時切斷合模",
       "金型OK後に一定時間で型締めを切る"}}},
    {Frag::OnOff, "safetyDoorClearsAlarm", 0,
     {{"打开安全门解除报警", "Open the safety door to lift the alarm", "打開安全門解除報警",
       "安全扉を開けてアラームを解除"}}},
    {Frag::OnOff, "safetyDoorTriggersDetect", 0,
     {{"安全门触发检测", "Safety door trigger detection", "安全門觸發檢測", "安全扉で検査を開始"}}},
    {Frag::OnOff, "okNgPulseOutputs", 0, {{"OK和NG输出脉冲", "OK and NG output pulses", "OK和NG輸出脈衝", "OK・NGパルス出力"}}},
    {Frag::FromTo, "maxTemplates", 0, {{"模板\r\n数量", "Temp \r\nnumber", "模板\r\n數量", "テンプレート\r\n数"}}},
    {Frag::FromTo, "maxNgImages", 0, {{"NG记录", "NG-Rec", "NG記錄", "NG記録"}}},
    {Frag::FromTo, "maxOkImages", 0, {{"OK记录", "OK-Rec", "OK記錄", "OK記録"}}},
    {Frag::FromTo, "amplify", 0, {{"放大", "Amplify", "放大", "増幅"}}},
    {Frag::FromTo, "autoLogoutTime", 0, {{"自动登出", "A-Logout", "自動登出", "自動ログアウト"}}},
    {Frag::FromTo, "offset", 0, {{"偏移", "Offset", "偏移", "オフセット"}}},
    {Frag::FromTo, "screenOffTime", 0, {{"关屏时间", "Scr Off", "關屏時間", "画面オフ"}}},
    {Frag::FromTo, "minSpot", 0, {{"最小斑点", "Min Spot", "最小斑點", "最小スポット"}}},
    {Frag::FromTo, "angle", 0, {{"角度", "Angle", "角度", "角度"}}},
    {Frag::OnOff, "pswNoDetect", 0,
     {{"不检测此模密码保护", "Don't detect this password protection", "不檢測此模密碼保護", "この金型を検査しないのパスワード保護"}}},
    {Frag::OnOff, "pswAddTemplate", 0,
     {{"加入模板密码保护", "Add to template password protection", "加入模板密碼保護", "テンプレート追加のパスワード保護"}}},
    {Frag::OnOff, "isPswUsed", 0, {{"启用密码", "Enable Password", "啟用密碼", "パスワードを有効化"}}},
    {Frag::Password, nullptr, 0, {}},
};

// Per camera, in this order; %1 camera number, %2 old, %3 new.
struct CameraFragment {
    const char *field;
    LangText text;
};
const CameraFragment kCameraFragments[] = {
    {"exposeTime", {{"，%1号相机的曝光时间由 %2 改为 %3 ", ", The exposure time of camera %1is changed from %2 to %3 ",
                     "，%1號相機的曝光時間由 %2 改為 %3 ", "、カメラ%1の露光時間を %2 から %3 に変更 "}}},
    {"adjustPlus", {{"，%1号相机的增益由 %2 改为 %3", ", The gain of camera %1 is changed from %2 to %3",
                     "，%1號相機的增益由 %2 改為 %3", "、カメラ%1のゲインを %2 から %3 に変更"}}},
    {"sharp", {{"，%1号相机的清晰度由 %2 改为 %3 ", ", the clarity of camera %1 is changed from %2 to %3 ",
                "，%1號相機的清晰度由 %2 改為 %3 ", "、カメラ%1の鮮明度を %2 から %3 に変更 "}}},
    {"contrast", {{"，%1号相机的真实度由 %2 改为 %3", ", the truth of camera %1 is changed from %2 to %3",
                   "，%1號相機的真實度由 %2 改為 %3", "、カメラ%1の忠実度を %2 から %3 に変更"}}},
    {"gamma", {{"，%1号相机的Gamma由 %2 改为 %3", ", the Gamma of camera %1 is changed from %2 to %3",
                "，%1號相機的Gamma由 %2 改為 %3", "、カメラ%1のガンマを %2 から %3 に変更"}}},
    {"distance", {{"，%1号相机的距离由 %2 改为 %3", ", the distance of camera %1 is changed from %2 to %3",
                   "，%1號相機的距離由 %2 改為 %3", "、カメラ%1の距離を %2 から %3 に変更"}}},
    {"tempRange", {{"，%1号相机的反射温度由 %2 改为 %3", ", the Reflection temperature of camera %1 is changed from %2 to %3",
                    "，%1號相機的反射溫度由 %2 改為 %3", "、カメラ%1の反射温度を %2 から %3 に変更"}}},
};

QString moldName(int v)
{
    if (v == 0)
        return Text(PresentTexts::MoldLeft);
    if (v == 1)
        return Text(PresentTexts::MoldRight);
    return Text(PresentTexts::MoldAll);
}

bool passwordDiffers(const SysParam &a, const SysParam &b)
{
    return std::memcmp(a.password, b.password, sizeof a.password) != 0;
}

// The record as 32-bit words; the password array is one unit of its own.
constexpr size_t kWords = sizeof(SysParam) / sizeof(int32_t);
constexpr size_t kPasswordFirst = offsetof(SysParam, password) / sizeof(int32_t);
constexpr size_t kPasswordEnd = kPasswordFirst + sizeof(SysParam::password) / sizeof(int32_t);
static_assert(sizeof(SysParam) % sizeof(int32_t) == 0, "the record is made of 32-bit words");
static_assert(sizeof(SysParam::password) % sizeof(int32_t) == 0, "the password fills whole words");

} // namespace

SettingsDraft::SettingsDraft(ParameterManager &store, CameraPusher *pusher, int cameraCount,
                             QVector<bool> thermal)
    : m_store(store), m_pusher(pusher), m_cameraCount(std::clamp(cameraCount, 0, 8)),
      m_thermal(std::move(thermal))
{
    m_thermal.resize(8);
    reload();
}

const SysParam &SettingsDraft::running() const
{
    return *m_store.activeParams;
}

void SettingsDraft::reload()
{
    m_base = running();
    m_draft = m_base;
}

QStringList SettingsDraft::fieldNames()
{
    QStringList names;
    for (const FieldRule &f : kFields)
        names << QLatin1String(f.name);
    return names;
}

int SettingsDraft::entryCount(const QString &field)
{
    const FieldRule *f = findField(field);
    return f ? f->count : 0;
}

SettingsDraft::Range SettingsDraft::range(const QString &field, int index) const
{
    const FieldRule *f = findField(field);
    if (!f || index < 0 || index >= f->count)
        return {};
    Range r{f->min, f->max, true};
    if (field == QLatin1String("contrast") && m_thermal.value(index))
        r.max = 2;
    return r;
}

int SettingsDraft::value(const QString &field, int index) const
{
    const FieldRule *f = findField(field);
    if (!f || index < 0 || index >= f->count)
        return 0;
    return *f->at(const_cast<SysParam &>(m_draft), index);
}

bool SettingsDraft::set(const QString &field, int v, int index)
{
    const FieldRule *f = findField(field);
    const Range r = range(field, index);
    if (!f || !r.valid) {
        LOG(WARNING) << "settings: no field " << field.toStdString() << "[" << index << "]";
        return false;
    }
    int stored = std::clamp(v, r.min, r.max);
    // The screen goes dark after 30 s at the earliest; 0 keeps it on.
    if (field == QLatin1String("screenOffTime") && stored > 0 && stored < 30)
        stored = 30;
    int32_t *target = f->at(m_draft, index);
    const bool changed = *target != stored;
    *target = stored;

    // Outputs 6..10 always take the idle level of output 5.
    if (field == QLatin1String("outInitState") && index == 4)
        std::fill(m_draft.outInitState + 5, m_draft.outInitState + 10, m_draft.outInitState[4]);
    // The algorithms with their own limits need every region's own parameters shown.
    if (m_draft.spotEnable || m_draft.whiteAreaEnable || m_draft.blackAreaEnable || m_draft.whiteNumberEnable ||
        m_draft.temperatureEnable)
        m_draft.showAllParams = 1;

    if (changed)
        pushLive(field, index);
    return true;
}

void SettingsDraft::pushLive(const QString &field, int index)
{
    const FieldRule *f = findField(field);
    if (!m_pusher || !f)
        return;
    if (f->live == Live::Camera && index < m_cameraCount)
        m_pusher->push(index, f->push, m_draft);
    else if (f->live == Live::AllCameras)
        for (int c = 0; c < m_cameraCount; ++c)
            m_pusher->push(c, f->push, m_draft);
}

SettingsDraft::PasswordResult SettingsDraft::changePassword(const QString &entered, const QString &confirmed)
{
    if (entered.isEmpty() || confirmed.isEmpty())
        return PasswordResult::Empty;
    if (entered != confirmed)
        return PasswordResult::Mismatch;
    const QString clear = QString::fromLatin1(entered.left(32).toLatin1());
    ParameterManager::setOperatorPassword(m_draft, clear);
    return PasswordResult::Changed;
}

QString SettingsDraft::passwordMessage(PasswordResult result)
{
    switch (result) {
    case PasswordResult::Changed: return Text(PresentTexts::PasswordChanged);
    case PasswordResult::Empty: return Text(PresentTexts::PasswordEmpty);
    case PasswordResult::Mismatch: return Text(PresentTexts::PasswordMismatch);
    }
    return QString();
}

SysParam SettingsDraft::merged() const
{
    // Values changed elsewhere while the pages were open (the chart's record interval, a field
    // the pages do not edit) are kept: only what the operator changed is laid over them.
    SysParam out = running();
    const auto *base = reinterpret_cast<const int32_t *>(&m_base);
    const auto *draft = reinterpret_cast<const int32_t *>(&m_draft);
    auto *result = reinterpret_cast<int32_t *>(&out);
    for (size_t i = 0; i < kWords; ++i) {
        if (i >= kPasswordFirst && i < kPasswordEnd)
            continue;
        if (draft[i] != base[i])
            result[i] = draft[i];
    }
    if (passwordDiffers(m_draft, m_base))
        std::memcpy(out.password, m_draft.password, sizeof out.password);
    return out;
}

bool SettingsDraft::isChanged() const
{
    const SysParam next = merged();
    return std::memcmp(&next, &running(), sizeof next) != 0;
}

SettingsDraft::Check SettingsDraft::check() const
{
    const SysParam next = merged();
    if (!next.defectEnable && !next.spotEnable && !next.whiteAreaEnable && !next.whiteNumberEnable &&
        !next.blackAreaEnable && !next.similarityEnable && !next.temperatureEnable)
        return Check::NoAlgorithm;
    bool anyCamera = m_cameraCount == 0;
    for (int c = 0; c < m_cameraCount; ++c)
        anyCamera = anyCamera || next.cameraEnable[c] != 0;
    if (!anyCamera)
        return Check::NoCamera;
    return isChanged() ? Check::Ok : Check::NothingChanged;
}

QString SettingsDraft::checkMessage(Check check)
{
    switch (check) {
    case Check::NoAlgorithm: return Text(PresentTexts::NoAlgorithmEnabled);
    case Check::NoCamera: return Text(PresentTexts::NoCameraEnabled);
    default: return QString();
    }
}

QString SettingsDraft::saveQuestion()
{
    return Text(PresentTexts::SaveSettingsQuestion);
}

QString SettingsDraft::changeText(const SysParam &oldValues, const SysParam &newValues)
{
    QString text;
    auto fromTo = [&](const LangText &label, int o, int n) {
        text += Text(PresentTexts::ChangedFromTo).arg(Text(label)).arg(o).arg(n);
    };
    for (const Fragment &frag : kFragments) {
        if (frag.kind == Frag::Password) {
            if (passwordDiffers(oldValues, newValues))
                text += Text(PresentTexts::PasswordModified);
            continue;
        }
        if (frag.kind == Frag::Cameras) {
            for (int c = 0; c < 8; ++c)
                for (const CameraFragment &cf : kCameraFragments) {
                    const int o = read(oldValues, cf.field, c);
                    const int n = read(newValues, cf.field, c);
                    if (o != n)
                        text += Text(cf.text).arg(c + 1).arg(o).arg(n);
                }
            continue;
        }
        const int o = read(oldValues, frag.field, frag.index);
        const int n = read(newValues, frag.field, frag.index);
        if (o == n)
            continue;
        switch (frag.kind) {
        case Frag::FromTo: fromTo(frag.label, o, n); break;
        case Frag::OnOff: {
            // Motion correction is on at 0 and off at -1.
            const bool on = QLatin1String(frag.field) == QLatin1String("motionCorrection") ? n == 0 : n != 0;
            text += Text(PresentTexts::ChangedTo).arg(Text(frag.label)) +
                    Text(on ? PresentTexts::Active : PresentTexts::Deactive);
            break;
        }
        case Frag::Delay:
            text += Text(PresentTexts::DelayChanged)
                        .arg(Text(frag.index == 0 ? PresentTexts::StepLabelProd : PresentTexts::StepLabelMold))
                        .arg(o)
                        .arg(n);
            break;
        case Frag::Recheck:
            text += Text(PresentTexts::RecheckTimesChanged).arg(Text(PresentTexts::StepLabelMold)).arg(o).arg(n);
            break;
        case Frag::MoldSelect:
            text += Text(PresentTexts::ChangedFromTo)
                        .arg(Text(PresentTexts::MoldSelectLabel), moldName(o), moldName(n));
            break;
        default: break;
        }
    }
    return text;
}

SettingsDraft::ApplyResult SettingsDraft::apply()
{
    ApplyResult r;
    r.check = check();
    r.message = checkMessage(r.check);
    if (r.check != Check::Ok)
        return r;

    const SysParam old = running();
    SysParam next = merged();
    r.recordText = Text(PresentTexts::ModifySystemParameters) + changeText(old, next);

    auto changed = [&](const char *field) {
        const int n = entryCount(QLatin1String(field));
        for (int i = 0; i < n; ++i)
            if (read(old, field, i) != read(next, field, i))
                return true;
        return false;
    };
    const bool alignmentInputs = changed("motionCorrection") || changed("angle") || changed("offset");

    next.machineType = next.machineTypeSetting;
    m_store.deriveRunFlags(next);
    // On a standard machine outputs 6..8 follow the ejector-pulse-on-NG switch.
    if (next.machineType == 0)
        std::fill(next.outInitState + 5, next.outInitState + 8, next.ejectorPulseOnProdNg ? 0 : 1);

    if (m_record)
        m_record(r.recordText);
    m_store.replaceActive(next);
    m_store.saveSysParams(*m_store.activeParams, m_store.paramQuery);
    r.applied = true;

    FollowUp &f = r.followUp;
    const SysParam &now = running();
    if (changed("useExternalTrigger") && m_pusher) {
        for (int c = 0; c < m_cameraCount; ++c)
            m_pusher->push(c, CameraSetting::ExternalTrigger, now);
        f.externalTriggerPushed = true;
    }
    if (changed("cameraSpeed") && m_pusher) {
        for (int c = 0; c < m_cameraCount; ++c)
            m_pusher->push(c, CameraSetting::FrameRate, now);
        f.frameRatePushed = true;
    }
    f.rebuildCameraGrid = changed("cameraEnable");
    f.prepareAlignment = alignmentInputs || changed("moldSelect");
    if (changed("prodDetectEnable") || changed("moldSyncProd") || changed("moldSelect")) {
        f.copyDetectionSteps = now.moldSyncProd &&
                               ((now.machineType == 0 && now.prodDetectEnable) || now.machineType == 1 ||
                                now.machineType == 2);
        f.train = true;
        f.preparePositioning = !alignmentInputs;
    } else if (changed("amplify")) {
        f.train = true;
    }
    for (int s = 0; s < std::min(detectionsPerCamera, 4); ++s)
        if (now.detectEnable[s])
            f.steps << s;
    if (changed("maxTemplates") || changed("maxNgImages") || changed("maxOkImages"))
        f.notes << Text(PresentTexts::RestartNoteLimits);
    if (changed("ioPort") || changed("colorCamera") || changed("grayChannel") || changed("noLensOptimization"))
        f.notes << Text(PresentTexts::RestartNoteIo);
    // The detections per camera follow a new machine type only at the next start.
    if (old.machineType != now.machineType)
        f.notes << Text(PresentTexts::RestartNoteGeneral);

    m_base = now;
    m_draft = now;
    return r;
}

void SettingsDraft::discard()
{
    const SysParam &run = running();
    if (m_pusher) {
        for (int c = 0; c < m_cameraCount; ++c) {
            if (m_draft.exposeTime[c] != run.exposeTime[c] || m_draft.autoExposureOn != run.autoExposureOn)
                m_pusher->push(c, CameraSetting::Exposure, run);
            if (m_draft.adjustPlus[c] != run.adjustPlus[c])
                m_pusher->push(c, CameraSetting::Gain, run);
            if (m_draft.sharp[c] != run.sharp[c])
                m_pusher->push(c, CameraSetting::Sharpness, run);
            if (m_draft.contrast[c] != run.contrast[c])
                m_pusher->push(c, CameraSetting::Contrast, run);
            if (m_draft.gamma[c] != run.gamma[c])
                m_pusher->push(c, CameraSetting::Gamma, run);
            if (m_draft.autoShading != run.autoShading)
                m_pusher->push(c, CameraSetting::WideDynamicRange, run);
            if (m_draft.mirrorH[c] != run.mirrorH[c] || m_draft.mirrorV[c] != run.mirrorV[c])
                m_pusher->push(c, CameraSetting::Mirror, run);
        }
    }
    reload();
}
